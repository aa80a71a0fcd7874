// The deposit creation and bank deposits screens driven offscreen over a
// scratch database: ticking checks, cash, printing to PDF (read back with
// pdftotext), Accept, reprint, clearing, Mark All, changing an accepted
// deposit and Add through the deposit creation screen.

#include "levyhall/funds/frmbankdeposits.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/funds/fundsscreens.h"

#include "levyhall/navigation/kon.h"
#include "platform/db/shownrow.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screennotices.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/grid/grid.h"
#include "platform/report/engine.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "testsupport/enginework.h"
#include "toolvane/formsutil.h"
#include "testsupport/fixedclock.h"
#include "testsupport/pdftext.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QAction>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lh::test::linesWith;

class DepositScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        lh::test::storeSetting(LevyhallTitle(), QStringLiteral("Settings"), QStringLiteral("BankName"), QStringLiteral("O'Hare's Savings Bank"));
        lh::test::storeSetting(LevyhallTitle(), QStringLiteral("Settings"), QStringLiteral("BankAccount"), QStringLiteral("77-1234"));
        SetReportEngine(&reports);
        RegisterFundsScreens();
    }
    void TearDown() override
    {
        for (const char* s : {"frmMakeDeposit", "frmBankDeposits"})
            Screens::Unregister(QString::fromLatin1(s));
        SetReportEngine(nullptr);
        QCoreApplication::processEvents();
    }

    lh::db::Connection& db() { return sdb.db(); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().value(lh::test::rawSql(sql), params).toLongLong(); }
    lh::Currency money(const QString& sql, const QVariantList& params = {}) { return db().currencyValue(lh::test::rawSql(sql), params); }
    static lh::Currency usd(qint64 dollars) { return lh::Currency::fromWhole(dollars); }

    // A posted payment: cash, one bill pending on its checks, the checks.
    qint64 postPayment(const char* cash, const QList<std::pair<QString, const char*>>& checks, qint64* bill = nullptr)
    {
        const qint64 payment = db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)",
                                           {clock.now(), QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(cash)))});
        const qint64 b = db().insert("Insert Into AssessedValues (PARID, PaymentID, Paid, PaymentPending, ReceiptNumber) "
                                     "Values ('01-002-003.0-004.00', ?, 0, 1, 501)",
                                     {payment});
        if (bill)
            *bill = b;
        for (const auto& [number, amount] : checks)
            db().insert("Insert Into Checks (PaymentID, Number, Amount, Owner, DateReceived) Values (?, ?, ?, ?, ?)",
                        {payment, number, QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(amount))),
                         QStringLiteral("Dana O'Neil"), clock.now()});
        return payment;
    }
    qint64 checkId(const QString& number) { return count(QStringLiteral("Select ID From Checks Where Number=?"), {number}); }
    QString billState(qint64 bill)
    {
        const auto r = db().row("Select Paid, PaymentPending From AssessedValues Where ID=?", {bill});
        return r->value(0).toBool() ? QStringLiteral("paid") : r->value(1).toBool() ? QStringLiteral("pending") : QStringLiteral("open");
    }

    template <class T> T* open(const char* name)
    {
        auto* w = qobject_cast<T*>(Screens::Instance(QString::fromLatin1(name)));
        w->show();
        wm.activate(w);
        wm.settle();
        return w;
    }
    template <class T = QWidget> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    void click(QWidget* w, const char* button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }
    void tick(QWidget* make, int row)
    {
        auto* grid = child<QTableWidget>(make, "grdChecks");
        grid->setCurrentCell(row, 0);
        QTest::keyClick(grid, Qt::Key_Space);
    }
    void type(QWidget* w, const char* box, const char* text)
    {
        auto* b = child<FormattedBox>(w, box);
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, QString::fromLatin1(text));
    }
    QString printed() { return lh::test::pdfPages(reports.lastFile()).join(QLatin1Char('\f')); }
    // Add on the deposits screen; the creation screen is modal, so `work`
    // answers it once it shows, however long that takes on a busy machine.
    // Returns once it was shown and closed and the deposits screen has
    // moved to the new deposit (on its timer); false when it never showed.
    bool addThroughCreationScreen(frmBankDeposits* screen, const std::function<void(frmMakeDeposit*)>& work)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* make = qobject_cast<frmMakeDeposit*>(Screens::Instance(QStringLiteral("frmMakeDeposit")));
            if (!make || !make->isVisible())
                return;
            poll.stop();
            shown = true;
            work(make);
        });
        poll.start();
        screen->KON1()->ClickButton(QStringLiteral("Add"));
        const QTimer* moveTo = screen->findChild<QTimer*>(QStringLiteral("Timer1"));
        const bool done = QTest::qWaitFor([&] { return shown && !moveTo->isActive(); }, 60000);
        poll.stop();
        wm.settle();
        return done;
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    // The screens act on activation: a closing box or screen activates the
    // window beneath again, as the desktop does.
    lh::test::WindowManager wm{prompts};
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 2), QTime(10, 0))};
    lh::test::ScratchDir pdfs;
    lh::report::PdfEngine reports{pdfs.path()};
};

} // namespace

