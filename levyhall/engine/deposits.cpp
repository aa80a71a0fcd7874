/*
 * Keeps the deposit screen's draft in memory and turns its loaded checks and selection into
 * figures and a DepositRequest. AcceptDeposit, ChangeAcceptedDeposit and the clearing functions
 * check that request or change again inside a transaction before they write anything.
 * kChecksColumns and checkOf share one column order, and kCheck supplies the conditions that pick
 * checks on hand, on a deposit or not cleared. A draft is meant to be loaded before its figures or
 * request are taken, because selection only accepts checks that load has read. Each write path
 * returns early without commit on refusal, so the transaction ends without its writes.
 */
#include "levyhall/engine/deposits.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace lh::engine {

namespace {

// checkOf reads these columns by position 0 to 4, so a change to their order or count must be made
// in checkOf too.
const lh::db::SqlText kChecksColumns = "ID, Number, Amount, Owner, DateReceived";
// The checks on hand (checkstates_p.h). Statements that name their checks by
// identifier find them by it; the list of every such check is read through
// the BankDepositID index (onHandByIndex).
const detail::CheckStates kCheck;

using detail::flag;
using detail::text;
using detail::whole;

// A check from a row or a statement stepped to one: the check columns in order.
template <class Values>
DepositCheck checkOf(const Values& r)
{
    // Written as a template so the same mapping serves both a stepped Statement and a Row; an
    // empty DateReceived becomes an invalid QDateTime.
    DepositCheck c;
    c.id = whole(r.value(0));
    c.number = text(r.value(1));
    c.amount = r.currency(2);
    c.owner = text(r.value(3));
    c.dateReceived = r.date(4).value_or(QDateTime());
    return c;
}

// A list of identifiers as one bound value: "... Where ID In (Select value From json_each(?))".
QString idList(const QList<qint64>& ids)
{
    // The whole list is bound as one JSON text parameter, so the statement text stays the same
    // whatever the number of ids; an empty list gives "[]", for which json_each yields no rows and
    // the In matches no check.
    QJsonArray a;
    for (qint64 id : ids)
        a.append(double(id));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// exceptId lets a deposit being changed leave its own row out of the count, so keeping its number
// does not count as a duplicate.
bool numberTaken(lh::db::Connection& db, qint64 number, qint64 exceptId = 0)
{
    return db.value("Select Count(*) From BankDeposits Where DepositNumber=? And ID<>?", {number, exceptId})
               .toLongLong() > 0;
}

QString moneyText(lh::Currency c) { return lh::Format(c, lh::formats::Money); }

// The boxes the clerk types a deposit's cash into: on the deposit screen and
// on the screen of accepted deposits.
const QString kCashToDeposit = QStringLiteral("Cash to Deposit");
const QString kCashTotal = QStringLiteral("Cash Total");

} // namespace

QList<DepositCheck> ReadUndepositedChecks(lh::db::Connection& db)
{
    // Stepped straight into the checks: no row list is built to be read again.
    QList<DepositCheck> out;
    // The rows come in ID order, which request() relies on to keep checkIds ascending.
    lh::db::Statement st(db, lh::db::SqlText("Select %1 From Checks Where %2 Order By ID").arg(kChecksColumns, kCheck.onHandByIndex()));
    while (st.step())
        out.append(checkOf(st));
    return out;
}

std::optional<qint64> DepositNumberOf(const QVariant& typed)
{
    const std::optional<qint64> n = detail::typedWhole(typed);
    // For example, 0, -5 and 2147483648 all give nothing, and 42 gives 42.
    return n && *n >= 1 && *n <= kLastDepositNumber ? n : std::nullopt;
}

QString DepositNumberRefusalText()
{
    return QStringLiteral("Deposit Number takes a whole number from 1 to %1.").arg(lh::Format(kLastDepositNumber, QStringLiteral("#,##0")));
}

QString DepositDateRefusalText() { return QStringLiteral("The Deposit Date must lie between 01/01/0001 and 12/31/9999."); }

std::optional<qint64> NextDepositNumber(lh::db::Connection& db)
{
    // A highest number past the range (stored before the range was kept)
    // leaves none either.
    qint64 highest = 0;
    // A stored maximum too large for whole() surfaces as the overflow error and means no number is
    // left; any other error is rethrown.
    try {
        highest = whole(db.value("Select Max(DepositNumber) From BankDeposits"));
    } catch (const lh::Error& e) {
        if (e.number() != lh::Error::overflow().number())
            throw;
        return std::nullopt;
    }
    if (highest >= kLastDepositNumber)
        return std::nullopt;
    // For example, a highest of 41 gives 42, and a negative highest gives 1 through the max with
    // 0; a highest of 2147483647 was already refused above.
    return std::max<qint64>(highest, 0) + 1;
}

// ---- the draft -----------------------------------------------------------------

void DepositDraft::load(lh::db::Connection& db)
{
    checks_ = ReadUndepositedChecks(db);
    cashOnHand_ = GetCashOnHand(db);
    // Keeping only ids still on offer keeps the selection a subset of checks_, which figures() and
    // request() assume.
    QSet<qint64> still;
    for (const DepositCheck& c : checks_)
        if (selected_.contains(c.id))
            still.insert(c.id);
    selected_ = still;
}

void DepositDraft::setSelected(qint64 checkId, bool on)
{
    // Unselecting needs no check, but selecting an id that is not among the loaded checks is
    // ignored silently.
    if (!on) {
        selected_.remove(checkId);
        return;
    }
    if (std::any_of(checks_.cbegin(), checks_.cend(), [&](const DepositCheck& c) { return c.id == checkId; }))
        selected_.insert(checkId);
}

void DepositDraft::selectAll()
{
    for (const DepositCheck& c : checks_)
        selected_.insert(c.id);
}

QList<DepositCheck> DepositDraft::selectedChecks() const
{
    QList<DepositCheck> out;
    for (const DepositCheck& c : checks_)
        if (selected_.contains(c.id))
            out.append(c);
    return out;
}

DepositFigures DepositDraft::figures() const
{
    DepositFigures f;
    f.cashOnHand = cashOnHand_;
    // Every loaded check counts towards checks on hand; only selected ones also count towards
    // checks to deposit.
    for (const DepositCheck& c : checks_) {
        f.checksOnHand += c.amount;
        ++f.checksOnHandCount;
        if (selected_.contains(c.id)) {
            f.checksToDeposit += c.amount;
            ++f.checksToDepositCount;
        }
    }
    // An empty cash box counts as 0, so the total is still computed when the draft is blocked.
    const lh::Currency cash = cash_.value_or(lh::Currency());
    f.totalDeposit = f.checksToDeposit + cash;
    const auto problem = lh::MoneyEntryProblem(cash, kCashToDeposit);
    // The blocks are tested in this order and the first that matches wins: a negative amount, then
    // an amount MoneyEntryProblem refuses, then cash above on hand, then an empty total. For
    // example, cash 40 with 30 on hand gives CashAboveOnHand even when checks are selected.
    if (cash < lh::Currency()) {
        f.blocked = DepositFigures::NegativeCash;
        // For negative cash the text is whatever MoneyEntryProblem gives for the amount, or empty
        // when it gives nothing.
        f.cashProblem = problem.value_or(QString());
    } else if (problem) {
        f.blocked = DepositFigures::CashNotTaken;
        f.cashProblem = *problem;
    } else if (cash > cashOnHand_) {
        f.blocked = DepositFigures::CashAboveOnHand;
        f.cashProblem = QStringLiteral("%1 (%2) is more than the cash on hand (%3).")
                            .arg(kCashToDeposit, moneyText(cash), moneyText(cashOnHand_));
    } else if (f.totalDeposit > lh::Currency())
        f.blocked = DepositFigures::Ready;
    else
        f.blocked = DepositFigures::NothingToDeposit;
    return f;
}

DepositRequest DepositDraft::request() const
{
    DepositRequest r;
    // checkTotal is summed from the amounts as loaded; AcceptDeposit compares it with the amounts
    // it reads again, to notice checks that changed since.
    for (const DepositCheck& c : selectedChecks()) {
        r.checkIds.append(c.id);
        r.checkTotal += c.amount;
    }
    r.cash = cash_;
    r.date = date_;
    r.depositNumber = number_;
    return r;
}

// ---- accepting -------------------------------------------------------------------

AcceptOutcome AcceptDeposit(lh::db::Connection& db, const DepositRequest& request, NumberCheck numbers)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::AcceptDeposit);
    AcceptOutcome out;
    QList<qint64> ids = request.checkIds;
    // Sorting and removing duplicates makes each id count once, so the missing-check test and the
    // updated-row count in moved both compare against distinct ids.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    out.cash = request.cash.value_or(lh::Currency());
    // Every refusal clears depositId but keeps the fields filled so far, such as the typed number
    // for NumberNotTaken or cashOnHand for CashAboveOnHand, for AcceptRefusalText to show.
    auto refuse = [&](AcceptOutcome::Status s) {
        out.status = s;
        out.depositId = 0;
        return out;
    };
    // These checks need no database reads, so they run before the transaction opens.
    if (out.cash < lh::Currency())
        return refuse(AcceptOutcome::NegativeCash);
    if (lh::MoneyEntryProblem(out.cash, kCashToDeposit))
        return refuse(AcceptOutcome::CashNotTaken);
    if (request.date.isValid() && !lh::db::isStorableDate(request.date))
        return refuse(AcceptOutcome::DateNotTaken);
    if (request.depositNumber && !DepositNumberOf(*request.depositNumber)) {
        out.depositNumber = *request.depositNumber;
        return refuse(AcceptOutcome::NumberNotTaken);
    }

    lh::db::Transaction tx(db);
    // The checks as they are now: each still undeposited, with the amount
    // the clerk saw.
    QSet<qint64> found;
    // Only checks still on hand match. For example, if the clerk saw 50 and 25 (75) and one is now
    // 30, the sum read is 80, which differs from 75 and gives ChecksChanged.
    const QList<lh::db::Row> rows = db.rows(
        lh::db::SqlText("Select ID, Amount From Checks Where %1 And ID In (Select value From json_each(?))").arg(kCheck.onHand()),
        {idList(ids)});
    for (const lh::db::Row& r : rows) {
        found.insert(whole(r.value(0)));
        out.checkAmount += r.currency(1);
    }
    for (qint64 id : ids)
        if (!found.contains(id))
            out.missingChecks.append(id);
    if (!out.missingChecks.isEmpty() || out.checkAmount != request.checkTotal)
        return refuse(AcceptOutcome::ChecksChanged);
    lh::db::ComparedAgain(db, "ChecksChanged");
    // Only after the checks compare equal can an empty id list with zero cash be refused as
    // nothing to deposit.
    if (ids.isEmpty() && out.cash.isZero())
        return refuse(AcceptOutcome::NothingToDeposit);
    // Cash on hand is read inside the transaction, so it reflects every deposit committed before
    // this one.
    out.cashOnHand = GetCashOnHand(db);
    if (out.cash > out.cashOnHand)
        return refuse(AcceptOutcome::CashAboveOnHand);
    if (!request.date.isValid())
        return refuse(AcceptOutcome::NoDate);

    // A typed number is kept even when another deposit holds it, provided the caller passed
    // AllowDuplicateNumber; an empty one is computed here inside the transaction.
    if (request.depositNumber) {
        out.depositNumber = *request.depositNumber;
        if (numbers == RefuseDuplicateNumber && numberTaken(db, out.depositNumber))
            return refuse(AcceptOutcome::DuplicateNumber);
    } else {
        const std::optional<qint64> next = NextDepositNumber(db);
        if (!next)
            return refuse(AcceptOutcome::NoNumberLeft);
        out.depositNumber = *next;
    }

    // The amounts stored are the cash as given (0 when empty) and the check sum just read, not the
    // clerk's checkTotal.
    out.depositId = db.insert(
        "Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, ?, ?, ?)",
        {request.date, QVariant::fromValue(out.cash), QVariant::fromValue(out.checkAmount), out.depositNumber});
    // The on-hand condition is repeated in the update, so a check that left the on-hand state is
    // not moved and the count below falls short.
    const qint64 moved = db.execute(
        lh::db::SqlText("Update Checks Set BankDepositID=?, Deposited=1, Selected=0 "
                        "Where %1 And ID In (Select value From json_each(?))")
            .arg(kCheck.onHand()),
        {out.depositId, idList(ids)});
    if (moved != ids.size())
        return refuse(AcceptOutcome::ChecksChanged); // rolled back as the transaction leaves
    tx.commit();
    out.status = AcceptOutcome::Accepted;
    return out;
}

