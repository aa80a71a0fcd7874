// Start-up with a scripted Prompter: the order of its checks, the database
// location loop, a whole start over a scratch database, and its failures.

#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "levyhall/shell/startup.h"
#include "platform/db/sessions.h"
#include "platform/runtime/madefiles.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/madefiles.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/threads.h"
#include "testsupport/windowmanager.h"
#include "testsupport/fixedclock.h"
#include "levyhall/shell/rules/schema.h"
#include "toolvane/formsutil.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs `act` on the next modal dialog named `name` that opens (a dialog
// start-up shows), for as long as the object lives: never on a window left
// by another test, and never after its own test has ended. A modal window
// of another name still standing after two minutes fails the test and is
// closed, so that a start waiting on it cannot hang the test program.
class OnNextModal {
public:
    OnNextModal(const QString& name, std::function<void(QWidget*)> act)
    {
        since_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, name, act = std::move(act)] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (w->objectName() == name) {
                timer_.stop();
                act(w);
            } else if (since_.elapsed() > 120000) {
                ADD_FAILURE() << "a modal window stood in the way: " << w->objectName().toStdString();
                w->close();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(programDir.path());
        SetProgramPath(programDir.write("levyhall", "program"));
        seams.screenSize = [this] { return screen; };
        seams.acquireInstance = [this] { return !otherInstance; };
        seams.startProcess = [this](const QString& program, const QStringList& args) {
            started << program << args;
            return true;
        };
        menu.setProgramEnder([] {});
    }
    void TearDown() override
    {
        SetProgramDatabase(lh::db::Connection());
        // A start names the open database program-wide; later tests of this
        // program must not find this test's scratch file there.
        SetDatabasePath(QString());
        SetOpenDatabasePath(QString());
        SetProgramFolder(QString());
        SetProgramPath(QString());
        SiteConfig().Clear();
        if (SplashLoaded())
            Splash().Unload();
    }
    void setDatabaseLocation(const QString& path)
    {
        lh::test::storeSetting("Levyhall", "Settings", "DataBaseLocation", path);
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir programDir;
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    StartupSeams seams;
    QSize screen{800, 600};
    bool otherInstance = false;
    QStringList started;
    frmMenu menu;
};

TEST_F(StartupTest, MalformedSiteConfigEndsCleanly)
{
    programDir.write("SiteConfig.xml", "<SiteConfig><Districts><District>");
    Startup s(seams);
    EXPECT_EQ(s.Initialise(menu), Startup::End);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().contains("SiteConfig.xml")) << prompts.messages().first().toStdString();
    EXPECT_EQ(prompts.asked.first().style & 0x70, lh::vbCritical);
}

TEST_F(StartupTest, RefusalsBeforeAnythingElse)
{
    struct Case {
        const char* name;
        QSize size;
        bool other;
        QString message; // empty: start-up goes on
    };
    const Case cases[] = {
        {"second instance", {1024, 768}, true, Startup::SecondInstanceText()},
        {"799 wide", {799, 600}, false, Startup::ScreenSizeText()},
        {"599 high", {800, 599}, false, Startup::ScreenSizeText()},
        {"800 x 600 passes", {800, 600}, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        screen = c.size;
        otherInstance = c.other;
        Startup s(seams);
        EXPECT_EQ(s.Initialise(menu), c.message.isEmpty() ? Startup::Run : Startup::End);
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // A missing site configuration is only a warning.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(s.siteConfigWarning().isEmpty());
        }
    }
}

TEST_F(StartupTest, NewerMasterCopyStartsTheHelperWithAnArgumentList)
{
    lh::test::ScratchDir shared;
    const QString db = shared.write("Levyhall.db", "x");
    const QString master = shared.write("levyhall", "newer");
    programDir.write("patchling", "helper");
    QFile program(ProgramPath());
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    program.close();
    setDatabaseLocation(db);
    Startup s(seams);
    EXPECT_EQ(s.Initialise(menu), Startup::End);
    EXPECT_EQ(started, (QStringList{programDir.path("patchling"), MainCaption() + "|" + master + "|" + ProgramPath()}));
}

// A newer master copy reached through a link, or lying in a folder others
// may write: refused with a box, and nothing is run.
TEST_F(StartupTest, ANewerMasterCopyOthersCouldPlantIsRefusedAndNothingRun)
{
    programDir.write("patchling", "helper");
    QFile program(ProgramPath());
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    program.close();
    for (const bool viaLink : {true, false}) {
        SCOPED_TRACE(viaLink ? "a link at the master's name" : "an office folder everybody may write");
        lh::test::ScratchDir shared, open;
        ::chmod(QFile::encodeName(open.path()).constData(), 0777);
        const QString db = (viaLink ? shared : open).write("Levyhall.db", "x");
        if (viaLink)
            ASSERT_TRUE(QFile::link(open.write("levyhall", "an outsider's program"), shared.path("levyhall")));
        else
            open.write("levyhall", "an outsider's program");
        setDatabaseLocation(db);
        prompts.asked.clear();
        started.clear();
        Startup s(seams);
        EXPECT_EQ(s.Initialise(menu), Startup::Run);
        EXPECT_TRUE(started.isEmpty());
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages().first().startsWith("A newer copy of the program was found, but it is not used"))
            << prompts.messages().first().toStdString();
        ::chmod(QFile::encodeName(open.path()).constData(), 0700);
    }
}

TEST_F(StartupTest, NewerLocalProgramIsCopiedOverTheMasterUnlessTheSettingSaysNo)
{
    for (const char* setting : {"False", "True"}) {
        SCOPED_TRACE(setting);
        lh::test::ScratchDir shared;
        setDatabaseLocation(shared.write("Levyhall.db", "x"));
        const QString master = shared.write("levyhall", "older");
        QFile m(master);
        ASSERT_TRUE(m.open(QIODevice::ReadWrite));
        ASSERT_TRUE(m.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        m.close();
        lh::test::storeSetting("Levyhall", "Settings", "UpdateEXEonServer", setting);
        Startup s(seams);
        EXPECT_EQ(s.Initialise(menu), Startup::Run);
        ASSERT_TRUE(m.open(QIODevice::ReadOnly));
        EXPECT_EQ(m.readAll(), QByteArray(QByteArray(setting) == "True" ? "program" : "older"));
        EXPECT_TRUE(started.isEmpty());
    }
}

// An office user puts a link at the master copy's name, to a file of the
// clerk's own: the clerk's start replaces the link with the program and
// leaves the file it led to as it was.
TEST_F(StartupTest, ALinkAtTheMastersNameIsReplacedAndTheFileItLedToKept)
{
    lh::test::ScratchDir shared, clerks;
    setDatabaseLocation(shared.write("Levyhall.db", "x"));
    const QString own = clerks.write("private.txt", "the clerk's own");
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0600), 0);
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    f.close();
    const QString master = shared.path("levyhall");
    ASSERT_TRUE(QFile::link(own, master));
    Startup s(seams);
    EXPECT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the clerk's own"));
    EXPECT_FALSE(QFileInfo(master).isSymLink());
    QFile m(master);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), QByteArray("program"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" | ").toStdString();
}

