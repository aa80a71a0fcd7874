/*
 * PaymentPosting builds a payment in this connection's temporary work tables, TempParcels,
 * TempChecks and TempRefunds, and then posts it. AddParcel plans a parcel's open bills into
 * receipt groups, and runLoad turns each group into lines, in its own transaction, numbered from
 * the group's receipt counter. A refusal leaves the remaining groups in ParcelLoad.pending, so the
 * caller can retry with ContinueLoad or UseAlternateReceiptNumber. Lines, checks and a single
 * refund can then be edited, repriced and totalled. Post reprices, balances and rechecks every
 * line inside one transaction, then writes Payments, Checks, Refunds and the bills and empties the
 * work tables through StartNewPayment.
 */
#include "levyhall/engine/posting.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "levyhall/engine/worktables.h"

#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QSet>
#include <limits>


namespace lh::engine {

namespace {

using detail::flag;
using detail::isBlank;
using detail::text;
using detail::whole;

// "?,?,?" for n values.
lh::db::SqlText placeholders(qsizetype n) { return lh::db::placeholders(n, ","); }

// Keeps the list order, so the values line up with placeholders(list.size()).
QVariantList ids(const QList<qint64>& list)
{
    QVariantList out;
    for (qint64 id : list)
        out << id;
    return out;
}

// The receipt counter a bill is numbered from.
ReceiptCounterKey counterOfBill(lh::db::Connection& db, qint64 billId)
{
    // A missing bill returns this default-constructed key unchanged.
    ReceiptCounterKey key;
    const auto row = db.row("SELECT AV.InterimID, AV.FiscalYear, IB.FiscalSubYear, TT.TaxGroupID, RC.ID, TG.GroupName, RC.Name "
        "FROM AssessedValues AV LEFT JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID "
        "LEFT JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID "
        "LEFT JOIN ReceiptCounters RC ON RC.ID = TG.ReceiptCounterID "
        "LEFT JOIN InterimBills IB ON IB.ID = AV.InterimID "
        "WHERE AV.ID = ?",
        {billId});
    if (!row)
        return key;
    key.taxGroupId = whole(row->value(3));
    key.groupName = text(row->value(5));
    // A positive InterimID makes the bill interim. Its counter is the interim counter with the
    // lowest ID for that fiscal year and upper-cased sub-year, and if there is none counterId
    // keeps its default. An ordinary bill takes its group's counter through the LEFT JOINs, which
    // may be NULL.
    if (whole(row->value(0)) > 0) {
        key.interim = true;
        key.fiscalYear = whole(row->value(1));
        key.fiscalSubYear = text(row->value(2)).toUpper();
        if (const auto rc = db.row("SELECT ID, Name FROM ReceiptCounters WHERE InterimCounter <> 0 AND FiscalYear = ? AND FiscalSubYear = ? "
                "ORDER BY ID LIMIT 1",
                {key.fiscalYear, key.fiscalSubYear})) {
            key.counterId = whole(rc->value(0));
            key.counterName = text(rc->value(1));
        }
    } else {
        key.counterId = whole(row->value(4));
        key.counterName = text(row->value(6));
    }
    return key;
}

// One text per counter: the counter's row, a group without one, or an
// interim fiscal year and sub-year.
QString counterMark(const ReceiptCounterKey& key)
{
    // Some sample marks: an interim key gives I, the fiscal year, a slash and the sub-year;
    // counter 7 gives C7; group 3 without a counter gives G3.
    if (key.interim)
        return QStringLiteral("I%1/%2").arg(key.fiscalYear).arg(key.fiscalSubYear);
    return key.counterId > 0 ? QStringLiteral("C%1").arg(key.counterId) : QStringLiteral("G%1").arg(key.taxGroupId);
}

// The bills of the counter numbered `number` (ordinary: of the groups that
// draw from the same counter, or of the group itself without one; interim:
// of the fiscal year and sub-year): "FROM ... WHERE ..." with the bill as
// AV, and its values. The number is the stored bill's, or with `workLines`
// the number a line of this payment gives its bill (the line as T).
struct BillQuery {
    lh::db::SqlText sql;
    QVariantList params;
};
BillQuery billsNumbered(const ReceiptCounterKey& key, qint64 number, bool workLines = false)
{
    const lh::db::SqlText sql = workLines ? lh::db::SqlText("FROM temp.TempParcels T INNER JOIN AssessedValues AV ON AV.ID = T.AssessedValuesID ")
                                          : lh::db::SqlText("FROM AssessedValues AV ");
    const lh::db::SqlText receipt = workLines ? lh::db::SqlText("T.ReceiptNumber") : lh::db::SqlText("AV.ReceiptNumber");
    // Interim bills are matched only by number, sub-year and fiscal year, whatever their tax
    // group.
    if (key.interim)
        return {sql + "INNER JOIN InterimBills IB ON AV.InterimID = IB.ID WHERE " + receipt + " = ? AND IB.FiscalSubYear = ? AND AV.FiscalYear = ?",
                {number, key.fiscalSubYear, key.fiscalYear}};
    // Ordinary bills match when they are of the group itself or, when counterId > 0, of any group
    // drawing from that counter. The counter id is bound twice, once for the > 0 test and once for
    // the comparison. InterimID <= 0 keeps interim bills out.
    return {sql + "INNER JOIN TaxTypes TT ON AV.TaxTypeID = TT.ID LEFT JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID WHERE " + receipt +
                " = ? AND coalesce(AV.InterimID, 0) <= 0 AND (TT.TaxGroupID = ? OR (? > 0 AND TG.ReceiptCounterID = ?))",
            {number, key.taxGroupId, key.counterId, key.counterId}};
}

bool sameReceipt(const ReceiptCounterKey& a, const ReceiptCounterKey& b)
{
    // Ordinary keys compare only the tax group, not the counter, so two groups that share a
    // counter count as different receipts here.
    if (a.interim != b.interim)
        return false;
    if (a.interim)
        return a.fiscalYear == b.fiscalYear && a.fiscalSubYear == b.fiscalSubYear;
    return a.taxGroupId == b.taxGroupId;
}

// The next number of the counter; 0 when there is no counter.
qint64 counterNext(lh::db::Connection& db, const ReceiptCounterKey& key)
{
    // No counter gives 0, which runLoad treats as having no number to give.
    if (key.counterId <= 0)
        return 0;
    return whole(db.value("SELECT NextStampNumber FROM ReceiptCounters WHERE ID = ?", {key.counterId}));
}

// After `used`, the counter stands past it; it never moves back.
void advanceCounter(lh::db::Connection& db, const ReceiptCounterKey& key, qint64 used)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::AdvanceCounter);
    if (key.counterId <= 0)
        return;
    lh::db::ComparedAgain(db, "the counter's next number"); // max(): it never moves back
    // For example, using 40 while the counter stands at 55 leaves it at 55, and using 60 moves it
    // to 61. A NULL counter counts as 0.
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = max(coalesce(NextStampNumber, 0), ?) WHERE ID = ?",
               {used + 1, key.counterId});
}

