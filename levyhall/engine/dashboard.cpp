#include "levyhall/engine/dashboard.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/runtime/variant.h"

#include <QHash>

namespace lh::engine {

namespace {

using detail::text;
using detail::whole;

// Money summed in SQL as whole ten-thousandths (unitsOf).
lh::Currency units(const QVariant& v) { return lh::Currency::fromUnits(whole(v)); }

// A money column as whole ten-thousandths, so SQL adds it exactly. The
// stored values carry at most four places, so adding a half away from zero
// and cutting the rest rounds as round() does, without a function call per
// bill (which is most of a scan's time).
QString unitsOf(const char* column)
{
    return QStringLiteral("CAST(%1*10000+iif(%1<0,-0.5,0.5) AS INTEGER)").arg(QLatin1String(column));
}

// Every read of one refresh sees one state of the database: a deferred
// transaction holds the read lock from the first statement to the last.
// Inside a caller's transaction the caller's state is read.
class ReadSnapshot {
public:
    explicit ReadSnapshot(lh::db::Connection& db) : db_(db)
    {
        if (!db_.inTransaction()) {
            db_.execute(QStringLiteral("BEGIN DEFERRED"));
            own_ = true;
        }
    }
    ~ReadSnapshot()
    {
        if (own_ && db_.inTransaction()) {
            try {
                db_.execute(QStringLiteral("COMMIT"));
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
    // One pass over the checks and one over the refunds.
    const QString amount = unitsOf("Amount");
    const auto c = db.row(QStringLiteral("Select coalesce(Sum(iif(%2,%1,0)),0), coalesce(Sum(%2),0), "
                                         "       coalesce(Sum(iif(%3,%1,0)),0), coalesce(Sum(%3),0), "
                                         "       coalesce(Sum(iif(%4,%1,0)),0), coalesce(Sum(%4),0) From Checks")
                              .arg(amount, QStringLiteral("coalesce(Deposited,0)=0"),
                                   QStringLiteral("(coalesce(Deposited,0)<>0 And coalesce(ClearedBank,0)=0)"),
                                   QStringLiteral("ServiceID>0")));
    const auto r = db.row(QStringLiteral("Select coalesce(Sum(%1),0), Count(*) From Refunds Where coalesce(Sent,0)=0").arg(amount));
    BankingSummation b;
    b.cashOnHand = GetCashOnHand(db);
    if (c) {
        b.checksOnHand = units(c->value(0));
        b.checksOnHandCount = whole(c->value(1));
        b.checksNotCleared = units(c->value(2));
        b.checksNotClearedCount = whole(c->value(3));
        b.receivedForServices = units(c->value(4));
        b.receivedForServicesCount = whole(c->value(5));
    }
    if (r) {
        b.refundsNotPaid = units(r->value(0));
        b.refundsNotPaidCount = whole(r->value(1));
    }
    return b;
}

// The bills summed: not closed, of the chosen districts and kind. A bill's
// state is exclusive, so each counts once: remitted, else pending, else
// cleared (paid).
QString billCondition(const DashboardCriteria& c, const DistrictFilter& districts)
{
    QString where = QStringLiteral("coalesce(a.Closed,0)=0 And ") + districts.condition(QStringLiteral("a.PARID"));
    if (c.bills == BillsToSum::NormalOnly)
        where += QStringLiteral(" And coalesce(a.InterimID,0)<=0");
    else if (c.bills == BillsToSum::InterimOnly)
        where += QStringLiteral(" And a.InterimID>0");
    return where;
}

const char* const kRemitted = "coalesce(a.Remitted,0)<>0";
const char* const kPending = "(coalesce(a.Remitted,0)=0 And coalesce(a.PaymentPending,0)<>0)";
const char* const kCleared = "(coalesce(a.Remitted,0)=0 And coalesce(a.PaymentPending,0)=0 And coalesce(a.Paid,0)<>0)";

// The figures of the bills of one tax type (`Is ?`, so Null is a type
// too). The type's own index would visit the file's pages out of order, so
// the statement keeps off it (the unary +): a scan in file order, or the
// parcel-number index's range when districts are chosen, is faster.
TaxSummation readTaxType(lh::db::Connection& db, const QVariant& taxTypeId, const QString& where, const QVariantList& params)
{
    const QString amt = unitsOf("a.AmountPaid");
    const auto r = db.row(QStringLiteral("Select coalesce(Sum(%1),0), Count(*), "
                                         "       coalesce(Sum(iif(%3,%2,0)),0), coalesce(Sum(%3),0), "
                                         "       coalesce(Sum(iif(%4,%2,0)),0), coalesce(Sum(%4),0), "
                                         "       coalesce(Sum(iif(%5,%2,0)),0), coalesce(Sum(%5),0) "
                                         "From AssessedValues a Where +a.TaxTypeID Is ? And %6")
                              .arg(unitsOf("a.[Tax Amount]"), amt, QLatin1String(kPending), QLatin1String(kCleared),
                                   QLatin1String(kRemitted), where),
                          QVariantList{taxTypeId} + params);
    TaxSummation s;
    if (r) {
        s.taxes = units(r->value(0));
        s.count = whole(r->value(1));
        s.pending = units(r->value(2));
        s.pendingCount = whole(r->value(3));
        s.cleared = units(r->value(4));
        s.clearedCount = whole(r->value(5));
        s.remitted = units(r->value(6));
        s.remittedCount = whole(r->value(7));
    }
    return s;
}

// The parcels of the bills summed, and of those in each state: one group
// per parcel, read in the order of the parcel-number index, which carries
// the states (schema.h), so no bill row is visited.
void readParcelCounts(lh::db::Connection& db, const QString& where, const QVariantList& params, TaxSummation& total)
{
    const auto r = db.row(QStringLiteral("Select Count(*), coalesce(Sum(p),0), coalesce(Sum(c),0), coalesce(Sum(r),0) From "
                                         "(Select Max(%1) As p, Max(%2) As c, Max(%3) As r From AssessedValues a "
                                         " Where %4 Group By a.PARID)")
                              .arg(QLatin1String(kPending), QLatin1String(kCleared), QLatin1String(kRemitted), where),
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
    const QString where = billCondition(criteria, f.districts);
    const QVariantList params = f.districts.params();

    // Every type the bills carry (from the type's index), so bills of a type
    // no longer listed still count in the total.
    QHash<qint64, TaxSummation> byType;
    for (const lh::db::Row& r : db.rows(QStringLiteral("Select Distinct TaxTypeID From AssessedValues"))) {
        const TaxSummation s = readTaxType(db, r.value(0), where, params);
        f.total.taxes += s.taxes;
        f.total.pending += s.pending;
        f.total.cleared += s.cleared;
        f.total.remitted += s.remitted;
        if (!detail::isBlank(r.value(0)))
            byType.insert(whole(r.value(0)), s);
    }
    readParcelCounts(db, where, params, f.total);

    for (const lh::db::Row& r : db.rows(QStringLiteral("Select ID, GroupName, Type From qTaxTypes Order By ID"))) {
        TaxTypeSummation t;
        t.taxTypeId = whole(r.value(0));
        t.groupName = text(r.value(1));
        t.type = text(r.value(2));
        t.bills = byType.value(t.taxTypeId);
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
    s.dataVersion = whole(db.value(QStringLiteral("PRAGMA data_version")));
    s.ownChanges = whole(db.value(QStringLiteral("Select total_changes()")));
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
