#pragma once
// The main program's start-up, in two steps run before the main window is
// first shown:
//   Initialise: site configuration ("SiteConfig.xml" in the program folder),
//       splash, one instance only, the screen-size check (800 x 600 at
//       least), the self-update in both directions (selfupdate.h);
//   Load: close box, screen stack, the database location (asking while the
//       file is missing), structure template, compaction, opening the
//       database for the life of the process, upgrade, backup, report
//       catalogue, status bar.
// Either returns End when the program must end (a refusal, Cancel, a
// failure); the caller then ends without showing the main window. The
// main window is never shown without an open database.

#include "levyhall/shell/selfupdate.h"
#include "platform/runtime/error.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class frmMenu;
class SingleInstance;

struct StartupSeams {
    std::function<QSize()> screenSize;     // default: the primary screen's size in pixels
    std::function<bool()> acquireInstance; // default: a SingleInstance lock held for the process
    ProcessStarter startProcess;           // default: DefaultProcessStarter()
};

class Startup {
public:
    enum Outcome { Run, End };

    explicit Startup(StartupSeams seams = {});
    ~Startup();

    Outcome Initialise(frmMenu& window);
    Outcome Load(frmMenu& window);

    // The status-bar warning of a missing site configuration (empty when read).
    QString siteConfigWarning() const { return siteConfigWarning_; }

    // The boxes' texts.
    static QString SecondInstanceText() { return QStringLiteral("You already have this application running."); }
    static QString ScreenSizeText()
    {
        return QStringLiteral("This Application requires a resolution of at least 800 x 600.\r"
                              "Please change to a higher resolution and re-run.");
    }
    // The setting UpdateEXEonServer read as a truth value (default True).
    static bool UpdateExeOnServer();

private:
    enum StepResult { Next, Stop, Quit };
    StepResult locateDatabase();
    StepResult handleLoadError(const lh::Error& e, frmMenu& window, bool& retry);

    StartupSeams seams_;
    std::unique_ptr<SingleInstance> instance_;
    QString dbPath_;
    QString siteConfigWarning_;
};