// A bill is open while it is neither paid nor pending; as AV, and unqualified.
const lh::db::SqlText kOpen = detail::BillStates("AV").open();
// The unqualified form is for the UPDATE in Post, which names no alias.
const lh::db::SqlText kOpenBare = detail::BillStates().open();

// What a bill costs on a date, by its own pay period.
struct Price {
    lh::Currency amount;
    QString periodName;
    int rateSign = 0; // rate below 1, exactly 1, above 1
};

// Nullopt when the bill is gone (removed meanwhile).
std::optional<Price> priceOf(lh::db::Connection& db, qint64 billId, const QDateTime& date)
{
    BillPricing pricing;
    try {
        pricing = LoadBillPricing(billId, db);
    } catch (const lh::Error& e) {
        // Only ErrNoCurrentRecord means the bill is gone. Any other error is rethrown.
        if (e.number() != lh::db::ErrNoCurrentRecord)
            throw;
        return std::nullopt;
    }
    const PayPeriod period = pricing.periodOn(date);
    // The sign compares the period's rate with one. Post stores -1 as DiscountTaken and +1 as
    // PenaltyGiven, and a rate of exactly one sets neither.
    const auto order = pricing.rateFor(period) <=> lh::Rate::one();
    return Price{pricing.amountFor(period), PayPeriodName(period), order < 0 ? -1 : order > 0 ? 1 : 0};
}

} // namespace

PaymentPosting::PaymentPosting(const lh::db::Connection& db) : db_(db)
{
    // The work tables are created here, before any other method reads or writes them.
    CreateWorkTables(db_);
}

// kLastReceiptNumber is 2147483646, so every accepted number fits a 32-bit integer.
static_assert(PaymentPosting::kLastReceiptNumber + 1 == std::numeric_limits<qint32>::max());

std::optional<qint64> PaymentPosting::ParseReceiptNumber(const QString& typed)
{
    const QString t = typed.trimmed();
    // The text must be 1 to 10 characters of digits only, so signs, inner blanks and points are
    // refused. Ten digits can still exceed the range, so the bounds are tested as well. For
    // example, "42" passes, while "0" and "2147483647" are refused.
    if (t.isEmpty() || t.size() > 10)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const qint64 n = t.toLongLong();
    if (n <= 0 || n > kLastReceiptNumber)
        return std::nullopt;
    return n;
}

std::optional<qint64> PaymentPosting::ReceiptNumberOf(const QVariant& value)
{
    const std::optional<qint64> n = detail::typedWhole(value);
    // Only values in 1..kLastReceiptNumber are accepted. Anything typedWhole cannot read is
    // refused.
    return n && *n >= 1 && *n <= kLastReceiptNumber ? n : std::nullopt;
}

bool PaymentPosting::PostingDateOk(const QDateTime& date) { return date.isValid() && lh::db::isStorableDate(date.date()); }

bool PaymentPosting::numberInUse(const ReceiptCounterKey& key, qint64 number, const QList<qint64>& exceptLines)
{
    // A non-positive number counts as in use, so it can never be given to a line.
    if (number <= 0)
        return true;
    const BillQuery stored = billsNumbered(key, number);
    // Stored bills of the counter are tested first, and then this payment's lines.
    if (!isBlank(db_.value("SELECT 1 " + stored.sql + " LIMIT 1", stored.params)))
        return true;
    // The lines of this payment count as well, except those being numbered.
    const BillQuery lines = billsNumbered(key, number, true);
    // An empty exceptLines adds no NOT IN clause, and its parameters are appended after those of
    // lines.
    const lh::db::SqlText except = exceptLines.isEmpty() ? lh::db::SqlText() : " AND T.ID NOT IN (" + placeholders(exceptLines.size()) + ")";
    return !isBlank(db_.value("SELECT 1 " + lines.sql + except + " LIMIT 1", lines.params + ids(exceptLines)));
}

