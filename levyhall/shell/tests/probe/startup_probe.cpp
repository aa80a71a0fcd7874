// startup_probe PROGRAM_FOLDER [--hold]
// Runs the main program's start-up (both steps) in a process of its own, so
// a test can run it with other rights than its own (as a user who cannot
// write a read-only file), or as another workstation (LH_MACHINE_NAME).
// With --hold the program stays up after start-up until a line "end" on
// standard input ends it cleanly (Finish; "ENDED" is written); a kill ends
// it as a power cut would. Every question gets its default answer and is
// written to standard output as one line, "BOX <title>|<text>" (CR and LF
// shown as \r and \n); the last line is "OUTCOME Run" or "OUTCOME End".

#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/startup.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString oneLine(QString s)
{
    s.replace(u'\r', QStringLiteral("\\r"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

class PrintingPrompter : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest& r) override
    {
        say(QStringLiteral("BOX ") + oneLine(r.title) + u'|' + oneLine(r.text));
        return lh::defaultButtonOf(r.style);
    }
    std::optional<QString> showInput(const lh::InputRequest& r) override
    {
        say(QStringLiteral("INPUT ") + oneLine(r.prompt));
        return std::nullopt;
    }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest& r) override
    {
        say(QStringLiteral("FILE ") + oneLine(r.title));
        return {};
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Levyhall"));
    lh::setDefaultTitle(QStringLiteral("Levyhall"));
    app.setQuitOnLastWindowClosed(false);
    if (app.arguments().size() < 2)
        return 2;
    SetProgramFolder(app.arguments().at(1));
    SetProgramPath(app.arguments().at(1) + QStringLiteral("/levyhall"));

    PrintingPrompter prompts;
    lh::setPrompter(&prompts);
    StartupSeams seams;
    seams.screenSize = [] { return QSize(1024, 768); };
    seams.acquireInstance = [] { return true; };
    seams.startProcess = [](const QString&, const QStringList&) { return false; };
    frmMenu window;
    window.setProgramEnder([] {});
    Startup startup(seams);
    Startup::Outcome outcome = startup.Initialise(window);
    if (outcome == Startup::Run)
        outcome = startup.Load(window);
    startup.waitForBackup();
    say(outcome == Startup::Run ? QStringLiteral("OUTCOME Run") : QStringLiteral("OUTCOME End"));
    if (outcome == Startup::Run && app.arguments().contains(QStringLiteral("--hold"))) {
        char line[64];
        while (std::fgets(line, sizeof line, stdin))
            if (QByteArray(line).trimmed() == "end") {
                startup.Finish();
                say(QStringLiteral("ENDED"));
                break;
            }
    }
    lh::setPrompter(nullptr);
    return 0;
}
