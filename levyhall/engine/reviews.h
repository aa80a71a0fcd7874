#pragma once
// What the payments review and the refunds review show and write, apart
// from their windows.
//
// A payment:
//   auto t = lh::engine::ReadPaymentTotals(db, paymentId);   // cash, checks, total, tax paid, refund
//   CheckState s = CheckStateOf(row["BankDepositID"], row["Deposited"], row["ClearedBank"]);
//   StateColors c = CheckStateColors(s);                      // red/white, yellow/black, green/black
//   BillPeriod p = PaymentBillPeriod(db, billId);             // "Discount" on green, ...
//   lh::Currency sub = PaymentParcelSubTotal(db, paymentId, parId);
//
// A refund:
//   RefundAge age = ReadRefundAge(db, refund.PaymentID, lh::appClock().now());
//   RefundSentState s = RefundSentToSave(ticked, shownDate, today);
//   if (RefundSentStateChanged(shownSent, shownDate, s)) ... written with the refund's other
//       changes by the screen's Save, only while Sent and the date still hold what was shown
//
// Amounts on a payment's bills are what the bill rules say each bill cost on
// the date its own payment was posted (GetAmountDue's pricing): the bill's
// own payment period and tax type, exact, rounded to whole cents. A bill
// without a payment period, or whose payment has no date, has no pay period
// to show: it shows neutral and empty, never an error.
//
// Sums are of exact money read row by row (never a floating-point Sum() of
// the database). Every value goes into SQL as a bound parameter. Readers
// hold no state and ask nothing; a database error reaches the caller as
// lh::Error.

#include "levyhall/engine/checkstates.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace lh::engine {

// ---- payments -----------------------------------------------------------------

struct PaymentTotals {
    lh::Currency cash;    // Payments.CashAmount (empty counts 0)
    lh::Currency checks;  // the sum of the payment's checks
    lh::Currency total;   // cash + checks
    lh::Currency taxPaid; // the sum of AmountPaid over the bills it paid
    lh::Currency refund;  // total - taxPaid: what was handed back to the payer
};

// The totals of one payment, read in one statement (one state of the
// database); nullopt when there is no such payment.
std::optional<PaymentTotals> ReadPaymentTotals(lh::db::Connection& db, qint64 paymentId);

// The state of a stored check (CheckStateOf, checkstates.h); nullopt when
// there is no such check.
std::optional<CheckState> ReadCheckState(lh::db::Connection& db, qint64 checkId);

// Colours as 0xRRGGBB.
struct StateColors {
    quint32 back = 0;
    quint32 text = 0;
    bool operator==(const StateColors&) const = default;
};
inline constexpr quint32 kRed = 0xFF0000, kYellow = 0xFFFF00, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0x000000;
// Not deposited: red with white text; deposited: yellow; cleared: green
// (both with black text).
StateColors CheckStateColors(CheckState state);
// The legend's words: "Not Deposited", "Deposited Not Cleared", "Deposited & Cleared".
QString CheckStateName(CheckState state);

// The bills a payment paid, for the payments review's bills grid: the
// bill's ID, ParID, TaxTypeID, FiscalYear, Tax Amount, AmountPaid,
// ReceiptNumber and PaymentID, the tax type's TaxGroupID, and what the grid looks
// up for each bill: Owner (the parcel's latest owner), Location, Use (the
// parcel's land-use code), Type (the tax type's name) and GroupName. One
// "?" takes the payment's ID (0, the mark of the open bills, gives no
// rows). Ordered by receipt number, parcel, bill.
lh::db::SqlText PaymentBillsSource();

// The pay period a bill was paid in: the bill's own pricing on the date its
// own payment was posted. The name is the window that held the date; the
// style follows the bill's pay rate on that date (below 1 Discount, exactly
// 1 Face, above 1 Penalty), so a discount window of 0 percent shows as face.
struct BillPeriod {
    enum Style { Neutral, Discount, Face, Penalty };
    QString name; // "Discount", "Face", "Penalty"; empty when Neutral
    Style style = Neutral;
    bool operator==(const BillPeriod&) const = default;
};
// Neutral (and empty) for a bill that has no payment period, no payment
// with a posted date, or no longer exists.
BillPeriod PaymentBillPeriod(lh::db::Connection& db, qint64 billId);
// The cell colour of a period: discount green, face yellow, penalty red;
// nullopt (the grid's own) for Neutral.
std::optional<quint32> BillPeriodColor(BillPeriod::Style style);

// What the payment's bills of one parcel cost: the sum of each bill's
// amount due on the date its payment was posted.
lh::Currency PaymentParcelSubTotal(lh::db::Connection& db, qint64 paymentId, const QString& parId);

// The payment that paid bills of the parcel last (latest posted date, then
// the highest ID); nullopt when none did.
std::optional<qint64> LatestPaymentOfParcel(lh::db::Connection& db, const QString& parId);

// The refund recorded with the payment (the lowest ID); 0 when there is none.
qint64 RefundOfPayment(lh::db::Connection& db, qint64 paymentId);

// ---- refunds -----------------------------------------------------------------

// How long ago a refund's payment was posted.
struct RefundAge {
    std::optional<QDateTime> posted; // nullopt: no payment yet (PaymentID 0) or none found
    std::optional<qint64> days;      // calendar days from the posted date to today
    // Under 90 days the age reads "N Days Ago"; from 90 on it takes the
    // longer wording of years, months and days.
    bool longWording() const { return days && *days >= 90; }
    // "N Days Ago" (empty without a posted date).
    QString shortText() const;
};
RefundAge ReadRefundAge(lh::db::Connection& db, qint64 paymentId, const QDateTime& today);

// What is stored for the Sent box at save: sent refunds carry the date
// they were mailed, refunds not sent carry none.
struct RefundSentState {
    bool sent = false;
    std::optional<QDateTime> dateMailed;
    bool operator==(const RefundSentState&) const = default;
};
// Ticked: sent, on the date shown (today when none is shown). Not ticked:
// not sent, no date.
RefundSentState RefundSentToSave(bool ticked, const QVariant& shownDate, const QDateTime& today);
// Whether the state differs from what is stored: Sent, or the mailing date.
bool RefundSentStateChanged(const QVariant& storedSent, const QVariant& storedDate, const RefundSentState& state);

// Why the amount typed into the refund's Amount box cannot be saved, naming
// the box (the one rule for typed money: dollars and cents, not negative, at
// most 99,999,999,999.99; an empty box is no amount either); nothing when it
// can.
std::optional<QString> RefundAmountProblem(const QVariant& typed);
// Whether a refund's amount is fixed: once its payment is posted (PaymentID
// above 0) the amount is part of that payment, whose cash and checks pay its
// bills and its refunds; changing it would leave the payment unbalanced.
bool RefundAmountFixed(qint64 paymentId);
// A change of the Amount box of a refund of that payment: refused naming
// the box while the amount is fixed, else RefundAmountProblem.
std::optional<QString> RefundAmountChangeProblem(qint64 paymentId, const QVariant& typed);

// Whether the refund has been sent (false when there is no such refund). A
// sent refund is not deleted: the refund check is out.
bool RefundIsSent(lh::db::Connection& db, qint64 refundId);
// What the clerk is told when deleting a sent refund.
QString SentRefundDeleteText();

} // namespace lh::engine