ParcelLoad PaymentPosting::AddParcel(const QString& parId, BillsToLoad kind, const QDateTime& datePosted)
{
    ParcelLoad load;
    load.parId = parId;
    load.datePosted = datePosted;

    // The stored ParID replaces the typed one, so lines and later lookups use the spelling on
    // file.
    const QVariant stored = db_.value("SELECT ParID FROM Parcels WHERE ParID = ?", {parId});
    if (isBlank(stored)) {
        load.status = ParcelLoad::NotValidParcel;
        return load;
    }
    load.parId = stored.toString();
    // Refused when no tax type is marked for use.
    if (whole(db_.value("SELECT Count(*) FROM TaxTypes WHERE coalesce([Use], 0) <> 0")) == 0) {
        load.status = ParcelLoad::NoTaxTypes;
        return load;
    }
    // A parcel that already has lines on this payment is refused rather than loaded twice.
    if (!isBlank(db_.value("SELECT 1 FROM temp.TempParcels WHERE PARID = ? LIMIT 1", {load.parId}))) {
        load.status = ParcelLoad::AlreadyInPayment;
        return load;
    }

    // The receipt groups: ordinary bills by tax group, then interim bills by
    // fiscal year and sub-year, each in loading order.
    if (kind == BillsToLoad::All || kind == BillsToLoad::NormalOnly) {
        // Rows come grouped by GroupName and then group ID. A new Group starts whenever the group
        // ID changes, and its counter is read from that group's first bill.
        const auto rows = db_.rows("SELECT AV.ID, TG.ID FROM TaxGroups TG INNER JOIN TaxTypes TT ON TG.ID = TT.TaxGroupID "
            "INNER JOIN AssessedValues AV ON AV.TaxTypeID = TT.ID "
            "WHERE AV.ParID = ? AND " + kOpen + " AND AV.InterimID IS NULL AND coalesce(TT.[Use], 0) <> 0 "
            "ORDER BY TG.GroupName, TG.ID, TT.Type, AV.ID",
            {load.parId});
        // -1 is only a starting value. The isEmpty test starts the first group whatever its ID.
        qint64 group = -1;
        for (const auto& r : rows) {
            if (load.pending.isEmpty() || whole(r.value(1)) != group) {
                group = whole(r.value(1));
                ParcelLoad::Group g;
                g.counter = counterOfBill(db_, whole(r.value(0)));
                load.pending << g;
            }
            load.pending.last().bills << whole(r.value(0));
        }
    }
    if (kind == BillsToLoad::All || kind == BillsToLoad::InterimOnly) {
        // Interim bills group by fiscal year and upper-cased sub-year, so sub-years that differ
        // only in case share a group.
        const auto rows = db_.rows("SELECT AV.ID, AV.FiscalYear, upper(coalesce(IB.FiscalSubYear, '')) "
            "FROM TaxGroups TG INNER JOIN TaxTypes TT ON TG.ID = TT.TaxGroupID "
            "INNER JOIN AssessedValues AV ON AV.TaxTypeID = TT.ID "
            "INNER JOIN InterimBills IB ON AV.InterimID = IB.ID "
            "WHERE AV.ParID = ? AND " + kOpen + " AND AV.InterimID > 0 AND coalesce(TT.[Use], 0) <> 0 "
            "ORDER BY AV.FiscalYear, upper(coalesce(IB.FiscalSubYear, '')), AV.ID",
            {load.parId});
        bool first = true;
        qint64 year = 0;
        QString sub;
        for (const auto& r : rows) {
            if (first || whole(r.value(1)) != year || text(r.value(2)) != sub) {
                first = false;
                year = whole(r.value(1));
                sub = text(r.value(2));
                ParcelLoad::Group g;
                g.counter = counterOfBill(db_, whole(r.value(0)));
                load.pending << g;
            }
            load.pending.last().bills << whole(r.value(0));
        }
    }
    // No number is typed, so each group draws from its own counter.
    runLoad(load, std::nullopt);
    return load;
}

void PaymentPosting::UseAlternateReceiptNumber(ParcelLoad& load, const QString& typed)
{
    // With nothing pending there is nothing to number. An unreadable number sets
    // InvalidReceiptNumber and leaves the plan as it was.
    if (load.pending.isEmpty())
        return;
    const auto n = ParseReceiptNumber(typed);
    if (!n) {
        load.status = ParcelLoad::InvalidReceiptNumber;
        return;
    }
    // The typed number applies to the first pending group only, because runLoad resets it once
    // that group is done or skipped.
    runLoad(load, n);
}

void PaymentPosting::ContinueLoad(ParcelLoad& load) { runLoad(load, std::nullopt); }

