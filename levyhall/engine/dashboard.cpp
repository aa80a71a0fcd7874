#include "levyhall/engine/dashboard.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/runtime/variant.h"

#include <QHash>

namespace lh::engine {

namespace {

using detail::text;
using detail::whole;

// Whole ten-thousandths, wide enough for any sum of the file's amounts.
using Units = __int128;

MoneySum moneyOf(Units u)
{
    if (u < Units(INT64_MIN) || u > Units(INT64_MAX))
        return {lh::Currency(), true};
    return {lh::Currency::fromUnits(qint64(u)), false};
}

// Whether an error is a sum past the money range (6).
bool isOverflow(const lh::Error& e)
{
    return e.number() == lh::Error::overflow().number();
}

// A SumMoney result (values.h) as whole ten-thousandths: a REAL read as
// money, or, past what a REAL holds exactly, its exact decimal text
// ("-123456789012345678.9012"), which may lie past the money range too.
Units unitsOfSum(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return lh::db::asCurrency(v).units();
    const QString t = v.toString();
    Units u = 0;
    bool negative = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('-'))
            negative = true;
        else if (c.isDigit())
            u = u * 10 + c.digitValue();
    }
    return negative ? -u : u;
}

// The rows a term lets through, counted: the count is not stepped for the others.
lh::db::SqlText countWhere(const lh::db::SqlText& term) { return "Count(*) Filter (Where " + term + ")"; }

// The aggregate columns of one statement: counts (any aggregate that gives
// a whole number) and sums of money, each SumMoney of an amount: exact,
// and past the money range a figure of its own that never fails the
// statement, so every other figure still shows.
class Aggregates {
public:
    int count(const lh::db::SqlText& aggregate)
    {
        cols_.append({aggregate, false, {}});
        return int(cols_.size()) - 1;
    }
    // `filter`: the rows summed (a term for Filter (Where ...)); every row when empty.
    int money(const lh::db::SqlText& amount, const lh::db::SqlText& filter = {})
    {
        cols_.append({amount, true, filter});
        return int(cols_.size()) - 1;
    }

    // Runs `sql` (its "%1" is the select list) and hands on each row's
    // values, from column `first` on: `each(row, values)`.
    template <class Each>
    void run(lh::db::Connection& db, const lh::db::SqlText& sql, const QVariantList& params, int first, Each each) const
    {
        QList<lh::db::SqlText> select;
        for (const Col& c : cols_) {
            lh::db::SqlText col = c.money ? "SumMoney(" + c.expr + ")" : c.expr;
            if (!c.filter.isEmpty())
                col += " Filter (Where " + c.filter + ")";
            select << col;
        }
        for (const lh::db::Row& r : db.rows(sql.arg(lh::db::join(select, ", ")), params)) {
            QList<Units> v;
            v.reserve(cols_.size());
            for (int i = 0; i < cols_.size(); ++i)
                v << (cols_[i].money ? unitsOfSum(r.value(first + i)) : Units(whole(r.value(first + i))));
            each(r, v);
        }
    }

private:
    struct Col {
        lh::db::SqlText expr;
        bool money;
        lh::db::SqlText filter;
    };
    QList<Col> cols_;
};