TEST_F(StartupTest, MissingDatabaseAsksUntilCancel)
{
    setDatabaseLocation(programDir.path("nowhere.db"));
    // OK opens the location dialog (cancelled here), and the question comes back.
    prompts.answer(lh::vbOK).answer(lh::vbCancel);
    QString dialogTitle;
    const OnNextModal location("frmSetDatabaseLocation", [&](QWidget* w) {
        dialogTitle = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    EXPECT_EQ(dialogTitle, "Set Database Location");
    const QString question = "Database could not be found!\r" + programDir.path("nowhere.db") +
                             "\rPlease set DataBase Location!";
    EXPECT_EQ(prompts.messages(), (QStringList{question, question}));
    EXPECT_EQ(prompts.asked.first().style, lh::vbOKCancel | lh::vbCritical);
    EXPECT_FALSE(ProgramDatabase().isOpen());
}

TEST_F(StartupTest, LocationChosenInTheDialogIsOpenedAtOnce)
{
    lh::test::ScratchDatabase sdb;
    sdb.close();
    setDatabaseLocation(programDir.path("gone.db"));
    // "Database could not be found!": OK the first time; asked again (the
    // dialog did not repair it), Cancel ends the start.
    int notFound = 0;
    prompts.onMessage = [&](const lh::MessageRequest& r) {
        if (!r.text.startsWith("Database could not be found!"))
            return 0;
        return int(++notFound == 1 ? lh::vbOK : lh::vbCancel);
    };
    prompts.answerFile(sdb.path()).answerFile(QStringList{programDir.path()}); // both browses
    // The browsers' closing activates the dialog again in between, as
    // under a window manager: the choices must survive it.
    const OnNextModal location("frmSetDatabaseLocation", [this](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
        wm.settle();
        QTest::mouseClick(w->findChild<QPushButton*>("btnBrowseRunPath"), Qt::LeftButton);
        wm.settle();
        QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    EXPECT_EQ(DatabasePath(), sdb.path());
    EXPECT_TRUE(ProgramDatabase().isOpen());
    EXPECT_EQ(RunPath(), programDir.path()); // the run path stored with it
    EXPECT_TRUE(prompts.messages().last().startsWith("Once the database location has been changed"));
}

TEST_F(StartupTest, WholeStartOverAScratchDatabase)
{
    lh::test::ScratchDatabase sdb;
    sdb.close(); // the structure update needs the file to itself
    QFile::copy(lh::test::sourceDir() + "/samples/SiteConfig.xml", programDir.path("SiteConfig.xml"));
    setDatabaseLocation(sdb.path());
    lh::test::storeSetting("Levyhall", "Settings", "RunPathLocation", programDir.path());
    // A structure template to apply, an older applied one, and a report catalogue.
    {
        lh::test::ScratchDatabase tpl;
        tpl.close();
        ASSERT_TRUE(QFile::copy(tpl.path(), programDir.path("UpdateDB.mdb")));
    }
    programDir.write("UpdateDB(old).mdb", "older template");
    programDir.write("ReportsDef.txt", "START\r\nTYPE=Monthly\r\nNAME=Totals\r\nEND\r\n");
    prompts.onMessage = [](const lh::MessageRequest& r) {
        return r.text.startsWith("NEW REPORTS FOUND") ? int(lh::vbCancel) : 0;
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(SiteConfig().Districts()->Count(), 2);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(programDir.path("UpdateDB.mdb")));
    QFile old(programDir.path("UpdateDB(old).mdb"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.read(16).startsWith("SQLite format 3")); // the applied template replaced the older one
    // Cancel at the question leaves the catalogue for the next start.
    EXPECT_EQ(prompts.messages(), QStringList{"NEW REPORTS FOUND\rAdd to Reports Manager?"});
    EXPECT_TRUE(QFile::exists(programDir.path("ReportsDef.txt")));
    EXPECT_TRUE(ProgramDatabase().isOpen());
    EXPECT_EQ(DatabasePath(), sdb.path());
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 4), "DB=" + sdb.path());
    EXPECT_EQ(tv::statusPanel(menu.statusBar(), 4)->toolTip(), "Run Path=" + programDir.path());
    EXPECT_TRUE(tv::IsCloseButtonDisabled(&menu));
    EXPECT_FALSE(Splash().isVisible());
}

TEST_F(StartupTest, NothingStoredUsesTheDataFolderAndWarnsOfAMissingSiteConfig)
{
    // No DataBaseLocation and no SiteConfig.xml: the database in the
    // program folder's "Data" subfolder is opened, and panel 1 keeps a warning.
    lh::test::ScratchDatabase sdb;
    sdb.close();
    QDir().mkpath(programDir.path("Data"));
    ASSERT_TRUE(QFile::copy(sdb.path(), programDir.path("Data/Levyhall.mdb")));
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(QFileInfo(DatabasePath()).canonicalFilePath(), QFileInfo(programDir.path("Data/Levyhall.mdb")).canonicalFilePath());
    const QString warning = tv::statusPanelText(menu.statusBar(), 1);
    EXPECT_TRUE(warning.contains("SiteConfig.xml")) << warning.toStdString();
    EXPECT_EQ(SiteConfig().Districts()->Count(), 0);
}

TEST_F(StartupTest, DatabaseHeldExclusivelyElsewhereEndsWithTheMachineList)
{
    lh::test::ScratchDatabase sdb;
    sdb.close();
    lh::db::OpenOptions exclusive;
    exclusive.mode = lh::db::OpenMode::Exclusive;
    lh::db::Connection holder = lh::db::Connection::open(sdb.path(), exclusive);
    setDatabaseLocation(sdb.path());
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    EXPECT_FALSE(ProgramDatabase().isOpen());
    const auto* box = prompts.lastMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, "Can't Open Database");
    EXPECT_TRUE(box->text.startsWith("A user has '" + sdb.path() + "' Open in exclusive mode.\r"
                                     "This is not allowed, therfore the program can not be loaded!\r"))
        << box->text.toStdString();
    EXPECT_TRUE(box->text.contains(lh::db::machineName())) << box->text.toStdString();
    EXPECT_EQ(box->style & 0x70, lh::vbCritical);
}

// Runs start-up in a process of its own. As root (CI), the process runs
// without root's power over file permissions, as a clerk's would: a
// read-only file is then read-only to it.
QStringList runStartupProbe(const QString& programFolder)
{
    QString program = lh::test::binDir() + "/startup_probe";
    QStringList args{programFolder};
    if (::geteuid() == 0) {
        args = QStringList{"--inh-caps=-all", "--bounding-set=-all", "--", program} + args;
        program = "setpriv";
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {"timed out"};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return out.split('\n', Qt::SkipEmptyParts) << QString::fromUtf8(p.readAllStandardError()).trimmed();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(StartupTest, ReadOnlyDatabaseSaysSoAndEnds)
{
    lh::test::ScratchDatabase sdb;
    sdb.close();
    QFile::setPermissions(sdb.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray before = fileBytes(sdb.path());
    setDatabaseLocation(sdb.path());
    const QStringList out = runStartupProbe(programDir.path());
    QStringList boxes;
    for (const QString& line : out)
        if (line.startsWith("BOX "))
            boxes << line;
    // The read-only message alone: no error box of the compaction before it.
    EXPECT_EQ(boxes, QStringList{"BOX Levyhall|'" + sdb.path() + "'is set to read-only mode."}) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("OUTCOME End")) << out.join('\n').toStdString();
    EXPECT_EQ(fileBytes(sdb.path()), before);
}

TEST_F(StartupTest, EmptyOrForeignFilesAreRefusedAndLeftAsTheyWere)
{
    lh::test::ScratchDir dir;
    QString foreign = dir.path("notes.db");
    {
        lh::db::Connection c = lh::db::Connection::create(foreign);
        c.execute("Create Table Notes (ID Integer Primary Key, Body Text)");
    }
    struct Case {
        const char* name;
        QString path;
        const char* why;
    } cases[] = {
        {"empty", dir.write("Levyhall.db", QByteArray()), "it is empty."},
        {"not a database", dir.write("letter.db", "Dear Sir,\n"), "it is not a database file."},
        {"another program's database", foreign, "it has no table Parcels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        const QByteArray before = fileBytes(c.path);
        const QDateTime modified = QFileInfo(c.path).lastModified();
        setDatabaseLocation(c.path);
        prompts.answer(lh::vbCancel);
        Startup s(seams);
        ASSERT_EQ(s.Initialise(menu), Startup::Run);
        EXPECT_EQ(s.Load(menu), Startup::End);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages().first(), "The file '" + c.path + "' is not a Levyhall database: " + c.why +
                                                  "\rPlease set DataBase Location!");
        EXPECT_EQ(prompts.asked.first().style, lh::vbOKCancel | lh::vbCritical);
        EXPECT_EQ(fileBytes(c.path), before);
        EXPECT_EQ(QFileInfo(c.path).lastModified(), modified);
        EXPECT_FALSE(ProgramDatabase().isOpen());
    }
}

// A database whose last page is damaged (its page type overwritten).
QString damagedDatabase(lh::test::ScratchDir& dir)
{
    const QString path = dir.path("Damaged.db");
    {
        lh::db::Connection db = CreateBlankDatabase(path);
        lh::db::Transaction tx(db);
        for (int i = 0; i < 3000; ++i)
            db.execute("Insert Into Parcels (ParID) Values (?)", {QString("01-%1").arg(i, 6, 10, QChar('0'))});
        tx.commit();
    }
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    const qint64 pageSize = 4096;
    f.seek(f.size() - pageSize);
    f.write(QByteArray(8, '\xFF'));
    f.close();
    return path;
}

TEST_F(StartupTest, ADamagedDatabaseAbortedEndsWithNothingWritten)
{
    lh::test::ScratchDir dir;
    const QString damaged = damagedDatabase(dir);
    const QByteArray before = fileBytes(damaged);
    setDatabaseLocation(damaged);
    prompts.onMessage = [](const lh::MessageRequest& r) {
        return r.title.startsWith("Error:") ? int(lh::vbAbort) : 0;
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(" / ").toStdString();
    EXPECT_EQ(prompts.asked.first().title, "Error:3049");
    EXPECT_TRUE(prompts.messages().first().contains(damaged)) << prompts.messages().first().toStdString();
    s.waitForBackup();
    EXPECT_EQ(fileBytes(damaged), before); // no compaction, no LastBackup
    EXPECT_FALSE(ProgramDatabase().isOpen());
}

TEST_F(StartupTest, RetryRunsTheFailingStepAgainAndIgnoreGoesOn)
{
    // A structure template that is no database: applying it fails.
    lh::test::ScratchDatabase sdb;
    sdb.close();
    setDatabaseLocation(sdb.path());
    programDir.write("UpdateDB.mdb", QByteArray(4096, 'x'));
    QStringList answers = {"retry", "ignore"};
    prompts.onMessage = [&](const lh::MessageRequest& r) {
        if (!r.title.startsWith("Error:"))
            return 0;
        const QString a = answers.isEmpty() ? "ignore" : answers.takeFirst();
        return int(a == "retry" ? lh::vbRetry : lh::vbIgnore);
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    QStringList errors;
    for (const auto& a : prompts.asked)
        if (a.title.startsWith("Error:"))
            errors << a.text;
    // Retry shows the same failure again; Ignore goes on to the later steps.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_TRUE(ProgramDatabase().isOpen());
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 4), "DB=" + sdb.path()); // a later step ran
    EXPECT_TRUE(QFile::exists(programDir.path("UpdateDB.mdb"))); // the failed step's own work was not done
    s.waitForBackup();
}

TEST_F(StartupTest, TheBackupIsCopiedAndCompressedOnceTheMainWindowIsUp)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path(), sdb.db());
    sdb.close();
    setDatabaseLocation(sdb.path());
    // The archive writer waits until the test lets it go on.
    QSemaphore go;
    QThread* writer = nullptr;
    bool copied = false;
    seams.writeBackupArchive = [&](const PendingBackup& b) {
        writer = QThread::currentThread();
        copied = QFileInfo(b.snapshotPath).isFile();
        go.tryAcquire(1, 30000);
        WriteBackupArchive(b);
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    // Start-up neither copies the file nor starts the backup's worker
    // before the main window is up; no LastBackup yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.backupBegun());
    EXPECT_FALSE(GetPreference("LastBackup", QVariant(), ProgramDatabase()).isValid());
    // Painted: the worker takes the copy and writes the archive.
    menu.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.backupBegun(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([] { return lh::test::threadsNamed(Startup::BackupThreadName()) == 1; }, 30000));
    const QStringList none = QDir(programDir.path()).entryList({"*Backup.ZIP"});
    EXPECT_TRUE(none.isEmpty());
    go.release();
    s.waitForBackup();
    EXPECT_NE(writer, QThread::currentThread());
    EXPECT_TRUE(copied);
    const QStringList archives = QDir(programDir.path()).entryList({"*Backup.ZIP"});
    ASSERT_EQ(archives.size(), 1);
    QProcess unzip;
    unzip.start("unzip", {"-t", programDir.path(archives.first())});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_TRUE(GetPreference("LastBackup", QVariant(), ProgramDatabase()).isValid());
    menu.hide();
}

namespace {

// An earlier release's office: its tables without the checks of the stored
// forms, its flags written 'Yes', 'No' and -1 on enough bills for several
// figures of the update's progress; backups go into `backups`, none is due.
void makeEarlierOffice(lh::db::Connection& db, const QString& backups)
{
    SetPreference("BackupPath", backups, db);
    SetPreference("Backuphours", 1000000, db);
    SetPreference("LastBackup", lh::naive(QDate(2000, 1, 1)), db);
    lh::test::WithoutStoredForms(db);
    db.execute("Insert Into TaxTypes (Type, [Use]) Values ('County', 'Yes')");
    lh::db::Transaction tx(db);
    for (int i = 0; i < 5000; ++i)
        db.execute("Insert Into AssessedValues (PARID, Paid, Closed) Values (?, 'No', -1)", {QString("01-%1").arg(i, 6, 10, QChar('0'))});
    tx.commit();
}

// The copy of the books in an archive, unpacked: its [Use] as stored.
QString taxTypeUseIn(const QString& archive)
{
    lh::test::ScratchDir unpacked;
    QProcess unzip;
    unzip.start("unzip", {"-o", "-j", archive, "-d", unpacked.path()});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return "unzip failed";
    const QStringList copies = QDir(unpacked.path()).entryList(QDir::Files);
    if (copies.size() != 1)
        return "not one file";
    lh::db::Connection copy = lh::db::Connection::open(unpacked.path(copies.first()));
    return copy.value("Select quote([Use]) From TaxTypes").toString();
}

QStringList updateCopyFolders()
{
    return QDir(lh::UserDataFolder()).entryList({".levyhall-update-*"}, QDir::AllEntries | QDir::Hidden);
}

// The splash as a clerk meets it through a start: its timer firing at
// every pass of the event loop (not once in two seconds), each message
// noted with whether the window was in view, and a click, Escape, a letter
// and a close on it at the first message of the update's work.
class WatchedSplash {
public:
    WatchedSplash()
    {
        timer_ = Splash().findChild<QTimer*>("Timer1");
        timer_->setInterval(0);
        QObject::connect(&Splash(), &frmSplash::messageShown, &context_, [this](const QString& text) {
            shown << text;
            inView << Splash().isVisible();
            if (!pressed_ && text.startsWith("Copying the database before its update")) {
                pressed_ = true;
                QTest::mouseClick(&Splash(), Qt::LeftButton, {}, QPoint(2, 2));
                QTest::keyClick(&Splash(), Qt::Key_Escape);
                QTest::keyClick(&Splash(), Qt::Key_A);
                Splash().close();
            }
        });
    }
    ~WatchedSplash() { timer_->setInterval(2000); }

    // The messages from the first of the update's work to its last, each
    // with whether the splash was in view.
    QStringList updateMessages(QList<bool>* inViewThen) const
    {
        qsizetype first = 0;
        while (first < shown.size() && !shown.at(first).startsWith("Copying the database before its update"))
            ++first;
        const qsizetype last = shown.lastIndexOf("Writing the update into the database");
        if (last < first)
            return {};
        *inViewThen = inView.mid(first, last - first + 1);
        return shown.mid(first, last - first + 1);
    }

    QStringList shown;
    QList<bool> inView;

private:
    QObject context_;
    QTimer* timer_ = nullptr;
    bool pressed_ = false;
};

} // namespace

// An earlier release's file through the real start: the splash stays in
// view with the update's progress at every message, from the copy taken
// first to the commit (its timer, a click and keys on it meanwhile); the
// file comes to its stored forms; the copy is compressed into the backup
// folder only once the main window is up, on the backup's worker, and
// LastBackup is set then; the copy's working folder goes with it.
TEST_F(StartupTest, AnEarlierReleasesFileIsUpdatedInSightAndArchivedOnceTheMainWindowIsUp)
{
    lh::test::ScratchDatabase sdb;
    makeEarlierOffice(sdb.db(), programDir.path());
    sdb.close();
    setDatabaseLocation(sdb.path());
    QThread* writer = nullptr;
    seams.writeBackupArchive = [&](const PendingBackup& b) {
        writer = QThread::currentThread();
        WriteBackupArchive(b);
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    WatchedSplash splash;
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();

    QList<bool> inView;
    const QStringList messages = splash.updateMessages(&inView);
    ASSERT_FALSE(messages.isEmpty()) << splash.shown.join("\n").toStdString();
    for (qsizetype i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(inView.at(i)) << "out of sight at: " << messages.at(i).toStdString();
    EXPECT_EQ(messages.first(), "Copying the database before its update: 0%");
    EXPECT_TRUE(messages.contains("Copying the database before its update: 100%"));
    const QStringList values = messages.filter(QRegularExpression("^Bringing the stored values to one form: AssessedValues "));
    EXPECT_GE(values.size(), 3) << messages.join("\n").toStdString(); // its first figure, some between, 100 %
    EXPECT_TRUE(values.last().endsWith(", 100%")) << values.join("\n").toStdString();
    EXPECT_TRUE(messages.contains("Bringing the tables in line with this release"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
    EXPECT_FALSE(Splash().isVisible()); // hidden by the start's own step at its end

    // The file in its forms; nothing archived, LastBackup as it was, until
    // the main window is up.
    EXPECT_EQ(ProgramDatabase().value("Select quote([Use]) From TaxTypes").toString(), "1");
    EXPECT_FALSE(TableInAnEarlierForm(ProgramDatabase()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.backupBegun());
    EXPECT_TRUE(QDir(programDir.path()).entryList({"*Backup.ZIP*"}).isEmpty());
    EXPECT_EQ(GetPreference("LastBackup", QVariant(), ProgramDatabase()).toDateTime(), lh::naive(QDate(2000, 1, 1)));
    EXPECT_EQ(updateCopyFolders().size(), 1);

    menu.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.backupBegun(); }, 30000));
    s.waitForBackup();
    menu.hide();
    EXPECT_NE(writer, QThread::currentThread());
    const QStringList archives = QDir(programDir.path()).entryList({"*Backup.ZIP*"});
    ASSERT_EQ(archives.size(), 1);
    QProcess unzip;
    unzip.start("unzip", {"-t", programDir.path(archives.first())});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_EQ(taxTypeUseIn(programDir.path(archives.first())), "'Yes'"); // the file as it was
    EXPECT_GT(GetPreference("LastBackup", QVariant(), ProgramDatabase()).toDateTime(), lh::naive(QDate(2000, 1, 1)));
    EXPECT_TRUE(updateCopyFolders().isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
}

// The copy taken before the update whose archive is not made (its
// compression fails part way, once the whole archive is written and before
// it takes its name; the program closes before it is made): the copy stays
// whole where it was taken, the clerk is told where (at once for a failure,
// at the next start for both), no archive or part of one is left and
// LastBackup stays; the file stays upgraded.
TEST_F(StartupTest, TheCopyBeforeTheUpdateStaysAndIsNamedWhenItsArchiveIsNotMade)
{
    struct Case {
        const char* what;
        bool fails; // else the program closes before the archive is made
    } cases[] = {{"its compression fails part way", true}, {"the program closes first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDatabase sdb;
        makeEarlierOffice(sdb.db(), programDir.path());
        sdb.close();
        setDatabaseLocation(sdb.path());
        prompts.asked.clear();
        StartupSeams failing = seams;
        failing.writeBackupArchive = [](const PendingBackup& b) {
            PendingBackup partWay = b;
            partWay.beforePlacing = [](const QString&) {
                throw lh::Error(75, QStringLiteral("Upkeep.Backup"), QStringLiteral("No space left on device"));
            };
            WriteBackupArchive(partWay);
        };
        {
            frmMenu window;
            window.setProgramEnder([] {});
            Startup s(failing);
            ASSERT_EQ(s.Initialise(window), Startup::Run);
            ASSERT_EQ(s.Load(window), Startup::Run) << prompts.messages().join(" / ").toStdString();
            if (c.fails) {
                window.show();
                s.waitForBackup();
                window.hide();
            }
            s.Finish();
        }
        const QStringList kept = KeptUpdateCopies();
        ASSERT_EQ(kept.size(), 1);
        if (c.fails) {
            ASSERT_EQ(prompts.messages().size(), 1);
            EXPECT_TRUE(prompts.messages().first().contains("No space left on device")) << prompts.messages().first().toStdString();
            EXPECT_TRUE(prompts.messages().first().endsWith(KeptUpdateCopyText(kept.first()))) << prompts.messages().first().toStdString();
        } else {
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
        }
        EXPECT_TRUE(QDir(programDir.path()).entryList({"*Backup.ZIP*"}).isEmpty());
        {
            lh::db::Connection copy = lh::db::Connection::open(kept.first());
            EXPECT_EQ(copy.value("PRAGMA quick_check").toString(), "ok");
            EXPECT_EQ(copy.value("Select quote([Use]) From TaxTypes").toString(), "'Yes'");
        }
        {
            lh::db::Connection db = lh::db::Connection::open(sdb.path());
            EXPECT_EQ(db.value("Select quote([Use]) From TaxTypes").toString(), "1");
            EXPECT_EQ(GetPreference("LastBackup", QVariant(), db).toDateTime(), lh::naive(QDate(2000, 1, 1)));
        }

        // The next start names it in the status bar, and leaves it there.
        prompts.asked.clear();
        {
            frmMenu window;
            window.setProgramEnder([] {});
            Startup s(seams);
            ASSERT_EQ(s.Initialise(window), Startup::Run);
            ASSERT_EQ(s.Load(window), Startup::Run) << prompts.messages().join(" / ").toStdString();
            const QString panel = tv::statusPanelText(window.statusBar(), 1);
            EXPECT_TRUE(panel.contains(KeptUpdateCopyText(kept.first()))) << panel.toStdString();
            s.Finish();
        }
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
        EXPECT_EQ(KeptUpdateCopies(), kept);
        for (const QString& folder : updateCopyFolders())
            QDir(QDir(lh::UserDataFolder()).filePath(folder)).removeRecursively();
        SetProgramDatabase(lh::db::Connection());
    }
}

// A value with no reading (a day of the year 0000, which the engine's
// dates take and no reader of the program does) ends the start, its table,
// row, column and value named, and the file is left as it was: no backup
// made, LastBackup as it was.
TEST_F(StartupTest, AValueWithNoReadingEndsTheStartNamingItAndChangesNothing)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path(), sdb.db());
    lh::test::WithoutStoredForms(sdb.db());
    sdb.db().execute("Insert Into TaxTypes (Type, [Use]) Values ('County', 'Yes')");
    sdb.db().execute("Insert Into PaymentPeriods (ID, DiscountEnd) Values (3, '0000-04-30 00:00:00')");
    sdb.close();
    setDatabaseLocation(sdb.path());
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    QStringList stopped;
    for (const auto& a : prompts.asked)
        if (a.title == "Database Update Stopped")
            stopped << a.text;
    ASSERT_EQ(stopped.size(), 1) << prompts.messages().join(" / ").toStdString();
    EXPECT_TRUE(stopped.first().startsWith("The table PaymentPeriods holds the value '0000-04-30 00:00:00' in its column "
                                           "DiscountEnd, in the row whose ID is 3: it cannot be read as a date"))
        << stopped.first().toStdString();
    EXPECT_TRUE(stopped.first().contains("Nothing in the database was changed.")) << stopped.first().toStdString();
    SetProgramDatabase(lh::db::Connection());
    s.waitForBackup();
    lh::db::Connection db = lh::db::Connection::open(sdb.path());
    EXPECT_EQ(db.value("Select quote(DiscountEnd) || quote([Use]) From PaymentPeriods, TaxTypes").toString(),
              "'0000-04-30 00:00:00''Yes'");
    EXPECT_TRUE(TableInAnEarlierForm(db));
    EXPECT_FALSE(GetPreference("LastBackup", QVariant(), db).isValid());
    EXPECT_EQ(QDir(programDir.path()).entryList({"*Backup.ZIP"}), QStringList());
    EXPECT_TRUE(updateCopyFolders().isEmpty()); // the copy taken first goes with the update it served
    db.close();
}

// A table an office added to its file holds what the office put there: the
// first start of this release brings the program's tables to their forms,
// leaves that one as it is and goes on.
TEST_F(StartupTest, AnOfficesOwnTableStopsNoStart)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path(), sdb.db());
    lh::test::WithoutStoredForms(sdb.db());
    sdb.db().execute("Insert Into TaxTypes (Type, [Use]) Values ('County', 'Yes')");
    sdb.db().execute("Create Table OfficeVisits (ID Integer Primary Key, Called BIT, AtTime TIME, Due DATETIME)");
    sdb.db().execute("Insert Into OfficeVisits (Called, AtTime, Due) Values ('Y', '10:15', 'next week')");
    const auto office = [](lh::db::Connection& db) {
        return db.value("Select sql From sqlite_schema Where name='OfficeVisits'").toString() + " / " +
               db.value("Select quote(Called) || quote(AtTime) || quote(Due) From OfficeVisits").toString();
    };
    const QString before = office(sdb.db());
    sdb.close();
    setDatabaseLocation(sdb.path());
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    EXPECT_EQ(office(ProgramDatabase()), before);
    EXPECT_EQ(ProgramDatabase().value("Select quote([Use]) From TaxTypes").toString(), "1");
    EXPECT_FALSE(TableInAnEarlierForm(ProgramDatabase()));
    s.waitForBackup();
}

// A value the file's checks refuse, written while they were switched off,
// is named by the start's full check (its table, row, column and value),
// whatever an office's own table holds against its own checks; alone, an
// office's table's value stops no start.
TEST_F(StartupTest, AValueWrittenWithTheChecksOffIsNamedByTheStartsCheck)
{
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "a value in a table of the program's" : "a value in an office's own table alone");
        prompts.asked.clear();
        lh::test::ScratchDatabase sdb;
        lh::db::Connection& db = sdb.db();
        db.execute("Create Table OfficeVisits (ID Integer Primary Key, Called Integer Check (Called In (0,1)))");
        db.execute("PRAGMA ignore_check_constraints=ON");
        db.execute("Insert Into OfficeVisits (Called) Values ('Y')");
        qint64 id = 0;
        if (program)
            id = db.insert("Insert Into TaxTypes (Type, [Use]) Values ('County', 'Yes')");
        db.execute("PRAGMA ignore_check_constraints=OFF");
        sdb.close();
        setDatabaseLocation(sdb.path());
        prompts.onMessage = [](const lh::MessageRequest& r) { return r.title.startsWith("Error:") ? int(lh::vbAbort) : 0; };
        Startup s(seams);
        ASSERT_EQ(s.Initialise(menu), Startup::Run);
        if (!program) {
            EXPECT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
            s.Finish();
            continue;
        }
        EXPECT_EQ(s.Load(menu), Startup::End);
        ASSERT_EQ(prompts.asked.size(), 1) << prompts.messages().join(" / ").toStdString();
        EXPECT_EQ(prompts.asked.first().title, "Error:3316");
        EXPECT_TRUE(prompts.asked.first().text.contains(
            QString("The table TaxTypes holds the value 'Yes' in its column Use, in the row whose ID is %1: a flag is 0, 1 or Null.").arg(id)))
            << prompts.asked.first().text.toStdString();
        s.waitForBackup();
    }
}

// The program is closed while its backup's copy keeps starting again under
// other workstations' writes (here: a copy that goes on until it is
// stopped): the close stops it and ends at once, with no archive, no half
// of one and no LastBackup (the next start backs up), and says nothing.
TEST_F(StartupTest, ACloseWhileTheBackupKeepsStartingAgainStopsItAndLeavesNoArchive)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path(), sdb.db());
    sdb.close();
    setDatabaseLocation(sdb.path());
    std::atomic<bool> copying{false}, stoppedByTheClose{false};
    seams.writeBackupArchive = [&](const PendingBackup& b) {
        copying = true;
        QElapsedTimer since;
        since.start();
        while (!b.stopped()() && since.elapsed() < 150000)
            QThread::msleep(5);
        stoppedByTheClose = b.stopped()();
        WriteBackupArchive(b); // stopped: it writes nothing
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    menu.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copying.load(); }, 30000));
    s.Finish();
    menu.hide();
    EXPECT_TRUE(stoppedByTheClose) << "the close waited for the copy to end by itself";
    EXPECT_EQ(lh::test::threadsNamed(Startup::BackupThreadName()), 0);
    EXPECT_EQ(QDir(programDir.path()).entryList({"*Backup.ZIP*", ".levyhall-backup-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    lh::db::Connection db = lh::db::Connection::open(sdb.path());
    EXPECT_FALSE(GetPreference("LastBackup", QVariant(), db).isValid());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
}

TEST_F(StartupTest, TheBackupFolderNoteStaysInView)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path("No Such Folder"), sdb.db());
    sdb.close();
    setDatabaseLocation(sdb.path());
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run);
    const QString panel = tv::statusPanelText(menu.statusBar(), 1);
    EXPECT_TRUE(panel.contains("Backup folder not found: " + programDir.path("No Such Folder"))) << panel.toStdString();
}

