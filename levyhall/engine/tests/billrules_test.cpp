#include "levyhall/engine/billrules.h"

#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/errors.h"
#include "testsupport/python.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using lh::test::at;

using lh::Currency;

QVariant dayValue(int y, int m, int d) { return at(y, m, d); }

const QString kParcel = QStringLiteral("01-001-001.0-001.00");

class BillRules : public ::testing::Test {
protected:
    lh::db::Connection& db() { return sdb_.db(); }

    qint64 addPeriod(QVariant ds, QVariant de, QVariant fs, QVariant fe, QVariant ps, QVariant pe)
    {
        return db().insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, "
                           "PenaltyStart, PenaltyEnd) Values (?,?,?,?,?,?)",
                           {ds, de, fs, fe, ps, pe});
    }
    qint64 addTaxType(QVariant discount, QVariant penalty)
    {
        return db().insert("Insert Into TaxTypes (Type, DiscountPercent, PenaltyPercent) Values ('County',?,?)",
                           {discount, penalty});
    }
    qint64 addBill(const QString& parId, qint64 taxType, qint64 period, int fiscalYear = 2026, bool interim = false)
    {
        return db().insert("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, FiscalYear, Interim) "
                           "Values (?,?,?,?,?)",
                           {parId, taxType, period, fiscalYear, interim});
    }
    qint64 addPricedBill(qint64 taxType, const QVariant& period, const char* face, bool interim = false)
    {
        return db().insert("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, FiscalYear, Interim, "
                           "[Tax Amount]) Values (?,?,?,2026,?,?)",
                           {kParcel, taxType, period, interim, QVariant::fromValue(Currency::parse(QString::fromLatin1(face)))});
    }
    qint64 addPaymentBill(qint64 paymentId)
    {
        return db().insert("Insert Into AssessedValues (ParID, PaymentID, PaymentPending, Paid) Values (?,?,1,0)",
                           {kParcel, paymentId});
    }
    qint64 addCheck(qint64 paymentId, qint64 serviceId, const QString& amount, bool deposited = false, bool cleared = false)
    {
        return db().insert("Insert Into Checks (PaymentID, ServiceID, Amount, Deposited, ClearedBank) "
                           "Values (?,?,?,?,?)",
                           {paymentId, serviceId, QVariant::fromValue(Currency::parse(amount)), deposited, cleared});
    }
    void setCleared(qint64 checkId, bool cleared)
    {
        db().execute("Update Checks Set ClearedBank=? Where ID=?", {cleared, checkId});
    }
    // Paid and PaymentPending of a bill as "paid", "pending" or "open".
    QString billState(qint64 billId)
    {
        const auto r = db().row("Select Paid, PaymentPending From AssessedValues Where ID=?", {billId});
        const bool paid = r->value(0).toBool(), pending = r->value(1).toBool();
        if (paid && !pending)
            return QStringLiteral("paid");
        if (!paid && pending)
            return QStringLiteral("pending");
        if (!paid && !pending)
            return QStringLiteral("open");
        return QStringLiteral("both");
    }

    lh::test::ScratchDatabase sdb_;
};

// ---- pay rate and period name -------------------------------------------------

TEST_F(BillRules, PayWindowsDecideRateAndName)
{
    // Discount Jan 1 - Feb 28, face Feb 28 - Apr 30 (overlapping the
    // discount window by one dayValue), a gap, penalty May 5 - Dec 31.
    const qint64 period = addPeriod(dayValue(2026, 1, 1), dayValue(2026, 2, 28), dayValue(2026, 2, 28), dayValue(2026, 4, 30),
                                    dayValue(2026, 5, 5), dayValue(2026, 12, 31));
    const qint64 type = addTaxType(2, 10);
    addBill(kParcel, type, period);

    struct Case {
        QDateTime date;
        float rate;
        const char* name;
    };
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
    const Case cases[] = {
        {addPeriod(n, dayValue(2026, 2, 28), dayValue(2026, 1, 1), dayValue(2026, 4, 30), n, n), "Face", 1.0f},
        {addPeriod(dayValue(2026, 1, 1), n, n, n, dayValue(2026, 1, 1), dayValue(2026, 3, 1)), "Penalty", 1.1f},
        {addPeriod(n, n, n, n, n, n), "Face", 1.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString parId = QStringLiteral("01-001-001.0-00%1.00").arg(++i);
        addBill(parId, type, c.period);
        SCOPED_TRACE(parId.toStdString());
        EXPECT_EQ(GetPayPeriodName(parId, type, at(2026, 2, 1), db()), QString::fromLatin1(c.name));
        EXPECT_EQ(GetPayRateForParcel(parId, type, at(2026, 2, 1), db()), c.rate);
    }
}

TEST_F(BillRules, EmptyPercentagesCountAsZero)
{
    const qint64 period = addPeriod(dayValue(2026, 1, 1), dayValue(2026, 1, 31), dayValue(2026, 2, 1), dayValue(2026, 2, 28),
                                    dayValue(2026, 3, 1), dayValue(2026, 3, 31));
    const qint64 type = addTaxType(lh::Null(), lh::Null());
    addBill(kParcel, type, period);
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2026, 1, 15), db()), 1.0f);
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2026, 3, 15), db()), 1.0f);
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2026, 3, 15), db()), QStringLiteral("Penalty"));
}

