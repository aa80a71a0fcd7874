// Start-up with a scripted Prompter: the order of its checks, the database
// location loop, a whole start over a scratch database, and its failures.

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
#include <QTest>
#include <QTimer>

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
    prompts.answer(lh::vbOK);                            // "Database could not be found!"
    prompts.answerFile(sdb.path()).answerFile(QStringList{programDir.path()}); // both browses
    onNextModal([](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>("btnBrowseRunPath"), Qt::LeftButton);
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

TEST_F(StartupTest, ReadOnlyDatabaseSaysSoAndEnds)
{
    lh::test::ScratchDatabase sdb;
    sdb.close();
    QFile::setPermissions(sdb.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    if (QFileInfo(sdb.path()).isWritable())
        GTEST_SKIP() << "running with rights that write read-only files";
    setDatabaseLocation(sdb.path());
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    EXPECT_EQ(prompts.messages().last(), "'" + sdb.path() + "'is set to read-only mode.");
}

TEST_F(StartupTest, AbortInTheErrorBoxEndsWithoutAMainWindow)
{
    // Not a database at all: the open fails and the clerk chooses Abort.
    const QString bogus = programDir.write("Levyhall.db", QByteArray(4096, 'x'));
    setDatabaseLocation(bogus);
    prompts.onMessage = [](const lh::MessageRequest& r) {
        return r.title.startsWith("Error:") ? int(lh::vbAbort) : 0;
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    EXPECT_FALSE(ProgramDatabase().isOpen());
    EXPECT_TRUE(prompts.messages().last().contains("could not be opened")) << prompts.messages().join(" / ").toStdString();
}

TEST_F(StartupTest, RetryRunsTheFailingStepAgainAndIgnoreGoesOn)
{
    const QString bogus = programDir.write("Levyhall.db", QByteArray(4096, 'x'));
    setDatabaseLocation(bogus);
    QStringList answers = {"retry", "ignore"};
    prompts.onMessage = [&](const lh::MessageRequest& r) {
        if (!r.title.startsWith("Error:"))
            return 0;
        const QString a = answers.isEmpty() ? "ignore" : answers.takeFirst();
        return int(a == "retry" ? lh::vbRetry : lh::vbIgnore);
    };
    Startup s(seams);
    ASSERT_EQ(s.Initialise(menu), Startup::Run);
    EXPECT_EQ(s.Load(menu), Startup::End);
    QStringList errors;
    for (const auto& a : prompts.asked)
        if (a.title.startsWith("Error:"))
            errors << a.text;
    // Retry shows the same failure again; Ignore goes on to the later steps,
    // and without an open database start-up still ends.
    ASSERT_GE(errors.size(), 2);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(prompts.asked.last().style & 0x70, lh::vbCritical);
    EXPECT_TRUE(prompts.messages().last().contains("could not be opened"));
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 4), "DB=" + bogus); // a later step ran
}

} // namespace
