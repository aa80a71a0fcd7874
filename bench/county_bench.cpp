// County-size benchmark (not a test): the dashboard, start-up and the long
// reports over a county's database (countydb.h), each figure printed beside
// a baseline measured in the same run and their ratio.
//
//   dashboard  the dashboard's figures, the window up, the figures shown,
//              and switching back to a selection already seen.
//              Baseline: the raw engine stepping once through every bill's
//              columns the figures need (any answer must read them all),
//              and a bare dialog of the same size shown.
//   startup    start-up to the painted main window on an ordinary day (the
//              last run ended cleanly), on a backup day and after an unclean
//              end. Baseline: the bare main window painted plus the raw
//              engine opening the file and reading its schema; for the
//              full-check days also the raw engine's quick_check.
//   report-pdf, report-preview
//              the unpaid-parcels report of the County bills (the largest),
//              made and printed to a PDF file, or made and shown in the
//              preview window: the time to the first progress, the whole
//              time and the peak memory (VmHWM; run each alone under
//              /usr/bin/time -v for the outside view). Baseline: the raw
//              engine stepping through the report's rows.
//
// Usage: county_bench [--db PATH] [--parcels N] [dashboard|startup|report-pdf|report-preview ...]
// The database is built at PATH (default /tmp/county-N.db) when missing and kept.

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"

#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/parcelreports.h"
#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/frmdashboard.h"
#include "levyhall/shell/data/preferences.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/startup.h"
#include "platform/db/db.h"
#include "platform/runtime/clock.h"
#include "platform/report/engine.h"
#include "platform/report/layouts.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using benchtools::PrintingPrompter;
using benchtools::statusMb;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

using benchtools::line;
using benchtools::rawRows;

template <class F>
double timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return ms(t);
}

// Events until the window is exposed and painted once.
void shownAndPainted(QWidget* w)
{
    w->show();
    (void)QTest::qWaitForWindowExposed(w, 10000);
    QCoreApplication::processEvents();
}

// ---- dashboard ----------------------------------------------------------------------------

