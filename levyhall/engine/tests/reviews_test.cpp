// The payments review's and refunds review's rules over a scratch database:
// a payment's totals against its rows, check states and their colours, the
// pay period of each bill on its own payment's date, the refund's age and
// sent state.

#include "levyhall/engine/reviews.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>


namespace {

using lh::test::at;
using lh::test::usd;

using lh::Currency;
using namespace lh::engine;

// Two parcels, a County (2% discount, 10% penalty) and a School tax type
// (no discount, 5% penalty) sharing one payment period: discount Jan-Mar,
// face Apr-Jun, penalty Jul-Dec 2026.
class Reviews : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
             "Values ('2026-01-01 00:00:00', '2026-03-31 00:00:00', '2026-04-01 00:00:00', '2026-06-30 00:00:00', "
             "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
        exec("Insert Into TaxGroups (GroupName) Values ('County Group')");
        exec("Insert Into TaxGroups (GroupName) Values ('School Group')");
        exec("Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('County', 1, 2, 10)");
        exec("Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('School', 2, 0, 5)");
        exec("Insert Into Parcels (ParID, Location, LUC) Values ('01-001', '12 Elm St', 'R')");
        exec("Insert Into Parcels (ParID, Location, LUC) Values ('01-002', '3 Oak Ln', 'C')");
        exec("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001', 'Old Owner', '2010-01-01 00:00:00')");
        exec("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001', 'Pat O''Brien', '2020-01-01 00:00:00')");
    }

    void exec(const char* sql, const QVariantList& p = {}) { db().execute(lh::test::rawSql(QString::fromLatin1(sql)), p); }
    lh::db::Connection& db() { return sdb_.db(); }

    qint64 payment(const QDateTime& posted, const char* cash)
    {
        return db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)",
                           {posted.isValid() ? QVariant(posted) : lh::Null(), QVariant::fromValue(usd(cash))});
    }
    qint64 bill(const char* parId, int taxType, const char* face, qint64 paymentId, const char* paid,
                QVariant period = 1)
    {
        return db().insert("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, [Tax Amount], "
                           "PaymentID, AmountPaid, ReceiptNumber) Values (?, ?, ?, ?, ?, ?, ?)",
                           {QString::fromLatin1(parId), taxType, period, QVariant::fromValue(usd(face)), paymentId,
                            QVariant::fromValue(usd(paid)), 100 + paymentId});
    }
    qint64 check(qint64 paymentId, const char* amount, bool deposited, QVariant cleared)
    {
        return db().insert("Insert Into Checks (PaymentID, Number, Amount, Deposited, ClearedBank, "
                           "BankDepositID) Values (?, 'N', ?, ?, ?, ?)",
                           {paymentId, QVariant::fromValue(usd(amount)), deposited, cleared, deposited ? 7 : 0});
    }
    qint64 refund(qint64 paymentId, const char* amount, bool sent = false)
    {
        return db().insert("Insert Into Refunds (PaymentID, Owner, Amount, Sent) Values (?, 'Pat', ?, ?)",
                           {paymentId, QVariant::fromValue(usd(amount)), sent});
    }

    lh::test::ScratchDatabase sdb_;
};

