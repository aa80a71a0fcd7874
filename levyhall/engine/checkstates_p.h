#pragma once
// What a check's and a refund's state means: the one home of the conditions
// every engine statement uses to ask them, as billstates_p.h is a bill's.
// Internal to the engine; the reading of one stored row in C++ is
// CheckStateOf (checkstates.h), which answers as these terms do.
//
// A check (Checks) carries its way to the bank in three stored columns:
// BankDepositID (0 or empty: on no deposit; above 0 the BankDeposits.ID
// that holds it), Deposited (the flag) and ClearedBank. An empty value
// counts as 0 in every one of them; a flag holds 0, 1 or Null, as the file
// keeps it (platform/db/storedforms.h), and is asked as such. The columns of
// both homes are declared in StateHomes() (levyhall/shell/rules/schema.h),
// which the statement checks watch; a term here reads those alone.
//
// The life of a check, action by action:
//
//   new          Post (a payment's checks) and AcceptServicePayment (a
//                service's check) write it on hand: no deposit, not
//                deposited, not cleared.
//   Accept       (AcceptDeposit) takes only checks on hand and makes them
//                deposited: BankDepositID the new deposit and Deposited 1,
//                together. Nothing takes a check off its deposit.
//   clearing     (SetCheckCleared, MarkAllChecksCleared) marks a check
//                cleared by the bank, or not cleared again; the bills of its
//                payment follow (UpdatePaymentPaidStatus: paid once every
//                check of the payment has cleared).
//   Backout      (BackoutPayment) deletes the payment's checks; refused
//                while one of them is deposited.
//
// Deposited, by either column. Accept writes BankDepositID and Deposited
// together and nothing clears either, so on every check the program writes
// they agree. A check of an older file whose two columns disagree is
// deposited when either says so: it is not on hand (not offered for another
// deposit, not among the dashboard's checks on hand), it holds up the
// backout of its payment, and the dashboard counts it deposited; the money
// is never taken to the bank twice.
//
// A refund (Refunds) carries its state in one stored column, Sent (empty
// counts as 0):
//
//   new          Post stores the refund of the payment being posted, not
//                sent.
//   sent         the refunds screen marks it sent or not sent again
//                (its Save, only while Sent and the mailing date are what
//                the clerk saw). A sent refund is never deleted and holds up the
//                backout of its payment; a backout deletes its payment's
//                refunds not sent. The dashboard counts the refunds not
//                sent as not paid.
//
//   const CheckStates k("k");               // the check table as the statement names it
//   db.rows("Select k.ID From Checks k Where k.PaymentID = ? And " + k.deposited(), {paymentId});
//   db.execute("Delete From Refunds Where PaymentID=? And " + RefundStates().notSent(), {paymentId});
//
// Each condition is a plain term over the columns, in parentheses where it
// has an Or, so it joins others with And.

#include "platform/db/statementwatch.h"

#include <QString>
#include <QStringView>

namespace lh::engine::detail {

using lh::db::SqlText;

class CheckStates {
public:
    // `table`: the check table's name or alias in the statement; empty for
    // unqualified column names.
    explicit CheckStates(const SqlText& table = {}) : p_(table.isEmpty() ? SqlText() : table + ".") {}

    // On hand: neither on a deposit nor flagged deposited. What a deposit
    // takes and the dashboard counts as checks on hand.
    SqlText onHand() const { return term(onNoDeposit() + and_() + zero("Deposited")); }
    // The same, with BankDepositID asked as two plain terms, which its index
    // can use (coalesce() hides the column from it): a list of the checks on
    // hand costs the checks on hand, not every check the office deposited.
    SqlText onHandByIndex() const
    {
        return term(SqlText("(%1BankDepositID=0 Or %1BankDepositID Is Null)").arg(p_) + and_() + zero("Deposited"));
    }
    // On a deposit, by either column (see "Deposited, by either column").
    SqlText deposited() const { return term("(" + onADeposit() + or_() + set("Deposited") + ")"); }
    // Held by the one accepted deposit whose ID the statement binds at this
    // "?": BankDepositID is compared bare, so its index gives the deposit's
    // checks, and an ID of 0 (checks on hand) finds none.
    SqlText onDeposit() const { return term(SqlText("%1BankDepositID=? And %1BankDepositID>0").arg(p_)); }
    SqlText notCleared() const { return term(zero("ClearedBank")); }
    // Deposited and not cleared yet: the dashboard's checks on their way.
    SqlText depositedNotCleared() const { return term(deposited() + and_() + notCleared()); }
    // Cleared by the bank, as a result the statement gives (1 or 0).
    SqlText cleared() const { return term(set("ClearedBank")); }

    // The columns CheckStateOf and HoldingDeposit read (checkstates.h), in
    // their order, for the statement that gives a check's state to C++:
    // each its home's, so no other reading of them is taken for one.
    SqlText readerColumns() const
    {
        return term(p_ + "BankDepositID") + ", " + term(p_ + "Deposited") +
               SqlText(", ") + term(p_ + "ClearedBank");
    }

private:
    // A term as its statement carries it, marked as this home's (see
    // BillStates::term).
    static SqlText term(const SqlText& t) { return lh::db::homeTerm("CheckStates", t); }
    // A flag as the file holds it (0, 1 or Null); the deposit that holds
    // the check as the whole number it is.
    SqlText set(const SqlText& flag) const { return p_ + flag + "<>0"; }
    SqlText zero(const SqlText& flag) const { return SqlText("coalesce(%1%2,0)=0").arg(p_, flag); }
    SqlText onADeposit() const { return SqlText("coalesce(%1BankDepositID,0)<>0").arg(p_); }
    SqlText onNoDeposit() const { return SqlText("coalesce(%1BankDepositID,0)=0").arg(p_); }
    static SqlText and_() { return SqlText(" And "); }
    static SqlText or_() { return SqlText(" Or "); }

    SqlText p_;
};

// Over the refund table's columns unqualified (no statement joins it).
class RefundStates {
    static SqlText term(const SqlText& t) { return lh::db::homeTerm("RefundStates", t); }

public:
    // The refund check is out: it is not deleted, and its payment is not
    // backed out.
    SqlText sent() const { return term(SqlText("Sent<>0")); }
    SqlText notSent() const { return term(SqlText("coalesce(Sent,0)=0")); }
};

} // namespace lh::engine::detail