// The checks and the cash on hand are read once per opening and once per
// notice of a posted payment: the first showing does not show the window a
// second time (its close box is set before) and so never loads it twice.
TEST_F(DepositScreens, OpeningAndAPostedPaymentReadTheChecksAndTheCashOnceEach)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const auto reads = [](const QStringList& run) {
        return QStringList{QString::number(run.filter(QStringLiteral("From Checks")).size()),
                           QString::number(run.filter(QStringLiteral("SumMoney(CashAmount) From Payments")).size())};
    };
    frmMakeDeposit* make = nullptr;
    const QStringList opening = lh::test::StatementsRun(db(), [&] { make = open<frmMakeDeposit>("frmMakeDeposit"); });
    EXPECT_EQ(reads(opening), (QStringList{QStringLiteral("1"), QStringLiteral("1")})) << opening.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(child<QTableWidget>(make, "grdChecks")->rowCount(), 1);
    EXPECT_TRUE(tv::IsCloseButtonDisabled(make));

    postPayment("5.00", {{QStringLiteral("B-202"), "30.00"}});
    const QStringList posted = lh::test::StatementsRun(db(), [&] { emit ScreenNotices::instance().PaymentPosted(); });
    EXPECT_EQ(reads(posted), (QStringList{QStringLiteral("1"), QStringLiteral("1")})) << posted.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(child<QTableWidget>(make, "grdChecks")->rowCount(), 2);
}

TEST_F(DepositScreens, ADepositOfOneOfAPaymentsTwoChecksLeavesTheOtherOnOffer)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}, {QStringLiteral("B-202"), "30.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    auto* grid = child<QTableWidget>(make, "grdChecks");
    ASSERT_EQ(grid->rowCount(), 2);
    // The amounts on hand show their cents too, never "$ 100." cut short.
    EXPECT_EQ(child<FormattedBox>(make, "txtNum0")->text(), QStringLiteral("$ 100.00"));
    EXPECT_EQ(child<FormattedBox>(make, "txtNum2")->text(), QStringLiteral("$ 55.00"));
    EXPECT_FALSE(child<QPushButton>(make, "btnPrintDeposit")->isEnabled());

    tick(make, 0);
    EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
    type(make, "txtNum1", "40");
    EXPECT_EQ(child<FormattedBox>(make, "txtNum3")->text(), QStringLiteral("$ 25.00"));
    EXPECT_EQ(child<FormattedBox>(make, "txtNum6")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<FormattedBox>(make, "txtNum4")->text(), QStringLiteral("$ 65.00"));
    ASSERT_TRUE(child<QPushButton>(make, "btnPrintDeposit")->isEnabled());

    click(make, "btnPrintDeposit");
    ASSERT_EQ(reports.files().size(), 1);
    const QString slip = printed();
    EXPECT_TRUE(slip.contains(QStringLiteral("Bank: O'Hare's Savings Bank"))) << slip.toStdString();
    EXPECT_TRUE(slip.contains(QStringLiteral("Account: 77-1234")));
    EXPECT_TRUE(slip.contains(QStringLiteral("Deposit Number: 1")));
    EXPECT_TRUE(slip.contains(QStringLiteral("Not yet accepted")));
    EXPECT_EQ(linesWith(slip, {QStringLiteral("A-101"), QStringLiteral("Dana O'Neil"), QStringLiteral("$ 25.00")}).size(), 1);
    EXPECT_FALSE(slip.contains(QStringLiteral("B-202")));
    EXPECT_EQ(linesWith(slip, {QStringLiteral("Total Deposit:"), QStringLiteral("$ 65.00")}).size(), 1);

    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Make Deposit?"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("This Action will make a Bank Deposit for the Following...\r\n\r\n"
                                                    "    1 Check(s) Totalling $ 25.00\r\n    $40.00 in Cash\r\n"
                                                    "    ================================\r\n"
                                                    "    For a Total Deposit of $ 65.00\r\n\r\nIs this the Action you wish to take?"));
    EXPECT_EQ(prompts.asked[1].text, QStringLiteral("Your Bank Deposit has been Accepted."));
    EXPECT_FALSE(make->isVisible());
    const qint64 id = make->NewDepositID();
    ASSERT_GT(id, 0);
    const auto row = db().row("Select CashAmount, CheckAmount, DepositNumber From BankDeposits Where ID=?", {id});
    EXPECT_EQ(lh::CCur(row->value(0)), lh::Currency::fromWhole(40));
    EXPECT_EQ(lh::CCur(row->value(1)), lh::Currency::fromWhole(25));
    EXPECT_EQ(row->value(2).toLongLong(), 1);
    EXPECT_EQ(count(QStringLiteral("Select BankDepositID From Checks Where ID=?"), {checkId(QStringLiteral("A-101"))}), id);
    EXPECT_EQ(count(QStringLiteral("Select BankDepositID From Checks Where ID=?"), {checkId(QStringLiteral("B-202"))}), 0);

    // The next showing offers the second check, the rest of the cash and
    // the next number, after deposit 2 made on another workstation
    // meanwhile; a check posted meanwhile arrives through Update.
    db().execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, 0, 0, 2)",
                 {clock.now()});
    make->show();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("B-202"));
    EXPECT_EQ(child<FormattedBox>(make, "txtNum0")->text(), QStringLiteral("$ 60.00"));
    EXPECT_EQ(child<FormattedBox>(make, "txtNum7")->text(), QStringLiteral("3"));
    postPayment("0", {{QStringLiteral("C-303"), "12.50"}});
    emit ScreenNotices::instance().PaymentPosted(); // as the posting screen gives it
    EXPECT_EQ(grid->rowCount(), 2);

    // A number the clerk typed stays over the next showing.
    type(make, "txtNum7", "17");
    click(make, "btnCancel");
    db().execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, 0, 0, 3)",
                 {clock.now()});
    make->show();
    EXPECT_EQ(child<FormattedBox>(make, "txtNum7")->text(), QStringLiteral("17"));
    make->hide();
}

