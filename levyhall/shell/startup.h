#pragma once
// The main program's start-up, in two steps run before the main window is
// first shown:
//   Initialise: site configuration ("SiteConfig.xml" in the program folder),
//       splash, one instance only, the screen-size check (800 x 600 at
//       least), the self-update in both directions (selfupdate.h);
//   Load: close box, screen stack, the database location (asking while the
//       file is missing, and whether to go on past another workstation's
//       run begun a short while ago whose lock this one cannot see, before
//       anything opens the file: filecheck.h), structure template,
//       compaction, opening the database for the life of the process,
//       entering this run in the run file (only once it holds the file),
//       upgrade (a file an earlier release made copied first, its progress
//       on the splash), backup, report catalogue, status bar. From its
//       showing to its hiding the splash is held in view (frmSplash::Hold).
// Either returns End when the program must end (a refusal, Cancel, a
// failure, Abort in the error box); the caller then ends without showing
// the main window. The main window is never shown without an open
// database. Before anything is written to the database file, start-up
// refuses a file that is not a database of the program (empty, foreign)
// and checks the database: the cheap check every time, the full integrity
// check when a workstation's last run did not end cleanly, the file was
// changed by something else, or a backup is due (filecheck.h). It compacts
// the file only when more than 5 % of its pages are free. Finish, when the
// program ends, records the clean end of the run.

#include "levyhall/shell/selfupdate.h"
#include "levyhall/shell/upkeep/filecheck.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/runtime/error.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class frmMenu;
class SingleInstance;

struct StartupSeams {
    std::function<QSize()> screenSize;     // default: the primary screen's size in pixels
    std::function<bool()> acquireInstance; // default: a SingleInstance lock held for the process
    ProcessStarter startProcess;           // default: DefaultProcessStarter()
    // Compresses a backup's snapshot into its archive; runs on a worker
    // thread after the snapshot. Default: WriteBackupArchive.
    std::function<void(const PendingBackup&)> writeBackupArchive;
    // The full check of the database file. Default: CheckDatabaseIntegrity.
    std::function<void(const QString&)> checkIntegrity;
    // How long the start waits for the database's run record while another
    // start holds it, before it is told (filecheck.h).
    int runFileWaitMs = kStartWaitMs;
    // Called once the start's check of the file is done (and the update
    // template and the compaction after it), just before the program's
    // connection opens: a test looks at the file there. Default: nothing.
    std::function<void()> beforeOpening;
};

class BackgroundBackup;

// What the clerk is told of a copy taken before an update whose archive
// was not made: where it is kept.
QString KeptUpdateCopyText(const QString& copyPath);

// Why the file at `path` cannot be the program's database, as a sentence
// naming the file; empty when it may be one. An empty file, a file that is
// no database and a database without the program's tables are refused.
// Only reads the file.
QString DatabaseFileRefusal(const QString& path);

// Why the database at `path` is not opened: someone outside the office
// could put books of his own in its place (the trust rule,
// platform/runtime/pathtrust.h), as a sentence naming the database, the
// folder or file that lets him, who he is and what to change; empty when
// its way passes. Judged before anything opens the file.
QString DatabasePlaceRefusal(const QString& path);

class Startup {
public:
    enum Outcome { Run, End };

    explicit Startup(StartupSeams seams = {});
    ~Startup();

    Outcome Initialise(frmMenu& window);
    Outcome Load(frmMenu& window);

    // The status-bar warning of a missing site configuration (empty when read).
    QString siteConfigWarning() const { return siteConfigWarning_; }

    // The backup start-up began: its snapshot (or the copy taken before an
    // update, taken already) and archive are made on a worker thread once
    // the main window has been painted, and LastBackup is set when the
    // archive is complete. Waits for it (starting it when the window has
    // not been painted) and finishes it (the destructor does too). A copy
    // taken before an update whose archive fails stays where it is, and the
    // clerk is told where (KeptUpdateCopyText).
    void waitForBackup();
    // Whether the backup's worker has begun.
    bool backupBegun() const;

    // The program's clean end: deletes every screen made (a screen stops
    // and joins its threads as it goes), stops the backup where it stands
    // (within a step of its copy or compression; no archive, or a whole
    // one, and LastBackup set only for a whole one; a copy taken before an
    // update stays, for the next start to name), closes the database
    // and records the end of this run (EndDatabaseRun). No thread
    // the program started runs past it. A run that never
    // gets here (a crash, a kill, a power cut) is checked in full at the
    // next start.
    void Finish();
    // What the database check of this start found (nullopt before it ran,
    // or when it failed).
    const std::optional<DatabaseStart>& databaseStart() const { return start_; }
    // Why this start read every page of the file (empty when it did not).
    QStringList fullCheckReasons() const { return checkReasons_; }

    // The name of the backup's worker thread.
    static QString BackupThreadName() { return QStringLiteral("LevyhallBackup"); }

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
    enum StepResult { Next, Quit };
    StepResult locateDatabase();
    // Whether the start goes on past runs of other workstations that the
    // run record holds as begun a short while ago and whose lock this
    // workstation cannot see (RecentRunsWithoutALock): the clerk is asked.
    bool goOnPastRunsWithoutALock();
    StepResult handleLoadError(const lh::Error& e, frmMenu& window, bool& retry);

    StartupSeams seams_;
    std::unique_ptr<SingleInstance> instance_;
    std::optional<PendingBackup> updateCopy_; // taken before the update, until its archive is planned
    std::unique_ptr<BackgroundBackup> backup_;
    std::unique_ptr<QObject> backupStart_; // starts backup_ after the main window's first paint
    QString dbPath_;
    DatabaseRun run_;
    std::optional<DatabaseStart> start_;
    QStringList checkReasons_;
    QString siteConfigWarning_;
    QStringList notes_; // for panel 1 at the end of start-up
};
