// The main window over a scratch database: enabling from counts, the screen
// stack served on activation, Escape twice, Clear All Records, the
// deposit and refund commands, the toolbar's Lists drop-down.

#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "testsupport/screencheck.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"
#include "toolvane/formsutil.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// A stand-in screen: notes what it was given when shown, and leaves at once.
class FakeScreen : public QDialog {
public:
    // Each show adds "name:SearchID" to the log, then ":T" or ":F" when SecondTimeThru is set. For
    // example, "frmPayments:7:F", or "frmMakeDeposit:" when neither property is set.
    FakeScreen(const QString& name, QStringList* log, std::function<void()> onShow = {})
        : name_(name), log_(log), onShow_(std::move(onShow))
    {
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        // SecondTimeThru and SearchID are set by whoever shows the screen; an unset SecondTimeThru
        // adds no suffix.
        const QVariant second = property("SecondTimeThru");
        *log_ << name_ + u':' + property("SearchID").toString() +
                     (second.isValid() ? (second.toBool() ? ":T" : ":F") : "");
        if (onShow_)
            onShow_();
        // The hide is queued for the next turn of the event loop, so the screen closes only after
        // showing has finished.
        QTimer::singleShot(0, this, &QDialog::hide);
    }

private:
    QString name_;
    QStringList* log_;
    std::function<void()> onShow_;
};

// These screens are served by FakeScreen for the whole fixture.
const QStringList kScreens = {"frmParcels",     "frmPayments",   "frmRemittals",  "frmBankDeposits",
                              "frmRefunds",     "frmMakeDeposit", "frmPostPayment", "frmFilter",
                              "frmTaxTypes",    "frmTaxGroups",  "frmReceiptCounters"};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        for (const QString& s : kScreens)
            Screens::Register(s, [this, s]() -> QWidget* { return new FakeScreen(s, &shown); });
        ScreenStack().Clear();
        menu.setProgramEnder([this] { ++ended; });
    }
    void TearDown() override
    {
        // The screen registry outlives the fixture, and these factories capture this fixture, so
        // they are removed here.
        for (const QString& s : kScreens)
            Screens::Unregister(s);
        ScreenStack().Clear();
    }
    bool enabled(const char* name) { return menu.command(QLatin1String(name))->isEnabled(); }
    void exec(const QString& sql, const QVariantList& p = {}) { sdb.db().execute(lh::test::rawSql(sql), p); }

    // Only boxes whose title starts with "Error:" are counted, so questions and notices do not add
    // to the number.
    int errorBoxes() const
    {
        int n = 0;
        for (const auto& a : prompts.asked)
            n += a.title.startsWith("Error:") ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the menu goes before the window manager, the
    // prompter and the scratch database.
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    frmMenu menu;
    QStringList shown;
    int ended = 0;
};

TEST_F(MainWindow, CommandsFollowTheTableCounts)
{
    const char* byCount[] = {"mnuParcels",  "tbParcels",   "tbPostPayment",      "tbDashboard",        "mnuDashBoard",
                             "mnuPostPayment", "mnuPayments", "mnuRefunds",     "mnuReviewServices",  "mnuReviewRemittlas",
                             "mnuTaxGroups", "mnuTaxTypes", "lstTaxGroups",     "lstTaxTypes"};
    // On an empty database every command tied to a row count is off, while the commands listed
    // next stay on. Panel 2 shows the parcel count, "0" here and "3" after three parcels.
    menu.Update();
    for (const char* n : byCount)
        EXPECT_FALSE(enabled(n)) << n;
    for (const char* n : {"mnuReceiptCounters", "mnuBankDeposits", "lstReceiptCounters", "mnuExit"})
        EXPECT_TRUE(enabled(n)) << n;
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 2), "0");

    for (int i = 0; i < 3; ++i)
        exec("Insert Into Parcels (ParID) Values (?)", {QString("01-00%1").arg(i)});
    exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-01 00:00:00', 5)");
    exec("Insert Into Refunds (PaymentID, Amount) Values (1, 2)");
    exec("Insert Into Services (CashAmount) Values (1)");
    exec("Insert Into Remittals (TaxTypeID) Values (1)");
    exec("Insert Into TaxGroups (GroupName) Values ('CNTY')");
    exec("Insert Into TaxTypes (Type, TaxGroupID) Values ('County', 1)");
    exec("Insert Into AssessedValues (ParID, TaxTypeID, Paid) Values ('01-000', 1, 1)");
    // Activation recounts: changes of other workstations show.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the activation at once, so the recount has happened by the next check.
    QCoreApplication::sendEvent(&menu, &activate);
    for (const char* n : byCount)
        EXPECT_TRUE(enabled(n)) << n;
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 2), "3");
}