QString AcceptRefusalText(const AcceptOutcome& o)
{
    switch (o.status) {
    case AcceptOutcome::Accepted:
        return {};
    case AcceptOutcome::NothingToDeposit:
        return QStringLiteral("There is nothing to deposit: select a check or enter the cash to deposit.");
    case AcceptOutcome::NegativeCash:
        return QStringLiteral("The cash to deposit cannot be less than zero.");
    case AcceptOutcome::CashNotTaken:
        // The text is worked out again from the cash kept in the outcome, so it names the same
        // problem the refusal found.
        return lh::MoneyEntryProblem(o.cash, kCashToDeposit).value_or(QString());
    case AcceptOutcome::NoDate:
        return QStringLiteral("Please enter the date of the deposit.");
    case AcceptOutcome::CashAboveOnHand:
        return QStringLiteral("The cash to deposit (%1) is more than the cash on hand (%2).\r\n\r\nThe deposit was not made.")
            .arg(moneyText(o.cash), moneyText(o.cashOnHand));
    case AcceptOutcome::ChecksChanged:
        return QStringLiteral("Some of the checks selected for this deposit have been deposited or changed since they "
                              "were listed (on this or another workstation).\r\n\r\nThe deposit was not made. The list "
                              "has been read again: check the selection, print the deposit report again and accept it.");
    case AcceptOutcome::DuplicateNumber:
        return QStringLiteral("Deposit number %1 is already used by another deposit.").arg(o.depositNumber);
    case AcceptOutcome::DateNotTaken:
        return DepositDateRefusalText();
    case AcceptOutcome::NumberNotTaken:
        return DepositNumberRefusalText();
    case AcceptOutcome::NoNumberLeft:
        return QStringLiteral("There is no deposit number left to give: deposit numbers go up to %1, and the highest one "
                              "is taken.\r\n\r\nThe deposit was not made. Type a deposit number not yet used into Deposit Number.")
            .arg(lh::Format(kLastDepositNumber, QStringLiteral("#,##0")));
    }
    // Reached only for a status value outside the enumerators.
    return {};
}

