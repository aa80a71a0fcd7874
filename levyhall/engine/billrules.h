#pragma once
// Rules on bills that several screens share: what a bill costs on a date
// (its pay period, pay rate and amount due), the paid state of a payment
// once its checks clear, the cash on hand, and the page numbers of the bills
// selected for a remittance report.
//
//   lh::Currency due = GetAmountDue(billId, datePosted, db);         // exact, whole cents
//   lh::Rate rate = GetPayRateForBill(billId, datePosted, db);       // 0.98, 1, 1.1
//   QString period = GetPayPeriodNameForBill(billId, datePosted, db); // "Discount", "Face", "Penalty"
//   UpdatePaymentPaidStatus(checkId, db);    // after a check's cleared flag changed
//   lh::Currency cash = GetCashOnHand(db);
//   NumberRemittancePages(db);               // after the remittance screen marked its bills
//
// Each routine takes its connection, keeps no state, asks nothing and traps
// no errors: a database error reaches the caller as lh::Error. The two that
// write (UpdatePaymentPaidStatus, NumberRemittancePages) run in one BEGIN
// IMMEDIATE transaction, so they land whole or not at all; inside a
// caller's transaction they become part of it.
//
// Pay windows. A bill points to one PaymentPeriods row with a discount, a
// face and a penalty window. A date lies in a window when start <= date <=
// end, compared as full date-times: both ends count, and a time of day after
// midnight of the end date lies after the window. A window with a Null start
// or end contains nothing. The windows are tried in the order discount, face,
// penalty; the first that contains the date decides. Outside every window
// (and for a bill without a PaymentPeriods row) the bill is at face.
//
// Pay rate. 1 - DiscountPercent/100 in the discount window, 1 at face,
// 1 + PenaltyPercent/100 in the penalty window, taken exactly from the
// stored percentages (a fractional percentage such as 2.5 gives 0.975);
// an empty percentage counts as 0.
//
// Percentages. A tax type's Discount % and Penalty % each hold a percentage
// from 0 to 100 (TaxTypePercentProblem): a discount above 100 would price
// the type's bills below zero in their discount window, a negative one raise
// them, a negative penalty lower them. A stored percentage outside that
// range (written before the screen checked it) makes pricing refuse every
// bill of the type: lh::Error 3316 naming the tax type, never an amount
// below zero.
//
// Amount due. The bill's face amount ([Tax Amount]) times its own pay rate,
// computed exactly and rounded to whole cents, halves away from zero. Every
// screen, report and plug-in that shows or charges an amount due takes it
// from GetAmountDue (or, holding a bill's pricing already, from
// lh::engine::BillPricing::amountDue); a total is the sum of rounded lines.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lh::engine {

enum class PayPeriod { Discount, Face, Penalty };

// "Discount", "Face" or "Penalty".
QString PayPeriodName(PayPeriod period);

// The one rounding rule of an amount due: face x rate, exact, to whole
// cents with halves away from zero.
lh::Currency AmountDue(lh::Currency face, const lh::Rate& rate);

// What prices one bill: its face amount, its payment period's windows and
// its tax type's percentages. Load once, price on any date.
struct BillPricing {
    qint64 billId = 0;
    lh::Currency face;
    bool hasPeriod = false; // a PaymentPeriods row exists for the bill
    std::optional<QDateTime> discountStart, discountEnd, faceStart, faceEnd, penaltyStart, penaltyEnd;
    lh::Rate discountPercent, penaltyPercent;

    PayPeriod periodOn(const QDateTime& payDate) const;
    lh::Rate rateFor(PayPeriod period) const;
    lh::Rate rateOn(const QDateTime& payDate) const { return rateFor(periodOn(payDate)); }
    lh::Currency amountFor(PayPeriod period) const { return AmountDue(face, rateFor(period)); }
    lh::Currency amountDue(const QDateTime& payDate) const { return amountFor(periodOn(payDate)); }
};

// The pricing of one bill (AssessedValues.ID); 3021 when there is no such
// bill, 3316 when its tax type's percentages are out of range.
BillPricing LoadBillPricing(qint64 AssessedValuesID, lh::db::Connection& db);

// A tax type's percentages, and the boxes of the Tax Types screen that hold
// them ("Discount %", "Penalty %").
enum class TaxTypePercent { Discount, Penalty };
inline constexpr int kMaxTaxTypePercent = 100;
QString TaxTypePercentName(TaxTypePercent which);
// Why `value` cannot be the tax type's percentage, naming its box; nothing
// when it can (empty and Null count as 0).
std::optional<QString> TaxTypePercentProblem(TaxTypePercent which, const QVariant& value);

} // namespace lh::engine

// ---- pricing of one bill --------------------------------------------------------

// The bill's own pay rate on PayDate, exact. 3021 when there is no such bill;
// a bill without a payment period is at face (1).
lh::Rate GetPayRateForBill(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db);
// The name of the bill's own pay period on PayDate: "Discount", "Face" or "Penalty".
QString GetPayPeriodNameForBill(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db);
// The amount due on the bill on PayDate: face x its own pay rate, exact,
// rounded to whole cents with halves away from zero.
lh::Currency GetAmountDue(qint64 AssessedValuesID, const QDateTime& PayDate, lh::db::Connection& db);

// ---- pricing by parcel and tax type, for callers without a bill -------------------

// The multiplier of a face amount on PayDate for the parcel and tax type, in
// single precision (a discount of 2 gives 0.98f). The parcel may have
// several bills of the tax type (fiscal years, interim bills); one of them
// decides for all: the bill of the latest fiscal year, an ordinary bill
// before an interim one, then the oldest row. With no bill of the parcel and
// tax type that points to an existing PaymentPeriods row it raises 3021 (no
// current record). A caller that has the bill uses GetPayRateForBill.
float GetPayRateForParcel(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db);

// The name of the window that contains PayDate for the parcel and tax type
// (the bill chosen as above): "Discount", "Face" or "Penalty"; "Face" when
// none does.
QString GetPayPeriodName(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate, lh::db::Connection& db);

// ---- payments, cash and remittance pages -------------------------------------------

// Sets Paid and PaymentPending of every bill of the check's payment from its
// checks now, in one statement: Paid when every check of the payment has
// cleared the bank, pending otherwise (so un-clearing a check turns paid
// bills back to pending). A check without a payment (a service check) or an
// identifier of no check changes nothing. All bills of the payment are
// written, whatever their remittance state.
void UpdatePaymentPaidStatus(qint64 CheckID, lh::db::Connection& db);

// The cash in the office: the cash of all payments plus the cash of all
// services, less the cash of all bank deposits. (Checks taken for services,
// deposited or not, never were cash in the drawer.) Summed exactly in SQL
// (SumMoney) over one reading of the database; an empty table counts 0.
// Raises the overflow error (6) when a sum leaves the money range.
lh::Currency GetCashOnHand(lh::db::Connection& db);

// Numbers the bills selected for the remittance report (Selected set) in
// blocks of 50 in receipt-number order, the first block page 2, the next
// page 3, ...; every other bill of the database gets ReportPage 0. Bills
// that share a receipt number keep the order of their identifiers.
void NumberRemittancePages(lh::db::Connection& db);