// Create Remittance Report follows its screen's work check (its module asks
// the engine whether a bill is paid): offered while the check says yes, not
// offered without a check, and a failing check is reported once, as a
// failing count is, until something changes.
TEST_F(MainWindow, TheRemittanceCommandFollowsItsScreensWorkCheck)
{
    const QString screen = QStringLiteral("frmCreateRemittance");
    menu.Update();
    EXPECT_FALSE(enabled("mnuCreateRemittance"));

    bool paid = false;
    bool fail = false;
    // The third argument is the screen's work check. It returns whether there is work, or throws
    // to simulate a failing check.
    Screens::Register(screen, [this, screen]() -> QWidget* { return new FakeScreen(screen, &shown); },
                      [&](lh::db::Connection&) {
                          if (fail)
                              throw lh::Error(3044, QStringLiteral("Data.Database"), QStringLiteral("The file is not there."));
                          return paid;
                      });
    menu.Update();
    EXPECT_FALSE(enabled("mnuCreateRemittance"));
    paid = true;
    menu.Update();
    EXPECT_TRUE(enabled("mnuCreateRemittance"));
    EXPECT_EQ(errorBoxes(), 0);

    fail = true;
    menu.Update();
    // A failing check turns the command off and shows one error box; the next Update with the same
    // failure adds none.
    EXPECT_FALSE(enabled("mnuCreateRemittance"));
    EXPECT_EQ(errorBoxes(), 1);
    menu.Update();
    EXPECT_EQ(errorBoxes(), 1);
    Screens::Unregister(screen);
}