TEST_F(DepositScreens, AcceptAfterAChangeSinceThePrintAsksForANewPrint)
{
    postPayment("10.00", {{QStringLiteral("A-101"), "25.00"}, {QStringLiteral("B-202"), "30.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    tick(make, 0);
    click(make, "btnPrintDeposit");
    tick(make, 1);
    click(make, "btnAccept");
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("The deposit has changed since its report was printed."))) ;
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);
    EXPECT_TRUE(make->isVisible());

    // Cancel after a print asks; No keeps the screen and the selection.
    prompts.asked.clear();
    prompts.answer(lh::vbNo);
    click(make, "btnCancel");
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(make->isVisible());

    click(make, "btnPrintDeposit");
    EXPECT_EQ(linesWith(printed(), {QStringLiteral("Number of Checks:"), QStringLiteral("2")}).size(), 1);
    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    EXPECT_EQ(money(QStringLiteral("Select CheckAmount From BankDeposits")), usd(55));
}

// Print and Accept are greyed only while there is nothing to deposit; what
// the clerk typed wrong is named at their press, the focus goes to its box
// and the text stays, and nothing is printed or deposited.
TEST_F(DepositScreens, WhatWasTypedWrongIsNamedAtPrintAndAcceptWhichAreNeverGreyedForIt)
{
    postPayment("50.00", {{QStringLiteral("A-101"), "25.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    const QString aboveOnHand = QStringLiteral("Cash to Deposit ($ 50.01) is more than the cash on hand ($ 50.00).");
    const struct {
        const char* box;
        const char* typed;
        QString says; // empty: greyed, nothing to deposit
    } cases[] = {
        {"txtNum1", "50.01", aboveOnHand},
        {"txtNum1", "-5", QStringLiteral("Cash to Deposit cannot be negative.")},
        {"txtNum1", "ten", QStringLiteral("Cash to Deposit takes an amount of dollars and cents.")},
        {"txtNum1", "0", QString()},
        {"txtNum1", "", QString()},
        {"DepositDate", "02302026", QStringLiteral("Deposit Date takes a date (mm/dd/yyyy).")},
        {"DepositDate", "", QStringLiteral("Deposit Date takes a date (mm/dd/yyyy).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        make->Clear(); // cash 0, dated today
        if (QString::fromLatin1(c.box) == QLatin1String("DepositDate"))
            tick(make, 0);
        auto* box = child<FormattedBox>(make, c.box);
        QTest::mouseClick(box, Qt::LeftButton); // a date box selects its date
        box->selectAll();
        if (*c.typed)
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(box, Qt::Key_Delete);
        const QVariant typed = box->Value(); // a number is shown in its format again
        for (const char* button : {"btnPrintDeposit", "btnAccept"}) {
            EXPECT_EQ(child<QPushButton>(make, button)->isEnabled(), !c.says.isEmpty()) << button;
            if (c.says.isEmpty())
                continue;
            prompts.asked.clear();
            click(make, button);
            EXPECT_EQ(prompts.messages(), QStringList{c.says}) << button;
            EXPECT_EQ(QApplication::focusWidget(), box) << button;
            EXPECT_EQ(box->Value(), typed) << button;
        }
        if (QString::fromLatin1(c.box) == QLatin1String("DepositDate"))
            tick(make, 0); // the check unticked again
    }
    EXPECT_TRUE(reports.files().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);

    // Put right, the deposit is made.
    make->Clear();
    click(make, "btnFillCashDeposit");
    EXPECT_EQ(child<FormattedBox>(make, "txtNum1")->text(), QStringLiteral("$ 50.00"));
    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits")), usd(50));
    EXPECT_FALSE(make->isVisible());
}

namespace {

// A deposit of a payment's two checks, with some cash.
qint64 makeDeposit(lh::db::Connection& db, const QDate& date, const char* cash)
{
    lh::engine::DepositDraft draft;
    draft.load(db);
    draft.selectAll();
    draft.setCash(lh::Currency::parse(QString::fromLatin1(cash)));
    draft.setDate(date);
    return lh::engine::AcceptDeposit(db, draft.request()).depositId;
}

} // namespace

TEST_F(DepositScreens, ANumberOnlyProposedIsTakenInsideAcceptNotAskedAbout)
{
    postPayment("50.00", {{QStringLiteral("A-101"), "25.00"}, {QStringLiteral("B-202"), "30.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    EXPECT_EQ(child<FormattedBox>(make, "txtNum7")->text(), QStringLiteral("1"));
    tick(make, 0);

    // Another workstation accepts a deposit of the other check meanwhile: it
    // takes number 1, the one this screen shows.
    auto other = lh::db::Connection::open(sdb.path());
    lh::engine::DepositDraft theirs;
    theirs.load(other);
    theirs.setSelected(checkId(QStringLiteral("B-202")), true);
    theirs.setDate(QDate(2026, 3, 2));
    ASSERT_EQ(lh::engine::AcceptDeposit(other, theirs.request()).depositNumber, 1);

    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    ASSERT_EQ(prompts.asked.size(), 2); // no question about a number the clerk never typed
    EXPECT_EQ(prompts.asked[1].text, QStringLiteral("Your Bank Deposit has been Accepted.\r\n\r\nIt is deposit number 2 "
                                                    "(number 1 was taken meanwhile by another deposit)."));
    EXPECT_EQ(count(QStringLiteral("Select DepositNumber From BankDeposits Where ID=?"), {make->NewDepositID()}), 2);

    // A number printed on the slip is the clerk's: taken meanwhile, it is asked about.
    postPayment("0", {{QStringLiteral("C-303"), "12.50"}});
    make->show();
    wm.settle();
    tick(make, 0);
    click(make, "btnPrintDeposit");
    EXPECT_TRUE(printed().contains(QStringLiteral("Deposit Number: 3")));
    other.execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, 5, 0, 3)",
                  {clock.now()});
    prompts.asked.clear();
    prompts.answer(lh::vbYes).answer(lh::vbNo);
    click(make, "btnAccept");
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("Deposit number 3 is already used by another deposit.")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 3);
    make->hide();
}

TEST_F(DepositScreens, AfterARefusedAcceptEveryFigureIsWorkedOutAgain)
{
    postPayment("40.00", {{QStringLiteral("A-101"), "25.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    tick(make, 0);
    click(make, "btnFillCashDeposit");
    EXPECT_EQ(child<FormattedBox>(make, "txtNum4")->text(), QStringLiteral("$ 65.00"));

    // Another workstation deposits the check and all the cash meanwhile, as deposit 1.
    auto other = lh::db::Connection::open(sdb.path());
    lh::engine::DepositDraft theirs;
    theirs.load(other);
    theirs.selectAll();
    theirs.setCash(usd(40));
    theirs.setDate(QDate(2026, 3, 2));
    ASSERT_EQ(lh::engine::AcceptDeposit(other, theirs.request()).status, lh::engine::AcceptOutcome::Accepted);

    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("Some of the checks selected for this deposit")));
    EXPECT_EQ(child<QTableWidget>(make, "grdChecks")->rowCount(), 0);
    const std::pair<const char*, QString> shown[] = {
        {"txtNum0", QStringLiteral("$ 0.00")},  // Cash OnHand
        {"txtNum1", QStringLiteral("$ 0.00")},  // Cash to Deposit: no more than the office holds now
        {"txtNum3", QStringLiteral("$ 0.00")},  // Total Checks to Deposit
        {"txtNum4", QStringLiteral("$ 0.00")},  // Total Deposit Amount
        {"txtNum6", QStringLiteral("0")},
        {"txtNum7", QStringLiteral("2")},       // the next number, not the one just taken
    };
    for (const auto& [box, text] : shown)
        EXPECT_EQ(child<FormattedBox>(make, box)->text(), text) << box;
    EXPECT_FALSE(child<QPushButton>(make, "btnAccept")->isEnabled());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 1);
    make->hide();
}

TEST_F(DepositScreens, CashToDepositTheBooksCannotTakeIsRefusedNamingTheBox)
{
    postPayment("84228.29", {});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    const std::pair<const char*, QString> refused[] = {
        {"84228.285", QStringLiteral("Cash to Deposit takes dollars and cents only (two decimals).")},
        {"100000000000", QStringLiteral("Cash to Deposit cannot be more than $ 99,999,999,999.99.")},
    };
    for (const auto& [cash, text] : refused) {
        type(make, "txtNum1", cash);
        for (const char* button : {"btnPrintDeposit", "btnAccept"}) {
            prompts.asked.clear();
            click(make, button);
            EXPECT_EQ(prompts.messages(), QStringList{text}) << cash << button;
        }
    }
    EXPECT_TRUE(reports.files().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);

    type(make, "txtNum1", "84228.29");
    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits")), lh::Currency::parse(QStringLiteral("84228.29")));
}

TEST_F(DepositScreens, ADepositNumberThatIsNoWholeNumberOfTheColumnIsRefusedNamingTheBox)
{
    postPayment("50.00", {{QStringLiteral("A-101"), "25.00"}});
    const QString refusal = QStringLiteral("Deposit Number takes a whole number from 1 to 2,147,483,647.");
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    tick(make, 0);
    // Nineteen digits, a fraction, and one past the column: never cut,
    // rounded or replaced by the next number.
    for (const char* number : {"9999999999999999999", "2.5", "2147483648"}) {
        type(make, "txtNum7", number);
        for (const char* button : {"btnPrintDeposit", "btnAccept"}) {
            prompts.asked.clear();
            click(make, button);
            EXPECT_EQ(prompts.messages(), QStringList{refusal}) << number << button;
            EXPECT_EQ(QApplication::focusWidget(), child<FormattedBox>(make, "txtNum7"));
        }
    }
    EXPECT_TRUE(reports.files().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);

    type(make, "txtNum7", "2147483647");
    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    EXPECT_EQ(count(QStringLiteral("Select DepositNumber From BankDeposits")), 2147483647);

    // The accepted deposit's number, typed over on the deposits screen: a
    // fraction and a number beyond the column refused alike, nothing written.
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    for (const char* number : {"2.5", "2147483648"}) {
        prompts.asked.clear();
        type(screen, "txtNum7", number);
        screen->KON1()->ClickButton(QStringLiteral("Save"));
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{refusal}) << number;
        EXPECT_EQ(count(QStringLiteral("Select DepositNumber From BankDeposits")), 2147483647);
    }
    screen->hide();
}

TEST_F(DepositScreens, AnAcceptedDepositKeepsItsDateAndItsCashIsDollarsAndCents)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "60.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");

    auto* date = child<FormattedBox>(screen, "txtDates0");
    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    prompts.answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("An accepted deposit keeps its date")));
    EXPECT_EQ(db().value("Select [Date] From BankDeposits Where ID=?", {deposit}).toDateTime().date(),
              QDate(2026, 3, 2));

    prompts.asked.clear();
    type(screen, "txtNum0", "100000000000");
    prompts.answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("Cash Total cannot be more than $ 99,999,999,999.99.")));
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(60));
    screen->hide();
}