void PaymentPosting::runLoad(ParcelLoad& load, std::optional<qint64> typed)
{
    while (!load.pending.isEmpty()) {
        // g refers to the first pending group and stays valid until removeFirst.
        const ParcelLoad::Group& g = load.pending.first();
        lh::db::Transaction tx(db_);
        // Only bills still open become lines.
        const auto bills = db_.rows("SELECT AV.ID, AV.TaxTypeID, TT.TaxGroupID FROM AssessedValues AV "
            "LEFT JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID WHERE AV.ID IN (" + placeholders(g.bills.size()) +
            ") AND " + kOpen + " ORDER BY AV.ID",
            ids(g.bills));
        // A group none of whose bills is still open is dropped, and a typed number is dropped with
        // it rather than passed on to the next group.
        if (bills.isEmpty()) {
            tx.commit();
            load.pending.removeFirst();
            typed.reset();
            continue;
        }
        // Rolled back on each refusal: the counter stays where it was.
        if (!typed && g.counter.counterId <= 0) {
            // Each refusal returns with the failing group still first in pending, so ContinueLoad
            // retries that same group.
            load.status = ParcelLoad::NoReceiptCounter;
            load.usedNumber = 0;
            return;
        }
        const qint64 number = typed ? *typed : counterNext(db_, g.counter);
        if (!typed && number <= 0) {
            // A counter set to 0, emptied or negative has no number to give
            // (0 is every new bill's receipt number, never a receipt's).
            load.status = ParcelLoad::CounterHasNoNumber;
            load.usedNumber = number;
            return;
        }
        // A typed number never reaches this, since ParseReceiptNumber caps it. A counter that has
        // run past the last number does.
        if (number > kLastReceiptNumber) {
            load.status = ParcelLoad::CounterAtEnd;
            load.usedNumber = number;
            return;
        }
        // The number is tested against stored bills and against every line of this payment, with
        // no exceptions.
        if (numberInUse(g.counter, number, {})) {
            load.status = ParcelLoad::ReceiptNumberUsed;
            load.usedNumber = number;
            return;
        }
        // The counter moves before the lines are inserted, in the same transaction as those lines.
        advanceCounter(db_, g.counter, number);
        // In the order the group was planned.
        QHash<qint64, lh::db::Row> byId;
        for (const auto& b : bills)
            byId.insert(whole(b.value(0)), b);
        int made = 0;
        for (qint64 billId : g.bills) {
            auto it = byId.constFind(billId);
            if (it == byId.constEnd())
                continue;
            const lh::Currency amount = priceOf(db_, billId, load.datePosted)->amount; // read above: it exists
            // Every new line starts in use, with its price on datePosted as its Tax Amount.
            db_.execute("INSERT INTO temp.TempParcels (AssessedValuesID, PARID, TaxGroupID, [Use], TaxTypeID, [Tax Amount], ReceiptNumber) "
                "VALUES (?, ?, ?, 1, ?, ?, ?)",
                {billId, load.parId, whole(it->value(2)), whole(it->value(1)), QVariant::fromValue(amount), number});
            ++made;
        }
        tx.commit();
        // lines adds up across calls, so a load resumed with ContinueLoad reports every line it
        // made.
        load.lines += made;
        load.pending.removeFirst();
        typed.reset();
    }
    // usedNumber is reset only when every group has been loaded.
    load.status = ParcelLoad::Added;
    load.usedNumber = 0;
}

void PaymentPosting::StartNewPayment()
{
    // Post calls this before its own commit, so the work tables are emptied as part of the posted
    // payment.
    lh::db::Transaction tx(db_);
    db_.execute("DELETE FROM temp.TempParcels");
    db_.execute("DELETE FROM temp.TempChecks");
    db_.execute("DELETE FROM temp.TempRefunds");
    tx.commit();
}

RemoveParcelOutcome PaymentPosting::RemoveParcel(const QString& parId)
{
    RemoveParcelOutcome out;
    lh::db::Transaction tx(db_);
    // The count is taken before the delete, because the delete does not report how many lines it
    // removed.
    out.removed = int(whole(db_.value("SELECT Count(*) FROM temp.TempParcels WHERE PARID = ?", {parId})));
    db_.execute("DELETE FROM temp.TempParcels WHERE PARID = ?", {parId});
    out.linesLeft = int(whole(db_.value("SELECT Count(*) FROM temp.TempParcels")));
    // Money typed for a payment that has no parcel left belongs to nobody
    // on it: it must not join the next taxpayer's lines.
    if (out.removed > 0 && out.linesLeft == 0) {
        db_.execute("DELETE FROM temp.TempChecks");
        db_.execute("DELETE FROM temp.TempRefunds");
        out.moneyCleared = true;
    }
    tx.commit();
    return out;
}

void PaymentPosting::SetLineUse(qint64 lineId, bool use)
{
    // Only lines in use are added up by Totals and posted by Post.
    db_.execute("UPDATE temp.TempParcels SET [Use] = ? WHERE ID = ?", {use, lineId});
}

ReceiptCounterKey PaymentPosting::counterOfLine(qint64 lineId, QString* parId, qint64* receiptNumber)
{
    const auto row = db_.row("SELECT AssessedValuesID, PARID, ReceiptNumber FROM temp.TempParcels WHERE ID = ?",
                             {lineId});
    // The output parameters are written only when the line exists.
    if (!row)
        return {};
    *parId = text(row->value(1));
    *receiptNumber = whole(row->value(2));
    return counterOfBill(db_, whole(row->value(0)));
}