// The office's folder under a folder an outsider (nobody, of nogroup) may
// change: he puts his own office folder in the office's place, holding a
// database and a newer program of his own group. At the clerk's start
// nothing is run and his database is not opened: both boxes name the
// folder that let him, before the file is opened.
TEST_F(StartupTest, AnOutsidersOfficePutInTheOfficesPlaceIsNeitherRunNorOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving folders to another account needs root";
    programDir.write("patchling", "helper");
    QFile program(ProgramPath());
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    program.close();
    const bool haveAcl = !QStandardPaths::findExecutable("setfacl").isEmpty();
    auto own = [](const QString& path, uid_t uid, gid_t gid, mode_t mode) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    // His office folder at `folder`: his database and his newer program.
    auto hisOffice = [&](const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder));
        own(folder, 65534, 65534, 02770);
        CreateBlankDatabase(folder + "/Levy.db").close();
        own(folder + "/Levy.db", 65534, 65534, 0660);
        QFile his(folder + "/levyhall");
        ASSERT_TRUE(his.open(QIODevice::WriteOnly));
        his.write("his program");
        his.close();
        own(his.fileName(), 65534, 65534, 0775);
    };
    struct Case {
        const char* what;
        const char* office; // the office folder, as the clerk's location names it
        const char* his;    // the folder that lets him
        std::function<void(const lh::test::ScratchDir&)> plant;
        bool needsAcl = false;
    };
    const Case cases[] = {
        {"a parent he owns", "srv/office", "srv",
         [&](const lh::test::ScratchDir& d) {
             own(d.path("srv"), 65534, 65534, 0755);
             QDir().rename(d.path("srv/office"), d.path("srv/office.old"));
             hisOffice(d.path("srv/office"));
         }},
        {"a parent a group he is in may write", "srv/office", "srv",
         [&](const lh::test::ScratchDir& d) {
             own(d.path("srv"), 0, 65534, 0775);
             QDir().rename(d.path("srv/office"), d.path("srv/office.old"));
             hisOffice(d.path("srv/office"));
         }},
        {"a parent with an ACL entry of his", "srv/office", "srv",
         [&](const lh::test::ScratchDir& d) {
             QProcess p;
             p.start("setfacl", {"-m", "u:nobody:rwx", d.path("srv")});
             ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
             QDir().rename(d.path("srv/office"), d.path("srv/office.old"));
             hisOffice(d.path("srv/office"));
         },
         true},
        {"a folder link lying in a folder he owns", "share/office", "share",
         [&](const lh::test::ScratchDir& d) {
             QDir().mkpath(d.path("share"));
             own(d.path("share"), 65534, 65534, 0755);
             hisOffice(d.path("share/his"));
             ASSERT_TRUE(QFile::link(d.path("share/his"), d.path("share/office")));
         }},
        {"a folder he owns two levels up", "top/srv/office", "top",
         [&](const lh::test::ScratchDir& d) {
             QDir().mkpath(d.path("top"));
             QDir().rename(d.path("srv"), d.path("top/srv"));
             own(d.path("top"), 65534, 65534, 0755);
             QDir().rename(d.path("top/srv/office"), d.path("top/srv/office.old"));
             hisOffice(d.path("top/srv/office"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsAcl && !haveAcl) {
            std::fprintf(stderr, "skipped (setfacl is not installed): %s\n", c.what);
            continue;
        }
        // The office as it was: root's folders above, the office's group
        // writing its folder and its database.
        lh::test::ScratchDir d;
        const gid_t users = ::getgrnam("users") ? ::getgrnam("users")->gr_gid : ::getegid();
        ASSERT_TRUE(QDir().mkpath(d.path("srv/office")));
        own(d.path(), 0, 0, 0755);
        own(d.path("srv"), 0, 0, 0755);
        own(d.path("srv/office"), 0, users, 02770);
        CreateBlankDatabase(d.path("srv/office/Levy.db")).close();
        own(d.path("srv/office/Levy.db"), 0, users, 0660);
        c.plant(d);
        const QString db = d.path(c.office) + "/Levy.db";
        const QString hisDb = QFileInfo(db).canonicalFilePath();
        ASSERT_FALSE(hisDb.isEmpty());
        const QByteArray before = fileBytes(hisDb);
        setDatabaseLocation(db);
        prompts.asked.clear();
        started.clear();
        prompts.onMessage = [](const lh::MessageRequest& r) {
            return r.text.startsWith("The database") ? int(lh::vbCancel) : 0;
        };
        Startup s(seams);
        ASSERT_EQ(s.Initialise(menu), Startup::Run);
        EXPECT_EQ(s.Load(menu), Startup::End);
        EXPECT_TRUE(started.isEmpty()) << started.join(' ').toStdString();
        const QStringList boxes = prompts.messages();
        ASSERT_EQ(boxes.size(), 2) << boxes.join(" / ").toStdString();
        EXPECT_TRUE(boxes[0].startsWith("A newer copy of the program was found, but it is not used")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[1].startsWith("The database '" + db + "' is not opened")) << boxes[1].toStdString();
        EXPECT_TRUE(boxes[1].endsWith("Please set DataBase Location!")) << boxes[1].toStdString();
        for (const QString& box : boxes)
            EXPECT_TRUE(box.contains("'" + d.path(c.his) + "'")) << box.toStdString();
        EXPECT_FALSE(ProgramDatabase().isOpen());
        EXPECT_EQ(fileBytes(hisDb), before);
        EXPECT_EQ(QDir(QFileInfo(hisDb).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"Levy.db", "levyhall"}))
            << "nothing made beside his database";
    }
}

// The office's working set-up passes the same walk, as the clerk's own
// folder does: root's folders above an office folder its group writes,
// the database and its backup folder in it. A backup folder others may
// change takes no archive: the backup goes to the user's own folder, and
// panel 1 says which folder lets whom take or replace the backups there.
TEST_F(StartupTest, AnOfficesWorkingSetUpIsOpenedAndABackupFolderOthersMayChangeTakesNoArchive)
{
    const bool root = ::geteuid() == 0;
    const gid_t office = root && ::getgrnam("users") ? ::getgrnam("users")->gr_gid : ::getegid();
    lh::test::ScratchDir d;
    auto own = [&](const QString& path, mode_t mode) {
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, office), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    ASSERT_TRUE(QDir().mkpath(d.path("srv/office/Backups")));
    ASSERT_TRUE(QDir().mkpath(d.path("open/Backups")));
    ::chmod(QFile::encodeName(d.path()).constData(), 0755);
    ::chmod(QFile::encodeName(d.path("srv")).constData(), 0755);
    own(d.path("srv/office"), 02770);
    own(d.path("srv/office/Backups"), 02770);
    const QString db = d.path("srv/office/Levy.db");
    CreateBlankDatabase(db).close();
    own(db, 0660);
    // Another account's folder above it (as root: nobody's), else one
    // everybody may write.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(d.path("open")).constData(), 65534, 65534), 0);
    } else {
        ::chmod(QFile::encodeName(d.path("open")).constData(), 0777);
    }
    const QString ownBackups = lh::UserDataFolder() + "/Backups";
    for (const QString& folder : {d.path("srv/office/Backups"), d.path("open/Backups")}) {
        SCOPED_TRACE(folder.toStdString());
        QDir(ownBackups).removeRecursively();
        {
            lh::db::Connection c = lh::db::Connection::open(db);
            SetPreference("BackupPath", folder, c);
            SetPreference("LastBackup", "1/1/2000", c);
        }
        setDatabaseLocation(db);
        prompts.asked.clear();
        Startup s(seams);
        ASSERT_EQ(s.Initialise(menu), Startup::Run);
        ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
        EXPECT_TRUE(ProgramDatabase().isOpen());
        s.waitForBackup();
        const QStringList there = QDir(folder).entryList({"*Backup.ZIP"});
        const QStringList inOwn = QDir(ownBackups).entryList({"*Backup.ZIP"});
        const QString panel = tv::statusPanelText(menu.statusBar(), 1);
        if (folder.startsWith(d.path("srv"))) {
            EXPECT_EQ(there.size(), 1);
            EXPECT_TRUE(inOwn.isEmpty());
            EXPECT_FALSE(panel.contains("Backups are not written")) << panel.toStdString();
        } else {
            EXPECT_TRUE(there.isEmpty()) << there.join(' ').toStdString();
            EXPECT_EQ(inOwn.size(), 1);
            EXPECT_TRUE(panel.contains("Backups are not written to '" + folder + "'")) << panel.toStdString();
            EXPECT_TRUE(panel.contains("'" + d.path("open") + "'")) << panel.toStdString();
            EXPECT_TRUE(panel.contains("This backup goes to '" + ownBackups + "'")) << panel.toStdString();
        }
        s.Finish();
        SetProgramDatabase(lh::db::Connection());
    }
}

