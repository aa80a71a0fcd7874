/*
 * Exercises the deposit engine against a scratch database: building a deposit in a DepositDraft,
 * accepting it with AcceptDeposit, changing it later through ChangeAcceptedDeposit, and clearing
 * its checks with SetCheckCleared or MarkAllChecksCleared. Each test seeds rows through the
 * fixture's SQL helpers, then drives a draft in order (load, select, set cash and date, request)
 * and checks both the returned status and the stored rows. Refusals and failures are checked by
 * comparing a snapshot of deposit, check and bill columns taken before and after, so any partial
 * write shows up. The race tests start an engine_peer process on the same database file to play a
 * second workstation.
 */
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/billrules.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/enginework.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>
#include <limits>

namespace {

using lh::test::at;
using lh::test::usd;

using lh::Currency;
using namespace lh::engine;

// Each test gets a fresh scratch database, and the helpers write rows directly with SQL. That lets
// a test set up states the engine would not create itself, such as checks already held by a
// deposit or marks left by someone else.
class Deposits : public ::testing::Test {
protected:
    // Owns the scratch database file. Its path is handed to a second Connection or to the peer
    // process, so both sides work on the same rows.
    lh::test::ScratchDatabase sdb_;
    lh::db::Connection& db() { return sdb_.db(); }

    // Records a payment posted on one fixed date. Its cash is what counts toward cash on hand: a
    // 100.00 payment lets deposits take up to 100.00 in cash altogether.
    qint64 addPayment(const char* cash)
    {
        return db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)",
                           {at(2026, 2, 2), QVariant::fromValue(usd(cash))});
    }
    // Adds a bill tied to the payment with Paid 0 and PaymentPending 1, so billState starts at
    // "pending". Clearing every check of that payment is what turns the bill paid.
    qint64 addBill(qint64 payment)
    {
        return db().insert("Insert Into AssessedValues (PARID, PaymentID, Paid, PaymentPending, AmountPaid) "
                           "Values ('01-001-001.0-001.00', ?, 0, 1, 10)",
                           {payment});
    }
    // A deposit of 0 leaves the check on hand and offered. Any positive deposit sets both
    // BankDepositID and Deposited, so the check already belongs to that deposit. The doubled quote
    // in the owner literal is SQL's escape, so the stored owner holds a single apostrophe, as the
    // first test checks.
    qint64 addCheck(qint64 payment, const char* amount, const QString& number = QStringLiteral("101"), qint64 deposit = 0)
    {
        return db().insert("Insert Into Checks (PaymentID, Number, Amount, Owner, DateReceived, BankDepositID, "
                           "Deposited) Values (?, ?, ?, 'Pat O''Brien', ?, ?, ?)",
                           {payment, number, QVariant::fromValue(usd(amount)), at(2026, 2, 2), deposit, deposit > 0});
    }
    // Passes the text through rawSql and reads the single result as an integer. Tests also use it
    // to read a plain column value, such as a check's BankDepositID.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().value(lh::test::rawSql(sql), params).toLongLong(); }
    // The review screen's change of all three values, from the deposit as
    // stored now (what it shows).
    DepositChangeOutcome change(qint64 id, std::optional<Currency> cash, const QDate& date, std::optional<qint64> number)
    {
        const auto r = db().row("Select CashAmount, [Date], DepositNumber From BankDeposits Where ID=?", {id});
        DepositChange c;
        c.depositId = id;
        // Each field pairs the value as stored now with the new one. When no deposit has that id,
        // r is empty and the stored side is an invalid QVariant, which is how the NoSuchDeposit
        // case reaches ChangeAcceptedDeposit.
        c.cash = {r ? r->value(0) : QVariant(), cash};
        c.date = {r ? r->value(1) : QVariant(), date};
        c.number = {r ? r->value(2) : QVariant(), number};
        return ChangeAcceptedDeposit(db(), c);
    }
    QString billState(qint64 bill)
    {
        const auto r = db().row("Select Paid, PaymentPending From AssessedValues Where ID=?", {bill});
        // Paid wins over PaymentPending, and a bill with neither flag reads as open. r is used
        // without a check, so the bill id must exist.
        return r->value(0).toBool() ? QStringLiteral("paid") : r->value(1).toBool() ? QStringLiteral("pending") : QStringLiteral("open");
    }
    // What a deposit and its checks hold now, to see that a refusal wrote nothing.
    QString snapshot()
    {
        QStringList s;
        // Only columns 0, 2, 3 and 4 of each deposit row are kept, glued together without
        // separators. Check and bill rows go in field by field.
        for (const auto& r : db().rows("Select * From BankDeposits Order By ID"))
            s << r.values()[0].toString() + r.values()[2].toString() + r.values()[3].toString() + r.values()[4].toString();
        for (const auto& r : db().rows("Select ID, BankDepositID, Deposited, Selected, ClearedBank, DateCleared "
                                       "From Checks Order By ID"))
            for (const QVariant& v : r.values())
                s << v.toString();
        for (const auto& r : db().rows("Select ID, Paid, PaymentPending From AssessedValues Order By ID"))
            for (const QVariant& v : r.values())
                s << v.toString();
        // With exactly two bills, the last six '|' fields are their ID, Paid and PaymentPending
        // values, which the service-check test cuts off with section(-6).
        return s.join(QLatin1Char('|'));
    }
};