ReceiptChange PaymentPosting::ChangeReceiptNumber(qint64 lineId, const QString& typed)
{
    ReceiptChange out;
    const auto n = ParseReceiptNumber(typed);
    if (!n) {
        out.status = ReceiptChange::InvalidNumber;
        return out;
    }
    out.number = *n;
    QString parId;
    qint64 current = 0;
    // The line is checked before the transaction opens.
    if (isBlank(db_.value("SELECT 1 FROM temp.TempParcels WHERE ID = ?", {lineId}))) {
        out.status = ReceiptChange::NoLine;
        return out;
    }
    lh::db::Transaction tx(db_);
    const ReceiptCounterKey key = counterOfLine(lineId, &parId, &current);
    // The lines of the parcel that share the line's receipt.
    QList<qint64> lines;
    // Every line of the parcel whose bill maps to the same receipt key is renumbered together. For
    // example, two lines of one tax group both move to the typed number.
    for (const auto& r : db_.rows("SELECT ID, AssessedValuesID FROM temp.TempParcels WHERE PARID = ?", {parId}))
        if (sameReceipt(counterOfBill(db_, whole(r.value(1))), key))
            lines << whole(r.value(0));
    // The group's own lines are left out, so their current number cannot block the change.
    if (numberInUse(key, *n, lines)) {
        out.status = ReceiptChange::NumberUsed;
        // Returns before tx.commit(), leaving the lines and the counter uncommitted.
        return out;
    }
    db_.execute("UPDATE temp.TempParcels SET ReceiptNumber = ? WHERE ID IN (" + placeholders(lines.size()) +
                    ")",
                QVariantList{*n} + ids(lines));
    // A typed number also pushes the counter to at least one past it.
    advanceCounter(db_, key, *n);
    tx.commit();
    return out;
}

void PaymentPosting::Reprice(const QDateTime& datePosted)
{
    // A line whose bill is gone keeps its amount: posting refuses it.
    for (const auto& r : db_.rows("SELECT ID, AssessedValuesID FROM temp.TempParcels ORDER BY ID"))
        if (const auto price = priceOf(db_, whole(r.value(1)), datePosted))
            db_.execute("UPDATE temp.TempParcels SET [Tax Amount] = ? WHERE ID = ?",
                        {QVariant::fromValue(price->amount), whole(r.value(0))});
}

QList<WorkLine> PaymentPosting::Lines(const QDateTime& datePosted)
{
    QList<WorkLine> out;
    const auto rows = db_.rows("SELECT T.ID, T.AssessedValuesID, T.PARID, T.TaxGroupID, T.[Use], T.TaxTypeID, T.[Tax Amount], T.ReceiptNumber, "
        "(SELECT O.[Owner 1] FROM qCurrentOwners O WHERE O.PARID = T.PARID), "
        "(SELECT P.Location FROM Parcels P WHERE P.ParID = T.PARID), "
        "(SELECT TT.Type FROM TaxTypes TT WHERE TT.ID = T.TaxTypeID), "
        "(SELECT TG.GroupName FROM TaxGroups TG WHERE TG.ID = T.TaxGroupID) "
        "FROM temp.TempParcels T ORDER BY T.ID");
    QHash<QString, lh::Currency> subTotals;
    for (const auto& r : rows) {
        WorkLine l;
        l.id = whole(r.value(0));
        l.billId = whole(r.value(1));
        l.parId = text(r.value(2));
        l.taxGroupId = whole(r.value(3));
        l.use = flag(r.value(4));
        l.taxTypeId = whole(r.value(5));
        l.amount = r.currency(6);
        l.receiptNumber = whole(r.value(7));
        l.owner = text(r.value(8));
        l.location = text(r.value(9));
        l.taxType = text(r.value(10));
        l.taxGroup = text(r.value(11));
        // The period name and rate sign are worked out each time rather than stored. A bill that
        // is gone leaves the line's defaults.
        if (const auto price = priceOf(db_, l.billId, datePosted)) {
            l.periodName = price->periodName;
            l.rateSign = price->rateSign;
        }
        // Subtotals are keyed by upper-cased PARID over lines in use only. The second loop gives
        // the subtotal to every line of the parcel, including lines not in use.
        if (l.use)
            subTotals[l.parId.toUpper()] += l.amount;
        out << l;
    }
    for (WorkLine& l : out)
        l.parcelSubTotal = subTotals.value(l.parId.toUpper());
    return out;
}

bool PaymentPosting::HasLines() { return !isBlank(db_.value("SELECT 1 FROM temp.TempParcels LIMIT 1")); }

QString PaymentPosting::FirstParcel()
{
    return text(db_.value("SELECT PARID FROM temp.TempParcels ORDER BY ID LIMIT 1"));
}

// ---- checks and refund --------------------------------------------------------

namespace {
// The box the cash of a payment is typed into.
const QString kCashAmount = QStringLiteral("Cash Amount");

CheckEntry checkRefusal(const QString& number, std::optional<lh::Currency> amount)
{
    CheckEntry e;
    // The tests run in order: number, then a missing or zero amount, then a negative one, then
    // MoneyEntryProblem. If none fails, the status stays Added, which the callers take as
    // accepted.
    if (number.trimmed().isEmpty())
        e.status = CheckEntry::NoNumber;
    else if (!amount || amount->isZero())
        e.status = CheckEntry::NoAmount;
    else if (*amount < lh::Currency())
        e.status = CheckEntry::NegativeAmount;
    else if (auto why = lh::MoneyEntryProblem(*amount, QStringLiteral("Check Amount"))) {
        e.status = CheckEntry::AmountRefused;
        e.problem = *why;
    }
    return e;
}
} // namespace