// The journal the engine writes beside the database takes the writer's
// group unless the database's folder hands its own on (setgid): the start
// says so in panel 1 when the database's group is another, and not once the
// folder has the bit.
TEST_F(StartupTest, TheStartSaysWhenTheDatabaseFolderLacksTheSetgidBit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the database another group than the user's needs root";
    for (const bool setgid : {false, true}) {
        SCOPED_TRACE(setgid ? "a setgid folder" : "a folder without the bit");
        lh::test::ScratchDatabase sdb;
        sdb.close();
        const QByteArray folder = QFile::encodeName(QFileInfo(sdb.path()).absolutePath());
        ASSERT_EQ(::chmod(folder.constData(), setgid ? 02770 : 0770), 0);
        ASSERT_EQ(::chown(QFile::encodeName(sdb.path()).constData(), uid_t(-1), gid_t(65534)), 0);
        setDatabaseLocation(sdb.path());
        Startup s(seams);
        ASSERT_EQ(s.Initialise(menu), Startup::Run);
        ASSERT_EQ(s.Load(menu), Startup::Run);
        const QString panel = tv::statusPanelText(menu.statusBar(), 1);
        EXPECT_EQ(panel.contains(QStringLiteral("lacks the setgid bit")), !setgid) << panel.toStdString();
        SetProgramDatabase(lh::db::Connection());
    }
}

} // namespace

