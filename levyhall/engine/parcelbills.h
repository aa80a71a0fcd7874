#pragma once
// The parcel screen's rules on a parcel's bills: what its bills and
// payment-periods grids show for the columns that have no field behind
// them, and the two actions that change bills, Remove Bill and Backout
// Payment.
//
//   QString t = BillStateText(BillStateOf(paid, pending));  // "PAID" on green ...
//   lh::Currency t = GroupYearTotal(parid, groupId, 2026, db);
//   std::optional<lh::Currency> face = GroupWindowAmount(billId, PayPeriod::Face, db);
//   RemoveBillCheck c = CheckRemoveBill(billId, db);       // before asking the clerk
//   RemoveBillCheck r = RemoveBill(billId, db);            // after Yes: checks again, then removes
//   BackoutCheck b = CheckBackout(paymentId, db);          // why not, or how many bills and parcels
//   BackoutCheck done = BackoutPayment(paymentId, db);     // after Yes: checks again, then undoes
//
// Every function takes its connection, asks nothing and traps no database
// error. The two actions run in one BEGIN IMMEDIATE transaction that tests
// again inside before writing, so what another workstation did between the
// question and the Yes is seen, and they land whole or not at all.

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/billstates.h"
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lh::engine {

// ---- the bills grid -------------------------------------------------------------------

// A bill's payment state (BillStateOf, billstates.h) as the grid shows it:
// "Pending", "PAID", "UnPaid".
QString BillStateText(BillState state);
// The cell colour as 0xRRGGBB: yellow (255,255,0) pending, green
// (0,255,0) paid, red (255,0,0) open.
quint32 BillStateColor(BillState state);

// The face amounts of the parcel's bills in a tax group and fiscal year,
// interim bills included.
lh::Currency GroupYearTotal(const QString& parId, qint64 taxGroupId, qint64 fiscalYear, lh::db::Connection& db);
// The amounts paid on the parcel's bills in a tax group, every fiscal year.
lh::Currency GroupPaidTotal(const QString& parId, qint64 taxGroupId, lh::db::Connection& db);
// When the payment was posted; nullopt for no such payment.
std::optional<QDateTime> PaymentDate(qint64 paymentId, lh::db::Connection& db);
// When the remittance was accepted; nullopt for an identifier of 0 or
// below (free, or on a printed remittance not yet accepted) and for no such
// remittance.
std::optional<QDateTime> RemittalDate(qint64 remittalId, lh::db::Connection& db);

// ---- the payment-periods grid ---------------------------------------------------------

struct WindowDates {
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};
// The dates of one window of the bill's payment period; both empty when
// the bill has no payment period.
WindowDates BillWindow(qint64 assessedValuesId, PayPeriod window, lh::db::Connection& db);

// What the parcel's bills of a tax group (every fiscal year, interim bills
// included) cost together on a date: each bill's own amount due
// (GetAmountDue: its own period and rate, whole cents), summed.
lh::Currency GroupAmountDueOn(const QString& parId, qint64 taxGroupId, const QDateTime& date, lh::db::Connection& db);
// The row's window amount: the bill's group priced on the start of the
// bill's window. Empty when the bill has no payment period or that window
// has no start; 3021 when there is no such bill.
std::optional<lh::Currency> GroupWindowAmount(qint64 assessedValuesId, PayPeriod window, lh::db::Connection& db);

// ---- Remove Bill ----------------------------------------------------------------------

// Why a bill may not be removed; Allowed when it may.
enum class RemoveBillCheck {
    Allowed,
    NoSuchBill,     // removed meanwhile
    Imported,       // its tax type identifier is below 4
    HadActivity,    // paid, pending, with a payment, or on an accepted remittance
    BeingPosted,    // in this connection's posting work lines
    Removed,        // RemoveBill removed it
};
// The clerk's message for a refusal; empty for Allowed and Removed.
QString RemoveBillRefusalText(RemoveBillCheck check);

RemoveBillCheck CheckRemoveBill(qint64 assessedValuesId, lh::db::Connection& db);
// Checks again inside one transaction and deletes the bill; Removed when done.
RemoveBillCheck RemoveBill(qint64 assessedValuesId, lh::db::Connection& db);

// ---- Backout Payment ------------------------------------------------------------------

enum class BackoutRefusal {
    None,
    NoPayment,       // the payment is gone (or the bill has none)
    CheckDeposited,  // a check of the payment is on a bank deposit
    BillRemitted,    // a bill of the payment is on an accepted remittance (a print not accepted holds none)
    RefundSent,      // a refund of the payment has been sent
    CashDeposited,   // its cash is no longer on hand (deposited)
};
struct BackoutCheck {
    BackoutRefusal refusal = BackoutRefusal::NoPayment;
    qint64 paymentId = 0;
    int bills = 0;        // bills the backout resets
    int parcels = 0;      // parcels they belong to
    bool done = false;    // BackoutPayment: undone
    bool allowed() const { return refusal == BackoutRefusal::None; }
};
// The clerk's message for a refusal; empty for None.
QString BackoutRefusalText(BackoutRefusal refusal);

// Whether the parcel screen offers "Backout Payment" for a bill: it has a
// payment, is not on an accepted remittance, and no check of its payment
// has been deposited. (The action itself tests everything again.)
bool BackoutOffered(qint64 assessedValuesId, lh::db::Connection& db);

// Whether the payment may be backed out, and what it would reset.
BackoutCheck CheckBackout(qint64 paymentId, lh::db::Connection& db);
// In one transaction: tests again, then deletes the payment's unsent
// refunds, its checks and the payment, and makes its bills open again
// (nothing paid, not pending, no payment, no receipt number, no discount
// taken, no penalty given). done is true when it was undone.
BackoutCheck BackoutPayment(qint64 paymentId, lh::db::Connection& db);

} // namespace lh::engine
