/*
 * Tests the bill rules against a scratch database: the pay rate and period name chosen from a
 * bill's payment windows, the paid state written from cleared checks, cash on hand, and remittance
 * page numbers. A fixture inserts payment periods, tax types, bills and checks through small
 * helpers and reads a bill's Paid and PaymentPending flags back as one word. Each test builds its
 * own rows, calls the routine with the fixture's connection, and checks the values or the
 * lh::Error number it raises. The last test checks that the routines fall back to the program
 * database when no connection is passed.
 */
#include "levyhall/parcels/billrules.h"

#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <vector>

namespace {

using lh::Currency;

// Builds a date-time from calendar fields through lh::naive, with the time of day defaulting to
// midnight.
QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return lh::naive(QDate(y, m, d), QTime(hh, mm, ss));
}
// Wraps a midnight date in a QVariant so it can be passed straight into the insert parameters.
QVariant day(int y, int m, int d) { return at(y, m, d); }

const QString kParcel = QStringLiteral("01-001-001.0-001.00");

class BillRules : public ::testing::Test {
protected:
    lh::db::Connection& db() { return sdb_.db(); }

    // Takes the six window bounds as QVariants so a test can pass lh::Null() for any of them; it
    // returns the new period's ID.
    qint64 addPeriod(QVariant ds, QVariant de, QVariant fs, QVariant fe, QVariant ps, QVariant pe)
    {
        return db().insert(QStringLiteral("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, "
                                          "PenaltyStart, PenaltyEnd) Values (?,?,?,?,?,?)"),
                           {ds, de, fs, fe, ps, pe});
    }
    qint64 addTaxType(QVariant discount, QVariant penalty)
    {
        // Every tax type is inserted as "County"; only the two percentages vary, and either can be
        // Null.
        return db().insert(QStringLiteral("Insert Into TaxTypes (Type, DiscountPercent, PenaltyPercent) Values ('County',?,?)"),
                           {discount, penalty});
    }
    qint64 addBill(const QString& parId, qint64 taxType, qint64 period, int fiscalYear = 2026, bool interim = false)
    {
        // Bills default to fiscal year 2026 and are not interim; the ID returned is the bill's.
        return db().insert(QStringLiteral("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, FiscalYear, Interim) "
                                          "Values (?,?,?,?,?)"),
                           {parId, taxType, period, fiscalYear, interim});
    }
    qint64 addPaymentBill(qint64 paymentId)
    {
        // A payment's bill starts with PaymentPending 1 and Paid 0, which billState reports as
        // "pending".
        return db().insert(QStringLiteral("Insert Into AssessedValues (ParID, PaymentID, PaymentPending, Paid) Values (?,?,1,0)"),
                           {kParcel, paymentId});
    }
    qint64 addCheck(qint64 paymentId, qint64 serviceId, const QString& amount, bool deposited = false, bool cleared = false)
    {
        // The amount is parsed from text into Currency, so tests write money exactly, for example
        // "10.00".
        return db().insert(QStringLiteral("Insert Into Checks (PaymentID, ServiceID, Amount, Deposited, ClearedBank) "
                                          "Values (?,?,?,?,?)"),
                           {paymentId, serviceId, QVariant::fromValue(Currency::parse(amount)), deposited, cleared});
    }
    void setCleared(qint64 checkId, bool cleared)
    {
        db().execute(QStringLiteral("Update Checks Set ClearedBank=? Where ID=?"), {cleared, checkId});
    }
    // Paid and PaymentPending of a bill as "paid", "pending" or "open".
    QString billState(qint64 billId)
    {
        const auto r = db().row(QStringLiteral("Select Paid, PaymentPending From AssessedValues Where ID=?"), {billId});
        const bool paid = r->value(0).toBool(), pending = r->value(1).toBool();
        if (paid && !pending)
            return QStringLiteral("paid");
        if (!paid && pending)
            return QStringLiteral("pending");
        if (!paid && !pending)
            return QStringLiteral("open");
        // "both" is reached only when Paid and PaymentPending are both set; none of the tests
        // expect it.
        return QStringLiteral("both");
    }

