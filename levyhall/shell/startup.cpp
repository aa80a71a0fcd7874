#include "levyhall/shell/startup.h"

#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"
#include "platform/runtime/pathtrust.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/rules/filenames.h"
#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsetdatabaselocation.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/instance.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"
#include "toolvane/kostring.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

#include <utility>

namespace {

// Names in messages are quoted by the library's SQ, as everywhere else.
QString (&SQ)(const QString&) = tv::ko::sq;


// The tables every database of the program has had from the start.
const char* const kCoreTables[] = {"Parcels", "AssessedValues", "Payments"};
} // namespace

// ---- the database file ----------------------------------------------------------------

QString DatabaseFileRefusal(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return {};
    auto refused = [&](const QString& why) {
        return QStringLiteral("The file ") + SQ(path) + QStringLiteral(" is not a Levyhall database: ") + why;
    };
    if (fi.size() == 0)
        return refused(QStringLiteral("it is empty."));
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        // Every database file starts with this header.
        if (!f.read(16).startsWith(QByteArrayLiteral("SQLite format 3")))
            return refused(QStringLiteral("it is not a database file."));
    } else {
        return {}; // unreadable: opening it says so
    }
    try {
        lh::db::OpenOptions o;
        o.readOnly = true;
        lh::db::Connection db = lh::db::Connection::open(path, o);
        for (const char* table : kCoreTables)
            if (!lh::db::tableExists(db, QString::fromLatin1(table)))
                return refused(QStringLiteral("it has no table %1.").arg(QString::fromLatin1(table)));
    } catch (const lh::Error& e) {
        if (e.number() == lh::db::ErrUnrecognizedFormat)
            return refused(QStringLiteral("it is not a database file."));
        // Anything else (a damaged file, no permission) is reported by the
        // steps that open it.
    }
    return {};
}

QString DatabasePlaceRefusal(const QString& path)
{
    QString why;
    if (lh::OpenTrusted(path, lh::TrustedKind::File, &why).isOpen())
        return {};
    return QStringLiteral("The database ") + SQ(path) +
           QStringLiteral(" is not opened: whoever may change it or a folder on its way could put books of his own in "
                          "its place, and ") +
           why;
}

// ---- the backup's archive on a worker thread ------------------------------------------------

QString KeptUpdateCopyText(const QString& copyPath)
{
    return QStringLiteral("The copy of the database taken before its update is kept at ") + SQ(copyPath) +
           QStringLiteral(" (its archive was not made): keep it with the office's backups.");
}

class BackgroundBackup {
public:
    BackgroundBackup(PendingBackup backup, std::function<void(const PendingBackup&)> write, UpkeepMessage note)
        : backup_(std::move(backup)), note_(std::move(note))
    {
        thread_ = QThread::create([this, write = std::move(write)] {
            try {
                // The snapshot is taken here, on a connection of the
                // worker's own, unless it was taken already.
                if (backup_.snapshotPath.isEmpty())
                    TakeBackupSnapshot(backup_);
                write(backup_);
            } catch (const lh::Error& e) {
                QMutexLocker lock(&mutex_);
                error_ = e;
            } catch (const std::exception& e) {
                QMutexLocker lock(&mutex_);
                error_ = lh::Error(-1, QStringLiteral("Levyhall"), QString::fromLocal8Bit(e.what()));
            }
        });
        thread_->setObjectName(Startup::BackupThreadName());
        // Finished back on this thread, from the event loop (not once this
        // object is gone: the connection goes with `context_`).
        QObject::connect(thread_, &QThread::finished, &context_, [this] { finish(); }, Qt::QueuedConnection);
    }
    ~BackgroundBackup()
    {
        if (started_ || !finished_)
            wait();
        delete thread_;
    }
    bool started() const { return started_; }
    // Starts the worker (once).
    void start()
    {
        if (!started_)
            thread_->start(QThread::LowPriority);
        started_ = true;
    }
    void wait()
    {
        start();
        thread_->wait();
        finish();
    }
    // The program closes: the backup stops where it stands (a worker not
    // begun is never started, one at work stops within a step of its copy
    // or its compression) and leaves no archive; LastBackup stays, so a
    // later start makes it. Told to nobody: the clerk asked to close.
    void stop()
    {
        backup_.stop->store(true);
        if (started_)
            thread_->wait();
        if (!finished_) {
            finished_ = true;
            std::optional<lh::Error> error;
            {
                QMutexLocker lock(&mutex_);
                error = error_;
            }
            if (started_ && !error) {
                // Whole before the stop came: kept.
                try {
                    FinishBackup(backup_, ProgramDatabase());
                    return;
                } catch (const lh::Error&) {
                }
            }
            // The copy before an update stays: the next start names it.
            if (!backup_.beforeUpdate)
                DiscardBackup(backup_);
        }
    }

private:
    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        std::optional<lh::Error> error;
        {
            QMutexLocker lock(&mutex_);
            error = error_;
        }
        if (!error) {
            try {
                FinishBackup(backup_, ProgramDatabase());
                return;
            } catch (const lh::Error& e) {
                error = e;
            }
        }
        if (backup_.beforeUpdate) {
            // The file as it was before its update lies in this copy alone:
            // it stays where it is, and the clerk is told where.
            lh::MsgBox(QStringLiteral("The copy of the database taken before its update could not be compressed into ") +
                           SQ(backup_.archivePath) + QStringLiteral(".\r") + error->description() + QStringLiteral("\r\r") +
                           KeptUpdateCopyText(backup_.snapshotPath),
                       lh::vbExclamation);
            if (note_)
                note_(QStringLiteral("Backup failed: ") + backup_.archivePath + QStringLiteral("  ") + KeptUpdateCopyText(backup_.snapshotPath));
            return;
        }
        DiscardBackup(backup_);
        // LastBackup stays, so the next start tries again.
        lh::MsgBox(QStringLiteral("The database could not be backed up to ") + SQ(backup_.archivePath) +
                       QStringLiteral(".\r") + error->description(),
                   lh::vbExclamation);
        if (note_)
            note_(QStringLiteral("Backup failed: ") + backup_.archivePath);
    }

    PendingBackup backup_;
    UpkeepMessage note_;
    QObject context_;
    QThread* thread_ = nullptr;
    QMutex mutex_;
    std::optional<lh::Error> error_;
    bool started_ = false;
    bool finished_ = false;
};

