#pragma once
// Bank deposits: making a deposit of undeposited checks and cash, reading an
// accepted deposit back, changing its cash, date or number, and marking its
// checks cleared by the bank.
//
//   lh::engine::DepositDraft draft;              // the deposit the clerk is making (in memory)
//   draft.load(db);                               // the checks no deposit holds, cash on hand
//   draft.setSelected(checkId, true);
//   draft.setCash(lh::Currency::fromWhole(40));
//   if (draft.figures().blocked == DepositFigures::Ready) ...   // Print and Accept
//   DepositRequest printed = draft.request();     // what the slip shows
//   AcceptOutcome out = AcceptDeposit(db, draft.request());
//   if (out.status == AcceptOutcome::DuplicateNumber && clerkAgrees)
//       out = AcceptDeposit(db, draft.request(), AllowDuplicateNumber);
//
//   SetCheckCleared(db, checkId, true, lh::appClock().now());
//   MarkAllChecksCleared(db, depositId, lh::appClock().now());
//
// The selection belongs to the screen that makes the deposit: it is held
// here in memory and never written to the database, so a reprint or another
// workstation cannot change what this deposit takes. Only checks that no
// deposit holds (BankDepositID 0) are ever offered, counted, printed or
// taken.
//
// Each action that writes runs in one BEGIN IMMEDIATE transaction that
// checks its conditions again inside and lands whole or not at all; a
// refusal writes nothing and comes back as a status for the caller to show.
// A database error reaches the caller as lh::Error.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

namespace lh::engine {

// A check as a deposit lists it.
struct DepositCheck {
    qint64 id = 0;
    QString number;
    lh::Currency amount;
    QString owner;
    QDateTime dateReceived; // invalid when empty
    bool operator==(const DepositCheck&) const = default;
};

// The checks no deposit holds (BankDepositID 0), in identifier order.
QList<DepositCheck> ReadUndepositedChecks(lh::db::Connection& db);

// Deposit numbers are whole numbers from 1 to kLastDepositNumber, the
// largest the whole-number column holds.
inline constexpr qint64 kLastDepositNumber = 2147483647;

// The deposit number typed into a number box (its value), when it is one;
// nothing for text, a fraction (2.5) or a number out of that range.
std::optional<qint64> DepositNumberOf(const QVariant& typed);
// The clerk's text for a typed number that is none, naming the box.
QString DepositNumberRefusalText();
// The clerk's text for a deposit date the books cannot keep (outside the
// years 1 to 9999).
QString DepositDateRefusalText();

// The highest deposit number plus one (1 with no deposit yet); nothing when
// the highest is kLastDepositNumber or past it (numbers never wrap).
std::optional<qint64> NextDepositNumber(lh::db::Connection& db);

// What the clerk asks to deposit. Two requests are equal when the same
// checks, amounts, cash, date and number would be deposited.
struct DepositRequest {
    QList<qint64> checkIds;           // ascending, each once
    lh::Currency checkTotal;          // the sum of those checks as the clerk saw them
    std::optional<lh::Currency> cash; // empty: no cash (stored as 0)
    QDate date;
    std::optional<qint64> depositNumber; // empty: the next number, taken at Accept
    bool operator==(const DepositRequest&) const = default;
};

// The figures of the deposit screen.
struct DepositFigures {
    enum Block {
        Ready,            // Print and Accept may go ahead
        NothingToDeposit, // no check selected and no cash
        NegativeCash,     // the cash to deposit is below zero
        CashNotTaken,     // above 99,999,999,999.99 or a third decimal (cashProblem says which)
        CashAboveOnHand,  // more cash than the office holds
    };
    lh::Currency cashOnHand;
    lh::Currency checksOnHand; // every check no deposit holds
    int checksOnHandCount = 0;
    lh::Currency checksToDeposit; // the selected ones
    int checksToDepositCount = 0;
    lh::Currency totalDeposit; // cash to deposit + checks to deposit
    Block blocked = NothingToDeposit;
    QString cashProblem; // NegativeCash, CashNotTaken, CashAboveOnHand: the clerk's text, naming the Cash to Deposit box
};

// The deposit being made on the deposit screen: the checks on offer, the
// clerk's selection among them, the cash, date and number.
class DepositDraft {
public:
    // Reads the checks no deposit holds and the cash on hand. Selected checks
    // that a deposit has taken meanwhile leave the selection.
    void load(lh::db::Connection& db);