CheckEntry PaymentPosting::AddCheck(const QString& number, std::optional<lh::Currency> amount)
{
    CheckEntry e = checkRefusal(number, amount);
    // Nothing is written when the entry is refused.
    if (e.status == CheckEntry::Added)
        db_.execute("INSERT INTO temp.TempChecks ([Number], [Amount]) VALUES (?, ?)",
                    {number, QVariant::fromValue(*amount)});
    return e;
}

CheckEntry PaymentPosting::UpdateCheck(qint64 checkId, const QString& number, std::optional<lh::Currency> amount)
{
    CheckEntry e = checkRefusal(number, amount);
    // A refused entry leaves the stored check as it was.
    if (e.status == CheckEntry::Added)
        db_.execute("UPDATE temp.TempChecks SET [Number] = ?, [Amount] = ? WHERE ID = ?",
                    {number, QVariant::fromValue(*amount), checkId});
    return e;
}

void PaymentPosting::ClearChecks() { db_.execute("DELETE FROM temp.TempChecks"); }

void PaymentPosting::ClearMoney()
{
    lh::db::Transaction tx(db_);
    db_.execute("DELETE FROM temp.TempChecks");
    db_.execute("DELETE FROM temp.TempRefunds");
    tx.commit();
}

QList<WorkCheck> PaymentPosting::Checks()
{
    QList<WorkCheck> out;
    for (const auto& r : db_.rows("SELECT ID, [Number], [Amount], Owner FROM temp.TempChecks ORDER BY ID"))
        out << WorkCheck{whole(r.value(0)), text(r.value(1)), r.currency(2), text(r.value(3))};
    return out;
}

std::optional<RefundDetails> PaymentPosting::PendingRefund()
{
    // Only the first refund by ID is read. SaveRefund keeps at most one.
    const auto r = db_.row("SELECT Owner, Address, Notes, Amount FROM temp.TempRefunds ORDER BY ID LIMIT 1");
    if (!r)
        return std::nullopt;
    return RefundDetails{text(r->value(0)), text(r->value(1)), text(r->value(2)), r->currency(3)};
}

RefundDetails PaymentPosting::RefundPrefill(lh::Currency amount)
{
    RefundDetails d;
    d.amount = amount;
    const QString parId = FirstParcel();
    // The owner is the parcel of the first line, and " UX " is shown as " & ".
    d.owner = text(db_.value("SELECT [Owner 1] FROM qCurrentOwners WHERE PARID = ?",
                             {parId}))
                  .replace(QStringLiteral(" UX "), QStringLiteral(" & "));
    const auto p = db_.row("SELECT [Paddr 1], [Paddr 2], [Paddr 3] FROM Parcels WHERE ParID = ?", {parId});
    const QString crlf = QStringLiteral("\r\n");
    // The three address lines are joined with CRLF. The replace pass then removes the doubled CRLF
    // left by an empty line: "A", "", "C" becomes "A\r\n\r\nC" and then "A\r\nC". A missing parcel
    // starts as two CRLFs, which collapse to one.
    if (p)
        d.address = text(p->value(0)) + crlf + text(p->value(1)) + crlf + text(p->value(2));
    else
        d.address = crlf + crlf;
    d.address.replace(crlf + crlf, crlf);
    return d;
}

RefundEntry PaymentPosting::SaveRefund(const RefundDetails& refund)
{
    RefundEntry e;
    // The amount is tested in order: zero, then negative, then MoneyEntryProblem. Nothing is
    // written on any refusal.
    if (refund.amount.isZero()) {
        e.status = RefundEntry::NoAmount;
        return e;
    }
    if (refund.amount < lh::Currency()) {
        e.status = RefundEntry::NegativeAmount;
        return e;
    }
    if (auto why = lh::MoneyEntryProblem(refund.amount, QStringLiteral("Refund Amount"))) {
        e.status = RefundEntry::AmountRefused;
        e.problem = *why;
        return e;
    }
    const QVariantList values{refund.owner, refund.address, refund.notes, QVariant::fromValue(refund.amount)};
    // The refund is kept to one row: an existing row is updated, and otherwise one is inserted.
    if (!isBlank(db_.value("SELECT 1 FROM temp.TempRefunds LIMIT 1")))
        db_.execute("UPDATE temp.TempRefunds SET Owner = ?, Address = ?, Notes = ?, Amount = ?", values);
    else
        db_.execute("INSERT INTO temp.TempRefunds (Owner, Address, Notes, Amount) VALUES (?, ?, ?, ?)", values);
    return e;
}

void PaymentPosting::DeleteRefund() { db_.execute("DELETE FROM temp.TempRefunds"); }

// ---- totals and posting ---------------------------------------------------------

