// levyhall: the main program. Start-up runs before the main window is
// first shown; any refusal or failure on the way ends the program there.
//
//   levyhall [--first-run-database PATH]
//
// --first-run-database stores PATH as the setting DataBaseLocation when no
// location has been stored yet (the run script's sample database).
//
// With the environment variable LH_STARTUP_PROBE set, the program writes
// "painted <CPU ms> <width>x<height>" on standard output once the main
// window has been painted for the first time (the CPU time the process has
// used so far): what the start-up benchmarks time from the process's start.
// With the value "end" it then ends as Exit ends it. With LH_SPLASH_PROBE
// set, each message start-up writes on the splash is written as "message
// <CPU ms> <text>" as it is shown (a first start's update, its progress).

#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/fundsscreens.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/funds/reviewscreens.h"
#include "levyhall/navigation/frmfilter.h"
#include "levyhall/parcels/parcelscreens.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsetdatabaselocation.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/startup.h"
#include "platform/report/engine.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/guardedapplication.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>

#include <cstdio>
#include <ctime>

namespace {
// The screens the main window opens (frmParcels, frmPayments, frmFilter,
// ...) are registered here by name, one call per module that builds them:
// Screens::Register("frmParcels", [] { return new frmParcels; }). A command
// whose screen is not registered says "This screen is not available yet."
void RegisterProgramScreens()
{
    Screens::Register(QStringLiteral("frmFilter"), [] { return new frmFilter; });
    RegisterParcelScreens();
    RegisterFundsScreens();
    RegisterRemittanceScreens();
    RegisterReviewScreens();
    RegisterDashboardScreens();
}

void storeFirstRunDatabase(const QStringList& args)
{
    const int i = args.indexOf(QStringLiteral("--first-run-database"));
    if (i < 0 || i + 1 >= args.size())
        return;
    StoreDatabaseLocationIfNone(args.at(i + 1));
}

double processCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // An exception that escapes a slot or event handler is reported through
    // the error report, and the clerk's work goes on.
    lh::GuardedApplication app(argc, argv);
    app.setErrorReport([](const lh::Error& e, const QString& where) { BrennaFunctions().DisplayError(e, where); });
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Levyhall"));
    lh::setDefaultTitle(QStringLiteral("Levyhall"));
    // The program ends through its main window only (Exit, Escape twice,
    // closing it), never because start-up's last box or dialog went away.
    app.setQuitOnLastWindowClosed(false);

    try {
        storeFirstRunDatabase(app.arguments());
    } catch (const lh::Error& e) {
        lh::MsgBox(e.description(), lh::vbCritical);
    }

    RegisterProgramScreens();
    frmMenu window;
    // CR1: every report of the program prints through the preview window.
    lh::report::PreviewEngine reports(&window);
    SetReportEngine(&reports);
    Startup startup;
    if (startup.Initialise(window) == Startup::End)
        return 0;
    if (qEnvironmentVariableIsSet("LH_SPLASH_PROBE"))
        QObject::connect(&Splash(), &frmSplash::messageShown, &window, [](const QString& text) {
            std::printf("message %.3f %s\n", processCpuMs(), qPrintable(text));
            std::fflush(stdout);
        });
    if (startup.Load(window) == Startup::End)
        return 0;
    std::unique_ptr<lh::FirstPaintWatch> probe;
    if (qEnvironmentVariableIsSet("LH_STARTUP_PROBE"))
        probe = lh::AfterFirstPaint(&window, [&window, end = qEnvironmentVariable("LH_STARTUP_PROBE") == QLatin1String("end")] {
            std::printf("painted %.3f %dx%d\n", processCpuMs(), window.width(), window.height());
            std::fflush(stdout);
            if (end)
                window.EndProgram();
        });
    CenterForm(&window);
    window.show();
    window.activateWindow();
    const int rc = app.exec();
    // The run's clean end, for the next start's check (startup.h).
    startup.Finish();
    return rc;
}