TEST_F(BillRules, APercentageOutOfRangeRefusesPricingNamingTheTaxTypeNeverABillBelowZero)
{
    const qint64 period = addPeriod(dayValue(2026, 1, 1), dayValue(2026, 1, 31), dayValue(2026, 2, 1), dayValue(2026, 2, 28),
                                    dayValue(2026, 3, 1), dayValue(2026, 3, 31));
    // 200 typed for 2.00 would price the discount window below zero; 1e20
    // is beyond what a rate holds; a negative penalty would lower the bill.
    const struct {
        QVariant discount, penalty;
        const char* text;
    } cases[] = {
        {200, 10, "The Tax Type 'County' has a Discount % of 200, outside 0 to 100"},
        {1e20, 10, "The Tax Type 'County' has a Discount % of 1e+20, outside 0 to 100"},
        {-1, 10, "The Tax Type 'County' has a Discount % of -1, outside 0 to 100"},
        {2, -10, "The Tax Type 'County' has a Penalty % of -10, outside 0 to 100"},
        {2, 100.5, "The Tax Type 'County' has a Penalty % of 100.5, outside 0 to 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qint64 type = addTaxType(c.discount, c.penalty);
        const qint64 bill = addPricedBill(type, period, "100.00");
        addBill(kParcel, type, period);
        const std::function<void()> pricings[] = {
            [&] { GetAmountDue(bill, at(2026, 1, 15), db()); },
            [&] { GetAmountDue(bill, at(2026, 2, 15), db()); }, // at face too: the type cannot be trusted
            [&] { GetPayRateForParcel(kParcel, type, at(2026, 1, 15), db()); },
        };
        for (const auto& price : pricings) {
            try {
                price();
                ADD_FAILURE() << "priced";
            } catch (const lh::Error& e) {
                EXPECT_EQ(e.number(), lh::db::ErrValidation);
                EXPECT_TRUE(e.description().startsWith(QString::fromLatin1(c.text))) << qPrintable(e.description());
            }
        }
        db().execute("Delete From AssessedValues");
    }
    // The ends of the range price as they say: nothing in the discount
    // window at 100, twice the face in the penalty window at 100.
    const qint64 type = addTaxType(100, 100);
    const qint64 bill = addPricedBill(type, period, "100.00");
    EXPECT_EQ(GetAmountDue(bill, at(2026, 1, 15), db()), Currency());
    EXPECT_EQ(GetAmountDue(bill, at(2026, 3, 15), db()), Currency::parse(QStringLiteral("200")));

    // The screen's check names its box.
    using lh::engine::TaxTypePercent;
    EXPECT_EQ(lh::engine::TaxTypePercentProblem(TaxTypePercent::Discount, 200), QStringLiteral("Discount % takes a percentage from 0 to 100."));
    EXPECT_EQ(lh::engine::TaxTypePercentProblem(TaxTypePercent::Penalty, -0.01), QStringLiteral("Penalty % takes a percentage from 0 to 100."));
    EXPECT_EQ(lh::engine::TaxTypePercentProblem(TaxTypePercent::Penalty, QStringLiteral("ten")), QStringLiteral("Penalty % takes a percentage from 0 to 100."));
    EXPECT_FALSE(lh::engine::TaxTypePercentProblem(TaxTypePercent::Discount, lh::Null()));
    EXPECT_FALSE(lh::engine::TaxTypePercentProblem(TaxTypePercent::Discount, 2.5));
}

TEST_F(BillRules, OneBillDecidesForAllBillsOfTheParcelAndTaxType)
{
    const qint64 type = addTaxType(2, 10);
    const qint64 p2027 = addPeriod(dayValue(2027, 1, 1), dayValue(2027, 2, 28), dayValue(2027, 3, 1), dayValue(2027, 4, 30),
                                   dayValue(2027, 5, 1), dayValue(2027, 12, 31));
    const qint64 p2026 = addPeriod(dayValue(2026, 1, 1), dayValue(2026, 2, 28), dayValue(2026, 3, 1), dayValue(2026, 4, 30),
                                   dayValue(2026, 5, 1), dayValue(2026, 12, 31));
    const qint64 interim = addPeriod(dayValue(2027, 6, 1), dayValue(2027, 6, 30), dayValue(2027, 7, 1), dayValue(2027, 7, 31),
                                     dayValue(2027, 8, 1), dayValue(2027, 12, 31));
    // The newer year's ordinary bill decides, whatever order the rows came in.
    addBill(kParcel, type, interim, 2027, true);
    addBill(kParcel, type, p2027, 2027);
    addBill(kParcel, type, p2026, 2026);

    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2027, 1, 15), db()), QStringLiteral("Discount"));
    EXPECT_EQ(GetPayPeriodName(kParcel, type, at(2026, 1, 15), db()), QStringLiteral("Face")); // the 2026 windows are not used
    EXPECT_EQ(GetPayRateForParcel(kParcel, type, at(2027, 6, 15), db()), 1.1f);               // nor the interim bill's

    // Bills of another tax type or parcel do not count.
    const qint64 other = addTaxType(5, 5);
    EXPECT_THROW(GetPayRateForParcel(kParcel, other, at(2027, 1, 15), db()), lh::Error);
}