Startup::Startup(StartupSeams seams) : seams_(std::move(seams))
{
    if (!seams_.screenSize)
        seams_.screenSize = [] {
            QScreen* s = QGuiApplication::primaryScreen();
            return s ? s->size() : QSize();
        };
    if (!seams_.acquireInstance)
        seams_.acquireInstance = [this] {
            instance_ = std::make_unique<SingleInstance>();
            return instance_->tryAcquire();
        };
    if (!seams_.startProcess)
        seams_.startProcess = DefaultProcessStarter();
    if (!seams_.writeBackupArchive)
        seams_.writeBackupArchive = [](const PendingBackup& b) { WriteBackupArchive(b); };
    if (!seams_.checkIntegrity)
        seams_.checkIntegrity = [](const QString& path) { CheckDatabaseIntegrity(path); };
    run_ = ThisRun();
}

Startup::~Startup() = default;

bool Startup::backupBegun() const { return backup_ && backup_->started(); }

void Startup::waitForBackup()
{
    if (backup_)
        backup_->wait();
}

void Startup::Finish()
{
    // The screens go first: a screen's own threads and connections to the
    // file (the dashboard's reader) end with it, before the run is closed.
    Screens::DropInstances();
    if (backup_)
        backup_->stop();
    if (!start_ || !start_->entered)
        return;
    ProgramDatabase().close();
    SetProgramDatabase(lh::db::Connection());
    EndDatabaseRun(dbPath_, run_);
}