// A deposit an earlier release stored with number 0 or below: its cash and
// date change with the number left as it is (a stored 0 shows as an empty
// box, as its format says); only a number typed anew is checked.
TEST_F(DepositScreens, ANumberAnEarlierReleaseStoredIsKeptWhileTheCashAndDateChange)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "60.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    const struct {
        qint64 number;
        const char* shown;
        const char* cash;
        const char* date;
    } cases[] = {{0, "", "70", "03032026"}, {-3, "-3", "65", "03042026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        db().execute("Update BankDeposits Set DepositNumber=? Where ID=?", {c.number, deposit});
        screen->Update();
        EXPECT_EQ(child<FormattedBox>(screen, "txtNum7")->text(), QString::fromLatin1(c.shown));
        type(screen, "txtNum0", c.cash);
        auto* date = child<FormattedBox>(screen, "txtDates0");
        QTest::mouseClick(date, Qt::LeftButton);
        QTest::keyClicks(date, QString::fromLatin1(c.date));
        prompts.asked.clear();
        prompts.answer(lh::vbYes);
        screen->KON1()->ClickButton(QStringLiteral("Save"));
        wm.settle();
        EXPECT_EQ(prompts.asked.size(), 1) << prompts.messages().join(u'|').toStdString(); // the confirmation only
        const auto row = db().row("Select CashAmount, [Date], DepositNumber From BankDeposits Where ID=?", {deposit});
        EXPECT_EQ(lh::CCur(row->value(0)), lh::Currency::parse(QString::fromLatin1(c.cash)));
        EXPECT_EQ(row->value(1).toDateTime().date(), QDate::fromString(QString::fromLatin1(c.date), QStringLiteral("MMddyyyy")));
        EXPECT_EQ(row->value(2).toLongLong(), c.number);
    }
    screen->hide();
}

