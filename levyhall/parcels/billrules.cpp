#include "levyhall/parcels/billrules.h"

#include "platform/db/errors.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"

#include <optional>

namespace {

bool hasValue(const QVariant& v) { return v.isValid() && !lh::IsNull(v); }

// A whole number read as the lookup reads it: Empty and Null are 0.
qint64 wholeNumber(const QVariant& v) { return hasValue(v) ? v.toLongLong() : 0; }

// A window end as a naive date-time; nullopt for Null or anything that is
// not a date (such an end closes the window).
std::optional<QDateTime> windowEnd(const QVariant& v)
{
    if (!hasValue(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? std::optional<QDateTime>(lh::naive(d)) : std::nullopt;
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? std::optional<QDateTime>(lh::naive(v.toDate())) : std::nullopt;
    return lh::db::fromStoredDate(v.toString());
}

bool inWindow(const QVariant& start, const QVariant& end, const QDateTime& date)
{
    const auto s = windowEnd(start);
    const auto e = windowEnd(end);
    if (!s || !e || !date.isValid())
        return false;
    return *s <= date && date <= *e;
}

enum class Period { Discount, Face, Penalty, None };

// The windows and percentages of the bill that decides for the parcel and
// tax type. The newest fiscal year decides, its ordinary bill before an
// interim one, then the oldest row, so that the order does not depend on
// the engine's plan.
lh::db::Row payPeriodRow(lh::db::Connection& db, const QString& parId, qint64 taxTypeId)
{
    const auto row = db.row(QStringLiteral(
        "SELECT TaxTypes.DiscountPercent, TaxTypes.PenaltyPercent, "
        "PaymentPeriods.DiscountStart, PaymentPeriods.DiscountEnd, PaymentPeriods.FaceStart, "
        "PaymentPeriods.FaceEnd, PaymentPeriods.PenaltyStart, PaymentPeriods.PenaltyEnd "
        "FROM (AssessedValues INNER JOIN PaymentPeriods ON AssessedValues.PaymentPeriodID = PaymentPeriods.ID) "
        "INNER JOIN TaxTypes ON AssessedValues.TaxTypeID = TaxTypes.ID "
        "WHERE AssessedValues.ParID = ? AND AssessedValues.TaxTypeID = ? "
        "ORDER BY AssessedValues.FiscalYear IS NULL, AssessedValues.FiscalYear DESC, "
        "coalesce(AssessedValues.Interim, 0) <> 0, AssessedValues.ID "
        "LIMIT 1"),
        {parId, taxTypeId});
    if (!row)
        lh::db::raise(lh::db::ErrNoCurrentRecord, QStringLiteral("GetPayRateForParcel"));
    return *row;
}

Period periodOf(const lh::db::Row& row, const QDateTime& payDate)
{
    const QDateTime date = lh::naive(payDate);
    if (inWindow(row.value(2), row.value(3), date))
        return Period::Discount;
    if (inWindow(row.value(4), row.value(5), date))
        return Period::Face;
    if (inWindow(row.value(6), row.value(7), date))
        return Period::Penalty;
    return Period::None;
}

double percent(const QVariant& v) { return hasValue(v) ? v.toDouble() : 0.0; }

} // namespace

void UpdatePaymentPaidStatus(qint64 CheckID, lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    const qint64 paymentId = wholeNumber(db.value(QStringLiteral("Select PaymentID From Checks Where ID=?"), {CheckID}));
    // 0 is the payment of every unpaid bill: a service check or no check at
    // all must not touch them.
    if (paymentId == 0)
        return;
    const qint64 checks = wholeNumber(db.value(QStringLiteral("Select Count(*) From Checks Where PaymentID=?"), {paymentId}));
    const qint64 cleared = wholeNumber(
        db.value(QStringLiteral("Select Count(*) From Checks Where ClearedBank<>0 And PaymentID=?"), {paymentId}));
    const bool paid = checks == cleared;
    db.execute(QStringLiteral("Update AssessedValues Set Paid=?, PaymentPending=? Where PaymentID=?"),
               {paid, !paid, paymentId});
    tx.commit();
}

float GetPayRateForParcel(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db)
{
    const lh::db::Row row = payPeriodRow(db, ParID, TaxTypeID);
    switch (periodOf(row, PayDate)) {
    case Period::Discount:
        return float(1.0 - percent(row.value(0)) / 100.0);
    case Period::Penalty:
        return float(1.0 + percent(row.value(1)) / 100.0);
    case Period::Face:
    case Period::None:
        break;
    }
    return 1.0f;
}

QString GetPayPeriodName(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db)
{
    const lh::db::Row row = payPeriodRow(db, ParID, TaxTypeID);
    switch (periodOf(row, PayDate)) {
    case Period::Discount:
        return QStringLiteral("Discount");
    case Period::Penalty:
        return QStringLiteral("Penalty");
    case Period::Face:
    case Period::None:
        break;
    }
    return QStringLiteral("Face");
}

lh::Currency GetCashOnHand(lh::db::Connection& db)
{
    // One statement, so the four sums are read from one state of the
    // database even while another workstation posts or deposits.
    lh::db::Statement st = db.prepare(QStringLiteral(
        "Select 0 As Kind, CashAmount As Amount From Payments Where CashAmount Is Not Null "
        "Union All Select 1, CashAmount From Services Where CashAmount Is Not Null "
        "Union All Select 2, CashAmount From BankDeposits Where CashAmount Is Not Null "
        "Union All Select 3, Amount From Checks Where ServiceID>0 And Deposited<>0 And Amount Is Not Null"));
    lh::Currency sums[4];
    while (st.step())
        sums[wholeNumber(st.value(0)) & 3] += lh::CCur(st.value(1));
    return sums[0] + sums[1] - sums[2] - sums[3];
}

void NumberRemittancePages(lh::db::Connection& db)
{
    lh::db::Transaction tx(db);
    db.execute(QStringLiteral("Update AssessedValues Set ReportPage=0 Where ReportPage Is Null Or ReportPage<>0"));
    db.execute(QStringLiteral(
        "Update AssessedValues Set ReportPage=Pages.Page "
        "From (Select ID, (row_number() Over (Order By ReceiptNumber, ID) - 1) / 50 + 2 As Page "
        "      From AssessedValues Where Selected<>0) As Pages "
        "Where AssessedValues.ID=Pages.ID"));
    tx.commit();
}