TEST_F(Deposits, AcceptRecordsTheSelectedChecksAndCashAndLeavesTheRestOnOffer)
{
    const qint64 payment = addPayment("100.00");
    const qint64 a = addCheck(payment, "25.10", QStringLiteral("A1"));
    const qint64 b = addCheck(payment, "30.05", QStringLiteral("B2"));
    const qint64 c = addCheck(payment, "7.00", QStringLiteral("C3"));
    addCheck(payment, "99.00", QStringLiteral("OLD"), 55); // held by an older deposit

    DepositDraft draft;
    draft.load(db());
    ASSERT_EQ(draft.checks().size(), 3);
    EXPECT_EQ(draft.checks()[0].id, a);
    EXPECT_EQ(draft.checks()[0].owner, QStringLiteral("Pat O'Brien"));
    draft.setSelected(a, true);
    draft.setSelected(c, true);
    draft.setSelected(4, true); // not on offer: ignored
    draft.setCash(usd("40.00"));
    draft.setDate(QDate(2026, 3, 2));

    DepositFigures f = draft.figures();
    EXPECT_EQ(f.cashOnHand, usd("100.00"));
    EXPECT_EQ(f.checksOnHand, usd("62.15"));
    EXPECT_EQ(f.checksOnHandCount, 3);
    EXPECT_EQ(f.checksToDeposit, usd("32.10"));
    EXPECT_EQ(f.checksToDepositCount, 2);
    EXPECT_EQ(f.totalDeposit, usd("72.10"));
    EXPECT_EQ(f.blocked, DepositFigures::Ready);

    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    // The refusal text is streamed only on failure, to show why Accept said no.
    ASSERT_EQ(out.status, AcceptOutcome::Accepted) << AcceptRefusalText(out).toStdString();
    EXPECT_EQ(out.depositNumber, 1); // none typed: the next number, taken inside
    const auto d = ReadDeposit(db(), out.depositId);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cash, usd("40.00"));
    EXPECT_EQ(d->storedCheckAmount, usd("32.10"));
    EXPECT_EQ(d->date, QDate(2026, 3, 2));
    ASSERT_EQ(d->checks.size(), 2);
    EXPECT_EQ(d->checks[0].id, a);
    EXPECT_EQ(d->checks[1].id, c);
    // Counting Deposited<>0 confirms that Accept set the flag as well as BankDepositID.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where BankDepositID=? And Deposited<>0"), {out.depositId}), 2);

    // Reloading the same draft drops the accepted checks from the offer, and with them the whole
    // selection.
    draft.load(db());
    ASSERT_EQ(draft.checks().size(), 1);
    EXPECT_EQ(draft.checks()[0].id, b);
    EXPECT_TRUE(draft.selectedChecks().isEmpty());
    EXPECT_EQ(draft.cashOnHand(), usd("60.00"));
    // Deposit 1 is now the highest, so the next number is 2.
    EXPECT_EQ(NextDepositNumber(db()), 2);
}

// The checks on offer are found through the BankDepositID index: reading
// them costs the checks on hand, not every check deposited before. A check
// whose BankDepositID is empty counts as on hand.
TEST_F(Deposits, TheChecksOnOfferCostTheChecksOnHandNotTheDepositedOnes)
{
    const qint64 payment = addPayment("0.00");
    const qint64 a = addCheck(payment, "1.00", QStringLiteral("A"));
    const qint64 empty = addCheck(payment, "2.00", QStringLiteral("E"));
    db().execute("Update Checks Set BankDepositID=Null Where ID=?", {empty});
    // Measures only ReadUndepositedChecks, in engine instructions. It also checks that exactly a
    // and the Null-deposit check come back, in id order, however many deposited checks exist.
    const auto work = [&] {
        QList<DepositCheck> read;
        const qint64 n = lh::test::EngineInstructions(db(), [&] { read = ReadUndepositedChecks(db()); });
        EXPECT_EQ(read.size(), 2);
        EXPECT_EQ(read.value(0).id, a);
        EXPECT_EQ(read.value(1).id, empty);
        return n;
    };
    // Adds checks already spread over deposits 1 to 7 (1 + i % 7), all inside one transaction.
    const auto deposited = [&](int checks) {
        lh::db::Transaction tx(db());
        for (int i = 0; i < checks; ++i)
            addCheck(payment, "3.00", QStringLiteral("D%1").arg(i), 1 + i % 7);
        tx.commit();
    };
    deposited(10);
    const qint64 few = work();
    deposited(2000);
    const qint64 many = work();
    // Going from 10 to 2,010 deposited checks must less than double the cost. A read that scanned
    // every check would grow far more.
    EXPECT_LT(many, few * 2) << few << " instructions beside 10 deposited checks, " << many << " beside 2,010";
}