// Each box of an accepted deposit changed alone (its cash, its date, its
// deposit number) is asked about, and Yes stores it: none is taken for
// nothing typed.
TEST_F(DepositScreens, EachBoxOfAnAcceptedDepositChangedAloneIsAskedAboutAndStored)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "60.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    const struct {
        const char* box;
        const char* typed;
        const char* stored; // the column, as the file holds it after Yes
    } cases[] = {
        {"txtNum0", "70", "Select CashAmount = 70 From BankDeposits Where ID=?"},
        {"txtDates0", "03/04/2026", "Select [Date] = '2026-03-04 00:00:00' From BankDeposits Where ID=?"},
        {"txtNum7", "4321", "Select DepositNumber = 4321 From BankDeposits Where ID=?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ASSERT_EQ(count(QString::fromLatin1(c.stored), {deposit}), 0);
        type(screen, c.box, c.typed);
        prompts.asked.clear();
        prompts.answer(lh::vbYes);
        screen->KON1()->ClickButton(QStringLiteral("Save"));
        wm.settle();
        ASSERT_EQ(prompts.asked.size(), 1) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Change Bank Deposit?"));
        EXPECT_EQ(count(QString::fromLatin1(c.stored), {deposit}), 1);
        EXPECT_FALSE(screen->HasUnsavedEdits());
    }
    screen->hide();
}