bool Startup::UpdateExeOnServer()
{
    const QString v = lh::GetSetting(LevyhallTitle(), lh::stored::UpdateExeOnServer).trimmed().toLower();
    return !(v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"));
}

// ---- initialisation ---------------------------------------------------------------------

Startup::Outcome Startup::Initialise(frmMenu& window)
{
    // The site configuration comes first: the splash shows its customer.
    const SiteConfigLoad loaded = LoadSiteConfig(SiteConfig(), QDir(ProgramFolder()).filePath(lh::files::SiteConfig));
    if (loaded.status == SiteConfigLoad::Failed) {
        lh::MsgBox(loaded.message, lh::vbCritical);
        return End;
    }
    siteConfigWarning_ = loaded.status == SiteConfigLoad::Missing ? loaded.message : QString();

    Splash().show();
    QCoreApplication::processEvents();

    if (!seams_.acquireInstance()) {
        lh::MsgBox(SecondInstanceText(), lh::vbOKOnly);
        return End;
    }

    const QSize screen = seams_.screenSize();
    if (screen.width() < 800 || screen.height() < 600) {
        lh::MsgBox(ScreenSizeText(), lh::vbCritical);
        return End;
    }

    const QString dbLocation = lh::GetSetting(LevyhallTitle(), lh::stored::DataBaseLocation);
    const SelfUpdatePlan plan =
        PlanSelfUpdate(dbLocation, ProgramPath(), ProgramFolder(), UpdateExeOnServer(), window.windowTitle());
    switch (plan.action) {
    case SelfUpdatePlan::Pull:
        if (seams_.startProcess(plan.helperPath, plan.helperArguments))
            return End;
        lh::MsgBox(QStringLiteral("The update helper ") + SQ(plan.helperPath) +
                       QStringLiteral(" could not be started; this program is not updated."),
                   lh::vbExclamation);
        break;
    case SelfUpdatePlan::Refused:
        lh::MsgBox(plan.message, lh::vbExclamation);
        break;
    case SelfUpdatePlan::Push: {
        QString why;
        if (!CopyProgramFile(ProgramPath(), plan.masterPath, &why))
            lh::MsgBox(QStringLiteral("The program could not be copied to ") + SQ(plan.masterPath) +
                           QStringLiteral(".\r") + why,
                       lh::vbExclamation);
        break;
    }
    case SelfUpdatePlan::None:
        break;
    }
    return Run;
}

// ---- load ------------------------------------------------------------------------------------

Startup::StepResult Startup::locateDatabase()
{
    for (;;) {
        Splash().Message(QStringLiteral("Reading Database Location"));
        dbPath_ = StoredDatabaseLocation();
        QString text;
        if (!dbPath_.isEmpty() && QFileInfo(dbPath_).isFile()) {
            // A file others could have put in the office's place, or that
            // is no database of the program, is refused before anything
            // opens it or writes to it.
            QString refusal = DatabasePlaceRefusal(dbPath_);
            // Before any connection of this start opens the file: the last
            // one to close, finding nobody else at the lock file, removes it.
            if (refusal.isEmpty() && !goOnPastRunsWithoutALock())
                return Quit;
            if (refusal.isEmpty())
                refusal = DatabaseFileRefusal(dbPath_);
            if (refusal.isEmpty())
                return Next;
            text = refusal + QStringLiteral("\rPlease set DataBase Location!");
        } else {
            text = QStringLiteral("Database could not be found!\r") + dbPath_ + QStringLiteral("\rPlease set DataBase Location!");
        }
        if (lh::MsgBox(text, lh::vbOKCancel | lh::vbCritical, QStringLiteral("Levyhall")) != lh::vbOK)
            return Quit;
        frmSetDatabaseLocation dlg;
        dlg.exec();
    }
}

bool Startup::goOnPastRunsWithoutALock()
{
    const QList<DatabaseRun> unseen = RecentRunsWithoutALock(dbPath_, run_, lh::appClock().now());
    return unseen.isEmpty() || lh::MsgBox(RunsWithoutALockText(dbPath_, unseen), lh::vbOKCancel | lh::vbExclamation | lh::vbDefaultButton2,
                                          RunsWithoutALockTitle()) == lh::vbOK;
}

Startup::StepResult Startup::handleLoadError(const lh::Error& e, frmMenu& window, bool& retry)
{
    retry = false;
    if (e.number() == lh::db::ErrFileInUse) {
        lh::MsgBox(QStringLiteral("A user has ") + SQ(dbPath_) + QStringLiteral(" Open in exclusive mode.\r") +
                       QStringLiteral("This is not allowed, therfore the program can not be loaded!\r") +
                       GetDatabaseUsers(dbPath_),
                   lh::vbCritical, QStringLiteral("Can't Open Database"));
        return Quit;
    }
    if (e.number() == lh::db::ErrCannotOpen) {
        if (SplashLoaded())
            Splash().hide();
        const QFileInfo fi(dbPath_);
        if (fi.exists() && !fi.isWritable()) {
            lh::MsgBox(SQ(dbPath_) + QStringLiteral("is set to read-only mode."), lh::vbOKOnly);
        } else {
            lh::MsgBox(QStringLiteral("Error #:") + QString::number(e.number()) + QStringLiteral("\rDesc:") + e.description(),
                       lh::vbCritical);
            window.hide();
        }
        return Quit;
    }
    if (e.number() == lh::db::ErrNoReading) {
        // The program reads every value in its one form: it cannot go on
        // with a file whose values are not yet in it.
        if (SplashLoaded())
            Splash().hide();
        lh::MsgBox(e.description() + QStringLiteral("\r\rThe program can not go on and will end."), lh::vbCritical,
                   QStringLiteral("Database Update Stopped"));
        return Quit;
    }
    switch (ShowDataError(e)) {
    case lh::vbRetry:
        retry = true;
        return Next;
    case lh::vbIgnore:
        return Next;
    default:
        // Abort ends start-up where it stands: nothing further is written
        // (no backup, no LastBackup) and no main window is shown over a
        // half-started program.
        MouseNormal();
        if (SplashLoaded())
            Splash().hide();
        return Quit;
    }
}

Startup::Outcome Startup::Load(frmMenu& window)
{
    const QString programFolder = ProgramFolder();
    auto panel1 = [&window](const QString& t) { window.setStatusMessage(t); };
    auto splashMessage = [](const QString& t) { Splash().Message(t); };
    // Notes that must stay in view: shown again in panel 1 at the end.
    auto note = [this, &panel1](const QString& t) {
        notes_ << t;
        panel1(t);
    };
    // The update's progress, on a splash that stays in view.
    auto progress = [](const QString& t) {
        Splash().Message(t);
        QCoreApplication::processEvents();
    };
    BrennaFunctions bf;
    bool quit = false;
    // From its showing to its hiding, start-up's work is written on the
    // splash: nothing but start-up takes it away meanwhile.
    struct SplashHeld {
        ~SplashHeld()
        {
            if (SplashLoaded())
                Splash().Hold(false);
        }
    } held;

    const QList<std::function<void()>> steps = {
        [&] { DisableCloseButton(&window); },
        [&] { ScreenStack().Clear(); },
        [&] { window.command(QStringLiteral("mnuMakeUpdateDB"))->setVisible(bf.RunningAsVBP()); },
        [&] {
            Splash().show();
            Splash().Hold(true);
        },
        [&] { Splash().Message(QStringLiteral("Checking for program update...")); },
        [&] { quit = locateDatabase() == Quit; },
        [&] {
            SetRunPath(lh::GetSetting(LevyhallTitle(), lh::stored::RunPathLocation));
            RemoveSentDatabaseCopies();
        },
        // Before anything writes to the file: a damaged database stops here.
        [&] {
            start_.reset();
            start_ = DatabaseStart::Check(
                dbPath_, run_, lh::appClock().now(),
                [&](const QString& path, const QStringList& why) {
                    checkReasons_ = why;
                    Splash().Message(QStringLiteral("Checking the Database"));
                    QCoreApplication::processEvents();
                    seams_.checkIntegrity(path);
                },
                [&] {
                    Splash().Message(QStringLiteral("Waiting for Another Workstation's Check of the Database"));
                    QCoreApplication::processEvents();
                },
                seams_.runFileWaitMs);
        },
        [&] { Splash().Message(QStringLiteral("Checking for Update Database file")); },
        [&] {
            const QString tpl = QDir(programFolder).filePath(lh::files::UpdateDatabase);
            if (!QFileInfo::exists(tpl))
                return;
            bool silent = true;
            UpdateDatabaseStructure(tpl, dbPath_, silent);
            // Moved aside over an older one (read-only too), through the
            // program folder's handle: never through a link at either name.
            const lh::FolderHandle folder = lh::FolderHandle::open(programFolder);
            const std::optional<lh::FileFacts> at = folder.factsAt(lh::files::UpdateDatabase);
            if (!at || !folder.rename(lh::files::UpdateDatabase, *at, lh::files::UpdateDatabaseOld))
                throw lh::Error::permissionDenied(lh::files::UpdateDatabase);
        },
        // Only a file with room to give back is rewritten (while it runs,
        // panel 1 says so).
        [&] {
            if (start_ && start_->compactionWorthIt)
                CompactDatabase(dbPath_, panel1);
        },
        [&] {
            if (seams_.beforeOpening)
                seams_.beforeOpening();
            SetProgramDatabase(lh::db::Connection::open(dbPath_));
            SetDatabasePath(dbPath_);
            SetOpenDatabasePath(dbPath_);
            if (const QString journal = lh::JournalGroupText(dbPath_); !journal.isEmpty())
                note(journal);
        },
        // This run enters the run file only now that it holds its slot in
        // the lock file (Enter takes the connection that holds it): a start
        // at another workstation meanwhile sees it live, never as a run
        // that died.
        [&] {
            if (start_ && !start_->Enter(ProgramDatabase(), run_, seams_.runFileWaitMs) && start_->heldElsewhere)
                note(QStringLiteral("This run is not in the database's run record (another workstation's start held it): "
                                    "the next start here reads the whole file."));
        },
        [&] {
            if (QWidget* finder = Screens::Instance(QStringLiteral("frmFilter")))
                finder->setProperty("ShowExcel", true);
        },
        // A file an earlier release made comes to its stored forms here,
        // copied first, before anything reads it; the copy is compressed
        // into the backup folder once the main window is up (below).
        [&] {
            UpgradeSteps upgrade;
            upgrade.backupFirst = [&] {
                updateCopy_ = TakeCopyBeforeUpdate(QStringLiteral("Levyhall"), ProgramDatabase(), programFolder, {progress, note},
                                                   RunPath());
            };
            upgrade.progress = progress;
            try {
                UpgradeDatabase(ProgramDatabase(), upgrade);
            } catch (...) {
                // Nothing in the file changed: its copy is not needed.
                if (updateCopy_)
                    DiscardBackup(*updateCopy_);
                updateCopy_.reset();
                throw;
            }
        },
        // Every reader reads the one stored form: a file that is not in it
        // (its upgrade failed and was passed over) is not worked on.
        [&] {
            if (const std::optional<QString> earlier = TableInAnEarlierForm(ProgramDatabase()))
                throw lh::Error(lh::db::ErrNoReading, QStringLiteral("Levyhall"),
                                QStringLiteral("The values of the table %1 are not yet in their one stored form (the update of the "
                                               "database did not finish). Nothing in the database was changed.")
                                    .arg(*earlier));
        },
        [&] {
            // The backup is decided now; its snapshot and archive are made
            // on a worker thread once the main window has been painted, so
            // the clerk does not wait for a copy of the whole file, and
            // LastBackup is set when the archive is complete. The copy
            // taken before an update is this start's backup: only its
            // archive is left to make.
            for (const QString& kept : KeptUpdateCopies())
                note(KeptUpdateCopyText(kept));
            std::optional<PendingBackup> pending = std::exchange(updateCopy_, std::nullopt);
            if (!pending)
                pending = PlanBackup(QStringLiteral("Levyhall"), ProgramDatabase(), programFolder, {splashMessage, note}, RunPath());
            if (pending) {
                backup_ = std::make_unique<BackgroundBackup>(*pending, seams_.writeBackupArchive, panel1);
                backupStart_ = lh::AfterFirstPaint(&window, [this] { backup_->start(); });
            }
        },
        [&] { ImportNewReportCatalogue(RunPath(), programFolder, ProgramDatabase()); },
        [&] {
            panel1(QStringLiteral("Purging Old User Logs..."));
            QCoreApplication::processEvents();
        },
        [&] {
            if (SplashLoaded())
                Splash().hide();
        },
        [&] {
            tv::setStatusPanelText(window.statusBar(), 4, QStringLiteral("DB=") + dbPath_);
            if (QLabel* p = tv::statusPanel(window.statusBar(), 4))
                p->setToolTip(QStringLiteral("Run Path=") + RunPath());
            QCoreApplication::processEvents();
        },
        [&] {
            if (SplashLoaded())
                Splash().Message(QString());
        },
        [&] {
            QStringList lasting = notes_;
            if (!siteConfigWarning_.isEmpty())
                lasting.prepend(siteConfigWarning_);
            panel1(lasting.join(QStringLiteral("  ")));
            QCoreApplication::processEvents();
        },
    };

    for (qsizetype i = 0; i < steps.size() && !quit;) {
        try {
            steps[i]();
            ++i;
        } catch (const lh::Error& e) {
            bool retry = false;
            const StepResult r = handleLoadError(e, window, retry);
            if (r == Quit)
                return End;
            if (!retry)
                ++i;
        } catch (const std::exception& e) {
            bool retry = false;
            const StepResult r = handleLoadError(lh::Error(-1, QStringLiteral("Levyhall"), QString::fromLocal8Bit(e.what())),
                                                 window, retry);
            if (r == Quit)
                return End;
            if (!retry)
                ++i;
        }
    }
    if (quit)
        return End;
    if (!ProgramDatabase().isOpen()) {
        if (SplashLoaded())
            Splash().hide();
        lh::MsgBox(QStringLiteral("The database ") + SQ(dbPath_) +
                       QStringLiteral(" could not be opened, so the program can not go on and will end."),
                   lh::vbCritical);
        return End;
    }
    return Run;
}
