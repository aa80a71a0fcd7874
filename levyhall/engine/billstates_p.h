#pragma once
// What a bill's state means: the one home of the conditions every engine
// statement uses to ask it. Internal to the engine.
//
// A bill (AssessedValues) carries its state in six stored columns: Paid,
// PaymentPending, Remitted, RemittalID (0 or empty free, -1 on a printed
// remittance not yet accepted, above 0 the accepted Remittals.ID), Closed
// and, in files of the earlier program, Selected. An empty value counts as
// 0 in every one of them; a flag holds 0, 1 or Null, as the file keeps it
// (platform/db/storedforms.h), and is asked as such: set is x<>0. The six
// are declared as this home's in StateHomes() (levyhall/shell/rules/schema.h),
// which the statement checks watch; a term here reads those alone, and a
// new state column is declared there too.
//
// The life of a bill, action by action:
//
//   new          An import or the parcel screen makes it open: every state
//                column 0, no payment (PaymentID 0).
//   Post         (PaymentPosting::Post) takes only open bills. It writes the
//                payment, receipt number and amount paid and makes the bill
//                pending; a payment without checks makes it paid at once.
//   clearing     (SetCheckCleared, MarkAllChecksCleared, through
//                UpdatePaymentPaidStatus) makes every bill of the check's
//                payment paid when all its checks have cleared, and pending
//                again when one is marked not cleared, whatever their
//                remittance; marking one not cleared is refused while a bill
//                of the payment is held by an accepted remittance.
//   Backout      (BackoutPayment) makes the payment's bills open again
//                (no payment, nothing paid); refused while a bill of the
//                payment is held by an accepted remittance. It leaves the
//                remittance columns as they are.
//   Print        (RemittanceBuilder::Print) marks the listed bills it prints
//                printed (RemittalID -1). The builder lists bills that are
//                not closed, not held by an accepted remittance and paid (or
//                pending, when uncleared payments are allowed); a bill
//                printed by another builder is still listed. A print not
//                accepted holds nothing: it blocks no backout, removal,
//                exoneration or clearing.
//   Accept       makes the printed bills that still qualify held by the new
//                remittance: Remitted 1 and RemittalID its ID, together.
//                Nothing takes a bill out of this state.
//   Reset/Cancel frees the builder's own printed bills (RemittalID 0); marks
//                of a builder that is gone are freed by the next Print,
//                Reset, Cancel or Accept while no other builder has a print
//                standing.
//   exoneration  (EnterExoneration) changes the values and the tax of bills
//                that are neither paid nor pending nor held, not their state.
//   RemoveBill   deletes a hand-entered bill with no activity: not paid, not
//                pending, no payment, not held (a printed mark is none).
//   closed       No action of the program closes a bill or opens a closed
//                one; older files bring the mark. A closed bill counts
//                nowhere on the dashboard, is not on the unpaid parcels
//                report and is never listed for a remittance. Posting asks
//                only whether a bill is paid or pending, so it still takes a
//                closed bill that is neither.
//   Selected     The shared print mark of the earlier program's remittances
//                and paid parcels report. The builder keeps its marks in its
//                connection's work table instead, so only
//                NumberRemittancePages (the earlier program's page rule)
//                reads it, and no action refuses because of it.
//
// Held and remitted. Accept writes Remitted and RemittalID together and
// nothing clears either, so on every bill the engine writes, "remitted" (the
// flag) and "held by an accepted remittance" (either of them) agree. What
// decides whether money may still move (backout, clearing, exoneration,
// removal, the remittance list, print and accept) takes either as held; the
// dashboard, the parcel reports and the fiscal-year lists read the flag.
// Neither the parcel-number nor the fiscal-year index carries it, and the
// RemittalID index holds the accepted bills only (schema.h): an Accept moves
// no entry but its bills' own, added at that index's end.
//
// The dashboard and the paid parcels report count each bill once, in the
// first state that applies: remitted, else pending, else paid.
//
//   const BillStates av("AV");              // the bill table as the statement names it
//   db.rows("SELECT AV.ID FROM AssessedValues AV WHERE AV.ParID = ? AND " + av.open(), {parId});
//   const BillStates bare;                  // unqualified column names
//   db.execute("UPDATE AssessedValues SET ... WHERE ID = ? AND " + bare.open(), ...);
//
// Each condition is a plain term over the columns, in parentheses where it
// has an Or, so it joins others with And; an index the statement uses stays
// usable (the parcel-number index carries Closed, PaymentPending and Paid;
// printed() and onRemittance() carry, written as the schema writes them,
// the conditions of the partial indexes "Printed" and "RemittalID", which
// a statement can use only when its Where has them).

#include "levyhall/shell/rules/schema.h"

#include "platform/db/statementwatch.h"

