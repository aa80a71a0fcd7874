#include "levyhall/engine/billrules.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"

#include <optional>

namespace {

using lh::engine::detail::isBlank;
using lh::engine::detail::whole;

bool inWindow(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end, const QDateTime& date)
{
    if (!start || !end || !date.isValid())
        return false;
    return *start <= date && date <= *end;
}

const lh::db::SqlText kWindowColumns =
    "PaymentPeriods.ID, TaxTypes.DiscountPercent, TaxTypes.PenaltyPercent, "
    "PaymentPeriods.DiscountStart, PaymentPeriods.DiscountEnd, PaymentPeriods.FaceStart, "
    "PaymentPeriods.FaceEnd, PaymentPeriods.PenaltyStart, PaymentPeriods.PenaltyEnd, TaxTypes.Type";

// A percentage as a rate; nothing when it is no number a rate holds.
std::optional<lh::Rate> percentOf(const QVariant& v)
{
    if (isBlank(v))
        return lh::Rate();
    try {
        return lh::Rate::fromVariant(v);
    } catch (const lh::Error&) {
        return std::nullopt;
    }
}

bool percentInRange(const std::optional<lh::Rate>& p)
{
    return p && *p >= lh::Rate() && *p <= lh::Rate::fromInt(lh::engine::kMaxTaxTypePercent);
}

// Fills the windows and percentages from a row that starts with kWindowColumns.
// A percentage out of range refuses the pricing, naming the tax type.
void readWindows(const lh::db::Row& row, int at, lh::engine::BillPricing& p)
{
    using lh::engine::TaxTypePercent;
    p.hasPeriod = !isBlank(row.value(at));
    for (const auto which : {TaxTypePercent::Discount, TaxTypePercent::Penalty}) {
        const QVariant stored = row.value(at + (which == TaxTypePercent::Discount ? 1 : 2));
        const std::optional<lh::Rate> percent = percentOf(stored);
        if (!percentInRange(percent))
            throw lh::Error(lh::db::ErrValidation, QStringLiteral("Tax Types"),
                            QStringLiteral("The Tax Type '%1' has a %2 of %3, outside 0 to %4: its bills cannot be priced. "
                                           "Correct it on the Tax Types screen.")
                                .arg(lh::engine::detail::text(row.value(at + 9)), lh::engine::TaxTypePercentName(which),
                                     stored.toString())
                                .arg(lh::engine::kMaxTaxTypePercent));
        (which == TaxTypePercent::Discount ? p.discountPercent : p.penaltyPercent) = *percent;
    }
    // Each end as the file keeps a date (its stored form); Null closes the window.
    p.discountStart = lh::db::asDate(row.value(at + 3));
    p.discountEnd = lh::db::asDate(row.value(at + 4));
    p.faceStart = lh::db::asDate(row.value(at + 5));
    p.faceEnd = lh::db::asDate(row.value(at + 6));
    p.penaltyStart = lh::db::asDate(row.value(at + 7));
    p.penaltyEnd = lh::db::asDate(row.value(at + 8));
}

// The windows and percentages of the bill that decides for the parcel and
// tax type. The newest fiscal year decides, its ordinary bill before an
// interim one, then the oldest row, so that the order does not depend on
// the engine's plan.
lh::engine::BillPricing parcelPricing(lh::db::Connection& db, const QString& parId, qint64 taxTypeId)
{
    const auto row = db.row(lh::db::SqlText("SELECT %1 "
        "FROM (AssessedValues INNER JOIN PaymentPeriods ON AssessedValues.PaymentPeriodID = PaymentPeriods.ID) "
        "INNER JOIN TaxTypes ON AssessedValues.TaxTypeID = TaxTypes.ID "
        "WHERE AssessedValues.ParID = ? AND AssessedValues.TaxTypeID = ? "
        "ORDER BY AssessedValues.FiscalYear IS NULL, AssessedValues.FiscalYear DESC, "
        "coalesce(AssessedValues.Interim, 0) <> 0, AssessedValues.ID "
        "LIMIT 1").arg(kWindowColumns),
        {parId, taxTypeId});
    if (!row)
        lh::db::raise(lh::db::ErrNoCurrentRecord, QStringLiteral("GetPayRateForParcel"));
    lh::engine::BillPricing p;
    readWindows(*row, 0, p);
    return p;
}

} // namespace

