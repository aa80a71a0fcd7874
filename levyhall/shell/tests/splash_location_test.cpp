// The splash/About window, the database location dialog and the form
// utilities' settings.

#include "levyhall/shell/formutils.h"
#include "levyhall/shell/frmsetdatabaselocation.h"
#include "levyhall/shell/frmsplash.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

TEST(SplashWindow, CustomerBlockClosesOneEmptyLine)
{
    struct Case {
        const char* name;
        cCustomer c;
        QString expected;
    };
    const Case cases[] = {
        {"full", {"Office", "1 Main", "Suite 2", "Town", "PA", "17000"}, "Office\r\n1 Main\r\nSuite 2\r\nTown ,PA  17000"},
        {"no second line", {"Office", "1 Main", "", "Town", "PA", "17000"}, "Office\r\n1 Main\r\nTown ,PA  17000"},
        {"no address lines", {"Office", "", "", "Town", "PA", "17000"}, "Office\r\n\r\nTown ,PA  17000"},
        {"empty", {}, "\r\n\r\n ,  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frmSplash::CustomerText(c.c), c.expected);
    }
}

TEST(SplashWindow, VersionLineFromTheBuildAndTheFileDate)
{
    lh::test::ScratchDir dir;
    EXPECT_EQ(frmSplash::VersionText(dir.path("none")), QString());
    const QString text = frmSplash::VersionText(dir.write("levyhall", "x"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Version %1.%2 Build %3\r").arg(LH_VERSION_MAJOR).arg(LH_VERSION_MINOR).arg(LH_VERSION_PATCH)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(QDate::currentDate().year())));
}

TEST(SplashWindow, VersionAndDateOnTwoLines)
{
    lh::test::ScratchDir dir;
    SetProgramPath(dir.write("levyhall", "x"));
    Splash().Unload();
    const QStringList lines = Splash().findChild<QLabel*>("lblVersion")->text().split('\n');
    SetProgramPath(QString());
    Splash().Unload();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Version ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QString::number(QDate::currentDate().year()))) << lines[1].toStdString();
}

TEST(SplashWindow, AboutClosesOnAClickAndNotByItsTimer)
{
    QWidget main;
    main.setObjectName("frmMenu");
    main.show();
    frmSplash& about = Splash();
    about.Message("Reading Database Location");
    EXPECT_EQ(about.findChild<QLabel*>("lblMessage")->text(), "Reading Database Location");
    // With the main window visible the timer leaves it alone. The click and
    // the guard belong to this showing only: the window outlives the test,
    // and a guard left waiting would end its next showing in another test.
    QObject thisShowing;
    QTimer::singleShot(2500, &thisShowing, [&] {
        EXPECT_TRUE(about.isVisible());
        QTest::mouseClick(about.findChild<QLabel*>("lblCustomer"), Qt::LeftButton);
    });
    QTimer::singleShot(8000, &thisShowing, [&] { about.reject(); }); // guard
    about.exec();
    EXPECT_FALSE(SplashLoaded());
    // Used again, it is loaded afresh with an empty message line.
    EXPECT_TRUE(Splash().findChild<QLabel*>("lblMessage")->text().isEmpty());
    Splash().Unload();
}

TEST(SplashWindow, TimerUnloadsItWhileTheMainWindowIsHidden)
{
    Splash().show();
    // Its timer's first tick (two seconds on) unloads it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !SplashLoaded(); }, 60000));
    EXPECT_FALSE(Splash().isVisible()); // a Message afterwards does not bring it back
    Splash().Unload();
}

class LocationDialog : public ::testing::Test {
protected:
    QString stored(const char* key) { return lh::test::storedSetting("Levyhall", "Settings", key, "<none>"); }
    QString shownText(frmSetDatabaseLocation& d, const char* label)
    {
        return d.findChild<QLabel*>(label)->text();
    }
    lh::test::ScratchSettings settings;
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
};

TEST_F(LocationDialog, ShowsDefaultsAndOkStoresTheDatabaseButNotTheProgramFolder)
{
    frmSetDatabaseLocation d;
    d.show();
    EXPECT_EQ(shownText(d, "lblDBLocation"), frmSetDatabaseLocation::DefaultDatabaseLocation());
    EXPECT_EQ(shownText(d, "lblRunPathLocation"), frmSetDatabaseLocation::DefaultRunPathLocation());
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(stored("DataBaseLocation"), frmSetDatabaseLocation::DefaultDatabaseLocation());
    // The program folder shown by default is not stored as the run path
    // (the backups would go there).
    EXPECT_EQ(stored("RunPathLocation"), "<none>");
    EXPECT_TRUE(prompts.messages().first().startsWith("Once the database location has been changed"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(LocationDialog, TheTwoBrowseButtonsHaveTheirOwnAccessKeys)
{
    frmSetDatabaseLocation d;
    const QKeySequence a = QKeySequence::mnemonic(d.findChild<QPushButton*>("btnBrowse")->text());
    const QKeySequence b = QKeySequence::mnemonic(d.findChild<QPushButton*>("btnBrowseRunPath")->text());
    EXPECT_FALSE(a.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
}

TEST_F(LocationDialog, BrowsedChoicesStayUntilOkAndCancelStoresNothing)
{
    lh::test::storeSetting("Levyhall", "Settings", "DataBaseLocation", "/srv/tax/Levyhall.db");
    {
        frmSetDatabaseLocation d;
        d.show();
        EXPECT_EQ(shownText(d, "lblDBLocation"), "/srv/tax/Levyhall.db");
        // Each browser closing activates the dialog again, as a window
        // manager does: the choice must stay on screen.
        prompts.answerFile("/mnt/office/New.db").answerFile(QStringList{"/opt/levyhall"});
        QTest::mouseClick(d.findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
        wm.settle();
        QTest::mouseClick(d.findChild<QPushButton*>("btnBrowseRunPath"), Qt::LeftButton);
        wm.settle();
        EXPECT_GE(wm.activations(&d), 2);
        EXPECT_EQ(shownText(d, "lblDBLocation"), "/mnt/office/New.db");
        EXPECT_EQ(shownText(d, "lblRunPathLocation"), "/opt/levyhall");
        EXPECT_EQ(prompts.asked[0].file.title, "Choose Database File");
        EXPECT_EQ(prompts.asked[0].file.fileName, "/srv/tax/Levyhall.db");
        EXPECT_EQ(prompts.asked[1].file.title, "Choose Run Path");
        // A cancelled browse changes nothing.
        QTest::mouseClick(d.findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
        wm.settle();
        EXPECT_EQ(shownText(d, "lblDBLocation"), "/mnt/office/New.db");
        QTest::keyClick(&d, Qt::Key_Escape);
    }
    EXPECT_EQ(stored("DataBaseLocation"), "/srv/tax/Levyhall.db");
    EXPECT_EQ(stored("RunPathLocation"), "<none>");

    // Chosen and confirmed, both are stored; the next showing fills them in.
    {
        frmSetDatabaseLocation d;
        d.show();
        prompts.answerFile("/mnt/office/New.db").answerFile(QStringList{"/opt/levyhall"});
        QTest::mouseClick(d.findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
        wm.settle();
        QTest::mouseClick(d.findChild<QPushButton*>("btnBrowseRunPath"), Qt::LeftButton);
        wm.settle();
        QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    }
    EXPECT_EQ(stored("DataBaseLocation"), "/mnt/office/New.db");
    EXPECT_EQ(stored("RunPathLocation"), "/opt/levyhall");
}

TEST(FormUtilities, TabsAndCheckBoxesKeptUnderTheProgramsTitle)
{
    lh::test::ScratchSettings settings;
    QWidget form;
    form.setObjectName("frmSample");
    auto* tabs = new QTabWidget(&form);
    tabs->setObjectName("tabMain");
    for (int i = 0; i < 3; ++i)
        tabs->addTab(new QWidget, QString::number(i));
    tabs->setCurrentIndex(2);
    SaveTabs(&form);
    EXPECT_EQ(lh::test::storedSetting("Levyhall", "frmSample", "tabMain.Tab"), "2");
    tabs->setCurrentIndex(0);
    GetTabs(&form);
    EXPECT_EQ(tabs->currentIndex(), 2);
    // A stored index the control does not have is passed over.
    lh::test::storeSetting("Levyhall", "frmSample", "tabMain.Tab", "7");
    GetTabs(&form);
    EXPECT_EQ(tabs->currentIndex(), 2);

    auto* box = new QCheckBox(&form);
    box->setObjectName("chkPrint");
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    SaveCheckBoxes(&form);
    EXPECT_EQ(lh::test::storedSetting("Levyhall", "frmSample", "chkPrint"), "2");
    box->setCheckState(Qt::Unchecked);
    GetCheckBoxes(&form);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

TEST(FormUtilities, CloseBoxRefusesTheUserButNotTheProgram)
{
    QWidget w;
    w.show();
    EXPECT_EQ(DisableCloseButton(&w), 0);
    // Drawn disabled, not live and ignored; the rest of the frame stays.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(DisableCloseButton(&w), 0); // already disabled: nothing to do
    QCloseEvent userClose;
    QApplication::sendEvent(&w, &userClose); // as the close box or Alt+F4 sends it
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(SetCloseItemEnabled(&w, true), 0);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    QCloseEvent again;
    QApplication::sendEvent(&w, &again);
    EXPECT_TRUE(again.isAccepted());
}

} // namespace