TEST_F(BillRules, NoBillWithAPaymentPeriodIsNoCurrentRecord)
{
    const qint64 type = addTaxType(2, 10);
    addBill(QStringLiteral("01-001-001.0-009.00"), type, 9999); // its payment period does not exist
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
                EXPECT_EQ(e.number(), lh::db::ErrNoCurrentRecord);
            }
        }
    }
}

// ---- pricing of one bill ------------------------------------------------------------

// Python side: each line is "face percent window" (window D, F or P); the
// answer is the rate and the amount due, face x rate rounded to cents with
// halves away from zero.
const char* kAmountDue = R"(
import sys
from decimal import Decimal, ROUND_HALF_UP
for line in sys.stdin:
    face, pct, window = line.split()
    rate = {'D': 1 - Decimal(pct) / 100, 'F': Decimal(1), 'P': 1 + Decimal(pct) / 100}[window]
    due = (Decimal(face) * rate).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)
    print(format(rate.normalize(), 'f'), format(due, 'f'))
)";

TEST_F(BillRules, EachBillIsPricedByItsOwnPeriodExactlyToTheCent)
{
    // The ordinary bills' windows: discount Jan 1 - Feb 28, face Mar 1 -
    // Apr 30, penalty May 1 - Dec 31. The interim bill's: discount Jun 1 -
    // Jun 30, face Jul 1 - Jul 31, penalty Aug 1 - Dec 31.
    const qint64 ordinary = addPeriod(dayValue(2026, 1, 1), dayValue(2026, 2, 28), dayValue(2026, 3, 1), dayValue(2026, 4, 30),
                                      dayValue(2026, 5, 1), dayValue(2026, 12, 31));
    const qint64 interimPeriod = addPeriod(dayValue(2026, 6, 1), dayValue(2026, 6, 30), dayValue(2026, 7, 1), dayValue(2026, 7, 31),
                                           dayValue(2026, 8, 1), dayValue(2026, 12, 31));
    const qint64 county = addTaxType(2, 10);
    const qint64 school = db().insert("Insert Into TaxTypes (Type, DiscountPercent, PenaltyPercent) "
                                      "Values ('School', 2.5, 10.25)");
    // Faces above 4,000 dollars whose lines end in half a cent.
    const qint64 countyBill = addPricedBill(county, ordinary, "4000.25");   // x 0.98 = 3920.245
    const qint64 countyBill2 = addPricedBill(county, ordinary, "4500.15");  // x 1.1 = 4950.165
    const qint64 interimBill = addPricedBill(county, interimPeriod, "1234.55", true);
    const qint64 schoolBill = addPricedBill(school, ordinary, "4321.70");   // x 0.975 = 4213.6575
    const qint64 noPeriod = addPricedBill(county, lh::Null(), "500.05");
    const qint64 lostPeriod = addPricedBill(county, 9999, "777.77");

    struct Case {
        qint64 bill;
        QDateTime date;
        const char* period;
        const char* percent; // of the window the date lies in
    };
    const Case cases[] = {
        {countyBill, at(2026, 1, 1), "Discount", "2"},
        {countyBill, at(2026, 2, 28), "Discount", "2"},
        {countyBill, at(2026, 2, 28, 0, 0, 1), "Face", "0"}, // between the windows
        {countyBill, at(2026, 3, 1), "Face", "0"},
        {countyBill, at(2026, 4, 30), "Face", "0"},
        {countyBill, at(2026, 5, 1), "Penalty", "10"},
        {countyBill, at(2026, 12, 31), "Penalty", "10"},
        {countyBill, at(2026, 12, 31, 9), "Face", "0"},      // after the last window
        {countyBill, at(2025, 12, 31, 23, 59, 59), "Face", "0"},
        {countyBill2, at(2026, 2, 1), "Discount", "2"},
        {countyBill2, at(2026, 6, 15), "Penalty", "10"},
        // The interim bill has its own windows, whatever the parcel's
        // ordinary bill of the same tax type says on that dayValue.
        {interimBill, at(2026, 6, 1), "Discount", "2"},
        {interimBill, at(2026, 6, 30), "Discount", "2"},
        {interimBill, at(2026, 7, 1), "Face", "0"},
        {interimBill, at(2026, 7, 31), "Face", "0"},
        {interimBill, at(2026, 8, 1), "Penalty", "10"},
        {interimBill, at(2026, 2, 1), "Face", "0"},
        // A fractional percentage is taken exactly.
        {schoolBill, at(2026, 1, 20), "Discount", "2.5"},
        {schoolBill, at(2026, 9, 20), "Penalty", "10.25"},
        // A bill without a payment period row is at face, never an error.
        {noPeriod, at(2026, 1, 20), "Face", "0"},
        {lostPeriod, at(2026, 9, 20), "Face", "0"},
    };
    QStringList lines;
    for (const Case& c : cases) {
        const Currency face = lh::engine::LoadBillPricing(c.bill, db()).face;
        lines << QStringLiteral("%1 %2 %3").arg(face.toString(), QString::fromLatin1(c.percent), QString::fromLatin1(c.period).left(1));
    }
    const QStringList expected = lh::test::python(QString::fromLatin1(kAmountDue), lines);
    ASSERT_EQ(expected.size(), lines.size()) << "python3 did not answer";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(lines[i].toStdString() + " on " + c.date.toString(Qt::ISODate).toStdString());
        const QStringList want = expected[i].split(' ');
        EXPECT_EQ(GetPayPeriodNameForBill(c.bill, c.date, db()), QString::fromLatin1(c.period));
        EXPECT_EQ(GetPayRateForBill(c.bill, c.date, db()).toString(), want[0]);
        EXPECT_EQ(GetAmountDue(c.bill, c.date, db()), Currency::parse(want[1]));
    }

    // The parcel-wide rate prices the interim bill by the ordinary bill's
    // windows; the bill's own pricing does not.
    EXPECT_EQ(GetPayPeriodName(kParcel, county, at(2026, 6, 15), db()), QStringLiteral("Penalty"));
    EXPECT_EQ(GetPayPeriodNameForBill(interimBill, at(2026, 6, 15), db()), QStringLiteral("Discount"));

    EXPECT_EQ(lh::test::errorNumber([&] { GetAmountDue(424242, at(2026, 1, 1), db()); }), lh::db::ErrNoCurrentRecord);
}