    const QList<DepositCheck>& checks() const { return checks_; }
    lh::Currency cashOnHand() const { return cashOnHand_; }

    bool isSelected(qint64 checkId) const { return selected_.contains(checkId); }
    // Checks that are not on offer are not selected.
    void setSelected(qint64 checkId, bool on);
    void selectAll();
    void unselectAll() { selected_.clear(); }
    // The selected checks, in identifier order.
    QList<DepositCheck> selectedChecks() const;

    std::optional<lh::Currency> cash() const { return cash_; }
    void setCash(std::optional<lh::Currency> cash) { cash_ = cash; }
    QDate date() const { return date_; }
    void setDate(const QDate& d) { date_ = d; }
    std::optional<qint64> depositNumber() const { return number_; }
    void setDepositNumber(std::optional<qint64> n) { number_ = n; }

    DepositFigures figures() const;
    DepositRequest request() const;

private:
    QList<DepositCheck> checks_;
    QSet<qint64> selected_;
    lh::Currency cashOnHand_;
    std::optional<lh::Currency> cash_;
    QDate date_;
    std::optional<qint64> number_;
};

struct AcceptOutcome {
    enum Status {
        Accepted,
        NothingToDeposit,
        NegativeCash,
        CashNotTaken,    // above 99,999,999,999.99 or a third decimal; nothing written
        NoDate,          // the deposit has no date; nothing written
        DateNotTaken,    // the date lies outside the years 1 to 9999; nothing written
        CashAboveOnHand, // cashOnHand holds the office's cash at the moment of Accept
        ChecksChanged,   // a selected check was deposited, removed or changed meanwhile (missingChecks)
        DuplicateNumber, // the typed number belongs to another deposit; nothing written
        NumberNotTaken,  // the typed number is not from 1 to kLastDepositNumber; nothing written
        NoNumberLeft,    // no number typed, and the highest (depositNumber) is at the end of the range
    };
    Status status = Accepted;
    qint64 depositId = 0;
    qint64 depositNumber = 0;
    lh::Currency checkAmount;
    lh::Currency cash;
    lh::Currency cashOnHand;
    QList<qint64> missingChecks;
};

enum class NumberCheck { RefuseDuplicateNumber, AllowDuplicateNumber };
using enum NumberCheck;

// Records the deposit: a BankDeposits row (its identifier is the one this
// connection inserted) and the request's checks marked deposited by it, in
// one transaction that checks again inside that every requested check is
// still undeposited with the amounts the clerk saw, that the cash is not
// negative and not above the cash on hand, and that the number is free
// (unless allowed). The cash is dollars and cents up to 99,999,999,999.99,
// the deposit is dated within the years 1 to 9999, and its number lies from
// 1 to kLastDepositNumber. The number is taken inside when the request has
// none: a screen leaves it empty unless the clerk typed it or it was
// printed on the deposit slip, so a number only proposed never turns into
// a duplicate-number question when another workstation took it meanwhile.
AcceptOutcome AcceptDeposit(lh::db::Connection& db, const DepositRequest& request,
                            NumberCheck numbers = RefuseDuplicateNumber);

// The clerk's text for a refused Accept (empty for Accepted).
QString AcceptRefusalText(const AcceptOutcome& outcome);

// ---- accepted deposits ------------------------------------------------------

struct AcceptedDeposit {
    qint64 id = 0;
    QDate date;
    lh::Currency cash;
    lh::Currency storedCheckAmount; // BankDeposits.CheckAmount
    qint64 depositNumber = 0;
    QList<DepositCheck> checks;     // BankDepositID = id, in identifier order
    lh::Currency checksTotal() const;
};

// The deposit and its checks; nullopt when there is no such deposit.
std::optional<AcceptedDeposit> ReadDeposit(lh::db::Connection& db, qint64 depositId);
// The record source of the deposit screen's checks: every column of the
// checks the deposit holds, in identifier order.
lh::db::Sql DepositChecksSource(qint64 depositId);

// A value of an accepted deposit the clerk may change: as it was read for
// the screen that showed it (`shown`, the stored value), and the clerk's
// new value when the clerk changed it (nothing: unchanged).
template <class T>
struct ShownDepositValue {
    QVariant shown;
    std::optional<T> changed;
};

// What the clerk changed of an accepted deposit on the review screen. A value
// not changed is neither written nor checked; a value changed is written only
// while the deposit still holds what was shown of it.
struct DepositChange {
    qint64 depositId = 0;
    ShownDepositValue<std::optional<lh::Currency>> cash; // changed to no cash: stored as 0
    ShownDepositValue<QDate> date;                       // changed to no date (invalid): refused
    ShownDepositValue<std::optional<qint64>> number;     // changed to no number: emptied
};

struct DepositChangeOutcome {
    enum Status {
        Saved,
        NoSuchDeposit,    // deleted at another workstation
        ChangedElsewhere, // a value changed was changed at another workstation since it was shown: nothing written
        NegativeCash,
        CashNotTaken,
        NoDate,
        DateNotTaken,   // outside the years 1 to 9999
        CashAboveOnHand,
        DuplicateNumber,
        NumberNotTaken, // not from 1 to kLastDepositNumber
    };
    Status status = Saved;
    lh::Currency cashOnHand; // the office's cash before the change
    QString cashProblem;     // CashNotTaken: the clerk's text, naming the Cash Total box
};

// Changes what the clerk changed on an accepted deposit, after the screen
// has had it confirmed: of its cash, date and number, only those the clerk
// changed, each only while the deposit still holds the value shown (a value
// another workstation changed meanwhile: ChangedElsewhere, nothing written).
// The check amount is never changed here (it is the sum of the deposit's
// checks). One transaction; the cash on hand must stay at or above zero, the
// cash is dollars and cents up to 99,999,999,999.99, the date cannot be
// emptied or leave the years 1 to 9999, and a number lies from 1 to
// kLastDepositNumber (the number the deposit holds is kept as it is,
// whatever an earlier release stored: only a number given anew is checked,
// and asked about when another deposit has it).
DepositChangeOutcome ChangeAcceptedDeposit(lh::db::Connection& db, const DepositChange& change,
                                           NumberCheck numbers = RefuseDuplicateNumber);

// ---- clearing ----------------------------------------------------------------

enum class ClearOutcome {
    Done,
    Unchanged,            // the check was already in that state (its date kept)
    NoSuchCheck,
    OnAcceptedRemittance, // un-clearing refused: its payment's bills are remitted
};

// Marks one check cleared by the bank (dated `when`) or not cleared (date
// emptied), and sets the paid state of its payment's bills, in one
// transaction.
ClearOutcome SetCheckCleared(lh::db::Connection& db, qint64 checkId, bool cleared, const QDateTime& when);

// The clerk's text for a refused clearing change (empty for Done/Unchanged).
QString ClearRefusalText(ClearOutcome outcome);

// Marks every check of the deposit that is not cleared yet as cleared on
// `when` (checks cleared earlier keep their dates) and sets the paid state
// of their payments' bills, in one transaction. Returns the number marked.
int MarkAllChecksCleared(lh::db::Connection& db, qint64 depositId, const QDateTime& when);

} // namespace lh::engine