TEST_F(Reviews, PaymentTotalsAreTheSumsOfThePaymentsOwnRows)
{
    // Posted in the discount window: County 1,000.00 -> 980.00, School
    // 500.00 (no discount) and County 200.00 -> 196.00; three checks and
    // 50.00 cash; 100.50 went back as a refund.
    const qint64 p = payment(at(2026, 2, 15), "50.00");
    bill("01-001", 1, "1000.00", p, "980.00");
    bill("01-001", 2, "500.00", p, "500.00");
    bill("01-002", 1, "200.00", p, "196.00");
    check(p, "1000.00", false, lh::Null());
    check(p, "700.25", true, false);
    check(p, "26.25", true, true);
    const qint64 r = refund(p, "100.50");
    // Other rows that must not count: another payment, open bills (payment 0), a pending refund.
    const qint64 other = payment(at(2026, 2, 16), "7.00");
    bill("01-002", 2, "9.00", other, "9.00");
    check(other, "2.00", false, lh::Null());
    bill("01-002", 1, "300.00", 0, "300.00");
    refund(0, "4.00");

    const auto t = ReadPaymentTotals(db(), p);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->cash, usd("50.00"));
    EXPECT_EQ(t->checks, usd("1726.50"));
    EXPECT_EQ(t->total, usd("1776.50"));
    EXPECT_EQ(t->taxPaid, usd("1676.00"));
    EXPECT_EQ(t->refund, usd("100.50"));
    EXPECT_EQ(RefundOfPayment(db(), p), r);

    // The sub totals of the parcels are what each bill cost that day, and
    // together they are the tax paid.
    EXPECT_EQ(PaymentParcelSubTotal(db(), p, "01-001"), usd("1480.00"));
    EXPECT_EQ(PaymentParcelSubTotal(db(), p, "01-002"), usd("196.00"));

    // Wholly in cash and exact: no checks, total = cash, refund 0 and no refund row.
    const qint64 cashOnly = payment(at(2026, 5, 1), "300.00");
    bill("01-002", 1, "300.00", cashOnly, "300.00");
    const auto c = ReadPaymentTotals(db(), cashOnly);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->checks, Currency());
    EXPECT_EQ(c->total, usd("300.00"));
    EXPECT_TRUE(c->refund.isZero());
    EXPECT_EQ(RefundOfPayment(db(), cashOnly), 0);

    EXPECT_FALSE(ReadPaymentTotals(db(), 0)); // payment 0 is no payment (the open bills' mark)
    EXPECT_FALSE(ReadPaymentTotals(db(), 999));
    EXPECT_EQ(RefundOfPayment(db(), 0), 0);   // the pending refund belongs to no payment
}

TEST_F(Reviews, CheckStatesAndTheirColours)
{
    // A deposit's ID and the Deposited flag agree on every check the program
    // writes; on an older file's check either one makes it deposited.
    struct Case {
        QVariant depositId, deposited, cleared;
        CheckState state;
        quint32 back, text;
    } cases[] = {
        {0, false, lh::Null(), CheckState::NotDeposited, kRed, kWhite},
        {0, false, true, CheckState::NotDeposited, kRed, kWhite}, // not deposited decides
        {7, true, lh::Null(), CheckState::Deposited, kYellow, kBlack},
        {7, true, false, CheckState::Deposited, kYellow, kBlack},
        {7, -1, -1, CheckState::Cleared, kGreen, kBlack}, // a flag stored as -1 (True)
        {lh::Null(), lh::Null(), lh::Null(), CheckState::NotDeposited, kRed, kWhite},
        {0, true, lh::Null(), CheckState::Deposited, kYellow, kBlack},  // flagged, on no deposit
        {7, false, lh::Null(), CheckState::Deposited, kYellow, kBlack}, // on a deposit, not flagged
        {7, lh::Null(), true, CheckState::Cleared, kGreen, kBlack},
    };
    const qint64 p = payment(at(2026, 2, 15), "0");
    // As an earlier release wrote them (-1 for True among them), brought to
    // their stored forms by the upgrade.
    QList<qint64> ids;
    lh::test::WrittenByAnEarlierRelease(db(), [&] {
        for (const Case& c : cases)
            ids << db().insert("Insert Into Checks (PaymentID, Amount, BankDepositID, Deposited, ClearedBank) "
                               "Values (?, 1, ?, ?, ?)",
                               {p, c.depositId, c.deposited, c.cleared});
    });
    for (const Case& c : cases) {
        const qint64 id = ids.at(&c - cases);
        EXPECT_EQ(CheckStateOf(c.depositId, c.deposited, c.cleared), c.state) << id;
        EXPECT_EQ(ReadCheckState(db(), id), c.state) << id;
        EXPECT_EQ(CheckStateColors(c.state), (StateColors{c.back, c.text})) << id;
    }
    EXPECT_FALSE(ReadCheckState(db(), 999));
    EXPECT_EQ(CheckStateName(CheckState::Cleared), "Deposited & Cleared");
}