    lh::test::ScratchDatabase sdb_;
};

// ---- pay rate and period name -------------------------------------------------

TEST_F(BillRules, PayWindowsDecideRateAndName)
{
    // Discount Jan 1 - Feb 28, face Feb 28 - Apr 30 (overlapping the
    // discount window by one day), a gap, penalty May 5 - Dec 31.
    const qint64 period = addPeriod(day(2026, 1, 1), day(2026, 2, 28), day(2026, 2, 28), day(2026, 4, 30),
                                    day(2026, 5, 5), day(2026, 12, 31));
    // Discount 2 and penalty 10 are whole percents, giving rates of 0.98 in the discount window
    // and 1.1 in the penalty window.
    const qint64 type = addTaxType(2, 10);
    addBill(kParcel, type, period);

    struct Case {
        QDateTime date;
        float rate;
        const char* name;
    };
    // Each case names a moment and the rate and name expected. Window ends count up to midnight of
    // their day, and any moment outside every window gets rate 1.0 and "Face".
    const Case cases[] = {
        {at(2025, 12, 31, 23, 59, 59), 1.0f, "Face"},  // before the discount window
        {at(2026, 1, 1), 0.98f, "Discount"},           // start counts
        {at(2026, 2, 28), 0.98f, "Discount"},          // end at midnight counts; overlap goes to discount
        {at(2026, 2, 28, 0, 0, 1), 1.0f, "Face"},      // a second after midnight lies after the discount end
        {at(2026, 4, 30), 1.0f, "Face"},
        {at(2026, 5, 2, 12), 1.0f, "Face"},            // in the gap
        {at(2026, 5, 5), 1.1f, "Penalty"},
        {at(2026, 12, 31), 1.1f, "Penalty"},
        {at(2026, 12, 31, 15), 1.0f, "Face"},          // after the penalty end
        {QDateTime(), 1.0f, "Face"},                   // no date at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        // The rate is compared as a float, exactly as the routine returns it, so 0.98f must match
        // to the last bit.
        EXPECT_EQ(GetPayRateForParcel(kParcel, type, c.date, db()), c.rate);
        EXPECT_EQ(GetPayPeriodName(kParcel, type, c.date, db()), QString::fromLatin1(c.name));
    }
    // The rate is the single-precision value, not the double one.
    EXPECT_NE(double(GetPayRateForParcel(kParcel, type, at(2026, 1, 10), db())), 0.98);

    // A local-time date is taken by its wall-clock fields.
    EXPECT_EQ(GetPayPeriodName(kParcel, type, QDateTime(QDate(2026, 2, 28), QTime(0, 0), Qt::LocalTime), db()),
              QStringLiteral("Discount"));
}

TEST_F(BillRules, WindowWithAMissingEndContainsNothing)
{
    const QVariant n = lh::Null();
    const qint64 type = addTaxType(2, 10);
    struct Case {
        qint64 period;
        const char* name;
        float rate;
    };
    // Each case leaves one end of a window Null. A window with a Null end never contains 1
    // February, so the first case falls to Face, the second skips its discount and lands in
    // Penalty, and the third lands nowhere and defaults to Face at 1.0.
    const Case cases[] = {
        {addPeriod(n, day(2026, 2, 28), day(2026, 1, 1), day(2026, 4, 30), n, n), "Face", 1.0f},
        {addPeriod(day(2026, 1, 1), n, n, n, day(2026, 1, 1), day(2026, 3, 1)), "Penalty", 1.1f},
        {addPeriod(n, n, n, n, n, n), "Face", 1.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets its own parcel id, built from the running counter, so each looks up only
        // its own bill.
        const QString parId = QStringLiteral("01-001-001.0-00%1.00").arg(++i);
        addBill(parId, type, c.period);
        SCOPED_TRACE(parId.toStdString());
        EXPECT_EQ(GetPayPeriodName(parId, type, at(2026, 2, 1), db()), QString::fromLatin1(c.name));
        EXPECT_EQ(GetPayRateForParcel(parId, type, at(2026, 2, 1), db()), c.rate);
    }
}

TEST_F(BillRules, EmptyPercentagesCountAsZero)
{
    const qint64 period = addPeriod(day(2026, 1, 1), day(2026, 1, 31), day(2026, 2, 1), day(2026, 2, 28),
                                    day(2026, 3, 1), day(2026, 3, 31));
    const qint64 type = addTaxType(lh::Null(), lh::Null());
    addBill(kParcel, type, period);
    // With both percentages Null, the rate is 1.0 in the discount and penalty windows alike, while
    // the period name still follows the windows.
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2026, 1, 15), db()), 1.0f);
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2026, 3, 15), db()), 1.0f);
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2026, 3, 15), db()), QStringLiteral("Penalty"));
}