// Each case sets the one 12.00 check's selection and the cash, against 50.00 on hand. With nothing
// selected, no cash or zero cash leaves nothing to deposit. Exactly 50.00 passes, while 50.01 is
// one cent above. Negative cash is blocked even with a check selected.
TEST_F(Deposits, FiguresBlockPrintAndAcceptUntilThereIsSomethingToDepositWithinTheCashOnHand)
{
    const qint64 payment = addPayment("50.00");
    const qint64 check = addCheck(payment, "12.00");
    struct Case {
        bool selected;
        std::optional<Currency> cash;
        DepositFigures::Block want;
    } cases[] = {
        {false, std::nullopt, DepositFigures::NothingToDeposit},
        {false, usd("0"), DepositFigures::NothingToDeposit},
        {true, std::nullopt, DepositFigures::Ready},
        {false, usd("50.00"), DepositFigures::Ready},
        {true, usd("50.01"), DepositFigures::CashAboveOnHand},
        {true, usd("-1.00"), DepositFigures::NegativeCash},
    };
    DepositDraft draft;
    draft.load(db());
    for (const Case& k : cases) {
        draft.setSelected(check, k.selected);
        draft.setCash(k.cash);
        EXPECT_EQ(draft.figures().blocked, k.want) << k.selected << " " << (k.cash ? k.cash->toString().toStdString() : "none");
    }

    // Accept checks the same again inside and writes nothing when it refuses.
    const QString before = snapshot();
    // With nothing selected, -1.00 still reports NegativeCash, so the cash sign is judged before
    // the nothing-to-deposit case.
    draft.setSelected(check, false);
    draft.setCash(usd("-1.00"));
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::NegativeCash);
    draft.setCash(std::nullopt);
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::NothingToDeposit);
    draft.setCash(usd("50.01"));
    const AcceptOutcome above = AcceptDeposit(db(), draft.request());
    EXPECT_EQ(above.status, AcceptOutcome::CashAboveOnHand);
    // The refusal names the 50.00 on hand in the engine's currency format.
    EXPECT_TRUE(AcceptRefusalText(above).contains(QStringLiteral("$ 50.00")));
    EXPECT_EQ(snapshot(), before);
}

// Both checks are in the draft when a second connection deposits b. Accept must compare the
// request with the database as it stands at accept time, refuse the whole deposit, list b as
// missing and write nothing for a.
TEST_F(Deposits, ACheckDepositedElsewhereBetweenSelectionAndAcceptRefusesTheWholeDeposit)
{
    const qint64 payment = addPayment("80.00");
    const qint64 a = addCheck(payment, "10.00");
    const qint64 b = addCheck(payment, "20.00");
    DepositDraft draft;
    draft.load(db());
    draft.selectAll();
    draft.setCash(usd("5.00"));
    draft.setDate(QDate(2026, 3, 2));

    // Another workstation deposits check b meanwhile.
    auto other = lh::db::Connection::open(sdb_.path());
    DepositDraft theirs;
    theirs.load(other);
    theirs.setSelected(b, true);
    theirs.setDate(QDate(2026, 3, 2));
    const AcceptOutcome first = AcceptDeposit(other, theirs.request());
    ASSERT_EQ(first.status, AcceptOutcome::Accepted);

    const QString before = snapshot();
    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    // missingChecks holds exactly the ids that are no longer on hand.
    EXPECT_EQ(out.status, AcceptOutcome::ChecksChanged);
    EXPECT_EQ(out.missingChecks, QList<qint64>{b});
    EXPECT_EQ(snapshot(), before); // check a untouched, no second deposit, cash still on hand
    // Only the other side's deposit was stored.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 1);

    // Reading the list again drops b from the selection; a changed amount is
    // refused the same way.
    draft.load(db());
    EXPECT_EQ(draft.request().checkIds, QList<qint64>{a});
    // After the reload, a's amount changes on the other connection. That is also refused as
    // ChecksChanged, so the comparison covers a check's amount and not only whether it is still on
    // hand.
    other.execute("Update Checks Set Amount=11 Where ID=?", {a});
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::ChecksChanged);
    // The reload keeps a selected and picks up its new amount, so this accept goes through.
    draft.load(db());
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::Accepted);
}