PostingTotals PaymentPosting::Totals(std::optional<lh::Currency> cash)
{
    PostingTotals t;
    for (const auto& r : db_.rows("SELECT [Amount] FROM temp.TempChecks"))
        t.checkSubTotal += r.currency(0);
    // Only lines in use count toward the tax subtotal and linesInUse.
    for (const auto& r : db_.rows("SELECT [Tax Amount] FROM temp.TempParcels WHERE coalesce([Use], 0) <> 0")) {
        t.taxSubTotal += r.currency(0);
        ++t.linesInUse;
    }
    for (const auto& r : db_.rows("SELECT Amount FROM temp.TempRefunds")) {
        t.refund += r.currency(0);
        t.hasRefund = true;
    }
    // Distinct receipt numbers are counted over all lines, whether in use or not.
    t.receiptCount = int(whole(db_.value("SELECT Count(*) FROM (SELECT ReceiptNumber FROM temp.TempParcels GROUP BY ReceiptNumber)")));
    t.cash = cash;
    // Without cash, totalPayment and imbalance stay unset. Otherwise imbalance is cash plus
    // checks, less tax in use, less refund. For example, 100 + 50 - 140 - 10 = 0.
    if (cash) {
        t.cashProblem = lh::MoneyEntryProblem(*cash, kCashAmount).value_or(QString());
        t.totalPayment = *cash + t.checkSubTotal;
        t.imbalance = *t.totalPayment - t.taxSubTotal - t.refund;
    }
    return t;
}

PostOutcome PaymentPosting::Post(const QDateTime& datePosted, lh::Currency cash)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::Post);
    PostOutcome out;
    // These tests refuse before the transaction opens and before anything is read.
    if (!PostingDateOk(datePosted)) {
        out.status = PostOutcome::InvalidDate;
        return out;
    }
    if (cash < lh::Currency()) {
        out.status = PostOutcome::NegativeCash;
        return out;
    }
    if (auto why = lh::MoneyEntryProblem(cash, kCashAmount)) {
        out.status = PostOutcome::CashRefused;
        out.problem = *why;
        return out;
    }
    const QDateTime date = lh::naive(datePosted);
    const QVariant dateValue(date);

    lh::db::Transaction tx(db_);

    struct Line {
        qint64 billId;
        QString parId;
        lh::Currency amount;
        qint64 receipt;
        qint64 taxTypeId;
        int rateSign;
    };
    QList<Line> lines;
    lh::Currency due;
    // Only lines in use are read, in line-ID order.
    for (const auto& r : db_.rows("SELECT AssessedValuesID, PARID, [Tax Amount], ReceiptNumber, TaxTypeID FROM temp.TempParcels "
             "WHERE coalesce([Use], 0) <> 0 ORDER BY ID")) {
        Line l{whole(r.value(0)), text(r.value(1)), r.currency(2), whole(r.value(3)), whole(r.value(4)), 0};
        lines << l;
    }
    if (lines.isEmpty()) {
        out.status = PostOutcome::NoLines;
        return out;
    }
    // A refusal names its line: bill, parcel, receipt number and tax type name.
    auto refuse = [&](PostOutcome::Status status, const Line& l) {
        out.status = status;
        out.billId = l.billId;
        out.parId = l.parId;
        out.receiptNumber = l.receipt;
        // The line's tax type: a bill that is gone names none.
        out.taxType = text(db_.value("SELECT Type FROM TaxTypes WHERE ID = ?", {l.taxTypeId}));
        return out;
    };
    // Priced again at the posting date: what the clerk saw is what is charged.
    for (Line& l : lines) {
        const auto price = priceOf(db_, l.billId, date);
        if (!price)
            return refuse(PostOutcome::BillRemoved, l);
        // AmountsChanged names no line. The whole payment is refused as soon as the first
        // difference is found.
        if (price->amount != l.amount) {
            out.status = PostOutcome::AmountsChanged;
            return out;
        }
        l.rateSign = price->rateSign;
        due += l.amount;
    }
    const QList<WorkCheck> checks = Checks();
    lh::Currency paid = cash;
    for (const WorkCheck& c : checks)
        paid += c.amount;
    const auto refund = PendingRefund();
    if (refund)
        due += refund->amount;
    // Cash plus checks must equal the lines plus the refund exactly. For example, no cash and one
    // 150.00 check balance lines of 140.00 with a 10.00 refund.
    if (paid != due) {
        out.status = PostOutcome::NotBalanced;
        return out;
    }
    // Every bill still open: one paid meanwhile by another workstation stops
    // the whole payment.
    for (const Line& l : lines)
        if (isBlank(db_.value("SELECT 1 FROM AssessedValues AV WHERE AV.ID = ? AND " + kOpen, {l.billId})))
            return refuse(PostOutcome::BillNotOpen, l);
    // Every receipt number once more, now that no other workstation can
    // post: a number of a counter belongs to one parcel and one payment. One
    // typed here may have been drawn or typed meanwhile for a payment another
    // workstation has posted since.
    QVariantList billIds;
    for (const Line& l : lines)
        billIds << l.billId;
    // Lines with the same counter and number are checked against the database only once. A later
    // line with that mark but another parcel is refused.
    QHash<QString, QString> parcelOfNumber; // counter and number -> the parcel of the first line
    for (const Line& l : lines) {
        const ReceiptCounterKey key = counterOfBill(db_, l.billId);
        const QString mark = counterMark(key) + QLatin1Char('#') + QString::number(l.receipt);
        const auto seen = parcelOfNumber.constFind(mark);
        if (seen != parcelOfNumber.constEnd()) {
            if (seen->compare(l.parId, Qt::CaseInsensitive) != 0)
                return refuse(PostOutcome::ReceiptNumberUsed, l);
            continue;
        }
        parcelOfNumber.insert(mark, l.parId);
        const BillQuery held = billsNumbered(key, l.receipt);
        // A number is held when a bill of that counter carrying it has a payment or belongs to
        // another parcel, not counting this payment's own bills.
        if (!isBlank(db_.value("SELECT 1 " + held.sql +
                                   " AND (coalesce(AV.PaymentID, 0) > 0 OR AV.PARID <> ?) AND AV.ID NOT IN (" +
                                   placeholders(billIds.size()) + ") LIMIT 1",
                               held.params + QVariantList{l.parId} + billIds)))
            return refuse(PostOutcome::ReceiptNumberUsed, l);
    }
    lh::db::ComparedAgain(db_, "AmountsChanged"); // every line priced, open and numbered again, above

    const qint64 paymentId = db_.insert("INSERT INTO Payments (DatePosted, CashAmount) VALUES (?, ?)",
                                        {dateValue, QVariant::fromValue(cash)});
    // An insert that yields no positive ID is raised as an error.
    if (paymentId <= 0)
        lh::db::raise(lh::db::ErrReserved, QStringLiteral("PaymentPosting.Post"));
    for (const WorkCheck& c : checks)
        out.checks += db_.execute("INSERT INTO Checks (PaymentID, [Number], Amount, Owner, DateReceived) VALUES (?, ?, ?, ?, ?)",
            {paymentId, c.number, QVariant::fromValue(c.amount), c.owner, dateValue});
    for (const Line& l : lines) {
        // The open test in the WHERE guards every write. A changed count other than 1 refuses
        // after earlier inserts, returning before commit.
        const qint64 changed = db_.execute("UPDATE AssessedValues SET ReceiptNumber = ?, PaymentID = ?, AmountPaid = ?, PaymentPending = 1, "
            "DiscountTaken = ?, PenaltyGiven = ? WHERE ID = ? AND " + kOpenBare,
            {l.receipt, paymentId, QVariant::fromValue(l.amount), l.rateSign < 0, l.rateSign > 0, l.billId});
        if (changed != 1)
            return refuse(PostOutcome::BillNotOpen, l);
        ++out.bills;
    }
    // No check: the money is in the drawer and the bills are paid now. With
    // checks they stay pending until every check has cleared.
    out.allCash = out.checks == 0;
    if (out.allCash)
        db_.execute("UPDATE AssessedValues SET Paid = 1, PaymentPending = 0 WHERE PaymentID = ?", {paymentId});
    if (refund)
        db_.execute("INSERT INTO Refunds (PaymentID, Owner, Address, Notes, Amount) VALUES (?, ?, ?, ?, ?)",
                    {paymentId, refund->owner, refund->address, refund->notes, QVariant::fromValue(refund->amount)});
    StartNewPayment();
    tx.commit();
    out.status = PostOutcome::Posted;
    out.paymentId = paymentId;
    return out;
}