TEST_F(DepositScreens, WhatWasTypedOnADepositStaysWhenTheScreenIsActivatedAgain)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "60.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");

    // New cash, a date that is none, then back from another program; Save
    // refuses, and its box's closing activates the screen.
    type(screen, "txtNum0", "70");
    type(screen, "txtDates0", "02/30/2026");
    wm.activate(screen);
    wm.settle();
    QAction* save = screen->KON1()->Button(QStringLiteral("Save"));
    for (QToolButton* b : screen->KON1()->Toolbar()->findChildren<QToolButton*>())
        if (b->defaultAction() == save)
            QTest::mouseClick(b, Qt::LeftButton);
    wm.settle();
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum0")->Value().toLongLong(), 70);
    EXPECT_EQ(child<FormattedBox>(screen, "txtDates0")->text(), QStringLiteral("02/30/2026"));
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(60));
    screen->hide();
}

TEST_F(DepositScreens, ClearingChecksOnTheDepositsScreenMakesTheBillsPaidAndTheReprintListsTheDeposit)
{
    qint64 bill = 0;
    postPayment("10.00", {{QStringLiteral("A-101"), "25.00"}, {QStringLiteral("B-202"), "30.00"}}, &bill);
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "10.00");
    ASSERT_GT(deposit, 0);
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Review Bank Deposits"));
    EXPECT_EQ(child<QLabel>(screen, "lblChecksTotal")->text(), QStringLiteral("Checks Total (2)"));
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum2")->text(), QStringLiteral("$ 65.00"));
    EXPECT_TRUE(child<FormattedBox>(screen, "txtNum1")->isReadOnly());

    lh::Grid* grid = screen->ChecksGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    auto clickCleared = [&](int row) {
        QTableView* view = grid->view();
        const QRect r = view->visualRect(view->model()->index(row, frmBankDeposits::ColClearedBank));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        wm.settle();
    };
    clickCleared(0);
    EXPECT_EQ(billState(bill), "pending");
    EXPECT_EQ(db().value("Select DateCleared From Checks Where Number='A-101'").toDateTime(), clock.now());
    clock.set(lh::naive(QDate(2026, 3, 9), QTime(11, 0)));
    clickCleared(1);
    EXPECT_EQ(billState(bill), "paid");
    clickCleared(0); // un-cleared: pending again, its date emptied
    EXPECT_EQ(billState(bill), "pending");
    EXPECT_TRUE(lh::IsNull(db().value("Select DateCleared From Checks Where Number='A-101'")));

    // Mark All stamps the one not cleared and keeps the other's date.
    clock.set(lh::naive(QDate(2026, 3, 12), QTime(9, 0)));
    click(screen, "btnMarkAllCleared");
    EXPECT_EQ(billState(bill), "paid");
    EXPECT_EQ(db().value("Select DateCleared From Checks Where Number='A-101'").toDateTime(), clock.now());
    EXPECT_EQ(db().value("Select DateCleared From Checks Where Number='B-202'").toDateTime(),
              lh::naive(QDate(2026, 3, 9), QTime(11, 0)));

    // Once the bill is on an accepted remittance its checks stay cleared.
    db().execute("Update AssessedValues Set RemittalID=3, Remitted=1");
    clickCleared(0);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("accepted remittance")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where ClearedBank<>0")), 2);

    // The reprint lists the deposit's checks, as accepted.
    screen->KON1()->ClickButton(QStringLiteral("Print"));
    const QString slip = printed();
    EXPECT_FALSE(slip.contains(QStringLiteral("Not yet accepted")));
    EXPECT_TRUE(slip.contains(QStringLiteral("A-101")) && slip.contains(QStringLiteral("B-202")));
    EXPECT_TRUE(slip.contains(QStringLiteral("Deposit Date: Monday, March 2, 2026")));
    EXPECT_EQ(linesWith(slip, {QStringLiteral("Total Deposit:"), QStringLiteral("$ 65.00")}).size(), 1);
    EXPECT_FALSE(slip.contains(QStringLiteral("Warning")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where Selected<>0")), 0);
    screen->hide();
}

TEST_F(DepositScreens, AnAcceptedDepositChangesOnlyAfterConfirmationAndWithinTheCashOnHand)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "60.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");

    type(screen, "txtNum0", "100.01"); // 40.00 is left in the drawer
    prompts.answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.contains(QStringLiteral("above the cash on hand")));
    // Answered by OK alone, the refusal is titled as no question.
    EXPECT_EQ(prompts.asked[1].style & 0xF, lh::vbOKOnly);
    EXPECT_EQ(prompts.asked[1].title, QStringLiteral("Change Bank Deposit"));
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(60));
    // Refused, what was typed stays for the clerk to mend.
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum0")->Value(), QVariant(100.01));

    // No drops what was typed; Cancel keeps it.
    prompts.asked.clear();
    type(screen, "txtNum0", "70");
    prompts.answer(lh::vbNo);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(60));
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum0")->text(), QStringLiteral("$ 60.00"));
    type(screen, "txtNum0", "80");
    prompts.answer(lh::vbCancel);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(60));
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum0")->Value(), QVariant(80));

    type(screen, "txtNum0", "70");
    prompts.answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(70));
    EXPECT_EQ(money(QStringLiteral("Select CheckAmount From BankDeposits Where ID=?"), {deposit}), usd(25));
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum2")->text(), QStringLiteral("$ 95.00"));
    screen->hide();
}