// Selected is a column shared by every user of Checks. Here a reprint of deposit 9 and another
// workstation have set it on rows this draft does not own. The draft must start with nothing
// selected, and the new deposit must hold only the check chosen here.
TEST_F(Deposits, MarksLeftByAReprintOrAnotherWorkstationNeverReachANewDeposit)
{
    const qint64 payment = addPayment("0");
    const qint64 old = addCheck(payment, "70.00", QStringLiteral("OLD"), 9);
    const qint64 mine = addCheck(payment, "10.00");
    const qint64 other = addCheck(payment, "20.00");
    // A reprint of deposit 9 marks its checks; another workstation marks one more.
    db().execute("Update Checks Set Selected=1 Where ID In (?, ?)", {old, other});

    DepositDraft draft;
    draft.load(db());
    // other is offered, but its stored mark is ignored, so nothing counts toward checks to
    // deposit.
    EXPECT_FALSE(draft.isSelected(other));
    EXPECT_EQ(draft.figures().checksToDeposit, Currency());
    draft.setSelected(mine, true);
    draft.setDate(QDate(2026, 3, 2));
    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    ASSERT_EQ(out.status, AcceptOutcome::Accepted);
    // The check amount is mine's 10.00 alone, without the 20.00 of other.
    EXPECT_EQ(out.checkAmount, usd("10.00"));
    // old stays in deposit 9 and other stays on hand with deposit 0.
    EXPECT_EQ(count(QStringLiteral("Select BankDepositID From Checks Where ID=?"), {old}), 9);
    EXPECT_EQ(count(QStringLiteral("Select BankDepositID From Checks Where ID=?"), {other}), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where BankDepositID=?"), {out.depositId}), 1);
}

// The trigger aborts only the update that moves check b into the deposit, so one of the two check
// moves fails. The throw must take back the new BankDeposits row and a's move, and leave no
// transaction open.
TEST_F(Deposits, AFailurePartWayLeavesNoDepositAndNoCheckMoved)
{
    const qint64 payment = addPayment("30.00");
    addCheck(payment, "10.00");
    const qint64 b = addCheck(payment, "20.00");
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF BankDepositID ON Checks "
                                                       "WHEN NEW.ID=%1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                            .arg(b)));
    DepositDraft draft;
    draft.load(db());
    draft.selectAll();
    draft.setCash(usd("30.00"));
    draft.setDate(QDate(2026, 3, 2));
    const QString before = snapshot();
    EXPECT_THROW(AcceptDeposit(db(), draft.request()), lh::Error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(Deposits, TwoWorkstationsChangingTheCashOfTwoDepositsAtOnceNeverTakeMoreThanTheOfficeHolds)
{
    // 100.00 in the drawer; each side moves its deposit's cash between 0
    // and 60.00 over and over. Both at 60.00 would be 20.00 more than the
    // office took in.
    addPayment("100.00");
    // Each call accepts a cash-only deposit of 1.00, so 98.00 stays on hand after both.
    const auto deposit = [&] {
        DepositDraft draft;
        draft.load(db());
        draft.setCash(usd("1.00"));
        draft.setDate(QDate(2026, 3, 2));
        return AcceptDeposit(db(), draft.request()).depositId;
    };
    const qint64 mine = deposit(), theirs = deposit();
    ASSERT_GT(mine, 0);
    ASSERT_GT(theirs, 0);
    // The peer works on theirs through its own process and connection while this loop works on
    // mine.
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"),
               {QStringLiteral("cash"), sdb_.path(), QString::number(theirs), QStringLiteral("60")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    int raised = 0;
    // Each round drops mine to zero and then tries 60.00. raised counts the raises that were
    // saved.
    for (int i = 0; i < 60; ++i) {
        change(mine, Currency(), QDate(2026, 3, 2), std::nullopt);
        raised += change(mine, usd("60.00"), QDate(2026, 3, 2), std::nullopt).status ==
                  DepositChangeOutcome::Saved;
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    const QString peerOut = QString::fromLatin1(peer.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(peerOut.startsWith(QStringLiteral("raised "))) << peerOut.toStdString();
    // At least one raise on either side must succeed, so the race is not passed just by refusing
    // every change.
    EXPECT_GT(raised + peerOut.section(QLatin1Char(' '), 1, 1).toInt(), 0);
    // Whatever the interleaving, the two deposits together never hold more than the 100.00 taken
    // in, and cash on hand stays at or above zero.
    EXPECT_LE(ReadDeposit(db(), mine)->cash + ReadDeposit(db(), theirs)->cash, usd("100.00"));
    EXPECT_GE(GetCashOnHand(db()), Currency());
}

TEST_F(Deposits, AFailurePartWayThroughClearingLeavesTheChecksAndBillsAsTheyWere)
{
    // The bills' paid state is written after the checks: a failure there
    // must take the checks' cleared flags and dates back with it.
    const qint64 payment = addPayment("0");
    const qint64 bill = addBill(payment);
    const qint64 a = addCheck(payment, "10.00", QStringLiteral("1"), 3);
    const qint64 b = addCheck(payment, "20.00", QStringLiteral("2"), 3);
    // With a cleared first, clearing b is the step that would turn the payment's bill paid, and
    // that is where the trigger aborts. The snapshot also holds a's cleared flag and date, which
    // must survive.
    ASSERT_EQ(SetCheckCleared(db(), a, true, at(2026, 3, 1)), ClearOutcome::Done);
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Paid, PaymentPending ON AssessedValues "
                                                       "WHEN NEW.ID=%1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                            .arg(bill)));
    const QString before = snapshot();
    // Both ways of clearing b must throw, roll back and end outside a transaction.
    const std::function<void()> actions[] = {
        [&] { SetCheckCleared(db(), b, true, at(2026, 3, 9)); },
        [&] { MarkAllChecksCleared(db(), 3, at(2026, 3, 9)); },
    };
    for (const auto& act : actions) {
        EXPECT_THROW(act(), lh::Error);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(db().inTransaction());
    }
    // The bill stays as it was after a cleared: pending, with one of its two checks cleared.
    EXPECT_EQ(billState(bill), "pending");
}

// Deposit 41 already exists. Typing 41 again is refused as DuplicateNumber, with a text naming the
// number, unless AllowDuplicateNumber is passed. In that case a second deposit 41 is stored.
TEST_F(Deposits, ATypedNumberAlreadyUsedIsAQuestionForTheClerk)
{
    const qint64 payment = addPayment("30.00");
    db().execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, 0, 0, 41)",
                 {at(2026, 1, 5)});
    addCheck(payment, "10.00");
    DepositDraft draft;
    draft.load(db());
    draft.selectAll();
    draft.setDate(QDate(2026, 3, 2));
    draft.setDepositNumber(41);
    const QString before = snapshot();
    const AcceptOutcome dup = AcceptDeposit(db(), draft.request());
    EXPECT_EQ(dup.status, AcceptOutcome::DuplicateNumber);
    EXPECT_TRUE(AcceptRefusalText(dup).contains(QStringLiteral("41")));
    EXPECT_EQ(snapshot(), before);
    const AcceptOutcome out = AcceptDeposit(db(), draft.request(), AllowDuplicateNumber);
    ASSERT_EQ(out.status, AcceptOutcome::Accepted);
    EXPECT_EQ(out.depositNumber, 41);
}

TEST_F(Deposits, TheNextNumberFollowsTheHighestAfterAGapAndNeverWrapsAtTheEnd)
{
    addPayment("90.00"); // cash for the deposits
    // Each accept is cash-only at 1.00, which the 90.00 payment covers for every deposit made in
    // this test.
    auto deposit = [&](std::optional<qint64> number) {
        DepositDraft draft;
        draft.load(db());
        draft.setCash(usd("1.00"));
        draft.setDate(QDate(2026, 3, 2));
        draft.setDepositNumber(number);
        return AcceptDeposit(db(), draft.request());
    };
    // Deposits 1 and 2 taken in turn, then a clerk types 40: the next is 41,
    // not the count of deposits plus one (a number already used).
    ASSERT_EQ(deposit(std::nullopt).depositNumber, 1);
    ASSERT_EQ(deposit(std::nullopt).depositNumber, 2);
    ASSERT_EQ(deposit(40).status, AcceptOutcome::Accepted);
    EXPECT_EQ(NextDepositNumber(db()), 41);
    EXPECT_EQ(deposit(std::nullopt).depositNumber, 41);

    // At the end of the range (the column's largest, or past it as an older
    // release could store) no number is worked out: Accept refuses.
    for (const qint64 highest : {kLastDepositNumber, std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(highest);
        // Swapping 41 for the top value makes it the highest number, so NextDepositNumber has
        // nothing above it to give. Putting 41 back after each round lets the next value be tried
        // from the same state.
        db().execute("Update BankDeposits Set DepositNumber=? Where DepositNumber=41", {highest});
        EXPECT_EQ(NextDepositNumber(db()), std::nullopt);
        const QString before = snapshot();
        const AcceptOutcome out = deposit(std::nullopt);
        EXPECT_EQ(out.status, AcceptOutcome::NoNumberLeft);
        EXPECT_TRUE(AcceptRefusalText(out).startsWith(QStringLiteral("There is no deposit number left to give: deposit numbers go up "
                                                                     "to 2,147,483,647")))
            << AcceptRefusalText(out).toStdString();
        EXPECT_EQ(snapshot(), before);
        db().execute("Update BankDeposits Set DepositNumber=41 Where DepositNumber=?", {highest});
    }
    // A typed free number still goes in.
    db().execute("Update BankDeposits Set DepositNumber=? Where DepositNumber=41", {kLastDepositNumber});
    // 3 is free and within range, so a typed number is still taken while no next number can be
    // worked out.
    EXPECT_EQ(deposit(3).status, AcceptOutcome::Accepted);
}

TEST_F(Deposits, ANumberOrDateTheColumnsCannotHoldIsRefusedAndWritesNothing)
{
    // What a number box holds after typing: a whole number, a double, or text.
    const struct {
        QVariant typed;
        std::optional<qint64> number;
    } typed[] = {
        {qlonglong(1), 1},
        {qlonglong(kLastDepositNumber), kLastDepositNumber},
        {QStringLiteral(" 17 "), 17},
        {2.5, std::nullopt},
        {9999999999999999999.0, std::nullopt}, // 19 digits
        {qlonglong(kLastDepositNumber + 1), std::nullopt},
        {qlonglong(0), std::nullopt},
        {qlonglong(-5), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
        {lh::Null(), std::nullopt},
    };
    for (const auto& t : typed)
        EXPECT_EQ(DepositNumberOf(t.typed), t.number) << t.typed.toString().toStdString();
    // The refusal states the upper end as 2,147,483,647, the value the cases above show
    // kLastDepositNumber to hold: it is taken, while one more is refused.
    EXPECT_EQ(DepositNumberRefusalText(), QStringLiteral("Deposit Number takes a whole number from 1 to 2,147,483,647."));

    const qint64 payment = addPayment("100.00");
    addCheck(payment, "10.00");
    DepositDraft draft;
    draft.load(db());
    draft.selectAll();
    draft.setDate(QDate(2026, 3, 2));
    // kept is a stored deposit for the change cases. A second check is then offered, so each
    // accept below has something to deposit.
    const AcceptOutcome kept = AcceptDeposit(db(), draft.request());
    ASSERT_EQ(kept.status, AcceptOutcome::Accepted);
    addCheck(payment, "20.00", QStringLiteral("102"));
    draft.load(db());
    draft.selectAll();
    const QString before = snapshot();
    const struct {
        std::optional<qint64> number;
        QDate date;
        AcceptOutcome::Status accept;
        DepositChangeOutcome::Status change;
    } cases[] = {
        {kLastDepositNumber + 1, QDate(2026, 3, 2), AcceptOutcome::NumberNotTaken, DepositChangeOutcome::NumberNotTaken},
        {0, QDate(2026, 3, 2), AcceptOutcome::NumberNotTaken, DepositChangeOutcome::NumberNotTaken},
        {std::numeric_limits<qint64>::min(), QDate(2026, 3, 2), AcceptOutcome::NumberNotTaken, DepositChangeOutcome::NumberNotTaken},
        {7, QDate(10000, 1, 1), AcceptOutcome::DateNotTaken, DepositChangeOutcome::DateNotTaken},
        {7, QDate(-1, 12, 31), AcceptOutcome::DateNotTaken, DepositChangeOutcome::DateNotTaken},
    };
    // Each bad number or date is tried at Accept and at a change of kept, and neither may write
    // anything. Year 10000 and year -1 lie just past 9999-12-31 and 0001-01-01, which are shown to
    // be taken at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.number.value_or(0)));
        draft.setDepositNumber(c.number);
        draft.setDate(c.date);
        const AcceptOutcome out = AcceptDeposit(db(), draft.request());
        EXPECT_EQ(out.status, c.accept);
        // The refusal text matches the kind of value refused: date text for a date, number text
        // otherwise.
        EXPECT_EQ(AcceptRefusalText(out), c.accept == AcceptOutcome::DateNotTaken ? DepositDateRefusalText() : DepositNumberRefusalText());
        // The change sets cash to 0.00, which passes on its own, so only the number or the date
        // decides the outcome.
        EXPECT_EQ(change(kept.depositId, usd("0"), c.date, c.number).status, c.change);
        EXPECT_EQ(snapshot(), before);
    }
    // The ends of both ranges are taken.
    draft.setDepositNumber(kLastDepositNumber);
    draft.setDate(QDate(9999, 12, 31));
    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    ASSERT_EQ(out.status, AcceptOutcome::Accepted);
    const auto d = ReadDeposit(db(), out.depositId);
    EXPECT_EQ(d->depositNumber, kLastDepositNumber);
    EXPECT_EQ(d->date, QDate(9999, 12, 31));
    // Year 1 and number 1 are the low ends of the ranges, and both are saved.
    EXPECT_EQ(change(kept.depositId, usd("0"), QDate(1, 1, 1), 1).status, DepositChangeOutcome::Saved);
    EXPECT_EQ(ReadDeposit(db(), kept.depositId)->date, QDate(1, 1, 1));
}

// Forty 1.25 checks are raced between this process and the peer, with this side trying 25 accepts
// of up to two checks each. Afterwards every check sits in a deposit, no deposit number repeats,
// each deposit's CheckAmount equals the sum of its checks, and no check points to a missing
// deposit.
TEST_F(Deposits, TwoWorkstationsAcceptingAtOnceNeverShareACheckOrANumber)
{
    const qint64 payment = addPayment("0");
    for (int i = 0; i < 40; ++i)
        addCheck(payment, "1.25", QString::number(500 + i));
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"), {QStringLiteral("deposit"), sdb_.path(), QStringLiteral("25")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    int accepted = 0;
    for (int i = 0; i < 25; ++i) {
        DepositDraft draft;
        draft.load(db());
        // Takes up to two of the checks offered right now. The peer may deposit them first, which
        // Accept reports as ChecksChanged.
        for (int k = 0; k < 2 && k < draft.checks().size(); ++k)
            draft.setSelected(draft.checks()[k].id, true);
        draft.setDate(QDate(2026, 3, 2));
        const AcceptOutcome out = AcceptDeposit(db(), draft.request());
        accepted += out.status == AcceptOutcome::Accepted;
        // NothingToDeposit is expected once the checks run out, since the draft then has no
        // selection and no cash.
        ASSERT_TRUE(out.status == AcceptOutcome::Accepted || out.status == AcceptOutcome::ChecksChanged ||
                    out.status == AcceptOutcome::NothingToDeposit)
            << out.status;
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    const QString peerOut = QString::fromLatin1(peer.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(peerOut.startsWith(QStringLiteral("accepted "))) << peerOut.toStdString();
    const int theirs = peerOut.section(QLatin1Char(' '), 1, 1).toInt();

    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits")), accepted + theirs);
    EXPECT_EQ(count(QStringLiteral("Select Count(Distinct DepositNumber) From BankDeposits")), accepted + theirs);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where BankDepositID<>0")), 40);
    // Every deposit holds the checks it counted.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits D Where CheckAmount <> "
                                   "(Select Sum(Amount) From Checks Where BankDepositID=D.ID)")),
              0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks C Where BankDepositID<>0 And Not Exists "
                                   "(Select 1 From BankDeposits Where ID=C.BankDepositID)")),
              0);
}

// A 60.00 cash deposit leaves 40.00 in the drawer. A change may raise the deposit's cash to the
// 60.00 it holds plus the 40.00 left, so 100.00 is the most it can hold.
TEST_F(Deposits, AnAcceptedDepositKeepsItsCheckAmountAndCashOnHandNeverGoesNegative)
{
    addPayment("100.00");
    DepositDraft draft;
    draft.load(db());
    draft.setCash(usd("60.00"));
    draft.setDate(QDate(2026, 3, 2));
    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    ASSERT_EQ(out.status, AcceptOutcome::Accepted);

    // 40.00 stays in the drawer: the deposit may take up to 100.00 in all.
    EXPECT_EQ(change(out.depositId, usd("100.01"), QDate(2026, 3, 3), 7).status,
              DepositChangeOutcome::CashAboveOnHand);
    EXPECT_EQ(change(out.depositId, usd("-5.00"), QDate(2026, 3, 3), 7).status,
              DepositChangeOutcome::NegativeCash);
    // No deposit has id 999, so the helper sends invalid stored values and the change reports
    // NoSuchDeposit.
    EXPECT_EQ(change(999, usd("1.00"), QDate(2026, 3, 3), 7).status, DepositChangeOutcome::NoSuchDeposit);
    // The refused changes left the cash at 60.00.
    EXPECT_EQ(ReadDeposit(db(), out.depositId)->cash, usd("60.00"));
    ASSERT_EQ(change(out.depositId, usd("100.00"), QDate(2026, 3, 3), 7).status, DepositChangeOutcome::Saved);
    const auto d = ReadDeposit(db(), out.depositId);
    EXPECT_EQ(d->cash, usd("100.00"));
    EXPECT_EQ(d->date, QDate(2026, 3, 3));
    EXPECT_EQ(d->depositNumber, 7);
    // The change leaves the stored check amount as accepted: zero here, since the deposit took no
    // checks.
    EXPECT_EQ(d->storedCheckAmount, Currency());
}

// Accept without a date is refused as NoDate, with a reason to show and nothing written. A later
// change to an invalid QDate is refused the same way and leaves both the date and the cash as
// stored.
TEST_F(Deposits, ADepositIsNeverStoredWithoutADate)
{
    const qint64 payment = addPayment("100.00");
    addCheck(payment, "10.00");
    DepositDraft draft;
    draft.load(db());
    draft.selectAll();
    draft.setCash(usd("20.00"));
    const QString before = snapshot();
    const AcceptOutcome undated = AcceptDeposit(db(), draft.request());
    EXPECT_EQ(undated.status, AcceptOutcome::NoDate);
    EXPECT_FALSE(AcceptRefusalText(undated).isEmpty());
    EXPECT_EQ(snapshot(), before);

    draft.setDate(QDate(2026, 3, 2));
    const AcceptOutcome out = AcceptDeposit(db(), draft.request());
    ASSERT_EQ(out.status, AcceptOutcome::Accepted);
    EXPECT_EQ(change(out.depositId, usd("30.00"), QDate(), 4).status, DepositChangeOutcome::NoDate);
    const auto d = ReadDeposit(db(), out.depositId);
    EXPECT_EQ(d->date, QDate(2026, 3, 2));
    EXPECT_EQ(d->cash, usd("20.00"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From BankDeposits Where [Date] Is Null")), 0);
}

// ---- clearing ------------------------------------------------------------------------

TEST_F(Deposits, ClearingTheLastCheckOfAPaymentMakesItsBillsPaidAndUnclearingMakesThemPending)
{
    const qint64 payment = addPayment("0");
    const qint64 bill1 = addBill(payment), bill2 = addBill(payment);
    const qint64 a = addCheck(payment, "10.00", QStringLiteral("1"), 3);
    const qint64 b = addCheck(payment, "20.00", QStringLiteral("2"), 3);
    // This check is keyed by ServiceID instead of PaymentID, and it also sits in deposit 3.
    const qint64 service = db().insert("Insert Into Checks (ServiceID, Amount, BankDepositID) Values (4, 5, 3)");

    EXPECT_EQ(SetCheckCleared(db(), a, true, at(2026, 3, 5)), ClearOutcome::Done);
    EXPECT_EQ(billState(bill1), "pending");
    EXPECT_EQ(SetCheckCleared(db(), b, true, at(2026, 3, 6)), ClearOutcome::Done);
    EXPECT_EQ(billState(bill1), "paid");
    EXPECT_EQ(billState(bill2), "paid");
    // Ticking again changes nothing, not even the date.
    EXPECT_EQ(SetCheckCleared(db(), a, true, at(2026, 4, 1)), ClearOutcome::Unchanged);
    EXPECT_EQ(db().value("Select DateCleared From Checks Where ID=?", {a}).toDateTime(), at(2026, 3, 5));

    EXPECT_EQ(SetCheckCleared(db(), a, false, at(2026, 4, 1)), ClearOutcome::Done);
    EXPECT_EQ(billState(bill1), "pending");
    // Unclearing also removes the cleared date, leaving it Null.
    EXPECT_TRUE(lh::IsNull(db().value("Select DateCleared From Checks Where ID=?", {a})));

    // A service check clears without touching any bill; no such check is said so.
    const QString bills = snapshot().section(QLatin1Char('|'), -6);
    EXPECT_EQ(SetCheckCleared(db(), service, true, at(2026, 3, 6)), ClearOutcome::Done);
    // The last six snapshot fields are the two bills' ID, Paid and PaymentPending values. Clearing
    // the service check leaves them as they were.
    EXPECT_EQ(snapshot().section(QLatin1Char('|'), -6), bills);
    EXPECT_EQ(SetCheckCleared(db(), 999, true, at(2026, 3, 6)), ClearOutcome::NoSuchCheck);
}

// Bills on a remittance that is only printed (RemittalID -1) still let the check be uncleared and
// cleared again. Once the remittance is accepted, with a positive RemittalID and Remitted set,
// unclearing is refused and nothing changes.
TEST_F(Deposits, ACheckWhoseBillsAreOnAnAcceptedRemittanceCannotBeUncleared)
{
    const qint64 payment = addPayment("0");
    const qint64 bill = addBill(payment);
    const qint64 a = addCheck(payment, "10.00", QStringLiteral("1"), 3);
    ASSERT_EQ(SetCheckCleared(db(), a, true, at(2026, 3, 5)), ClearOutcome::Done);

    db().execute("Update AssessedValues Set RemittalID=-1 Where ID=?", {bill}); // printed, not accepted
    EXPECT_EQ(SetCheckCleared(db(), a, false, at(2026, 3, 6)), ClearOutcome::Done);
    ASSERT_EQ(SetCheckCleared(db(), a, true, at(2026, 3, 7)), ClearOutcome::Done);

    db().execute("Update AssessedValues Set RemittalID=12, Remitted=1 Where ID=?", {bill});
    const QString before = snapshot();
    const ClearOutcome out = SetCheckCleared(db(), a, false, at(2026, 3, 8));
    EXPECT_EQ(out, ClearOutcome::OnAcceptedRemittance);
    EXPECT_FALSE(ClearRefusalText(out).isEmpty());
    EXPECT_EQ(snapshot(), before);
}

// Deposit 3 holds three checks, and a was already cleared on 3-1. MarkAll stamps the other two
// with 3-9 and returns 2. Payment p1 then has every check cleared, but p2's fourth check sits in
// deposit 8, so p2's bill waits.
TEST_F(Deposits, MarkAllStampsOnlyTheChecksNotClearedYet)
{
    const qint64 p1 = addPayment("0"), p2 = addPayment("0");
    const qint64 bill1 = addBill(p1), bill2 = addBill(p2);
    const qint64 a = addCheck(p1, "10.00", QStringLiteral("1"), 3);
    addCheck(p1, "20.00", QStringLiteral("2"), 3);
    addCheck(p2, "30.00", QStringLiteral("3"), 3);
    const qint64 elsewhere = addCheck(p2, "40.00", QStringLiteral("4"), 8); // p2's other check, another deposit
    ASSERT_EQ(SetCheckCleared(db(), a, true, at(2026, 3, 1)), ClearOutcome::Done);

    EXPECT_EQ(MarkAllChecksCleared(db(), 3, at(2026, 3, 9)), 2);
    EXPECT_EQ(db().value("Select DateCleared From Checks Where ID=?", {a}).toDateTime(), at(2026, 3, 1));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where BankDepositID=3 And DateCleared=?"), {at(2026, 3, 9)}), 2);
    EXPECT_EQ(billState(bill1), "paid");
    EXPECT_EQ(billState(bill2), "pending"); // its check in deposit 8 has not cleared
    // A second pass finds nothing left to clear, and an unknown deposit clears nothing; both
    // return 0.
    EXPECT_EQ(MarkAllChecksCleared(db(), 3, at(2026, 3, 10)), 0);
    EXPECT_EQ(MarkAllChecksCleared(db(), 77, at(2026, 3, 10)), 0);
    // Clearing p2's last check, held in another deposit, makes its bill paid.
    ASSERT_EQ(SetCheckCleared(db(), elsewhere, true, at(2026, 3, 10)), ClearOutcome::Done);
    EXPECT_EQ(billState(bill2), "paid");
}

TEST_F(Deposits, TwoWorkstationsClearingTheTwoChecksOfOnePaymentAtOnceLeaveItsBillsPaid)
{
    // Each side un-clears and clears its own check over and over and ends
    // cleared: whoever writes last, the bills must end paid.
    const qint64 payment = addPayment("0");
    const qint64 bill = addBill(payment);
    const qint64 mine = addCheck(payment, "10.00", QStringLiteral("1"), 3);
    const qint64 theirs = addCheck(payment, "20.00", QStringLiteral("2"), 3);
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"),
               {QStringLiteral("clearing"), sdb_.path(), QString::number(theirs), QStringLiteral("60")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    // Each round unclears and then clears mine, so mine ends cleared whatever the peer does with
    // theirs.
    for (int i = 0; i < 60; ++i) {
        SetCheckCleared(db(), mine, false, at(2026, 3, 1));
        SetCheckCleared(db(), mine, true, at(2026, 3, 2));
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    EXPECT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Checks Where ClearedBank<>0")), 2);
    // Both checks are cleared, so the bill must be paid whatever order the last writes took.
    EXPECT_EQ(billState(bill), "paid");
}

} // namespace