#include <QString>
#include <QStringView>

namespace lh::engine::detail {

using lh::db::SqlText;

class BillStates {
public:
    // `table`: the bill table's name or alias in the statement; empty for
    // unqualified column names.
    explicit BillStates(const SqlText& table = {}) : p_(table.isEmpty() ? SqlText() : table + ".") {}

    // Neither paid nor pending: what posting takes and the unpaid parcels
    // report lists (when not closed).
    SqlText open() const { return term(zero("Paid") + and_() + zero("PaymentPending")); }
    // Paid in full: in cash, or every check of its payment has cleared.
    SqlText paid() const { return term(set("Paid")); }
    // Paid by checks of which one at least has not cleared.
    SqlText pending() const { return term(set("PaymentPending")); }
    // Paid or pending: a payment stands on it.
    SqlText paidOrPending() const { return term("(" + paid() + or_() + pending() + ")"); }

    // The Remitted flag (see "Held and remitted" above).
    SqlText remitted() const { return term(set("Remitted")); }
    SqlText notRemitted() const { return term(zero("Remitted")); }
    // On an accepted remittance: money that may no longer move.
    SqlText held() const
    {
        return term(SqlText("(coalesce(%1RemittalID,0)>0").arg(p_) + or_() + remitted() + ")");
    }
    // The accepted remittance that holds the bill (its RemittalID above 0),
    // else 0: a number the statement gives, as HoldingDeposit reads a check's.
    SqlText holdingRemittance() const
    {
        return term(SqlText("Max(coalesce(%1RemittalID,0),0)").arg(p_));
    }
    SqlText notHeld() const { return term(SqlText("coalesce(%1RemittalID,0)<1").arg(p_) + and_() + notRemitted()); }
    // Held by the one accepted remittance whose ID the statement binds at
    // this "?": RemittalID is compared bare, with the condition of the
    // bills' partial RemittalID index (schema.h, which defines it), so that
    // index gives its bills in report order, and an ID of 0 or -1 (free or
    // printed bills) finds none.
    SqlText onRemittance() const
    {
        return term(SqlText("%1RemittalID=?").arg(p_) + and_() + p_ + remittalIndexCondition());
    }
    // On a printed remittance that is not accepted: the condition of the
    // bills' partial index "Printed" (schema.h, which defines it), so that
    // index finds them.
    SqlText printed() const { return term(p_ + printedIndexCondition() + and_() + notRemitted()); }

    SqlText notClosed() const { return term(zero("Closed")); }

    // The columns BillStateOf reads (billstates.h), in its order, for the
    // statement that gives a bill's state to C++: each its home's, so no
    // other reading of them is taken for one.
    SqlText readerColumns() const
    {
        return term(p_ + "Paid") + ", " + term(p_ + "PaymentPending");
    }
    // The earlier program's shared print mark.
    SqlText selected() const { return term(set("Selected")); }

    // The dashboard's states, each bill in one: remitted, else pending, else
    // cleared (paid), else none; as plain terms, for a sum's or a count's
    // Filter (Where ...), so a bill a term leaves out never reaches the sum.
    // Each asks its own flag first, so a bill without it is left out at the
    // first question, and then that the states before it are not set, as
    // notRemitted() asks.
    SqlText dashboardRemitted() const { return term(set("Remitted")); }
    SqlText dashboardPending() const { return term(set("PaymentPending") + and_() + notRemitted()); }
    SqlText dashboardCleared() const
    {
        return term(set("Paid") + and_() + notRemitted() + and_() + zero("PaymentPending"));
    }

private:
    // A term as its statement carries it: marked as this home's, so the
    // test programs' check of every statement (testsupport/statereads.h)
    // tells it from the same columns read anywhere else.
    static SqlText term(const SqlText& t) { return lh::db::homeTerm("BillStates", t); }
    // A flag as the file holds it: 0, 1 or Null (Null is clear).
    SqlText set(const SqlText& column) const { return p_ + column + "<>0"; }
    SqlText zero(const SqlText& column) const { return SqlText("coalesce(%1%2,0)=0").arg(p_, column); }
    static SqlText and_() { return SqlText(" And "); }
    // The conditions of the bills' partial indexes as the schema writes
    // them, each a term over RemittalID that begins with the column's name
    // (the table's name or alias is put before it): a statement uses such
    // an index only when its Where has the condition written the same way.
    static const SqlText& remittalIndexCondition()
    {
        static const SqlText c = BillRemittalIndex().where;
        return c;
    }
    static const SqlText& printedIndexCondition()
    {
        static const SqlText c = BillPrintedIndex().where;
        return c;
    }
    static SqlText or_() { return SqlText(" Or "); }

    SqlText p_;
};

} // namespace lh::engine::detail
