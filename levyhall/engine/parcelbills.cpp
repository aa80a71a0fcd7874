/*
 * Computes what the parcel screen's bills and payment-periods grids show in cells that have no
 * field behind them, and carries out Remove Bill and Backout Payment. The grid values come from
 * read-only queries on AssessedValues joined to TaxTypes, PaymentPeriods, Payments and Remittals.
 * GroupWindowAmount chains BillWindow and GroupAmountDueOn, and GroupAmountDueOn prices each bill
 * through GetAmountDue. Each action pairs a Check function, which can be called alone before the
 * clerk is asked, with an action function. The action opens a declared shared write and a
 * transaction, calls the same Check again inside it, and writes and commits only when that check
 * allows it.
 */
#include "levyhall/engine/parcelbills.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/sharedwrites.h"

namespace lh::engine {

namespace {

using detail::flag;
using detail::whole;

// Gives the column-name prefix that BillWindow pastes in front of Start and End. A value outside
// the three cases falls through the switch and is treated as Face.
lh::db::SqlText windowColumn(PayPeriod w)
{
    switch (w) {
    case PayPeriod::Discount: return "Discount";
    case PayPeriod::Face: return "Face";
    case PayPeriod::Penalty: return "Penalty";
    }
    return "Face";
}

// The bills of the parcel in a tax group (by their tax type), every fiscal year.
const lh::db::SqlText kGroupBills = "SELECT AssessedValues.ID FROM AssessedValues INNER JOIN TaxTypes ON TaxTypes.ID = "
                                    "AssessedValues.TaxTypeID WHERE AssessedValues.PARID=? AND TaxTypes.TaxGroupID=? "
                                    "ORDER BY AssessedValues.ID";

} // namespace

// ---- the bills grid -------------------------------------------------------------------------

QString BillStateText(BillState state)
{
    // An enum value outside the three cases gets an empty string, not one of the grid's words.
    switch (state) {
    case BillState::Pending: return QStringLiteral("Pending");
    case BillState::Paid: return QStringLiteral("PAID");
    case BillState::UnPaid: return QStringLiteral("UnPaid");
    }
    return QString();
}

// Any value outside the switch falls back to red, the same colour as UnPaid.
quint32 BillStateColor(BillState state)
{
    switch (state) {
    case BillState::Pending: return 0xFFFF00;
    case BillState::Paid: return 0x00FF00;
    case BillState::UnPaid: return 0xFF0000;
    }
    return 0xFF0000;
}

lh::Currency GroupYearTotal(const QString& parId, qint64 taxGroupId, qint64 fiscalYear, lh::db::Connection& db)
{
    // SumMoney runs over every bill whose tax type belongs to the group and whose FiscalYear
    // matches. Nothing here tests Interim, so interim bills of that year are added in.
    return db.currencyValue("SELECT SumMoney(AssessedValues.[Tax Amount]) FROM AssessedValues INNER JOIN TaxTypes "
                            "ON TaxTypes.ID = AssessedValues.TaxTypeID WHERE AssessedValues.PARID=? AND "
                            "TaxTypes.TaxGroupID=? AND AssessedValues.FiscalYear=?",
                            {parId, taxGroupId, fiscalYear});
}

lh::Currency GroupPaidTotal(const QString& parId, qint64 taxGroupId, lh::db::Connection& db)
{
    // This is the same join as GroupYearTotal with no FiscalYear test, so the AmountPaid of every
    // year is added up.
    return db.currencyValue("SELECT SumMoney(AssessedValues.AmountPaid) FROM AssessedValues INNER JOIN TaxTypes "
                            "ON TaxTypes.ID = AssessedValues.TaxTypeID WHERE AssessedValues.PARID=? AND "
                            "TaxTypes.TaxGroupID=?",
                            {parId, taxGroupId});
}

std::optional<QDateTime> PaymentDate(qint64 paymentId, lh::db::Connection& db)
{
    return db.dateValue("SELECT DatePosted FROM Payments WHERE ID=?", {paymentId});
}

std::optional<QDateTime> RemittalDate(qint64 remittalId, lh::db::Connection& db)
{
    // The short-circuit means the database is never queried for those identifiers.
    if (remittalId <= 0)
        return std::nullopt;
    return db.dateValue("SELECT [Date] FROM Remittals WHERE ID=?", {remittalId});
}

// ---- the payment-periods grid -----------------------------------------------------------------

WindowDates BillWindow(qint64 assessedValuesId, PayPeriod window, lh::db::Connection& db)
{
    const lh::db::SqlText w = windowColumn(window);
    // The prefix is pasted into the SQL text with arg, and only the bill identifier is bound. For
    // example, PayPeriod::Discount selects PaymentPeriods.DiscountStart and
    // PaymentPeriods.DiscountEnd.
    const auto row = db.row(lh::db::SqlText("SELECT PaymentPeriods.%1Start, PaymentPeriods.%1End FROM AssessedValues INNER "
                                            "JOIN PaymentPeriods ON AssessedValues.PaymentPeriodID = PaymentPeriods.ID "
                                            "WHERE AssessedValues.ID=?")
                                .arg(w),
                            {assessedValuesId});
    // The inner join yields no row both when the bill is gone and when its PaymentPeriodID matches
    // no period. Either way the caller gets two empty dates.
    if (!row)
        return {};
    return {row->date(0), row->date(1)};
}

lh::Currency GroupAmountDueOn(const QString& parId, qint64 taxGroupId, const QDateTime& date, lh::db::Connection& db)
{
    lh::Currency total;
    // Each bill of kGroupBills is priced on its own with GetAmountDue and the results are added. A
    // group with no bills leaves the default-constructed total.
    for (const lh::db::Row& r : db.rows(kGroupBills, {parId, taxGroupId}))
        total += GetAmountDue(whole(r.value(0)), date, db);
    return total;
}

std::optional<lh::Currency> GroupWindowAmount(qint64 assessedValuesId, PayPeriod window, lh::db::Connection& db)
{
    // The LEFT JOIN keeps a bill whose tax type row is missing, so only a missing bill reaches the
    // throw below.
    const auto bill = db.row("SELECT AssessedValues.PARID, TaxTypes.TaxGroupID FROM AssessedValues LEFT "
                             "JOIN TaxTypes ON TaxTypes.ID = AssessedValues.TaxTypeID WHERE "
                             "AssessedValues.ID=?",
                             {assessedValuesId});
    if (!bill)
        throw lh::Error(3021, QStringLiteral("lh::engine"), QStringLiteral("No current record."));
    const WindowDates w = BillWindow(assessedValuesId, window, db);
    // A window without a start gives nullopt rather than a zero amount. Otherwise every bill of
    // the group, in every year, is priced on that start date. For example, the Face row prices the
    // whole group on the first day of the Face window.
    if (!w.start)
        return std::nullopt;
    return GroupAmountDueOn(detail::text(bill->value(0)), whole(bill->value(1)), *w.start, db);
}

// ---- Remove Bill ------------------------------------------------------------------------------

QString RemoveBillRefusalText(RemoveBillCheck check)
{
    switch (check) {
    case RemoveBillCheck::NoSuchBill:
        return QStringLiteral("Sorry, but this tax bill is no longer on file.");
    case RemoveBillCheck::Imported:
        return QStringLiteral("Sorry, but you CAN NOT remove a tax bill that was imported.");
    case RemoveBillCheck::HadActivity:
        return QStringLiteral("Sorry, but you CAN NOT remove a tax bill that has had activity.");
    case RemoveBillCheck::BeingPosted:
        return QStringLiteral("Sorry, but you CAN NOT remove a tax bill that is on the payment being posted at this "
                              "workstation.");
    case RemoveBillCheck::Allowed:
    case RemoveBillCheck::Removed:
        break;
    }
    return QString();
}

RemoveBillCheck CheckRemoveBill(qint64 assessedValuesId, lh::db::Connection& db)
{
    lh::db::ComparedAgain(db, "CheckRemoveBill"); // RemoveBill's comparison, inside its transaction
    // Activity: paid or pending, a payment, or held by an accepted
    // remittance. A -1 mark (a print not accepted) is none: the printing
    // builder's Accept finds the bill gone and refuses.
    const detail::BillStates state;
    // %1 and %2 are conditions supplied by BillStates, so column 1 is a single truth value.
    // coalesce turns a NULL PaymentID into 0, which counts as no payment.
    const auto bill = db.row(lh::db::SqlText("SELECT TaxTypeID, %1 Or coalesce(PaymentID,0)>0 Or %2 FROM AssessedValues WHERE ID=?")
                                 .arg(state.paidOrPending(), state.held()),
                             {assessedValuesId});
    if (!bill)
        return RemoveBillCheck::NoSuchBill;
    // The tests run in this order, so a bill that is both imported and paid reports Imported
    // rather than HadActivity.
    if (whole(bill->value(0)) < 4)
        return RemoveBillCheck::Imported;
    if (whole(bill->value(1)))
        return RemoveBillCheck::HadActivity;
    // The posting screen's work lines of this workstation: the temporary
    // table of this connection (a file's shared copy is nobody's work).
    if (lh::db::isTemporaryTable(db, QStringLiteral("TempParcels")) &&
        whole(db.value("SELECT Count(*) FROM temp.TempParcels WHERE AssessedValuesID=?",
                       {assessedValuesId})) > 0)
        return RemoveBillCheck::BeingPosted;
    return RemoveBillCheck::Allowed;
}

RemoveBillCheck RemoveBill(qint64 assessedValuesId, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::RemoveBill);
    lh::db::Transaction tx(db);
    // Running the check inside tx means a change made by another workstation since CheckRemoveBill
    // was first shown is seen. On a refusal the function returns before tx.commit(), so nothing is
    // committed.
    const RemoveBillCheck check = CheckRemoveBill(assessedValuesId, db);
    if (check != RemoveBillCheck::Allowed)
        return check;
    // Only the AssessedValues row is deleted here.
    db.execute("DELETE FROM AssessedValues WHERE ID=?", {assessedValuesId});
    tx.commit();
    // Removed, rather than Allowed, tells the caller that the delete was committed.
    return RemoveBillCheck::Removed;
}