// ---- accepted deposits ---------------------------------------------------------------

lh::Currency AcceptedDeposit::checksTotal() const
{
    // This is the sum of the checks the deposit holds now, which can differ from
    // storedCheckAmount.
    lh::Currency s;
    for (const DepositCheck& c : checks)
        s += c.amount;
    return s;
}

std::optional<AcceptedDeposit> ReadDeposit(lh::db::Connection& db, qint64 depositId)
{
    const auto row = db.row("Select ID, [Date], CashAmount, CheckAmount, DepositNumber From BankDeposits Where ID=?",
                            {depositId});
    if (!row)
        return std::nullopt;
    AcceptedDeposit d;
    d.id = whole(row->value(0));
    // Only the date part is kept; an empty Date becomes an invalid QDate.
    d.date = row->date(1).value_or(QDateTime()).date();
    d.cash = row->currency(2);
    d.storedCheckAmount = row->currency(3);
    d.depositNumber = whole(row->value(4));
    for (const lh::db::Row& r :
         db.rows(lh::db::SqlText("Select %1 From Checks Where %2 Order By ID").arg(kChecksColumns, kCheck.onDeposit()), {depositId}))
        d.checks.append(checkOf(r));
    return d;
}

lh::db::Sql DepositChecksSource(qint64 depositId)
{
    // The deposit id is bound to the onDeposit condition, as in ReadDeposit.
    return lh::db::Sql(lh::db::SqlText("Select * From Checks Where %1 Order By ID").arg(kCheck.onDeposit()), {depositId});
}