TEST_F(MainWindow, ActivationServesOneStackEntryAtATime)
{
    // A payment row is needed: StackEntriesThatShowNothing shows that payments without rows are
    // not shown.
    exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-01 00:00:00', 5)");
    // A parcel screen jumped to a payment: itself first, then the target.
    ScreenStack().Push("Parcels", "01-001");
    ScreenStack().Push("payments", 7);
    menu.Form_Activate();
    EXPECT_EQ(shown, QStringList{"frmPayments:7:F"});
    menu.Form_Activate();
    EXPECT_EQ(shown, (QStringList{"frmPayments:7:F", "frmParcels:01-001:F"}));
    EXPECT_EQ(ScreenStack().Count(), 0);
    menu.Form_Activate();
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(MainWindow, UnderAWindowManagerEachClosingScreenBringsTheNextEntry)
{
    exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-01 00:00:00', 5)");
    ScreenStack().Push("Parcels", "01-001");
    ScreenStack().Push("payments", 7);
    menu.show();
    // Under the window manager each FakeScreen hiding activates the menu again, which serves the
    // next entry until the stack is empty.
    wm.activate(&menu);
    wm.settle();
    // The target first, then (when it hides) the screen the clerk came from.
    EXPECT_EQ(shown, (QStringList{"frmPayments:7:F", "frmParcels:01-001:F"}));
    EXPECT_EQ(ScreenStack().Count(), 0);
}

TEST_F(MainWindow, AFailingCountIsReportedOnceAndTheWindowStaysUsable)
{
    // A database without Services: before, closing the error box activated
    // the window again, which counted again and showed the box again.
    exec("Drop Table Services");
    exec("Insert Into Parcels (ParID) Values ('01-001')");
    menu.show();
    wm.activate(&menu);
    wm.settle();
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_TRUE(prompts.asked.first().text.contains("Services")) << prompts.asked.first().text.toStdString();
    EXPECT_TRUE(enabled("mnuParcels")); // the other counts still count
    EXPECT_EQ(tv::statusPanelText(menu.statusBar(), 2), "1");

    // The clerk comes back to the window: the same failure is not shown again.
    wm.activate(&menu);
    wm.settle();
    EXPECT_EQ(errorBoxes(), 1);

    // Set Database Location opens (and closing it is one more activation).
    QString dialogTitle;
    // ModalCheck records the title of the dialog the command opens.
    lh::test::ModalCheck location([&](QWidget* w) { dialogTitle = w->windowTitle(); });
    menu.command("mnuDatabaseLocation")->trigger();
    wm.settle();
    EXPECT_EQ(dialogTitle, "Set Database Location");
    EXPECT_EQ(errorBoxes(), 1);

    // Something changes: the table comes back, then goes again.
    exec("Create Table Services (ID Integer Primary Key, CashAmount Real)");
    wm.activate(&menu);
    wm.settle();
    exec("Drop Table Services");
    wm.activate(&menu);
    wm.settle();
    EXPECT_EQ(errorBoxes(), 2);

    menu.command("mnuExit")->trigger();
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindow, AForeignDatabaseShowsOneBoxNotOneACount)
{
    lh::test::ScratchDir dir;
    {
        lh::db::Connection other = lh::db::Connection::create(dir.path("other.db"));
        other.execute("Create Table Notes (ID Integer Primary Key, Body Text)");
    }
    SetProgramDatabase(lh::db::Connection::open(dir.path("other.db")));
    menu.show();
    wm.activate(&menu);
    EXPECT_LT(wm.settle(), 5);
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_FALSE(enabled("mnuParcels"));
    // The program database is shared, so it is reset to an empty connection after this test.
    SetProgramDatabase(lh::db::Connection());
}

TEST_F(MainWindow, RetryInTheCountsErrorBoxCountsAgain)
{
    exec("Drop Table Refunds");
    // Answers are used in order. Retry counts again, fails the same way and shows a second box;
    // Ignore ends the loop.
    prompts.answer(lh::vbRetry).answer(lh::vbIgnore);
    menu.Update();
    EXPECT_EQ(errorBoxes(), 2); // Retry failed the same way and says so
    menu.Update();
    EXPECT_EQ(errorBoxes(), 2);
}

TEST_F(MainWindow, EscapeTwiceEndsAlsoAfterAMenuWasOpenedFromTheKeyboard)
{
    lh::test::FixedClock clock(lh::naive(QDate(2026, 12, 12), QTime(10, 0)));
    menu.show();
    menu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    // Keys go where the window system sends them: the open menu, else the
    // focus widget.
    auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The target is the open popup menu, else the focused widget, else the active window.
        QWidget* to = QApplication::activePopupWidget();
        if (!to)
            to = QApplication::focusWidget();
        if (!to)
            to = QApplication::activeWindow();
        QTest::keyClick(to, Qt::Key(key), mods);
    };
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+F opens the File menu";
    // This Escape only closes the menu. The next one comes 2 s later, so only the last two, 0.3 s
    // apart, make the pair that ends the program.
    press(Qt::Key_Escape); // closes the menu
    clock.advanceMs(2000);
    press(Qt::Key_Escape);
    clock.advanceMs(300);
    press(Qt::Key_Escape);
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindow, UsersMenuShortcuts)
{
    EXPECT_EQ(menu.command("mnuEditUsers")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    EXPECT_EQ(menu.command("mnuEditUserGroups")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

TEST_F(MainWindow, StackEntriesThatShowNothing)
{
    // Payments without rows, and a name nobody serves: taken off, nothing shown.
    ScreenStack().Push("Nowhere", 1);
    ScreenStack().Push("PAYMENTS", 3);
    menu.Form_Activate();
    menu.Form_Activate();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(ScreenStack().Count(), 0);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(MainWindow, ScreenWithoutModuleSaysSo)
{
    Screens::Unregister("frmParcels");
    ScreenStack().Push("Parcels", "01-001");
    menu.Form_Activate();
    EXPECT_EQ(prompts.messages(), QStringList{"This screen is not available yet."});
    EXPECT_EQ(ScreenStack().Count(), 0);
}

TEST_F(MainWindow, EscapeTwiceWithinHalfASecondEnds)
{
    // The clock starts 0.2 s before midnight. The second press, 0.6 s later and past midnight,
    // must not end the program, so the gap is not fooled by the day changing. The third press, 0.4
    // s later, does end it.
    lh::test::FixedClock clock(lh::naive(QDate(2026, 12, 12), QTime(23, 59, 59, 800)));
    QTest::keyClick(&menu, Qt::Key_Escape);
    clock.advanceMs(600); // past midnight, 0.6 s later
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_EQ(ended, 0);
    clock.advanceMs(400);
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindow, ClearAllRecordsEmptiesTheListedTablesOnly)
{
    exec("Insert Into Parcels (ParID) Values ('01-001')");
    exec("Insert Into Owners (PARID, [Owner 1]) Values ('01-001', 'Smith')");
    exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-12-01 00:00:00', 5)");
    exec("Insert Into Checks (PaymentID, Number, Amount) Values (1, '100', 5)");
    exec("Insert Into TaxGroups (GroupName) Values ('CNTY')");
    exec("Insert Into TaxTypes (Type, TaxGroupID) Values ('County', 1)");
    exec("Insert Into ReceiptCounters (Name, NextStampNumber) Values ('County', 10)");
    exec("Insert Into Districts (Number) Values ('01')");

    // No at the second question deletes nothing.
    prompts.answer(lh::vbYes).answer(lh::vbNo);
    menu.mnuClearParcels_Click();
    EXPECT_EQ(sdb.db().value("Select Count(*) From Parcels").toInt(), 1);

    prompts.answer(lh::vbYes).answer(lh::vbYes);
    menu.mnuClearParcels_Click();
    // Tables in the list that this database lacks are skipped, since sqlite_master is checked for
    // the name without regard to case.
    for (const QString& t : ClearAllRecordsTables()) {
        if (sdb.db().value("Select Count(*) From sqlite_master Where name=? COLLATE NOCASE", {t}).toInt() == 0)
            continue;
        EXPECT_EQ(sdb.db().value("Select Count(*) From " + lh::db::quoteName(t)).toInt(), 0) << t.toStdString();
    }
    // Receipt counters keep their next stamp number and Districts keeps its row, so the clear
    // covers only the listed tables.
    EXPECT_EQ(sdb.db().value("Select NextStampNumber From ReceiptCounters").toInt(), 10);
    EXPECT_EQ(sdb.db().value("Select Count(*) From Districts").toInt(), 1);
    EXPECT_FALSE(enabled("mnuParcels")); // counted again
    const auto* second = prompts.lastMessage();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title, "Delete ALL Parcels From Database");
    EXPECT_EQ(second->style, lh::vbYesNoCancel | lh::vbDefaultButton2 | lh::vbCritical);
}

TEST_F(MainWindow, ClearAllRecordsLandsWholeOrNotAtAll)
{
    exec("Insert Into Parcels (ParID) Values ('01-001')");
    exec("Insert Into TaxTypes (Type, TaxGroupID) Values ('County', 1)");
    // The last delete fails: the earlier ones must not stay done.
    exec("Create Trigger NoTypeDelete Before Delete On TaxTypes Begin Select Raise(Abort, 'kept'); End");
    prompts.answer(lh::vbYes).answer(lh::vbYes).answer(lh::vbAbort);
    menu.mnuClearParcels_Click();
    EXPECT_EQ(sdb.db().value("Select Count(*) From Parcels").toInt(), 1);
    EXPECT_EQ(sdb.db().value("Select Count(*) From TaxTypes").toInt(), 1);
    EXPECT_TRUE(prompts.lastMessage()->title.startsWith("Error:"));
}

// Yes opens the deposit screen. The review screen follows only when a deposit row exists once that
// screen has closed.
TEST_F(MainWindow, BankDepositsWithNoneOffersToCreateOne)
{
    // Yes, and the deposit screen closed without creating one: no review screen.
    prompts.answer(lh::vbYes);
    menu.mnuBankDeposits_Click();
    EXPECT_EQ(shown, QStringList{"frmMakeDeposit:"});

    // This time the deposit screen creates one: the review screen follows.
    Screens::Register("frmMakeDeposit", [this]() -> QWidget* {
        return new FakeScreen("frmMakeDeposit", &shown, [this] {
            exec("Insert Into BankDeposits (CashAmount, CheckAmount) Values (1, 0)");
        });
    });
    shown.clear();
    prompts.answer(lh::vbYes);
    menu.mnuBankDeposits_Click();
    EXPECT_EQ(shown, (QStringList{"frmMakeDeposit:", "frmBankDeposits:"}));

    shown.clear();
    menu.mnuRefunds_Click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts.lastMessage()->text, "Sorry, there are no Refunds to review.");
}

TEST_F(MainWindow, FinderWithoutAChoiceOpensNothing)
{
    // The finder is given a title and a parcel query sorted by receipt number. With no FoundID,
    // nothing opens after it.
    menu.mnuSearchByReceipt_Click();
    EXPECT_EQ(shown, QStringList{"frmFilter:"});
    QWidget* finder = Screens::Instance("frmFilter");
    EXPECT_EQ(finder->property("Title").toString(), "Select Parcel from the list below");
    EXPECT_TRUE(finder->property("RS").toString().contains("ORDER BY AssessedValues.ReceiptNumber"));

    // FoundID is set on the same finder instance; the next search opens frmParcels with that ID
    // once the finder closes.
    finder->setProperty("FoundID", "01-002");
    shown.clear();
    menu.mnuSearchByReceipt_Click();
    EXPECT_EQ(shown, (QStringList{"frmFilter:", "frmParcels:01-002:F"}));
}

TEST_F(MainWindow, ListsDropDownRunsTheLookupScreens)
{
    exec("Insert Into TaxGroups (GroupName) Values ('CNTY')");
    menu.Update();
    menu.command("lstTaxGroups")->trigger();
    menu.command("lstReceiptCounters")->trigger();
    EXPECT_EQ(shown, (QStringList{"frmTaxGroups:", "frmReceiptCounters:"}));
    // The Lists button itself does nothing.
    shown.clear();
    // tbLists only holds the drop-down, so triggering it shows no screen.
    menu.command("tbLists")->trigger();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MainWindow, AFailingScreenIsReportedNotThrownOutOfTheCommand)
{
    // A factory that throws makes both the menu command and the toolbar button report the
    // exception's text in a message instead of passing it on.
    Screens::Register("frmDashBoard", []() -> QWidget* { throw std::runtime_error("dashboard broke"); });
    exec("Insert Into Parcels (ParID) Values ('01-001')");
    menu.Update();
    menu.command("mnuDashBoard")->trigger();
    menu.command("tbDashboard")->trigger();
    Screens::Unregister("frmDashBoard");
    ASSERT_EQ(prompts.messages().size(), 2);
    for (const QString& m : prompts.messages())
        EXPECT_TRUE(m.contains("dashboard broke")) << m.toStdString();
}

TEST_F(MainWindow, ExitAndClosingTheWindowEndTheProgram)
{
    menu.show();
    // Exit calls the program ender and hides the window. Closing a second window with its own
    // ender calls that ender once.
    menu.command("tbExit")->trigger();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(menu.isVisible());

    frmMenu other;
    int otherEnded = 0;
    other.setProgramEnder([&] { ++otherEnded; });
    other.show();
    other.close();
    EXPECT_EQ(otherEnded, 1);
}

} // namespace