TEST_F(Reviews, EachBillShowsThePeriodOfItsOwnPaymentsDate)
{
    const qint64 early = payment(at(2026, 3, 31), "0"); // last day of the discount window
    const qint64 face = payment(at(2026, 5, 2), "0");
    const qint64 late = payment(at(2026, 8, 1), "0");
    const qint64 undated = payment(QDateTime(), "0");
    exec("Insert Into PaymentPeriods (DiscountStart) Values (Null)"); // period 2: no window at all

    struct Case {
        qint64 bill;
        BillPeriod period;
    } cases[] = {
        {bill("01-001", 1, "100.00", early, "98.00"), {"Discount", BillPeriod::Discount}},
        // A discount of 0 percent: the window's name, but the rate is 1.
        {bill("01-001", 2, "100.00", early, "100.00"), {"Discount", BillPeriod::Face}},
        {bill("01-001", 1, "100.00", face, "100.00"), {"Face", BillPeriod::Face}},
        {bill("01-002", 1, "100.00", late, "110.00"), {"Penalty", BillPeriod::Penalty}},
        {bill("01-002", 2, "100.00", late, "105.00"), {"Penalty", BillPeriod::Penalty}},
        // No payment period, a period whose row is gone, no posted date: neutral and empty.
        {bill("01-002", 1, "100.00", late, "100.00", lh::Null()), {}},
        {bill("01-002", 1, "100.00", late, "100.00", 77), {}},
        {bill("01-002", 1, "100.00", undated, "100.00"), {}},
        // A period row that holds no window at all is at face.
        {bill("01-002", 1, "100.00", late, "100.00", 2), {"Face", BillPeriod::Face}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaymentBillPeriod(db(), c.bill), c.period) << c.bill << " " << c.period.name.toStdString();
    EXPECT_EQ(PaymentBillPeriod(db(), 999), BillPeriod{});

    EXPECT_EQ(BillPeriodColor(BillPeriod::Discount), kGreen);
    EXPECT_EQ(BillPeriodColor(BillPeriod::Face), kYellow);
    EXPECT_EQ(BillPeriodColor(BillPeriod::Penalty), kRed);
    EXPECT_FALSE(BillPeriodColor(BillPeriod::Neutral));

    // The amounts follow each bill's own pay rate on that date.
    EXPECT_EQ(PaymentParcelSubTotal(db(), late, "01-002"), usd("515.00")); // 110 + 105 + 3 x 100
}

TEST_F(Reviews, BillsOfAPaymentCarryTheirLookedUpColumns)
{
    const qint64 p = payment(at(2026, 2, 15), "0");
    bill("01-001", 1, "100.00", p, "98.00");
    bill("03-404", 77, "5.00", p, "5.00"); // parcel and tax type gone: still listed
    bill("01-002", 1, "1.00", 0, "0");     // not this payment's
    const QList<lh::db::Row> rows = db().rows(PaymentBillsSource(), {p});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["ParID"].toString(), "01-001");
    EXPECT_EQ(rows[0]["Owner"].toString(), "Pat O'Brien"); // the latest owner
    EXPECT_EQ(rows[0]["Location"].toString(), "12 Elm St");
    EXPECT_EQ(rows[0]["Use"].toString(), "R");
    EXPECT_EQ(rows[0]["Type"].toString(), "County");
    EXPECT_EQ(rows[0]["GroupName"].toString(), "County Group");
    EXPECT_EQ(rows[0]["TaxGroupID"].toLongLong(), 1);
    EXPECT_EQ(rows[1]["ParID"].toString(), "03-404");
    EXPECT_TRUE(lh::IsNull(rows[1]["Type"]));
}

TEST_F(Reviews, APaymentOfAParcelIsFoundThroughItsBills)
{
    const qint64 older = payment(at(2026, 2, 1), "0");
    const qint64 newer = payment(at(2026, 5, 1), "0");
    const qint64 elsewhere = payment(at(2026, 9, 1), "0");
    bill("01-001", 1, "1.00", older, "1.00");
    bill("01-001", 2, "1.00", newer, "1.00");
    bill("01-002", 1, "1.00", elsewhere, "1.00");
    bill("01-003", 1, "1.00", 0, "0"); // open bill: no payment
    EXPECT_EQ(LatestPaymentOfParcel(db(), "01-001"), newer);
    EXPECT_EQ(LatestPaymentOfParcel(db(), "01-002"), elsewhere);
    EXPECT_FALSE(LatestPaymentOfParcel(db(), "01-003"));
    EXPECT_FALSE(LatestPaymentOfParcel(db(), "x' or '1'='1"));
}