TEST_F(BillRules, AmountDueRoundsHalfCentsAwayFromZero)
{
    using lh::engine::AmountDue;
    EXPECT_EQ(AmountDue(Currency::parse("4000.25"), lh::Rate::parse("0.98")), Currency::parse("3920.25"));
    EXPECT_EQ(AmountDue(Currency::parse("-4000.25"), lh::Rate::parse("0.98")), Currency::parse("-3920.25"));
    EXPECT_EQ(AmountDue(Currency::parse("4000.2449"), lh::Rate::one()), Currency::parse("4000.24"));
    // A total is the sum of rounded lines.
    const Currency line = AmountDue(Currency::parse("0.25"), lh::Rate::parse("0.98")); // 0.245
    EXPECT_EQ(line * qint64(2), Currency::parse("0.50"));
}

// ---- paid state ---------------------------------------------------------------

TEST_F(BillRules, PaymentIsPaidOnceEveryCheckHasCleared)
{
    const qint64 payment = 7;
    const qint64 bill1 = addPaymentBill(payment);
    const qint64 bill2 = addPaymentBill(payment);
    db().execute("Update AssessedValues Set RemittalID=3, Remitted=1 Where ID=?", {bill2});
    const qint64 otherBill = addPaymentBill(8);
    const qint64 c1 = addCheck(payment, 0, "10.00", true, true);
    const qint64 c2 = addCheck(payment, 0, "20.00", true, true);
    const qint64 c3 = addCheck(payment, 0, "30.00", true, false);
    addCheck(8, 0, "5.00", true, true);

    UpdatePaymentPaidStatus(c1, db());
    EXPECT_EQ(billState(bill1), "pending");
    EXPECT_EQ(billState(bill2), "pending");

    setCleared(c3, true);
    UpdatePaymentPaidStatus(c3, db());
    EXPECT_EQ(billState(bill1), "paid");
    EXPECT_EQ(billState(bill2), "paid"); // remitted bills of the payment are written too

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
    const qint64 open = db().insert("Insert Into AssessedValues (ParID) Values (?)", {kParcel});
    const qint64 pending = addPaymentBill(4);
    addCheck(4, 0, "1.00");
    const qint64 service = addCheck(0, 5, "12.00", true, true);
    const qint64 nullPayment = db().insert("Insert Into Checks (PaymentID, ServiceID, ClearedBank) Values (Null, 6, 1)");

    for (qint64 id : {service, nullPayment, qint64(424242)}) {
        UpdatePaymentPaidStatus(id, db());
        EXPECT_EQ(billState(open), "open");
        EXPECT_EQ(billState(pending), "pending");
    }
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(BillRules, PaidStateLandsWholeOrNotAtAll)
{
    const qint64 payment = 7;
    const qint64 bill1 = addPaymentBill(payment);
    const qint64 bill2 = addPaymentBill(payment);
    const qint64 check = addCheck(payment, 0, "10.00", true, true);
    // The second bill's row refuses the write, as a locked or damaged row would.
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Paid ON AssessedValues "
                                                       "WHEN NEW.ID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                            .arg(bill2)));
    EXPECT_THROW(UpdatePaymentPaidStatus(check, db()), lh::Error);
    EXPECT_EQ(billState(bill1), "pending"); // the first bill was not left paid on its own
    EXPECT_EQ(billState(bill2), "pending");
    EXPECT_FALSE(db().inTransaction());

    db().executeScript("DROP TRIGGER Refuse");
    UpdatePaymentPaidStatus(check, db());
    EXPECT_EQ(billState(bill1), "paid");
    EXPECT_EQ(billState(bill2), "paid");
}

TEST_F(BillRules, PaidStateFollowsTheChecksWhileAnotherWorkstationClears)
{
    // Two workstations clear and un-clear the two checks of one payment
    // again and again, each updating the paid state after its change. After
    // both are done the bills must show the state of the checks as they
    // ended, whoever wrote last.
    const qint64 payment = 7;
    const qint64 bill = addPaymentBill(payment);
    const qint64 mine = addCheck(payment, 0, "10.00", true, false);
    const qint64 theirs = addCheck(payment, 0, "20.00", true, false);

    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/engine_peer"),
               {QStringLiteral("toggle"), sdb_.path(), QString::number(theirs), QStringLiteral("151")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    for (int i = 0; i < 150; ++i) {
        db().execute("Update Checks Set ClearedBank = 1 - coalesce(ClearedBank, 0) Where ID=?", {mine});
        UpdatePaymentPaidStatus(mine, db());
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    EXPECT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed(), QStringLiteral("done"));

    const int cleared = db().value("Select Count(*) From Checks Where ClearedBank<>0").toInt();
    EXPECT_EQ(cleared, 1); // an even number of flips of mine, an odd number of theirs
    EXPECT_EQ(billState(bill), "pending");
    // Clearing mine now makes the payment paid.
    setCleared(mine, true);
    UpdatePaymentPaidStatus(mine, db());
    EXPECT_EQ(billState(bill), "paid");
}

// ---- cash on hand ----------------------------------------------------------------

TEST_F(BillRules, CashOnHandOnAnEmptyDatabaseIsZero)
{
    EXPECT_EQ(GetCashOnHand(db()), Currency());
}

TEST_F(BillRules, CashOnHandCountsPaymentsServicesAndDeposits)
{
    auto money = [](const char* text) { return QVariant::fromValue(Currency::parse(QString::fromLatin1(text))); };
    db().execute("Insert Into Payments (CashAmount) Values (?)", {money("60.10")});
    db().execute("Insert Into Payments (CashAmount) Values (?)", {money("39.90")});
    db().execute("Insert Into Payments (CashAmount) Values (Null)");
    db().execute("Insert Into Services (CashAmount) Values (?)", {money("20.00")});
    db().execute("Insert Into BankDeposits (CashAmount) Values (?)", {money("50.00")});
    // Checks never were cash in the drawer: a deposited service check is
    // part of the deposit's check amount, not of its cash.
    addCheck(0, 3, "5.00", true, false);
    addCheck(0, 4, "7.00", false, false);
    addCheck(9, 0, "11.00", true, true);
    addCheck(9, 0, "13.00", false, false);
    EXPECT_EQ(GetCashOnHand(db()), Currency::parse("70.00"));

    // Kept to the ten-thousandth, not rounded to cents.
    for (int i = 0; i < 10; ++i)
        db().execute("Insert Into Services (CashAmount) Values (?)", {money("0.1001")});
    EXPECT_EQ(GetCashOnHand(db()), Currency::parse("71.001"));
}

TEST_F(BillRules, CashOnHandOutOfTheMoneyRangeIsOverflow)
{
    db().execute("Insert Into Payments (CashAmount) Values (500000000000000)");
    db().execute("Insert Into Payments (CashAmount) Values (500000000000000)");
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
    std::shuffle(receipts.begin(), receipts.end(), *QRandomGenerator::global());
    {
        lh::db::Transaction tx(db());
        for (int r : receipts)
            db().execute("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,?,1,9)",
                         {kParcel, r});
        // Unselected bills with a stale page and without one.
        db().execute("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,5,0,3)", {kParcel});
        db().execute("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,6,Null,Null)",
                     {kParcel});
        tx.commit();
    }

    NumberRemittancePages(db());
    for (const auto& row : db().rows("Select ReceiptNumber, Selected, ReportPage From AssessedValues")) {
        const int receipt = row.value(0).toInt();
        const int expected = row.value(1).toBool() ? (receipt <= 50 ? 2 : receipt <= 100 ? 3 : 4) : 0;
        EXPECT_EQ(row.value(2).toInt(), expected) << "receipt " << receipt;
        EXPECT_FALSE(lh::IsNull(row.value(2)));
    }

    db().execute("Update AssessedValues Set Selected=0");
    NumberRemittancePages(db());
    EXPECT_EQ(db().value("Select Count(*) From AssessedValues Where ReportPage Is Null Or ReportPage<>0").toInt(), 0);
}

TEST_F(BillRules, PageNumbersLandWholeOrNotAtAll)
{
    for (int r = 1; r <= 60; ++r)
        db().execute("Insert Into AssessedValues (ParID, ReceiptNumber, Selected, ReportPage) Values (?,?,?,9)",
                     {kParcel, r, r != 7});
    // Page 3 cannot be written: the pages reset to 0 must come back.
    db().executeScript("CREATE TRIGGER Refuse BEFORE UPDATE OF ReportPage ON AssessedValues "
                       "WHEN NEW.ReportPage = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(NumberRemittancePages(db()), lh::Error);
    EXPECT_EQ(db().value("Select Count(*) From AssessedValues Where ReportPage=9").toInt(), 60);
    EXPECT_FALSE(db().inTransaction());
}

} // namespace