DepositChangeOutcome ChangeAcceptedDeposit(lh::db::Connection& db, const DepositChange& c, NumberCheck numbers)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::ChangeAcceptedDeposit);
    DepositChangeOutcome out;
    // Cash changed to empty counts as 0; when the cash is unchanged this value is not used.
    const lh::Currency newCash = c.cash.changed ? c.cash.changed->value_or(lh::Currency()) : lh::Currency();
    if (c.cash.changed) {
        if (newCash < lh::Currency()) {
            out.status = DepositChangeOutcome::NegativeCash;
            return out;
        }
        if (auto problem = lh::MoneyEntryProblem(newCash, kCashTotal)) {
            out.status = DepositChangeOutcome::CashNotTaken;
            out.cashProblem = *problem;
            return out;
        }
    }
    // An emptied date is refused as NoDate before the stored-date range is checked.
    if (c.date.changed && !c.date.changed->isValid()) {
        out.status = DepositChangeOutcome::NoDate;
        return out;
    }
    if (c.date.changed && !lh::db::isStorableDate(*c.date.changed)) {
        out.status = DepositChangeOutcome::DateNotTaken;
        return out;
    }
    // The number the deposit holds is kept as it is, also one an earlier
    // release stored (0, below 0): only a number given anew is checked.
    const std::optional<qint64> newNumber = c.number.changed.value_or(std::nullopt);
    if (newNumber && !DepositNumberOf(*newNumber)) {
        out.status = DepositChangeOutcome::NumberNotTaken;
        return out;
    }
    // Only the columns the clerk changed are added, each with the value shown and the new value,
    // so WriteShown writes only those.
    lh::db::ShownRow row(QStringLiteral("BankDeposits"), QStringLiteral("ID"), c.depositId);
    if (c.cash.changed)
        row.change(QStringLiteral("CashAmount"), c.cash.shown, QVariant::fromValue(newCash));
    if (c.date.changed)
        row.change(QStringLiteral("Date"), c.date.shown, *c.date.changed);
    if (c.number.changed)
        row.change(QStringLiteral("DepositNumber"), c.number.shown, newNumber ? QVariant(*newNumber) : lh::Null());
    lh::db::Transaction tx(db);
    // The comparison runs inside the transaction, so no other write can land between it and
    // WriteShown.
    const lh::db::ShownCheck shown = lh::db::CompareShown(db, row);
    if (shown.status == lh::db::ShownCheck::Deleted) {
        out.status = DepositChangeOutcome::NoSuchDeposit;
        return out;
    }
    if (shown.status == lh::db::ShownCheck::Changed) {
        out.status = DepositChangeOutcome::ChangedElsewhere;
        return out;
    }
    // For example, with 100 on hand, 40 shown and a new cash of 150, 100 + 40 - 150 = -10 is
    // refused; a new cash of 140 leaves 0 and is allowed.
    out.cashOnHand = GetCashOnHand(db);
    // The office's cash after the change: what it holds now, with this
    // deposit's old cash (as shown, and as stored) back in the drawer and the
    // new cash taken out.
    if (c.cash.changed && out.cashOnHand + lh::db::asCurrency(c.cash.shown) - newCash < lh::Currency()) {
        out.status = DepositChangeOutcome::CashAboveOnHand;
        return out;
    }
    // The deposit's own row is excluded, so a number equal to what this deposit holds is not
    // reported as taken.
    if (newNumber && numbers == RefuseDuplicateNumber && numberTaken(db, *newNumber, c.depositId)) {
        out.status = DepositChangeOutcome::DuplicateNumber;
        return out;
    }
    lh::db::WriteShown(db, row);
    tx.commit();
    // Status stays at its default, Saved.
    return out;
}