// Runs the event loop (not a busy loop) until the dashboard's figures are shown.
void untilShown(frmDashBoard* w)
{
    if (!w->Computing())
        return;
    QEventLoop loop;
    QObject::connect(w, &frmDashBoard::FiguresShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The median of `runs` timings of f.
template <class F>
double median(int runs, F&& f)
{
    QList<double> v;
    for (int i = 0; i < runs; ++i)
        v << f();
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void benchDashboard(const QString& path)
{
    constexpr int kRuns = 5;
    std::printf("dashboard (median of %d runs each):\n", kRuns);
    const double scan = median(kRuns, [&] {
        return timed([&] {
            rawRows(path, "SELECT TaxTypeID, PARID, [Tax Amount], AmountPaid, Paid, PaymentPending, Remitted, Closed, InterimID "
                          "FROM AssessedValues");
        });
    });
    std::printf("  (baseline: the raw engine stepping once through every bill's columns the figures need)\n");
    lh::db::Connection db = lh::db::Connection::open(path);
    SetProgramDatabase(db);
    using lh::engine::BillsToSum;
    for (const auto& [what, districts, kind] :
         {std::tuple{"figures, all districts, all bills", "ALL", BillsToSum::All},
          std::tuple{"figures, districts 1,5, normal bills", "1,5", BillsToSum::NormalOnly}}) {
        const double f = median(kRuns, [&] { return timed([&] { lh::engine::ComputeDashboard(db, {QString::fromLatin1(districts), kind}); }); });
        line(what, f, scan);
    }

    // A bare dialog made, shown and painted: what any window takes.
    const double bareUp = median(kRuns, [&] {
        return timed([&] {
            QDialog bare;
            bare.resize(1000, 640);
            shownAndPainted(&bare);
        });
    });

    lh::SaveSetting(LevyhallTitle(), QStringLiteral("frmDashBoard"), QStringLiteral("SelectedDistricts"), QStringLiteral("ALL"));
    QList<double> up, exposed, figures, fresh, back;
    for (int i = 0; i < kRuns; ++i) {
        // Every showing reads afresh on a new connection of the screen; the
        // window is made anew each time (the program makes it once).
        QElapsedTimer t;
        t.start();
        auto* w = new frmDashBoard;
        w->show();
        up << ms(t);
        QCoreApplication::processEvents();
        (void)QTest::qWaitForWindowExposed(w, 10000);
        exposed << ms(t);
        untilShown(w);
        figures << ms(t);
        auto choose = [&](int index) {
            QElapsedTimer c;
            c.start();
            w->cboInterims->setCurrentIndex(index);
            emit w->cboInterims->activated(index);
            untilShown(w);
            return ms(c);
        };
        fresh << choose(1);
        back << choose(0);
        w->close();
        delete w;
        QCoreApplication::processEvents();
    }
    auto mid = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("  (baseline of the window: a bare dialog of the same size shown and painted)\n");
    line("window made and shown (show() returns)", mid(up), bareUp, "< 300 ms at 100k");
    line("window made, shown and painted", mid(exposed), bareUp, "< 300 ms at 100k");
    line("figures shown", mid(figures), scan, "< 500 ms at 100k, < 1500 ms at 300k");
    line("switch to Normal Bills Only (new selection)", mid(fresh), scan);
    line("switch back to ALL Bills (seen, unchanged)", mid(back), bareUp, "< 10 ms");
    SetProgramDatabase(lh::db::Connection());
    db.close();
}

// ---- start-up -------------------------------------------------------------------------------

// One start of the program to the painted main window; `finish` ends the
// run cleanly afterwards, else it stops as a power cut stops it.
double startOnce(bool finish)
{
    frmMenu window;
    window.setProgramEnder([] {});
    StartupSeams seams;
    seams.screenSize = [] { return QSize(1280, 1024); };
    seams.acquireInstance = [] { return true; };
    seams.startProcess = [](const QString&, const QStringList&) { return false; };
    QElapsedTimer t;
    t.start();
    double painted = 0;
    {
        Startup s(seams);
        if (s.Initialise(window) != Startup::Run || s.Load(window) != Startup::Run) {
            std::fprintf(stderr, "start-up ended\n");
            std::exit(1);
        }
        shownAndPainted(&window);
        painted = ms(t);
        s.waitForBackup();
        window.hide();
        if (finish)
            s.Finish();
        ProgramDatabase().close();
        SetProgramDatabase(lh::db::Connection());
    }
    if (SplashLoaded())
        Splash().Unload();
    return painted;
}

void setBackupDue(const QString& path, const QString& folder, bool due)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    SetPreference(QStringLiteral("BackupPath"), folder, db);
    SetPreference(QStringLiteral("Backuphours"), 24, db);
    SetPreference(QStringLiteral("LastBackup"), due ? lh::naive(QDate(2000, 1, 1)) : lh::appClock().now(), db);
    db.close();
}

void benchStartup(const QString& path)
{
    constexpr int kRuns = 3;
    std::printf("start-up to the painted main window (median of %d starts each):\n", kRuns);
    QTemporaryDir program, backups;
    SetProgramFolder(program.path());
    SetProgramPath(QDir(program.path()).filePath(QStringLiteral("levyhall")));
    lh::SaveSetting(LevyhallTitle(), QStringLiteral("Settings"), QStringLiteral("DataBaseLocation"), path);

    // Baseline: the bare main window painted, the raw engine opening the
    // file and reading its schema; on the days of the full check also the
    // raw engine's quick_check (a read of every page).
    const double bareWindow = median(kRuns, [] {
        return timed([] {
            frmMenu window;
            window.setProgramEnder([] {});
            shownAndPainted(&window);
        });
    });
    const double rawOpen = median(kRuns, [&] { return timed([&] { rawRows(path, "SELECT count(*) FROM sqlite_master"); }); });
    const double rawCheck = median(kRuns, [&] { return timed([&] { rawRows(path, "PRAGMA quick_check(1)"); }); });
    const double base = bareWindow + rawOpen;
    std::printf("  (baseline parts: bare main window %.1f ms, raw open and schema %.1f ms, raw quick_check %.1f ms)\n",
                bareWindow, rawOpen, rawCheck);

    setBackupDue(path, backups.path(), false);
    startOnce(true); // the file was changed by the bench: checked once
    line("ordinary day (the last run ended cleanly)", median(kRuns, [] { return startOnce(true); }), base,
         "< 1000 ms at 100k, < 2000 ms at 300k");
    line("after a run that did not end cleanly", median(kRuns, [] {
             startOnce(false);
             return startOnce(true);
         }),
         base + rawCheck);
    line("backup day", median(kRuns, [&] {
             setBackupDue(path, backups.path(), true);
             QDir(backups.path()).removeRecursively();
             QDir().mkpath(backups.path());
             return startOnce(true);
         }),
         base + rawCheck, "< 2000 ms at 100k");
    setBackupDue(path, backups.path(), false);
    startOnce(true);
    SetProgramFolder(QString());
    SetProgramPath(QString());
}

// ---- report ---------------------------------------------------------------------------------

// The unpaid-parcels report of the County bills, the largest there is:
// made and printed to a PDF file, or shown in the preview window (whose
// pages are made as the window opens), as the program does. Run each in
// a process of its own for its peak memory.
void benchReport(const QString& path, const QString& pdf, bool preview)
{
    std::printf("report (%s):\n", preview ? "preview window" : "PDF file");
    const char* rawSql =
        "SELECT a.PARID, (SELECT o.[Owner 1] FROM qCurrentOwners o WHERE o.PARID = a.PARID), pc.Location, a.FiscalYear, "
        "a.Interim, a.[Tax Amount] "
        "FROM AssessedValues a LEFT JOIN Parcels pc ON pc.ParID = a.PARID WHERE coalesce(a.Paid,0)=0 AND "
        "coalesce(a.PaymentPending,0)=0 AND coalesce(a.Closed,0)=0 AND a.TaxTypeID=1 AND a.FiscalYear=2026 ORDER BY a.PARID, a.ID";
    qint64 rows = 0;
    const double raw = timed([&] { rows = rawRows(path, rawSql); });
    std::printf("  (baseline: the raw engine stepping through the report's %lld rows)\n", rows);
    const double before = statusMb("VmRSS:");
    lh::db::Connection db = lh::db::Connection::open(path);
    QElapsedTimer t;
    t.start();
    double first = -1, read = 0;
    qint64 steps = 0;
    lh::report::ProgressCallback progress = [&](const lh::report::Progress&) {
        if (first < 0)
            first = ms(t);
        ++steps;
        return true;
    };
    int pages = 0;
    {
        const lh::report::UnpaidParcelsJob job =
            *lh::engine::MakeUnpaidParcelsJob(db, 1, 2026, lh::report::UnpaidParcelsOrder::ParcelId, QDate(2026, 9, 1), progress);
        read = ms(t);
        if (preview) {
            lh::report::PreviewEngine engine;
            QTimer close;
            QObject::connect(&close, &QTimer::timeout, [&] {
                if (QWidget* w = QApplication::activeModalWidget(); w && w->inherits("lh::report::PreviewWindow"))
                    w->close();
            });
            close.start(20);
            engine.Preview(job);
        } else {
            pages = lh::report::WritePdf(job, pdf, progress);
        }
    }
    const double all = ms(t);
    line("first progress", first, raw, "< 500 ms at 300k");
    line("rows read", read, raw);
    if (preview)
        line("rows read and the preview window made", all, raw);
    else
        line(QStringLiteral("rows read and %1 pages printed to PDF").arg(pages), all, raw);
    std::printf("  progress heard %lld times\n", steps);
    std::printf("  memory: resident before %.1f MB, peak (VmHWM) %.1f MB   goal peak < 150 MB at 300k\n", before, statusMb("VmHWM:"));
    db.close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Levyhall"));
    PrintingPrompter prompter;
    lh::setPrompter(&prompter);
    QTemporaryDir settings;
    lh::setSettingsRoot(settings.path());

    const benchtools::Arguments args = benchtools::parseArguments(app.arguments().mid(1));
    QString path = args.db;
    const int parcels = args.parcels;
    QStringList steps = args.steps;
    if (steps.isEmpty())
        steps = {QStringLiteral("dashboard"), QStringLiteral("startup"), QStringLiteral("report-pdf")};
    if (path.isEmpty())
        path = QStringLiteral("/tmp/county-%1.db").arg(parcels);
    path = QFileInfo(path).absoluteFilePath();
    BuildCountyDatabase(path, parcels);
    std::printf("county database %s (%.0f MB)\n", qPrintable(path), double(QFileInfo(path).size()) / 1e6);

    QTemporaryDir scratch;
    for (const QString& step : steps) {
        if (step == QLatin1String("dashboard"))
            benchDashboard(path);
        else if (step == QLatin1String("startup"))
            benchStartup(path);
        else if (step == QLatin1String("report") || step == QLatin1String("report-pdf"))
            benchReport(path, scratch.filePath(QStringLiteral("report.pdf")), false);
        else if (step == QLatin1String("report-preview"))
            benchReport(path, QString(), true);
        else
            std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
        std::fflush(stdout);
    }
    return 0;
}