// Every read of one refresh sees one state of the database: a deferred
// transaction holds the read lock from the first statement to the last.
// Inside a caller's transaction the caller's state is read.
class ReadSnapshot {
public:
    explicit ReadSnapshot(lh::db::Connection& db) : db_(db)
    {
        if (!db_.inTransaction()) {
            db_.execute("BEGIN DEFERRED");
            own_ = true;
        }
    }
    ~ReadSnapshot()
    {
        if (own_ && db_.inTransaction()) {
            try {
                db_.execute("COMMIT");
            } catch (...) {
            }
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    lh::db::Connection& db_;
    bool own_ = false;
};

BankingSummation readBanking(lh::db::Connection& db)
{
    BankingSummation b;
    try {
        b.cashOnHand = {GetCashOnHand(db), false};
    } catch (const lh::Error& e) {
        if (!isOverflow(e))
            throw;
        b.cashOnHand.tooLarge = true;
    }

    // One pass over the checks and one over the refunds.
    const lh::db::SqlText amount = "Amount";
    const detail::CheckStates check;
    const lh::db::SqlText onHand = check.onHand();
    const lh::db::SqlText notCleared = check.depositedNotCleared();
    const lh::db::SqlText services = "ServiceID>0";
    Aggregates checks;
    // A check outside a sum is left out by its filter before the sum is stepped.
    const int onHandSum = checks.money(amount, onHand);
    const int onHandCount = checks.count(countWhere(onHand));
    const int notClearedSum = checks.money(amount, notCleared);
    const int notClearedCount = checks.count(countWhere(notCleared));
    const int servicesSum = checks.money(amount, services);
    const int servicesCount = checks.count(countWhere(services));
    checks.run(db, "Select %1 From Checks", {}, 0, [&](const lh::db::Row&, const QList<Units>& v) {
        b.checksOnHand = moneyOf(v[onHandSum]);
        b.checksOnHandCount = qint64(v[onHandCount]);
        b.checksNotCleared = moneyOf(v[notClearedSum]);
        b.checksNotClearedCount = qint64(v[notClearedCount]);
        b.receivedForServices = moneyOf(v[servicesSum]);
        b.receivedForServicesCount = qint64(v[servicesCount]);
    });
    Aggregates refunds;
    const int refundSum = refunds.money(amount);
    const int refundCount = refunds.count("Count(*)");
    refunds.run(db, "Select %1 From Refunds Where " + detail::RefundStates().notSent(), {}, 0,
                [&](const lh::db::Row&, const QList<Units>& v) {
                    b.refundsNotPaid = moneyOf(v[refundSum]);
                    b.refundsNotPaidCount = qint64(v[refundCount]);
                });
    return b;
}

// The bills as a.
const detail::BillStates kBill("a");

// The bills summed: not closed, of the chosen districts and kind. A bill's
// state is exclusive, so each counts once: remitted, else pending, else
// cleared (paid).
lh::db::SqlText billCondition(const DashboardCriteria& c, const DistrictFilter& districts)
{
    lh::db::SqlText where = kBill.notClosed() + " And " + districts.condition("a.PARID");
    if (c.bills == BillsToSum::NormalOnly)
        where += " And coalesce(a.InterimID,0)<=0";
    else if (c.bills == BillsToSum::InterimOnly)
        where += " And a.InterimID>0";
    return where;
}

// The figures of a tax type's bills, in whole ten-thousandths and counts.
struct TypeUnits {
    Units taxes = 0, pending = 0, cleared = 0, remitted = 0;
    qint64 count = 0, pendingCount = 0, clearedCount = 0, remittedCount = 0;

    TypeUnits& operator+=(const TypeUnits& o)
    {
        taxes += o.taxes;
        pending += o.pending;
        cleared += o.cleared;
        remitted += o.remitted;
        count += o.count;
        pendingCount += o.pendingCount;
        clearedCount += o.clearedCount;
        remittedCount += o.remittedCount;
        return *this;
    }
    TaxSummation summation() const
    {
        return {moneyOf(taxes), count, moneyOf(pending), pendingCount, moneyOf(cleared), clearedCount, moneyOf(remitted), remittedCount};
    }
};

// The bills' figures per tax type, in one pass over the bills grouped by
// their type (by the type's index, or, with districts chosen, over the
// parcel-number index's ranges); a Null type is a group too. `total` takes
// in every group, also those of types not listed.
QHash<qint64, TypeUnits> readTaxTypes(lh::db::Connection& db, const lh::db::SqlText& where, const QVariantList& params, TypeUnits& total)
{
    // Each bill's amount paid reaches only the sum of its state: the sums'
    // filters leave the others out before the sum is stepped at all.
    const lh::db::SqlText amount = "a.AmountPaid";
    Aggregates a;
    const int taxes = a.money("a.[Tax Amount]");
    const int count = a.count("Count(*)");
    const int pending = a.money(amount, kBill.dashboardPending());
    const int cleared = a.money(amount, kBill.dashboardCleared());
    const int remitted = a.money(amount, kBill.dashboardRemitted());
    const int pendingCount = a.count(countWhere(kBill.dashboardPending()));
    const int clearedCount = a.count(countWhere(kBill.dashboardCleared()));
    const int remittedCount = a.count(countWhere(kBill.dashboardRemitted()));
    QHash<qint64, TypeUnits> byType;
    a.run(db, "Select a.TaxTypeID, %1 From AssessedValues a Where " + where + " Group By a.TaxTypeID",
          params, 1, [&](const lh::db::Row& r, const QList<Units>& v) {
              TypeUnits t;
              t.taxes = v[taxes];
              t.count = qint64(v[count]);
              t.pending = v[pending];
              t.pendingCount = qint64(v[pendingCount]);
              t.cleared = v[cleared];
              t.clearedCount = qint64(v[clearedCount]);
              t.remitted = v[remitted];
              t.remittedCount = qint64(v[remittedCount]);
              total += t;
              if (!detail::isBlank(r.value(0)))
                  byType[whole(r.value(0))] += t;
          });
    return byType;
}

// The parcels of the bills summed, and of those in each state: one group
// per parcel, read in the order of the parcel-number index, which carries
// Closed, InterimID, PaymentPending and Paid (schema.h); a bill's row is
// visited for Remitted, which the index does not carry so that Accept moves
// no entry of it. A group counts its bills in each state, each through the
// state's filter, and a parcel counts in a state when one of its bills
// does.
void readParcelCounts(lh::db::Connection& db, const lh::db::SqlText& where, const QVariantList& params, TaxSummation& total)
{
    const auto r = db.row(lh::db::SqlText("Select Count(*), coalesce(Sum(p > 0),0), coalesce(Sum(c > 0),0), coalesce(Sum(r > 0),0) From "
                                          "(Select %1 As p, %2 As c, %3 As r From AssessedValues a Where %4 Group By a.PARID)")
                              .arg(countWhere(kBill.dashboardPending()), countWhere(kBill.dashboardCleared()),
                                   countWhere(kBill.dashboardRemitted()), where),
                          params);
    if (r) {
        total.count = whole(r->value(0));
        total.pendingCount = whole(r->value(1));
        total.clearedCount = whole(r->value(2));
        total.remittedCount = whole(r->value(3));
    }
}

} // namespace

const TaxTypeSummation* DashboardFigures::taxType(qint64 taxTypeId) const
{
    for (const TaxTypeSummation& t : taxTypes)
        if (t.taxTypeId == taxTypeId)
            return &t;
    return nullptr;
}

namespace {

DashboardFigures compute(lh::db::Connection& db, const DashboardCriteria& criteria)
{
    DashboardFigures f;
    f.banking = readBanking(db);
    f.districts = ReadDistrictFilter(db, criteria.districts);
    const lh::db::SqlText where = billCondition(criteria, f.districts);
    const QVariantList params = f.districts.params();

    TypeUnits total;
    const QHash<qint64, TypeUnits> byType = readTaxTypes(db, where, params, total);
    f.total = total.summation();
    readParcelCounts(db, where, params, f.total);

    for (const lh::db::Row& r : db.rows("Select ID, GroupName, Type From qTaxTypes Order By ID")) {
        TaxTypeSummation t;
        t.taxTypeId = whole(r.value(0));
        t.groupName = text(r.value(1));
        t.type = text(r.value(2));
        t.bills = byType.value(t.taxTypeId).summation();
        f.taxTypes.append(t);
    }
    return f;
}

} // namespace

DashboardFigures ComputeDashboard(lh::db::Connection& db, const DashboardCriteria& criteria)
{
    ReadSnapshot snapshot(db);
    return compute(db, criteria);
}

DatabaseStamp ReadDatabaseStamp(lh::db::Connection& db)
{
    DatabaseStamp s;
    s.dataVersion = whole(db.value("PRAGMA data_version"));
    s.ownChanges = whole(db.value("Select total_changes()"));
    return s;
}

DashboardFigures DashboardCache::Figures(lh::db::Connection& db, const DashboardCriteria& criteria, bool* reused)
{
    if (reused)
        *reused = false;
    if (ReadDatabaseStamp(db) == stamp_) {
        for (const auto& [c, f] : kept_)
            if (c == criteria) {
                if (reused)
                    *reused = true;
                return f;
            }
    } else {
        kept_.clear();
        stamp_ = {};
    }
    // The stamp of the state the figures are read from: taken inside the
    // read transaction, before the first figure.
    ReadSnapshot snapshot(db);
    const DatabaseStamp at = ReadDatabaseStamp(db);
    DashboardFigures f = compute(db, criteria);
    if (at != stamp_)
        kept_.clear();
    stamp_ = at;
    kept_.append({criteria, f});
    return f;
}

void DashboardCache::Clear()
{
    kept_.clear();
    stamp_ = {};
}

} // namespace lh::engine