TEST_F(Reviews, RefundAgeCountsCalendarDaysAndIsEmptyWhileThePaymentIsPending)
{
    const QDateTime today = lh::naive(QDate(2026, 5, 11), QTime(8, 15));
    const qint64 tenDays = payment(lh::naive(QDate(2026, 5, 1), QTime(16, 30)), "0");
    const qint64 ninety = payment(at(2026, 2, 10), "0");
    const qint64 undated = payment(QDateTime(), "0");

    const RefundAge a = ReadRefundAge(db(), tenDays, today);
    EXPECT_EQ(a.days, 10);
    EXPECT_EQ(a.shortText(), "10 Days Ago");
    EXPECT_FALSE(a.longWording());
    EXPECT_EQ(a.posted, lh::naive(QDate(2026, 5, 1), QTime(16, 30)));

    const RefundAge b = ReadRefundAge(db(), ninety, today);
    EXPECT_EQ(b.days, 90);
    EXPECT_TRUE(b.longWording());

    // Waiting for its payment (PaymentID 0), its payment gone or undated: nothing to show.
    for (qint64 id : {qint64(0), qint64(999), undated}) {
        const RefundAge none = ReadRefundAge(db(), id, today);
        EXPECT_FALSE(none.posted) << id;
        EXPECT_FALSE(none.days) << id;
        EXPECT_EQ(none.shortText(), "") << id;
        EXPECT_FALSE(none.longWording()) << id;
    }
}

TEST_F(Reviews, SentStateIsSavedWithItsDate)
{
    const QDateTime today = lh::naive(QDate(2026, 5, 11), QTime(8, 15));
    struct Case {
        bool ticked;
        QVariant shown;
        RefundSentState saved;
    } cases[] = {
        {true, lh::Null(), {true, at(2026, 5, 11)}}, // ticked without a date: today
        {true, at(2026, 4, 2), {true, at(2026, 4, 2)}},
        {true, QStringLiteral("4/3/2026"), {true, at(2026, 4, 3)}},
        {false, at(2026, 4, 2), {false, std::nullopt}}, // unticked: the date shown is not kept
        {false, lh::Null(), {false, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefundSentToSave(c.ticked, c.shown, today), c.saved) << c.ticked << c.shown.toString().toStdString();

    // What the screen writes only when it differs from what is stored.
    const qint64 r = refund(payment(at(2026, 5, 1), "0"), "3.00");
    const auto storedRow = [&] { return *db().row("Select Sent, DateCheckMailed From Refunds Where ID = ?", {r}); };
    const RefundSentState sent = RefundSentToSave(true, lh::Null(), today);
    EXPECT_TRUE(RefundSentStateChanged(storedRow().value(0), storedRow().value(1), sent));
    exec("Update Refunds Set Sent = 1, DateCheckMailed = '2026-05-11 00:00:00'");
    EXPECT_TRUE(RefundIsSent(db(), r));
    EXPECT_FALSE(RefundSentStateChanged(storedRow().value(0), storedRow().value(1), sent));
    EXPECT_TRUE(RefundSentStateChanged(storedRow().value(0), storedRow().value(1), {true, at(2026, 5, 12)}));
    // An earlier release's -1 counts as sent.
    lh::test::WrittenByAnEarlierRelease(db(), [&] { exec("Update Refunds Set Sent = -1"); });
    EXPECT_TRUE(RefundIsSent(db(), r));
    EXPECT_FALSE(RefundIsSent(db(), 999));
}

// A refund's amount is part of its payment once the payment is posted.
TEST_F(Reviews, ARefundsAmountIsFixedOnceItsPaymentIsPosted)
{
    EXPECT_FALSE(RefundAmountFixed(0));
    EXPECT_FALSE(RefundAmountChangeProblem(0, QVariant::fromValue(lh::Currency::parse("4.00"))));
    EXPECT_EQ(RefundAmountChangeProblem(0, QStringLiteral("four")), RefundAmountProblem(QStringLiteral("four")));
    EXPECT_TRUE(RefundAmountFixed(7));
    const std::optional<QString> why = RefundAmountChangeProblem(7, QVariant::fromValue(lh::Currency::parse("4.00")));
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->startsWith(QStringLiteral("The Amount of this refund cannot be changed")));
}

} // namespace