// A deposit's cash corrected at another workstation while this clerk types
// another: Save writes nothing, the box and the Deposit Total show what the
// file holds (what was typed kept in the message), and Undo, or No at the
// question before the screen is left, shows the deposit as stored, also
// when the screen is opened again. Nothing typed, nothing asked; a deposit
// added elsewhere is there once the screen is opened again; a Yes to the
// question that saves goes on to the next deposit.
TEST_F(DepositScreens, AfterAChangeElsewhereTheDepositShowsWhatTheFileHolds)
{
    postPayment("9000.00", {{QStringLiteral("A-101"), "10.00"}});
    const qint64 deposit = makeDeposit(db(), QDate(2026, 3, 2), "7990.00");
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    auto* cash = child<FormattedBox>(screen, "txtNum0");
    auto* total = child<FormattedBox>(screen, "txtNum2");
    ASSERT_EQ(total->text(), QStringLiteral("$ 8,000.00"));

    // Nothing typed: Save asks nothing and writes nothing.
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    EXPECT_TRUE(prompts.asked.isEmpty());

    type(screen, "txtNum0", "7995");
    auto other = lh::db::Connection::open(sdb.path());
    other.execute("Update BankDeposits Set CashAmount = 7985 Where ID = ?", {deposit});
    prompts.answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    wm.settle();
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages().last(), lh::db::ChangedElsewhereText("deposit", {{"Cash Total", "7995"}}));
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(7985));
    EXPECT_EQ(cash->text(), QStringLiteral("$ 7,985.00"));
    EXPECT_EQ(total->text(), QStringLiteral("$ 7,995.00"));

    // Undo: the deposit as the file holds it.
    type(screen, "txtDates0", "03032026");
    screen->KON1()->ClickButton(QStringLiteral("Undo"));
    EXPECT_EQ(cash->text(), QStringLiteral("$ 7,985.00"));
    EXPECT_EQ(total->text(), QStringLiteral("$ 7,995.00"));

    // No at Exit, and opened again: the same; a deposit added elsewhere meanwhile is there.
    other.execute("Update BankDeposits Set CashAmount = 7980 Where ID = ?", {deposit});
    screen->KON1()->ClickButton(QStringLiteral("Save"));
    type(screen, "txtNum0", "7990");
    prompts.asked.clear();
    prompts.answer(lh::vbNo);
    screen->KON1()->ClickButton(QStringLiteral("Exit"));
    wm.settle();
    EXPECT_EQ(prompts.messages(), QStringList{KonActions::KeepOrAskText(KonActions::Next::ScreenClosed)});
    EXPECT_FALSE(screen->isVisible());
    postPayment("100.00", {});
    const qint64 second = makeDeposit(other, QDate(2026, 3, 3), "100.00");
    screen = open<frmBankDeposits>("frmBankDeposits");
    EXPECT_EQ(cash->text(), QStringLiteral("$ 7,980.00"));
    EXPECT_EQ(screen->KON1()->RecordLabel(), QStringLiteral("1 of 2"));

    // Yes saving through the deposit's own confirmation goes on to the next deposit.
    type(screen, "txtNum0", "7970");
    prompts.asked.clear();
    prompts.answer(lh::vbYes).answer(lh::vbYes);
    screen->KON1()->ClickButton(QStringLiteral("Next"));
    wm.settle();
    EXPECT_EQ(money(QStringLiteral("Select CashAmount From BankDeposits Where ID=?"), {deposit}), usd(7970));
    EXPECT_EQ(screen->daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(), second);
    screen->hide();
}