namespace lh::engine {

QString PayPeriodName(PayPeriod period)
{
    switch (period) {
    case PayPeriod::Discount:
        return QStringLiteral("Discount");
    case PayPeriod::Penalty:
        return QStringLiteral("Penalty");
    case PayPeriod::Face:
        break;
    }
    return QStringLiteral("Face");
}

lh::Currency AmountDue(lh::Currency face, const lh::Rate& rate)
{
    return face.times(rate, 2, lh::RoundingMode::HalfAwayFromZero);
}

QString TaxTypePercentName(TaxTypePercent which)
{
    return which == TaxTypePercent::Discount ? QStringLiteral("Discount %") : QStringLiteral("Penalty %");
}

std::optional<QString> TaxTypePercentProblem(TaxTypePercent which, const QVariant& value)
{
    if (percentInRange(percentOf(value)))
        return std::nullopt;
    return QStringLiteral("%1 takes a percentage from 0 to %2.").arg(TaxTypePercentName(which)).arg(kMaxTaxTypePercent);
}

PayPeriod BillPricing::periodOn(const QDateTime& payDate) const
{
    const QDateTime date = lh::naive(payDate);
    if (inWindow(discountStart, discountEnd, date))
        return PayPeriod::Discount;
    if (inWindow(faceStart, faceEnd, date))
        return PayPeriod::Face;
    if (inWindow(penaltyStart, penaltyEnd, date))
        return PayPeriod::Penalty;
    return PayPeriod::Face;
}

lh::Rate BillPricing::rateFor(PayPeriod period) const
{
    switch (period) {
    case PayPeriod::Discount:
        return lh::Rate::one() - lh::Rate::percent(discountPercent);
    case PayPeriod::Penalty:
        return lh::Rate::one() + lh::Rate::percent(penaltyPercent);
    case PayPeriod::Face:
        break;
    }
    return lh::Rate::one();
}

BillPricing LoadBillPricing(qint64 AssessedValuesID, lh::db::Connection& db)
{
    // Left joins: a bill without a payment period or tax type is still priced (at face).
    const auto row = db.row(lh::db::SqlText("SELECT AssessedValues.[Tax Amount], %1 "
        "FROM (AssessedValues LEFT JOIN PaymentPeriods ON AssessedValues.PaymentPeriodID = PaymentPeriods.ID) "
        "LEFT JOIN TaxTypes ON AssessedValues.TaxTypeID = TaxTypes.ID "
        "WHERE AssessedValues.ID = ?").arg(kWindowColumns),
        {AssessedValuesID});
    if (!row)
        lh::db::raise(lh::db::ErrNoCurrentRecord, QStringLiteral("LoadBillPricing"));
    BillPricing p;
    p.billId = AssessedValuesID;
    p.face = row->currency(0);
    readWindows(*row, 1, p);
    return p;
}

} // namespace lh::engine

lh::Rate GetPayRateForBill(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db)
{
    return lh::engine::LoadBillPricing(AssessedValuesID, db).rateOn(PayDate);
}

QString GetPayPeriodNameForBill(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db)
{
    return lh::engine::PayPeriodName(lh::engine::LoadBillPricing(AssessedValuesID, db).periodOn(PayDate));
}

lh::Currency GetAmountDue(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db)
{
    return lh::engine::LoadBillPricing(AssessedValuesID, db).amountDue(PayDate);
}

float GetPayRateForParcel(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db)
{
    return parcelPricing(db, ParID, TaxTypeID).rateOn(PayDate).toFloat();
}

QString GetPayPeriodName(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db)
{
    return lh::engine::PayPeriodName(parcelPricing(db, ParID, TaxTypeID).periodOn(PayDate));
}

void UpdatePaymentPaidStatus(qint64 CheckID, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::UpdatePaymentPaidStatus);
    // One statement reads the check's payment, counts its uncleared checks
    // and writes the state, so no other workstation's clearing can fall
    // between the count and the write. Payment 0 is the payment of every
    // unpaid bill: a service check or no check at all must not touch them.
    lh::db::Transaction tx(db);
    lh::db::ComparedAgain(db, "the payment's checks not cleared");
    db.execute(lh::db::SqlText(
        "UPDATE AssessedValues SET Paid = Payment.Cleared, PaymentPending = 1 - Payment.Cleared "
        "FROM (SELECT c.PaymentID AS ID, "
        "             NOT EXISTS (SELECT 1 FROM Checks k WHERE k.PaymentID = c.PaymentID AND %1) AS Cleared "
        "      FROM Checks c WHERE c.ID = ? AND coalesce(c.PaymentID, 0) <> 0) AS Payment "
        "WHERE AssessedValues.PaymentID = Payment.ID").arg(lh::engine::detail::CheckStates("k").notCleared()),
        {CheckID});
    tx.commit();
}

lh::Currency GetCashOnHand(lh::db::Connection& db)
{
    // One statement, so the three sums are read from one state of the
    // database even while another workstation posts or deposits; each sum
    // is exact in SQL (SumMoney), and only the three totals reach here.
    const std::optional<lh::db::Row> r = db.row("Select (Select SumMoney(CashAmount) From Payments), (Select SumMoney(CashAmount) From Services), "
        "(Select SumMoney(CashAmount) From BankDeposits)");
    return r->currency(0) + r->currency(1) - r->currency(2);
}

void NumberRemittancePages(lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::NumberRemittancePages);
    lh::db::Transaction tx(db);
    lh::db::ComparedAgain(db, "the bills marked Selected");
    db.execute("Update AssessedValues Set ReportPage=0 Where ReportPage Is Null Or ReportPage<>0");
    db.execute("Update AssessedValues Set ReportPage=Pages.Page "
        "From (Select ID, (row_number() Over (Order By ReceiptNumber, ID) - 1) / 50 + 2 As Page "
        "      From AssessedValues Where " + lh::engine::detail::BillStates().selected() + ") As Pages "
        "Where AssessedValues.ID=Pages.ID");
    tx.commit();
}