// ---- the database check: which starts read every page --------------------------------

namespace {

struct Started {
    Startup::Outcome outcome = Startup::End;
    int fullChecks = 0;
    QStringList reasons;
    QStringList boxes;
};

// A database of some size, its backups set to once a day (or once in
// `backupHours`) and the last one taken at `lastBackup`.
QString bigDatabase(lh::test::ScratchDir& dir, const QDateTime& lastBackup, int backupHours = 24)
{
    const QString path = dir.path("Office.db");
    lh::db::Connection db = CreateBlankDatabase(path);
    {
        lh::db::Transaction tx(db);
        for (int i = 0; i < 3000; ++i)
            db.execute("Insert Into Parcels (ParID, Location) Values (?, ?)",
                       {QString("01-%1").arg(i, 6, 10, QChar('0')), QString("Lot %1 on the long ridge road").arg(i)});
        tx.commit();
    }
    SetPreference("BackupPath", dir.path(), db);
    SetPreference("Backuphours", backupHours, db);
    SetPreference("LastBackup", lastBackup, db);
    db.close();
    return path;
}

// A page in the middle of the file overwritten, as a failing disk or a
// program writing where it should not leaves it; `keepTimes` keeps the
// file's times, as damage that no write made.
void damagePage(const QString& path, bool keepTimes)
{
    struct stat before {};
    ::stat(QFile::encodeName(path).constData(), &before);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    f.seek((f.size() / pageSize / 2) * pageSize + 8);
    f.write(QByteArray(200, '\x5A'));
    f.close();
    if (keepTimes) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}

} // namespace

