#include "levyhall/engine/dashboard.h"

#include "levyhall/engine/billrules.h"
#include "platform/runtime/variant.h"

#include <QHash>

namespace lh::engine {

namespace {

qint64 whole(const QVariant& v) { return v.isValid() && !lh::IsNull(v) ? v.toLongLong() : 0; }
lh::Currency units(const QVariant& v) { return lh::Currency::fromUnits(whole(v)); }
QString text(const QVariant& v) { return v.isValid() && !lh::IsNull(v) ? v.toString() : QString(); }

// A money column as whole ten-thousandths, so SQL adds it exactly.
QString unitsOf(const char* column)
{
    return QStringLiteral("CAST(round(coalesce(%1,0)*10000) AS INTEGER)").arg(QLatin1String(column));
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
    const auto r = db.row(QStringLiteral(
        "Select (Select coalesce(Sum(%1),0) From Checks Where coalesce(Deposited,0)=0), "
        "       (Select Count(*) From Checks Where coalesce(Deposited,0)=0), "
        "       (Select coalesce(Sum(%1),0) From Checks Where coalesce(Deposited,0)<>0 And coalesce(ClearedBank,0)=0), "
        "       (Select Count(*) From Checks Where coalesce(Deposited,0)<>0 And coalesce(ClearedBank,0)=0), "
        "       (Select coalesce(Sum(%1),0) From Refunds Where coalesce(Sent,0)=0), "
        "       (Select Count(*) From Refunds Where coalesce(Sent,0)=0), "
        "       (Select coalesce(Sum(%1),0) From Checks Where ServiceID>0), "
        "       (Select Count(*) From Checks Where ServiceID>0)")
                                  .arg(unitsOf("Amount")));
    BankingSummation b;
    b.cashOnHand = GetCashOnHand(db);
    b.checksOnHand = units(r->value(0));
    b.checksOnHandCount = whole(r->value(1));
    b.checksNotCleared = units(r->value(2));
    b.checksNotClearedCount = whole(r->value(3));
    b.refundsNotPaid = units(r->value(4));
    b.refundsNotPaidCount = whole(r->value(5));
    b.receivedForServices = units(r->value(6));
    b.receivedForServicesCount = whole(r->value(7));
    return b;
}

// The bills summed, one row each with its state: Rem, Pend and Clr are 0/1
// and exclusive, so each bill counts once.
QString billsSource(const DashboardCriteria& c, const DistrictFilter& districts)
{
    QString where = QStringLiteral("coalesce(a.Closed,0)=0 And ") + districts.condition(QStringLiteral("a.ParID"));
    if (c.bills == BillsToSum::NormalOnly)
        where += QStringLiteral(" And coalesce(a.InterimID,0)<=0");
    else if (c.bills == BillsToSum::InterimOnly)
        where += QStringLiteral(" And a.InterimID>0");
    return QStringLiteral(
               "(Select a.TaxTypeID, a.ParID, %1 As Face, %2 As Amt, "
               "        coalesce(a.Remitted,0)<>0 As Rem, "
               "        coalesce(a.Remitted,0)=0 And coalesce(a.PaymentPending,0)<>0 As Pend, "
               "        coalesce(a.Remitted,0)=0 And coalesce(a.PaymentPending,0)=0 And coalesce(a.Paid,0)<>0 As Clr "
               " From AssessedValues a Where %3) b")
        .arg(unitsOf("a.[Tax Amount]"), unitsOf("a.AmountPaid"), where);
}

// Columns 1..8 of a summation row: taxes, count, pending, its count, cleared,
// its count, remitted, its count.
TaxSummation readSummation(const lh::db::Row& r, int at)
{
    TaxSummation s;
    s.taxes = units(r.value(at));
    s.count = whole(r.value(at + 1));
    s.pending = units(r.value(at + 2));
    s.pendingCount = whole(r.value(at + 3));
    s.cleared = units(r.value(at + 4));
    s.clearedCount = whole(r.value(at + 5));
    s.remitted = units(r.value(at + 6));
    s.remittedCount = whole(r.value(at + 7));
    return s;
}

} // namespace

const TaxTypeSummation* DashboardFigures::taxType(qint64 taxTypeId) const
{
    for (const TaxTypeSummation& t : taxTypes)
        if (t.taxTypeId == taxTypeId)
            return &t;
    return nullptr;
}

DashboardFigures ComputeDashboard(lh::db::Connection& db, const DashboardCriteria& criteria)
{
    ReadSnapshot snapshot(db);
    DashboardFigures f;
    f.banking = readBanking(db);
    f.districts = ReadDistrictFilter(db, criteria.districts);
    const QString source = billsSource(criteria, f.districts);
    const QVariantList params = f.districts.params();

    QHash<qint64, TaxSummation> byType;
    for (const lh::db::Row& r : db.rows(QStringLiteral(
             "Select b.TaxTypeID, coalesce(Sum(b.Face),0), Count(*), "
             "       coalesce(Sum(b.Amt*b.Pend),0), coalesce(Sum(b.Pend),0), "
             "       coalesce(Sum(b.Amt*b.Clr),0), coalesce(Sum(b.Clr),0), "
             "       coalesce(Sum(b.Amt*b.Rem),0), coalesce(Sum(b.Rem),0) "
             "From %1 Group By b.TaxTypeID").arg(source),
             params))
        byType.insert(whole(r.value(0)), readSummation(r, 1));

    for (const lh::db::Row& r : db.rows(QStringLiteral("Select ID, GroupName, Type From qTaxTypes Order By ID"))) {
        TaxTypeSummation t;
        t.taxTypeId = whole(r.value(0));
        t.groupName = text(r.value(1));
        t.type = text(r.value(2));
        t.bills = byType.value(t.taxTypeId);
        f.taxTypes.append(t);
    }

    const auto total = db.row(QStringLiteral(
        "Select coalesce(Sum(b.Face),0), Count(Distinct b.ParID), "
        "       coalesce(Sum(b.Amt*b.Pend),0), Count(Distinct Case When b.Pend Then b.ParID End), "
        "       coalesce(Sum(b.Amt*b.Clr),0), Count(Distinct Case When b.Clr Then b.ParID End), "
        "       coalesce(Sum(b.Amt*b.Rem),0), Count(Distinct Case When b.Rem Then b.ParID End) "
        "From %1").arg(source),
        params);
    if (total)
        f.total = readSummation(*total, 0);
    return f;
}

} // namespace lh::engine
