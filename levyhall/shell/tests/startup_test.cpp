// Start-up with a scripted Prompter: the order of its checks, the database
// location loop, a whole start over a scratch database, and its failures.

#include "levyhall/shell/data/preferences.h"
#include "levyhall/shell/data/schema.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "levyhall/shell/startup.h"
#include "platform/db/sessions.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"
#include "toolvane/formsutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QPushButton>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <unistd.h>

namespace {

// Runs `act` on the next modal dialog that opens (a dialog start-up shows).
void onNextModal(std::function<void(QWidget*)> act)
{
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            act(w);
        }
    });
    t->start();
}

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
        SetProgramFolder(QString());
        SetProgramPath(QString());
        SiteConfig().Clear();
        if (SplashLoaded())
            Splash().Unload();
    }
    void setDatabaseLocation(const QString& path)
    {
        lh::SaveSetting("Levyhall", "Settings", "DataBaseLocation", path);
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
        lh::SaveSetting("Levyhall", "Settings", "UpdateEXEonServer", setting);
        Startup s(seams);
        EXPECT_EQ(s.Initialise(menu), Startup::Run);
        ASSERT_TRUE(m.open(QIODevice::ReadOnly));
        EXPECT_EQ(m.readAll(), QByteArray(QByteArray(setting) == "True" ? "program" : "older"));
        EXPECT_TRUE(started.isEmpty());
    }
}

TEST_F(StartupTest, MissingDatabaseAsksUntilCancel)
{
    setDatabaseLocation(programDir.path("nowhere.db"));
    // OK opens the location dialog (cancelled here), and the question comes back.
    prompts.answer(lh::vbOK).answer(lh::vbCancel);
    QString dialogTitle;
    onNextModal([&](QWidget* w) {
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
    onNextModal([this](QWidget* w) {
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
    lh::SaveSetting("Levyhall", "Settings", "RunPathLocation", programDir.path());
    // A structure template to apply, an older applied one, and a report catalogue.
    {
        lh::test::ScratchDatabase tpl;
        tpl.close();
        ASSERT_TRUE(QFile::copy(tpl.path(), programDir.path("UpdateDB.mdb")));
    }
    programDir.write("UpdateDB(old).mdb", "older template");
    programDir.write("ReportsDef.txt", "catalogue");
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

TEST_F(StartupTest, TheBackupIsCompressedWhileTheMainWindowComesUp)
{
    lh::test::ScratchDatabase sdb;
    SetPreference("BackupPath", programDir.path(), sdb.db());
    sdb.close();
    setDatabaseLocation(sdb.path());
    // The archive writer waits until the test lets it go on.
    QSemaphore go;
    QThread* writer = nullptr;
    seams.writeBackupArchive = [&](const PendingBackup& b) {
        writer = QThread::currentThread();
        go.tryAcquire(1, 30000);
        WriteBackupArchive(b);
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    ASSERT_EQ(s.Load(menu), Startup::Run) << prompts.messages().join(" / ").toStdString();
    // Start-up is done, the archive is not: no LastBackup yet.
    EXPECT_FALSE(GetPreference("LastBackup", QVariant(), ProgramDatabase()).isValid());
    const QStringList none = QDir(programDir.path()).entryList({"*Backup.ZIP"});
    EXPECT_TRUE(none.isEmpty());
    go.release();
    s.waitForBackup();
    EXPECT_NE(writer, QThread::currentThread());
    const QStringList archives = QDir(programDir.path()).entryList({"*Backup.ZIP"});
    ASSERT_EQ(archives.size(), 1);
    QProcess unzip;
    unzip.start("unzip", {"-t", programDir.path(archives.first())});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_TRUE(GetPreference("LastBackup", QVariant(), ProgramDatabase()).isValid());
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

} // namespace