class StartupCheckTest : public StartupTest {
protected:
    // One start of the program over the database at the location; `finish`
    // ends it cleanly, else it stops as a power cut stops it (its connection
    // goes, nothing more happens).
    Started start(bool finish)
    {
        Started r;
        frmMenu window;
        window.setProgramEnder([] {});
        StartupSeams s = seams;
        s.checkIntegrity = [&r](const QString& path) {
            ++r.fullChecks;
            CheckDatabaseIntegrity(path);
        };
        prompts.onMessage = [this](const lh::MessageRequest& m) {
            if (m.title == RunsWithoutALockTitle())
                return runsWithoutALock;
            return m.title.startsWith("Error:") ? int(lh::vbAbort) : 0;
        };
        const qsizetype asked = prompts.asked.size();
        Startup startup(s);
        r.outcome = startup.Initialise(window) == Startup::Run ? startup.Load(window) : Startup::End;
        r.reasons = startup.fullCheckReasons();
        startup.waitForBackup();
        if (finish && r.outcome == Startup::Run)
            startup.Finish();
        SetProgramDatabase(lh::db::Connection());
        for (qsizetype i = asked; i < prompts.asked.size(); ++i)
            r.boxes << prompts.asked[i].title + ": " + prompts.asked[i].text;
        return r;
    }
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 2), QTime(9, 0))};
    int runsWithoutALock = lh::vbOK; // the answer to the question of another workstation's run
};