TEST_F(DepositScreens, AddMakesADepositOnTheCreationScreenAndShowsIt)
{
    postPayment("0", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 first = makeDeposit(db(), QDate(2026, 3, 2), "0");
    postPayment("0", {{QStringLiteral("B-202"), "30.00"}});
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    ASSERT_EQ(screen->daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(), first);

    ASSERT_TRUE(addThroughCreationScreen(screen, [&](frmMakeDeposit* make) {
        click(make, "btnSelectAll");
        prompts.answer(lh::vbYes).answer(lh::vbOK);
        click(make, "btnAccept");
    }));
    const qint64 second = count(QStringLiteral("Select Max(ID) From BankDeposits"));
    ASSERT_NE(second, first);
    EXPECT_EQ(screen->daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(), second);
    EXPECT_EQ(child<QLabel>(screen, "lblChecksTotal")->text(), QStringLiteral("Checks Total (1)"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 2);
    screen->hide();
}

// The deposits screen stays open while the clerk makes a deposit on the
// creation screen opened on its own (from the main window): the accepted
// deposit is on the deposits screen at once.
TEST_F(DepositScreens, ADepositAcceptedOnTheCreationScreenIsOnTheOpenDepositsScreen)
{
    postPayment("0", {{QStringLiteral("A-101"), "25.00"}});
    const qint64 first = makeDeposit(db(), QDate(2026, 3, 2), "0");
    postPayment("0", {{QStringLiteral("B-202"), "30.00"}});
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    EXPECT_EQ(screen->KON1()->RecordLabel(), QStringLiteral("1 of 1"));

    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    click(make, "btnSelectAll");
    prompts.answer(lh::vbYes).answer(lh::vbOK);
    click(make, "btnAccept");
    wm.settle();
    ASSERT_FALSE(make->isVisible());
    const qint64 second = count(QStringLiteral("Select Max(ID) From BankDeposits"));
    ASSERT_NE(second, first);

    EXPECT_EQ(screen->KON1()->RecordLabel(), QStringLiteral("1 of 2"));
    screen->KON1()->ClickButton(QStringLiteral("Last"));
    EXPECT_EQ(screen->daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(), second);
    EXPECT_EQ(child<QLabel>(screen, "lblChecksTotal")->text(), QStringLiteral("Checks Total (1)"));
    screen->hide();
}

TEST_F(DepositScreens, ACashOnlyDepositShowsNoChecksAndAddCancelledOnTheCreationScreenAddsNothing)
{
    postPayment("10.00", {});
    const qint64 first = makeDeposit(db(), QDate(2026, 3, 2), "10.00");
    ASSERT_GT(first, 0);
    auto* screen = open<frmBankDeposits>("frmBankDeposits");
    EXPECT_EQ(child<QLabel>(screen, "lblChecksTotal")->text(), QStringLiteral("Checks Total (0)"));
    EXPECT_EQ(child<FormattedBox>(screen, "txtNum2")->text(), QStringLiteral("$ 10.00"));
    click(screen, "btnMarkAllCleared");
    EXPECT_TRUE(prompts.asked.isEmpty());

    ASSERT_TRUE(addThroughCreationScreen(screen, [&](frmMakeDeposit* make) { click(make, "btnCancel"); }));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 1);
    EXPECT_EQ(screen->daoMain()->recordset().value(QStringLiteral("ID")).toLongLong(), first);
    EXPECT_EQ(child<QLabel>(screen, "lblChecksTotal")->text(), QStringLiteral("Checks Total (0)"));
    screen->hide();
}

TEST_F(DepositScreens, EscapeOnTheCreationScreenIsCancelAskingFirstOncePrinted)
{
    postPayment("100.00", {{QStringLiteral("A-101"), "25.00"}});
    auto* make = open<frmMakeDeposit>("frmMakeDeposit");
    tick(make, 0);
    type(make, "txtNum1", "40");

    // Nothing printed yet: Escape leaves as Cancel does, with no deposit.
    lh::test::typeKeys(make, QStringLiteral("\x1b"));
    EXPECT_FALSE(make->isVisible());
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(make->NewDepositID(), 0);

    // Printed: Escape asks as Cancel does; No stays, Yes leaves, and no
    // deposit is made either way.
    make = open<frmMakeDeposit>("frmMakeDeposit");
    tick(make, 0);
    type(make, "txtNum1", "40");
    click(make, "btnPrintDeposit");
    ASSERT_EQ(reports.files().size(), 1);
    prompts.answer(lh::vbNo);
    lh::test::typeKeys(make, QStringLiteral("\x1b"));
    wm.settle();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Cancel Deposit?"));
    EXPECT_TRUE(make->isVisible());
    prompts.answer(lh::vbYes);
    lh::test::typeKeys(make, QStringLiteral("\x1b"));
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_FALSE(make->isVisible());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where BankDepositID<>0")), 0);
}