TEST_F(BillRules, OneBillDecidesForAllBillsOfTheParcelAndTaxType)
{
    const qint64 type = addTaxType(2, 10);
    const qint64 p2027 = addPeriod(day(2027, 1, 1), day(2027, 2, 28), day(2027, 3, 1), day(2027, 4, 30),
                                   day(2027, 5, 1), day(2027, 12, 31));
    const qint64 p2026 = addPeriod(day(2026, 1, 1), day(2026, 2, 28), day(2026, 3, 1), day(2026, 4, 30),
                                   day(2026, 5, 1), day(2026, 12, 31));
    const qint64 interim = addPeriod(day(2027, 6, 1), day(2027, 6, 30), day(2027, 7, 1), day(2027, 7, 31),
                                     day(2027, 8, 1), day(2027, 12, 31));
    // The newer year's ordinary bill decides, whatever order the rows came in.
    addBill(kParcel, type, interim, 2027, true);
    addBill(kParcel, type, p2027, 2027);
    addBill(kParcel, type, p2026, 2026);

    // The 2027 ordinary bill decides. 15 January 2027 is in its discount window, 15 January 2026
    // falls outside all of its windows, and 15 June 2027 is in its penalty window (1.1) rather
    // than the interim bill's discount window.
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2027, 1, 15), db()), QStringLiteral("Discount"));
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2026, 1, 15), db()), QStringLiteral("Face")); // the 2026 windows are not used
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2027, 6, 15), db()), 1.1f);               // nor the interim bill's

    // Bills of another tax type or parcel do not count.
    const qint64 other = addTaxType(5, 5);
    // The parcel has no bill of the second tax type, so the rate lookup raises lh::Error instead
    // of returning a default.
    EXPECT_THROW(GetPayRateForParcel(kParcel, other, at(2027, 1, 15), db()), lh::Error);
}

TEST_F(BillRules, NoBillWithAPaymentPeriodIsNoCurrentRecord)
{
    const qint64 type = addTaxType(2, 10);
    // Payment period 9999 is never inserted, so this bill has a tax type but no windows to read.
    addBill(QStringLiteral("01-001-001.0-009.00"), type, 9999); // its payment period does not exist
    // The three ids cover no bill at all, a bill whose period is missing, and an id containing a
    // quote and SQL text. The last is expected to be matched as a plain value and so to find no
    // bill either.
    const QString parcels[] = {kParcel, QStringLiteral("01-001-001.0-009.00"), QStringLiteral("O'Brien' Or 1=1 --")};
    for (const QString& parId : parcels) {
        SCOPED_TRACE(parId.toStdString());
        for (int which = 0; which < 2; ++which) {
            try {
                if (which == 0)
                    GetPayRateForParcel(parId, type, at(2026, 1, 1), db());
                else
                    GetPayPeriodName(parId, type, at(2026, 1, 1), db());
                ADD_FAILURE() << "no error raised";
            } catch (const lh::Error& e) {
                // Both routines are expected to raise the database's no-current-record error for
                // every one of the three ids.
                EXPECT_EQ(e.number(), lh::db::ErrNoCurrentRecord);
            }
        }
    }
}

// ---- paid state ---------------------------------------------------------------