// ---- clearing ----------------------------------------------------------------------------

ClearOutcome SetCheckCleared(lh::db::Connection& db, qint64 checkId, bool cleared, const QDateTime& when)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::SetCheckCleared);
    lh::db::Transaction tx(db);
    const auto row = db.row("Select PaymentID, " + kCheck.cleared() + " From Checks Where ID=?", {checkId});
    if (!row)
        return ClearOutcome::NoSuchCheck;
    // An unchanged state returns before any write, so the stored cleared date is kept.
    if (flag(row->value(1)) == cleared)
        return ClearOutcome::Unchanged;
    const qint64 payment = whole(row->value(0));
    // Un-clearing is refused when any AssessedValues row of the check's payment is in the held
    // state; a payment id of 0 or less skips this test.
    if (!cleared && payment > 0 &&
        db.value("Select Count(*) From AssessedValues Where PaymentID=? And " + detail::BillStates().held(), {payment})
                .toLongLong() > 0)
        return ClearOutcome::OnAcceptedRemittance;
    lh::db::ComparedAgain(db, "the check's state");
    // A check being cleared gets the given date; a check being un-cleared has its date emptied.
    db.execute("Update Checks Set ClearedBank=?, DateCleared=? Where ID=?",
               {cleared, cleared ? QVariant(when) : lh::Null(), checkId});
    // Called after the update, so the payment's paid state is computed from the check's new
    // cleared value.
    UpdatePaymentPaidStatus(checkId, db);
    tx.commit();
    return ClearOutcome::Done;
}