// ---- beside the lines ------------------------------------------------------------

QList<TaxTypeInUse> PaymentPosting::TaxTypes()
{
    QList<TaxTypeInUse> out;
    // The LEFT JOIN keeps tax types that have no group, with an empty group name.
    for (const auto& r : db_.rows("SELECT TT.ID, TG.GroupName, TT.[Use], TT.Type FROM TaxTypes TT LEFT JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID "
             "ORDER BY TG.GroupName, TT.Type, TT.ID"))
        out << TaxTypeInUse{whole(r.value(0)), text(r.value(1)), flag(r.value(2)), text(r.value(3))};
    return out;
}

void PaymentPosting::SetTaxTypeUse(qint64 taxTypeId, bool use)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::SetTaxTypeUse);
    db_.execute("UPDATE TaxTypes SET [Use] = ? WHERE ID = ?", {use, taxTypeId});
}

bool PaymentPosting::ParcelExists(const QString& parId)
{
    return !isBlank(db_.value("SELECT 1 FROM Parcels WHERE ParID = ?", {parId}));
}

ParcelInfo PaymentPosting::Parcel(const QString& parId)
{
    ParcelInfo info;
    const auto p = db_.row("SELECT [Paddr 1], [Paddr 2], [Paddr 3], Location FROM Parcels WHERE ParID = ?", {parId});
    if (!p)
        return info;
    info.found = true;
    const QString crlf = QStringLiteral("\r\n");
    // The first two address lines are added only when they are not empty, each followed by CRLF.
    // The third is always added, with no trailing CRLF.
    for (int i = 0; i < 2; ++i)
        if (!text(p->value(i)).isEmpty())
            info.address += text(p->value(i)) + crlf;
    info.address += text(p->value(2));
    info.location = text(p->value(3));
    // Owners are listed newest effective date first, and on equal dates the highest ID first.
    for (const auto& r : db_.rows("SELECT [Owner 1], [Owner 2], EffectiveDate FROM Owners WHERE PARID = ? ORDER BY EffectiveDate DESC, ID DESC",
             {parId}))
        info.owners << OwnerRow{text(r.value(0)), text(r.value(1)), r.date(2).value_or(QDateTime())};
    return info;
}

} // namespace lh::engine