// ---- Backout Payment --------------------------------------------------------------------------

QString BackoutRefusalText(BackoutRefusal refusal)
{
    switch (refusal) {
    case BackoutRefusal::NoPayment:
        return QStringLiteral("Sorry, but this payment is no longer on file.");
    case BackoutRefusal::CheckDeposited:
        return QStringLiteral("Sorry, but a check of this payment has been deposited.\r\n\r\nThe payment CAN NOT be "
                              "backed out.");
    case BackoutRefusal::BillRemitted:
        return QStringLiteral("Sorry, but a bill of this payment is on a remittance.\r\n\r\nThe payment CAN NOT be "
                              "backed out.");
    case BackoutRefusal::RefundSent:
        return QStringLiteral("Sorry, but a refund of this payment has been sent.\r\n\r\nThe payment CAN NOT be backed "
                              "out.");
    case BackoutRefusal::CashDeposited:
        return QStringLiteral("Sorry, but the cash of this payment is no longer on hand (it has been deposited)."
                              "\r\n\r\nThe payment CAN NOT be backed out.");
    case BackoutRefusal::None:
        break;
    }
    return QString();
}

bool BackoutOffered(qint64 assessedValuesId, lh::db::Connection& db)
{
    // Column 0 is the held condition of BillStates and column 1 is the PaymentID.
    const auto bill = db.row(lh::db::SqlText("SELECT %1, PaymentID FROM AssessedValues WHERE ID=?").arg(detail::BillStates().held()),
                             {assessedValuesId});
    // A bill that is gone, or that is held by an accepted remittance, is never offered.
    if (!bill || whole(bill->value(0)))
        return false;
    const qint64 payment = whole(bill->value(1));
    // A PaymentID of 0, below 0 or NULL means the bill has no payment to back out.
    if (payment <= 0)
        return false;
    // Only deposited checks are tested here. Sent refunds and cash on hand are left to
    // CheckBackout when the action runs.
    return whole(db.value("SELECT Count(*) FROM Checks WHERE PaymentID=? AND " + detail::CheckStates().deposited(),
                          {payment})) == 0;
}