QString ClearRefusalText(ClearOutcome outcome)
{
    switch (outcome) {
    case ClearOutcome::NoSuchCheck:
        return QStringLiteral("This check no longer exists.");
    case ClearOutcome::OnAcceptedRemittance:
        return QStringLiteral("This check cannot be marked as not cleared: the bills it paid are on an accepted "
                              "remittance.");
    case ClearOutcome::Done:
    case ClearOutcome::Unchanged:
        break;
    }
    // Done and Unchanged are not refusals, so they get no text.
    return {};
}

int MarkAllChecksCleared(lh::db::Connection& db, qint64 depositId, const QDateTime& when)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::MarkAllChecksCleared);
    lh::db::Transaction tx(db);
    // The open checks are read before the update, both to learn their payments and to give the
    // count returned.
    const QList<lh::db::Row> open = db.rows(
        lh::db::SqlText("Select ID, PaymentID From Checks Where %1 And %2 Order By ID").arg(kCheck.onDeposit(), kCheck.notCleared()),
        {depositId});
    // With no open check nothing is written and 0 is returned.
    if (open.isEmpty())
        return 0;
    lh::db::ComparedAgain(db, "the deposit's checks not cleared");
    // The same not-cleared condition in the update leaves checks cleared earlier with their own
    // dates.
    db.execute(lh::db::SqlText("Update Checks Set ClearedBank=1, DateCleared=? Where %1 And %2").arg(kCheck.onDeposit(), kCheck.notCleared()),
               {when, depositId});
    QSet<qint64> payments;
    for (const lh::db::Row& r : open) {
        const qint64 payment = whole(r.value(1));
        // Each payment is updated once, through its first open check. For example, checks 7 and 8
        // of payment 3 and check 9 of payment 0 give one call, with check 7.
        if (payment > 0 && !payments.contains(payment)) {
            payments.insert(payment);
            UpdatePaymentPaidStatus(whole(r.value(0)), db);
        }
    }
    tx.commit();
    // This is the number of open checks read before the update, which the update then marked
    // cleared.
    return int(open.size());
}

} // namespace lh::engine