TEST_F(StartupCheckTest, AFileThatEndedCleanlyIsNotReadWholeOnAnOrdinaryDay)
{
    lh::test::ScratchDir dir;
    setDatabaseLocation(bigDatabase(dir, clock.now()));
    // The first start has no record to go by.
    Started first = start(true);
    ASSERT_EQ(first.outcome, Startup::Run) << first.boxes.join(" / ").toStdString();
    EXPECT_EQ(first.fullChecks, 1);
    EXPECT_EQ(first.reasons, QStringList{"there is no record of its last runs"});
    // Later starts the same day and the next: the cheap check only.
    for (int day = 0; day < 2; ++day) {
        clock.advanceMs(day * 20 * 3600 * 1000LL + 60000);
        const Started again = start(true);
        ASSERT_EQ(again.outcome, Startup::Run) << again.boxes.join(" / ").toStdString();
        EXPECT_EQ(again.fullChecks, 0) << again.reasons.join(" / ").toStdString();
    }
    // A run that stops without its clean end (a crash, a kill): the next
    // start reads every page.
    EXPECT_EQ(start(false).outcome, Startup::Run);
    const Started after = start(true);
    EXPECT_EQ(after.fullChecks, 1);
    EXPECT_EQ(after.reasons, QStringList{"the last run at this workstation did not end cleanly"});
    EXPECT_EQ(start(true).fullChecks, 0);
}