BackoutCheck CheckBackout(qint64 paymentId, lh::db::Connection& db)
{
    lh::db::ComparedAgain(db, "CheckBackout"); // BackoutPayment's comparison, inside its transaction
    BackoutCheck c;
    c.paymentId = paymentId;
    // A non-positive identifier skips the query and is reported as NoPayment, with bills and
    // parcels still 0.
    const auto payment = paymentId > 0
        ? db.row("SELECT CashAmount FROM Payments WHERE ID=?", {paymentId})
        : std::nullopt;
    if (!payment) {
        c.refusal = BackoutRefusal::NoPayment;
        return c;
    }
    // The counts are read before the refusal tests, so every refusal after NoPayment still reports
    // how many bills and parcels the payment spans. An aggregate query always returns one row,
    // which is why counts is used without a check.
    const auto counts = db.row("SELECT Count(*), Count(DISTINCT PARID) FROM AssessedValues WHERE "
                               "PaymentID=?",
                               {paymentId});
    c.bills = int(whole(counts->value(0)));
    c.parcels = int(whole(counts->value(1)));
    // The refusals are tested in a fixed order: a deposited check, then a held bill, then a sent
    // refund, then cash. The first one found is reported.
    if (whole(db.value("SELECT Count(*) FROM Checks WHERE PaymentID=? AND " + detail::CheckStates().deposited(),
                       {paymentId})) > 0) {
        c.refusal = BackoutRefusal::CheckDeposited;
        return c;
    }
    // Only an accepted remittance holds a bill: a print not accepted
    // (RemittalID -1) is checked again by its own Accept, and the shared
    // Selected mark of files from the earlier program means nothing here.
    if (whole(db.value("SELECT Count(*) FROM AssessedValues WHERE PaymentID=? AND " + detail::BillStates().held(),
                       {paymentId})) > 0) {
        c.refusal = BackoutRefusal::BillRemitted;
        return c;
    }
    if (whole(db.value("SELECT Count(*) FROM Refunds WHERE PaymentID=? AND " + detail::RefundStates().sent(),
                       {paymentId})) > 0) {
        c.refusal = BackoutRefusal::RefundSent;
        return c;
    }
    const lh::Currency cash = payment->currency(0);
    // The cash test applies only when the payment carried some cash. For example, 50.00 cash
    // against 30.00 on hand refuses with CashDeposited, while a payment made only by check (cash
    // 0) skips the test.
    if (cash > lh::Currency() && GetCashOnHand(db) < cash) {
        c.refusal = BackoutRefusal::CashDeposited;
        return c;
    }
    c.refusal = BackoutRefusal::None;
    return c;
}

BackoutCheck BackoutPayment(qint64 paymentId, lh::db::Connection& db)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::BackoutPayment);
    lh::db::Transaction tx(db);
    // The check is run again inside tx, and a refusal returns before any write or commit.
    BackoutCheck c = CheckBackout(paymentId, db);
    if (!c.allowed())
        return c;
    // Only refunds that were not sent are deleted. A sent refund would already have refused in
    // CheckBackout.
    db.execute("DELETE FROM Refunds WHERE PaymentID=? AND " + detail::RefundStates().notSent(), {paymentId});
    db.execute("DELETE FROM Checks WHERE PaymentID=?", {paymentId});
    // The bills are reset before the payment row is deleted, while PaymentID=? can still find
    // them.
    db.execute("UPDATE AssessedValues SET AmountPaid=0, Paid=0, PaymentPending=0, PaymentID=0, "
               "ReceiptNumber=NULL, DiscountTaken=0, PenaltyGiven=0 WHERE PaymentID=?",
               {paymentId});
    db.execute("DELETE FROM Payments WHERE ID=?", {paymentId});
    tx.commit();
    // done is set only after the commit has run.
    c.done = true;
    return c;
}

} // namespace lh::engine
