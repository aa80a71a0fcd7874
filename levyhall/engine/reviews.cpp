/*
 * Reads what the payments and refunds reviews show, and works out what those screens save, from
 * the database rows passed through a Connection. Payment totals come from one union query whose
 * rows are tagged by kind. Check and bill-period results are mapped to legend words and colours.
 * Bill amounts and periods go through LoadBillPricing on the payment's posted date. The refund
 * helpers turn what a screen shows into the values stored, or into the message that refuses them.
 * No function keeps state between calls.
 */
#include "levyhall/engine/reviews.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/takestext.h"
#include "platform/runtime/variant.h"

namespace lh::engine {

namespace {

using detail::flag;
using detail::isBlank;
using detail::whole;

// The date a screen shows: nullopt when its box holds none (empty, or text
// that is no date).
std::optional<QDateTime> dateShown(const QVariant& v)
{
    // Anything lh::IsDate rejects, such as empty or non-date text, gives nullopt before any
    // conversion is tried.
    if (!lh::IsDate(v))
        return std::nullopt;
    return lh::naive(lh::CDate(v));
}

// The date the bill's own payment was posted; nullopt without one.
std::optional<QDateTime> postedDateOfBill(lh::db::Connection& db, qint64 billId)
{
    // The inner join drops a bill whose PaymentID matches no payment, so such a bill has no posted
    // date.
    return db.dateValue("Select Payments.DatePosted From AssessedValues "
                        "Inner Join Payments On Payments.ID = AssessedValues.PaymentID "
                        "Where AssessedValues.ID = ?",
                        {billId});
}

} // namespace

// ---- payments -----------------------------------------------------------------------

std::optional<PaymentTotals> ReadPaymentTotals(lh::db::Connection& db, qint64 paymentId)
{
    // One statement: the cash, the checks and the bills are read from one
    // state of the database, even while another workstation writes.
    lh::db::Statement st = db.prepare("Select 0 As Kind, CashAmount As Amount From Payments Where ID = ?1 "
        "Union All Select 1, Amount From Checks Where PaymentID = ?1 "
        "Union All Select 2, AmountPaid From AssessedValues Where PaymentID = ?1");
    // The three ?1 markers are one numbered parameter, so this single bind fills all of them.
    st.bind(1, paymentId);
    bool found = false;
    PaymentTotals t;
    while (st.step()) {
        const lh::Currency amount = st.currency(1);
        // Column 0 tags the row's source: 0 the payment's cash, 1 a check, 2 a bill. Only those
        // three tags are produced, so the default case takes the bills.
        switch (whole(st.value(0))) {
        case 0:
            // Only the payment's own row sets found, so checks or bills that point at a missing
            // payment still give nullopt.
            found = true;
            t.cash += amount;
            break;
        case 1:
            t.checks += amount;
            break;
        default:
            t.taxPaid += amount;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    // For example, cash 50 and checks 150 give a total of 200. Bills paid of 180 then leave a
    // refund of 20.
    t.total = t.cash + t.checks;
    t.refund = t.total - t.taxPaid;
    return t;
}

std::optional<CheckState> ReadCheckState(lh::db::Connection& db, qint64 checkId)
{
    // readerColumns supplies three columns, which are passed in order to CheckStateOf.
    const auto row = db.row("Select " + detail::CheckStates().readerColumns() + " From Checks Where ID = ?",
                            {checkId});
    if (!row)
        return std::nullopt;
    return CheckStateOf(row->value(0), row->value(1), row->value(2));
}

StateColors CheckStateColors(CheckState state)
{
    // Cleared breaks out to the final return, so any value outside the named cases also gets green
    // on black.
    switch (state) {
    case CheckState::NotDeposited:
        return {kRed, kWhite};
    case CheckState::Deposited:
        return {kYellow, kBlack};
    case CheckState::Cleared:
        break;
    }
    return {kGreen, kBlack};
}

QString CheckStateName(CheckState state)
{
    // This switch has the same shape as the one above: Cleared, or any unnamed value, falls
    // through to the last wording.
    switch (state) {
    case CheckState::NotDeposited:
        return QStringLiteral("Not Deposited");
    case CheckState::Deposited:
        return QStringLiteral("Deposited Not Cleared");
    case CheckState::Cleared:
        break;
    }
    return QStringLiteral("Deposited & Cleared");
}

lh::db::SqlText PaymentBillsSource()
{
    // Left joins: a bill whose parcel, tax type or group has gone is still
    // one of the payment's bills. The columns the review shows, no state
    // (that is the homes' to read).
    return "SELECT AssessedValues.ID, AssessedValues.ParID, AssessedValues.TaxTypeID, AssessedValues.FiscalYear, "
           "AssessedValues.[Tax Amount], AssessedValues.AmountPaid, AssessedValues.ReceiptNumber, AssessedValues.PaymentID, "
           "TaxTypes.TaxGroupID, "
           "(SELECT O.[Owner 1] FROM qCurrentOwners O WHERE O.PARID = AssessedValues.ParID) AS Owner, "
           "Parcels.Location AS Location, Parcels.LUC AS [Use], TaxTypes.[Type] AS [Type], TaxGroups.GroupName AS GroupName "
           "FROM ((AssessedValues LEFT JOIN TaxTypes ON AssessedValues.TaxTypeID = TaxTypes.ID) "
           "LEFT JOIN TaxGroups ON TaxGroups.ID = TaxTypes.TaxGroupID) "
           "LEFT JOIN Parcels ON Parcels.ParID = AssessedValues.ParID "
           "WHERE AssessedValues.PaymentID = ? AND AssessedValues.PaymentID > 0 "
           "ORDER BY AssessedValues.ReceiptNumber, AssessedValues.ParID, AssessedValues.ID";
}

BillPeriod PaymentBillPeriod(lh::db::Connection& db, qint64 billId)
{
    const std::optional<QDateTime> posted = postedDateOfBill(db, billId);
    // A bill with no posted payment date returns the default BillPeriod, which is Neutral with an
    // empty name.
    if (!posted)
        return {};
    const BillPricing pricing = LoadBillPricing(billId, db);
    if (!pricing.hasPeriod)
        return {};
    // The period is chosen on the payment's posted date, not on today's date.
    const PayPeriod period = pricing.periodOn(*posted);
    const lh::Rate rate = pricing.rateFor(period);
    BillPeriod out;
    out.name = PayPeriodName(period);
    // The style follows the rate: 0.98 gives Discount, exactly 1 gives Face, and 1.10 gives
    // Penalty.
    out.style = rate < lh::Rate::one() ? BillPeriod::Discount
                : rate > lh::Rate::one() ? BillPeriod::Penalty
                                         : BillPeriod::Face;
    return out;
}

std::optional<quint32> BillPeriodColor(BillPeriod::Style style)
{
    switch (style) {
    case BillPeriod::Discount:
        return kGreen;
    case BillPeriod::Face:
        return kYellow;
    case BillPeriod::Penalty:
        return kRed;
    case BillPeriod::Neutral:
        break;
    }
    // Neutral, and any value not named above, leave the cell colour to the grid.
    return std::nullopt;
}

lh::Currency PaymentParcelSubTotal(lh::db::Connection& db, qint64 paymentId, const QString& parId)
{
    const std::optional<QDateTime> posted =
        db.dateValue("Select DatePosted From Payments Where ID = ?", {paymentId});
    lh::Currency total;
    // Each bill is priced on its own and the exact amounts are summed. A payment ID of 0 matches
    // no rows, and a payment with no posted date prices every bill on an invalid QDateTime.
    for (const lh::db::Row& r : db.rows("Select ID From AssessedValues Where PaymentID = ? And ParID = ? "
                                        "And coalesce(PaymentID, 0) <> 0 Order By ID",
                                        {paymentId, parId}))
        total += LoadBillPricing(whole(r.value(0)), db).amountDue(posted.value_or(QDateTime()));
    return total;
}

std::optional<qint64> LatestPaymentOfParcel(lh::db::Connection& db, const QString& parId)
{
    // When two payments share a posted date, the higher ID wins.
    const QVariant id = db.value("Select Payments.ID From Payments Where Payments.ID In "
                                 "(Select PaymentID From AssessedValues Where ParID = ? And PaymentID > 0) "
                                 "Order By Payments.DatePosted Desc, Payments.ID Desc Limit 1",
                                 {parId});
    // No matching payment gives a blank value, which is turned into nullopt.
    if (isBlank(id))
        return std::nullopt;
    return whole(id);
}

qint64 RefundOfPayment(lh::db::Connection& db, qint64 paymentId)
{
    if (paymentId <= 0) // PaymentID 0 marks a refund still waiting for its payment
        return 0;
    const QVariant id =
        db.value("Select ID From Refunds Where PaymentID = ? Order By ID Limit 1", {paymentId});
    // A missing refund gives a blank value, which whole turns into 0.
    return whole(id);
}

// ---- refunds -----------------------------------------------------------------------------

QString RefundAge::shortText() const
{
    // For example, a days value of 12 reads "12 Days Ago".
    if (!days)
        return QString();
    return QString::number(*days) + QStringLiteral(" Days Ago");
}

RefundAge ReadRefundAge(lh::db::Connection& db, qint64 paymentId, const QDateTime& today)
{
    RefundAge age;
    if (paymentId <= 0)
        return age;
    age.posted = db.dateValue("Select DatePosted From Payments Where ID = ?", {paymentId});
    // Days are counted between calendar dates, so a payment posted late yesterday is 1 day old
    // early today. No days are set when today is invalid.
    if (age.posted && today.isValid())
        age.days = age.posted->date().daysTo(today.date());
    return age;
}

RefundSentState RefundSentToSave(bool ticked, const QVariant& shownDate, const QDateTime& today)
{
    RefundSentState s;
    // An unticked box is stored as not sent with no date, whatever date the screen shows.
    if (!ticked)
        return s;
    s.sent = true;
    s.dateMailed = dateShown(shownDate);
    // An empty box, or text that is no date, falls back to today's date.
    if (!s.dateMailed)
        s.dateMailed = lh::naive(today.date());
    return s;
}

bool RefundSentStateChanged(const QVariant& storedSent, const QVariant& storedDate, const RefundSentState& state)
{
    // A change is reported when the flag differs or when the stored date differs from dateMailed,
    // including when only one of the two has a date.
    return flag(storedSent) != state.sent || lh::db::asDate(storedDate) != state.dateMailed;
}

std::optional<QString> RefundAmountProblem(const QVariant& typed)
{
    const QString box = QStringLiteral("Amount");
    // A blank value, or text that is only spaces, gets the message that the Amount box takes an
    // amount.
    if (isBlank(typed) || (typed.typeId() == QMetaType::QString && typed.toString().trimmed().isEmpty()))
        return lh::TakesText(lh::Takes::Amount, box);
    lh::Currency amount;
    try {
        amount = lh::EnteredMoney(typed);
    } catch (const lh::Error& e) {
        // Only a type mismatch becomes a message; any other error is rethrown to the caller.
        if (e.number() != lh::Error::typeMismatch().number())
            throw;
        return lh::TakesText(lh::Takes::Amount, box);
    }
    // The checks for range, sign and cents are left to MoneyEntryProblem.
    return lh::MoneyEntryProblem(amount, box);
}

bool RefundAmountFixed(qint64 paymentId) { return paymentId > 0; }

std::optional<QString> RefundAmountChangeProblem(qint64 paymentId, const QVariant& typed)
{
    // The fixed check runs before the typed value is looked at, so even a valid amount is refused
    // once the payment is posted.
    if (RefundAmountFixed(paymentId))
        return QStringLiteral("The Amount of this refund cannot be changed: its payment is posted, and its cash and "
                              "checks pay its bills and this refund.");
    return RefundAmountProblem(typed);
}

bool RefundIsSent(lh::db::Connection& db, qint64 refundId)
{
    // The count is 0 for a missing refund or one not in the sent state, so both give false.
    return whole(db.value("Select Count(*) From Refunds Where ID = ? And " + detail::RefundStates().sent(), {refundId})) > 0;
}

QString SentRefundDeleteText()
{
    return QStringLiteral("This refund has been sent.\r\n\r\nIt can not be deleted.");
}

} // namespace lh::engine