TEST_F(StartupCheckTest, ADamagedFileIsStillRefusedOnTheDaysTheFullCheckRuns)
{
    struct Case {
        const char* what;
        bool cleanEnd;  // the run before the damage ended cleanly
        bool keepTimes; // the damage left the file's times as they were
        int daysLater;  // 2: a backup is due
        const char* reason;
    };
    const Case cases[] = {
        {"a corrupted page after an unclean end", false, false, 0, "the last run at this workstation did not end cleanly"},
        {"a corrupted page written by something else", true, false, 0, "it was changed by something else since the last run ended"},
        {"a page gone bad unseen, on a backup day", true, true, 2, "a backup is due"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        clock.set(lh::naive(QDate(2026, 3, 2), QTime(9, 0)));
        const QString path = bigDatabase(dir, clock.now());
        setDatabaseLocation(path);
        ASSERT_EQ(start(c.cleanEnd).outcome, Startup::Run);
        damagePage(path, c.keepTimes);
        const QByteArray damaged = fileBytes(path);
        clock.advanceMs(c.daysLater * 24 * 3600 * 1000LL + 60000);
        const Started s = start(true);
        EXPECT_EQ(s.outcome, Startup::End);
        EXPECT_EQ(s.fullChecks, 1);
        EXPECT_TRUE(s.reasons.contains(c.reason)) << s.reasons.join(" / ").toStdString();
        ASSERT_EQ(s.boxes.size(), 1) << s.boxes.join(" / ").toStdString();
        EXPECT_TRUE(s.boxes.first().startsWith("Error:3049: The database '" + path + "' failed its integrity check"))
            << s.boxes.first().toStdString();
        EXPECT_EQ(fileBytes(path), damaged); // nothing written: no compaction, no backup, no LastBackup
        EXPECT_TRUE(QDir(dir.path()).entryList({"*Backup.ZIP"}).isEmpty());
    }
}

TEST_F(StartupCheckTest, AJournalLeftByARunThatDiedIsRolledBackAndTheFileStarts)
{
    lh::test::ScratchDir dir;
    const QString path = bigDatabase(dir, clock.now());
    setDatabaseLocation(path);
    ASSERT_EQ(start(true).outcome, Startup::Run);
    // A workstation dies in the middle of a write: its journal stays.
    const int died = QProcess::execute("python3", {"-c",
                                                   "import sqlite3, os, sys\n"
                                                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                   "c.execute('pragma cache_size=5')\n"
                                                   "c.execute('begin')\n"
                                                   "c.execute(\"update Parcels set Location='half written'\")\n"
                                                   "os._exit(9)\n",
                                                   path});
    ASSERT_EQ(died, 9);
    ASSERT_GT(QFileInfo(path + "-journal").size(), 0);
    const Started s = start(true);
    ASSERT_EQ(s.outcome, Startup::Run) << s.boxes.join(" / ").toStdString();
    EXPECT_EQ(s.fullChecks, 1);
    lh::db::Connection db = lh::db::Connection::open(path);
    EXPECT_EQ(db.value("Select Count(*) From Parcels Where Location='half written'").toInt(), 0);
}

TEST_F(StartupCheckTest, TheFileIsCompactedOnlyWhenItsFreePagesAreWorthIt)
{
    lh::test::ScratchDir dir;
    const QString path = bigDatabase(dir, clock.now());
    setDatabaseLocation(path);
    auto freePages = [&] {
        lh::db::Connection db = lh::db::Connection::open(path);
        return std::pair{db.value("PRAGMA freelist_count").toLongLong(), db.value("PRAGMA page_count").toLongLong()};
    };
    // A few rows gone: little to give back, the file is left as it is.
    {
        lh::db::Connection db = lh::db::Connection::open(path);
        db.execute("Delete From Parcels Where ParID < '01-000100'");
    }
    auto [few, pages] = freePages();
    ASSERT_GT(few, 0);
    ASSERT_LE(few * 20, pages);
    ASSERT_EQ(start(true).outcome, Startup::Run);
    EXPECT_EQ(freePages().first, few);
    // Half the parcels gone: compacted, with the note in panel 1 meanwhile.
    {
        lh::db::Connection db = lh::db::Connection::open(path);
        db.execute("Delete From Parcels Where ParID < '01-001500'");
    }
    ASSERT_GT(freePages().first * 20, freePages().second);
    const qint64 before = QFileInfo(path).size();
    ASSERT_EQ(start(true).outcome, Startup::Run);
    EXPECT_EQ(freePages().first, 0);
    EXPECT_LT(QFileInfo(path).size(), before);
}

TEST_F(StartupCheckTest, ARunAtAnotherWorkstationThatDiesIsCheckedAtTheNextStart)
{
    lh::test::ScratchDir dir;
    // No backup falls due: the other workstation's clock is the real one.
    const QString path = bigDatabase(dir, clock.now(), 1000000);
    setDatabaseLocation(path);
    lh::db::setMachineName("WS-B");
    struct MachineBack {
        ~MachineBack() { lh::db::setMachineName(QString()); }
    } machineBack;
    ASSERT_EQ(start(true).outcome, Startup::Run);

    // Workstation A starts and stays up. Its start-up may take long on a
    // busy machine: the test waits for its last line or its end, however
    // long that is.
    QProcess a;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LH_MACHINE_NAME", "WS-A");
    a.setProcessEnvironment(env);
    a.start(lh::test::binDir() + "/startup_probe", {programDir.path(), "--hold"});
    ASSERT_TRUE(a.waitForStarted(-1)) << a.errorString().toStdString();
    QByteArray out;
    while (!out.contains("OUTCOME") && a.state() == QProcess::Running) {
        a.waitForReadyRead(-1);
        out += a.readAllStandardOutput();
    }
    out += a.readAllStandardOutput();
    ASSERT_TRUE(out.contains("OUTCOME Run")) << out.toStdString() << a.readAllStandardError().toStdString();

    // While A is up, B's starts do not read every page though A writes.
    {
        lh::db::Connection db = lh::db::Connection::open(path);
        db.execute("Update Parcels Set Location='changed at A' Where ParID='01-000001'");
    }
    Started s = start(true);
    EXPECT_EQ(s.fullChecks, 0) << s.reasons.join(" / ").toStdString();

    // A dies; B ends cleanly after it; the next start at B checks A's run.
    a.kill();
    ASSERT_TRUE(a.waitForFinished(-1));
    s = start(true);
    EXPECT_EQ(s.fullChecks, 1);
    EXPECT_TRUE(s.reasons.contains("the last run at WS-A did not end cleanly")) << s.reasons.join(" / ").toStdString();
    // Checked once, and not again.
    EXPECT_EQ(start(true).fullChecks, 0);
}

// The program's own start enters its run in the run file only by the
// connection that holds the file (its slot in the lock file), so a start at
// another workstation meanwhile sees it live; its clean end takes the entry
// out again. Between the check and the program's connection the run is in
// no entry (a run entered with no slot held reads to another start as a
// run that died).
TEST_F(StartupCheckTest, AStartEntersItsRunOnceItHoldsTheFile)
{
    lh::test::ScratchDir dir;
    const QString path = bigDatabase(dir, clock.now());
    setDatabaseLocation(path);
    auto runLines = [&] { return QString::fromUtf8(fileBytes(RunFilePath(path))).split(u'\n').filter(QRegularExpression("^run ")); };
    std::optional<QStringList> beforeOpening;
    seams.beforeOpening = [&] {
        EXPECT_FALSE(lh::db::activeMachines(path).contains(lh::db::machineName()));
        beforeOpening = runLines();
    };
    frmMenu window;
    window.setProgramEnder([] {});
    Startup startup(seams);
    ASSERT_EQ(startup.Initialise(window), Startup::Run);
    ASSERT_EQ(startup.Load(window), Startup::Run) << prompts.messages().join(" / ").toStdString();
    ASSERT_TRUE(startup.databaseStart());
    EXPECT_EQ(beforeOpening, QStringList()) << "entered before the program's connection holds the file";
    EXPECT_TRUE(startup.databaseStart()->entered);
    EXPECT_EQ(runLines().size(), 1);
    EXPECT_TRUE(lh::db::activeMachines(path).contains(lh::db::machineName()));
    startup.Finish();
    EXPECT_EQ(runLines(), QStringList());
    EXPECT_FALSE(lh::db::isDatabaseInUse(path));
}

// A run of another workstation entered a short while ago whose lock this
// workstation cannot see: its slot of the lock file written and free, as a
// share that keeps each workstation's locks to itself shows a live run.
// The start says so before it opens the file: Cancel ends it with the lock
// file, the run record and the file as they were; OK goes on, the run read
// as one that died (the whole file checked, its entry taken out). A run
// entered longer ago is taken for one that died, without a word.
TEST_F(StartupCheckTest, ARunEnteredAShortWhileAgoWhoseLockIsNotSeenIsToldBeforeTheFileIsOpened)
{
    struct MachineBack {
        ~MachineBack() { lh::db::setMachineName(QString()); }
    } machineBack;
    struct Case {
        const char* what;
        int minutesAgo;
        int answer;
        bool told;
    } cases[] = {
        {"entered a minute ago, Cancel", 1, lh::vbCancel, true},
        {"entered a minute ago, OK", 1, lh::vbOK, true},
        {"entered the day before", 24 * 60, lh::vbOK, false},
    };
    const QDateTime now = clock.now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const QString path = bigDatabase(dir, now, 1000000);
        setDatabaseLocation(path);
        // Workstation A's start enters its run; then its connection goes.
        lh::db::setMachineName("WS-A");
        clock.set(now.addSecs(-60 * c.minutesAgo));
        ASSERT_EQ(start(false).outcome, Startup::Run);
        clock.set(now);
        const QString lockFile = lh::db::lockFilePath(path);
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            QByteArray slot(64, '\0');
            slot.replace(0, 4, "WS-A");
            slot.replace(32, 3, "pat");
            f.write(slot);
        }
        const QByteArray lockBefore = fileBytes(lockFile), runsBefore = fileBytes(RunFilePath(path)), fileBefore = fileBytes(path);

        lh::db::setMachineName("WS-B");
        runsWithoutALock = c.answer;
        const Started s = start(true);
        const QStringList told = s.boxes.filter(RunsWithoutALockTitle() + ": ");
        if (!c.told) {
            EXPECT_TRUE(told.isEmpty()) << told.join(" / ").toStdString();
            EXPECT_EQ(s.outcome, Startup::Run);
            EXPECT_TRUE(s.reasons.contains("the last run at WS-A did not end cleanly")) << s.reasons.join(" / ").toStdString();
            continue;
        }
        ASSERT_EQ(told.size(), 1) << s.boxes.join(" / ").toStdString();
        for (const QString& part : {QString("shows the program running at WS-A (user "),
                                    QString(" since 3/2/2026 8:59:00 AM, but this workstation cannot see its lock on the database"),
                                    QString("does not carry byte-range locks from one workstation to another")})
            EXPECT_TRUE(told.first().contains(part)) << part.toStdString() << " in " << told.first().toStdString();
        if (c.answer == lh::vbCancel) {
            EXPECT_EQ(s.outcome, Startup::End);
            EXPECT_EQ(s.boxes.size(), 1) << s.boxes.join(" / ").toStdString();
            EXPECT_EQ(fileBytes(lockFile), lockBefore);
            EXPECT_EQ(fileBytes(RunFilePath(path)), runsBefore);
            EXPECT_EQ(fileBytes(path), fileBefore);
        } else {
            EXPECT_EQ(s.outcome, Startup::Run);
            EXPECT_TRUE(s.reasons.contains("the last run at WS-A did not end cleanly")) << s.reasons.join(" / ").toStdString();
            // Taken out: the next start says nothing.
            EXPECT_TRUE(start(true).boxes.isEmpty());
        }
    }
}

TEST_F(StartupCheckTest, ARunFilePlantedAsALinkIsNotUsedAndNotFollowed)
{
    lh::test::ScratchDir dir;
    const QString path = bigDatabase(dir, clock.now());
    setDatabaseLocation(path);
    const QString target = dir.write("elsewhere.txt", "keep me");
    ASSERT_TRUE(QFile::link(target, RunFilePath(path)));
    // Without a run file every start reads every page, as before.
    for (int i = 0; i < 2; ++i) {
        const Started s = start(true);
        ASSERT_EQ(s.outcome, Startup::Run);
        EXPECT_EQ(s.fullChecks, 1);
    }
    EXPECT_EQ(fileBytes(target), "keep me");
}

// Another workstation's start holds the run record through its full check:
// this start waits a bounded time, then the clerk is told in the data
// error box, naming the record; Abort ends with nothing written, and once
// the other start lets go the next start goes on.
TEST_F(StartupCheckTest, ARunRecordHeldByAnotherStartIsWaitedForABoundedTimeThenTold)
{
    lh::test::ScratchDir dir;
    const QString path = bigDatabase(dir, clock.now());
    setDatabaseLocation(path);
    ASSERT_EQ(start(true).outcome, Startup::Run);
    lh::HeldFile otherStart = lh::HeldFile::open(RunFilePath(path), lh::HeldFile::Access::ReadWrite);
    ASSERT_TRUE(otherStart.hold(lh::HeldFile::Lock::Exclusive));
    seams.runFileWaitMs = 50;
    const Started held = start(true);
    EXPECT_EQ(held.outcome, Startup::End);
    ASSERT_EQ(held.boxes.size(), 1);
    EXPECT_TRUE(held.boxes.first().startsWith("Error:3218: ")) << held.boxes.first().toStdString();
    EXPECT_TRUE(held.boxes.first().contains(RunFilePath(path))) << held.boxes.first().toStdString();
    otherStart.close();
    const Started after = start(true);
    EXPECT_EQ(after.outcome, Startup::Run) << after.boxes.join(" / ").toStdString();
    EXPECT_EQ(after.fullChecks, 0);
}