TEST_F(BillRules, PaymentIsPaidOnceEveryCheckHasCleared)
{
    const qint64 payment = 7;
    const qint64 bill1 = addPaymentBill(payment);
    const qint64 bill2 = addPaymentBill(payment);
    // The second bill is marked remitted, to show that the paid state is still written to a bill
    // that has been remitted.
    db().execute(QStringLiteral("Update AssessedValues Set RemittalID=3, Remitted=1 Where ID=?"), {bill2});
    const qint64 otherBill = addPaymentBill(8);
    const qint64 c1 = addCheck(payment, 0, "10.00", true, true);
    const qint64 c2 = addCheck(payment, 0, "20.00", true, true);
    const qint64 c3 = addCheck(payment, 0, "30.00", true, false);
    // Payment 8's single check is cleared, but the routine is only called with checks of payment 7
    // below, so payment 8's bill must stay pending.
    addCheck(8, 0, "5.00", true, true);

    // Two of payment 7's three checks have cleared, so its bills stay pending until the third one
    // clears.
    UpdatePaymentPaidStatus(c1, db());
    EXPECT_EQ(billState(bill1), "pending");
    EXPECT_EQ(billState(bill2), "pending");

    setCleared(c3, true);
    UpdatePaymentPaidStatus(c3, db());
    EXPECT_EQ(billState(bill1), "paid");
    EXPECT_EQ(billState(bill2), "paid"); // remitted bills of the payment are written too

    // Un-clearing one check sends both bills back to pending, so the paid state can move in either
    // direction.
    setCleared(c2, false);
    UpdatePaymentPaidStatus(c2, db());
    EXPECT_EQ(billState(bill1), "pending");
    EXPECT_EQ(billState(bill2), "pending");

    EXPECT_EQ(billState(otherBill), "pending"); // another payment's bill is left alone
}

TEST_F(BillRules, CheckWithoutAPaymentChangesNoBill)
{
    // Open bills carry PaymentID 0, as does a service check: clearing the
    // service check must not touch them.
    const qint64 open = db().insert(QStringLiteral("Insert Into AssessedValues (ParID) Values (?)"), {kParcel});
    const qint64 pending = addPaymentBill(4);
    addCheck(4, 0, "1.00");
    const qint64 service = addCheck(0, 5, "12.00", true, true);
    // The three ids passed below cover a service check with PaymentID 0, a check with a Null
    // PaymentID and an ID with no check at all.
    const qint64 nullPayment = db().insert(QStringLiteral("Insert Into Checks (PaymentID, ServiceID, ClearedBank) Values (Null, 6, 1)"));

    for (qint64 id : {service, nullPayment, qint64(424242)}) {
        UpdatePaymentPaidStatus(id, db());
        EXPECT_EQ(billState(open), "open");
        EXPECT_EQ(billState(pending), "pending");
    }
    // No call may leave a transaction open on the connection, even when it changes nothing.
    EXPECT_FALSE(db().inTransaction());
}

// ---- cash on hand ----------------------------------------------------------------

TEST_F(BillRules, CashOnHandOnAnEmptyDatabaseIsZero)
{
    // With no rows in any table, the sum is Currency's default value rather than an error or Null.
    EXPECT_EQ(GetCashOnHand(db()), Currency());
}

TEST_F(BillRules, CashOnHandCountsPaymentsServicesDepositsAndDepositedServiceChecks)
{
    auto money = [](const char* text) { return QVariant::fromValue(Currency::parse(QString::fromLatin1(text))); };
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (?)"), {money("60.10")});
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (?)"), {money("39.90")});
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (Null)"));
    db().execute(QStringLiteral("Insert Into Services (CashAmount) Values (?)"), {money("20.00")});
    db().execute(QStringLiteral("Insert Into BankDeposits (CashAmount) Values (?)"), {money("50.00")});
    addCheck(0, 3, "5.00", true, false);   // deposited service check: counts
    addCheck(0, 4, "7.00", false, false);  // undeposited service check: does not
    addCheck(9, 0, "11.00", true, true);   // payment checks never count, cleared or not
    addCheck(9, 0, "13.00", false, false);
    // Payments give 60.10 + 39.90 = 100.00 (the Null amount adds nothing) and services add 20.00,
    // for 120.00. Subtracting the 50.00 deposit and the 5.00 deposited service check leaves 65.00;
    // the undeposited service check and the payment checks do not enter.
    EXPECT_EQ(GetCashOnHand(db()), Currency::parse("65.00"));

    // Kept to the ten-thousandth, not rounded to cents.
    for (int i = 0; i < 10; ++i)
        db().execute(QStringLiteral("Insert Into Services (CashAmount) Values (?)"), {money("0.1001")});
    // Ten services of 0.1001 add 1.001, giving 66.001, so the total keeps four decimal places.
    EXPECT_EQ(GetCashOnHand(db()), Currency::parse("66.001"));
}

TEST_F(BillRules, CashOnHandOutOfTheMoneyRangeIsOverflow)
{
    // Two amounts of 500,000,000,000,000 sum to 1,000,000,000,000,000, which the test expects to
    // fall outside the Currency range.
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (500000000000000)"));
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (500000000000000)"));
    try {
        GetCashOnHand(db());
        ADD_FAILURE() << "no error raised";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

// ---- remittance pages ----------------------------------------------------------------

TEST_F(BillRules, SelectedBillsArePagedInBlocksOfFiftyByReceiptNumber)
{
    std::vector<int> receipts(120);
    for (int i = 0; i < 120; ++i)
        receipts[i] = i + 1;
    // The receipt numbers are inserted in random order, so pages must follow receipt number, not
    // insertion order.
    std::shuffle(receipts.begin(), receipts.end(), *QRandomGenerator::global());
    {
        // All 122 inserts run in one transaction, committed once when every row is in.
        lh::db::Transaction tx(db());
        for (int r : receipts)
            db().execute(QStringLiteral("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,?,1,9)"),
                         {kParcel, r});
        // Unselected bills with a stale page and without one.
        db().execute(QStringLiteral("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,5,0,3)"), {kParcel});
        db().execute(QStringLiteral("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,6,Null,Null)"),
                     {kParcel});
        tx.commit();
    }

    NumberRemittancePages(db());
    for (const auto& row : db().rows(QStringLiteral("Select ReceiptNumber, Selected, ReportPage From AssessedValues"))) {
        const int receipt = row.value(0).toInt();
        // Selected bills are expected to take pages starting at 2: receipts 1 to 50 get page 2, 51
        // to 100 page 3, and 101 to 120 page 4. Every unselected bill is expected to get page 0.
        const int expected = row.value(1).toBool() ? (receipt <= 50 ? 2 : receipt <= 100 ? 3 : 4) : 0;
        EXPECT_EQ(row.value(2).toInt(), expected) << "receipt " << receipt;
        // Bills that had a Null page, or Null for Selected, must come out with a number, not Null.
        EXPECT_FALSE(lh::IsNull(row.value(2)));
    }

    // Once no bill is selected, every page must be set to 0, with none left Null or stale.
    db().execute(QStringLiteral("Update AssessedValues Set Selected=0"));
    NumberRemittancePages(db());
    EXPECT_EQ(db().value(QStringLiteral("Select Count(*) From AssessedValues Where ReportPage Is Null Or ReportPage<>0")).toInt(), 0);
}

TEST_F(BillRules, RoutinesUseTheProgramDatabaseByDefault)
{
    // The scratch database becomes the program database, so the calls below, which pass no
    // connection, read the rows inserted through db().
    sdb_.makeProgramDatabase();
    const qint64 period = addPeriod(day(2026, 1, 1), day(2026, 1, 31), day(2026, 2, 1), day(2026, 2, 28),
                                    day(2026, 3, 1), day(2026, 3, 31));
    const qint64 type = addTaxType(2, 10);
    addBill(kParcel, type, period);
    db().execute(QStringLiteral("Insert Into Payments (CashAmount) Values (12.5)"));
    // 2 March 2026 lies in this period's penalty window, and the single payment of 12.5 is the
    // whole cash on hand.
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2026, 3, 2)), QStringLiteral("Penalty"));
    EXPECT_EQ(GetCashOnHand(), Currency::parse("12.50"));
}

} // namespace
