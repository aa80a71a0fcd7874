#pragma once
// The figures of the dashboard: the banking summation (money and checks in
// the office, refunds owed, checks taken for services) and the tax
// summation per tax type and in total, read from one state of the database
// in one call.
//
//   DashboardFigures f = ComputeDashboard(db, {"1,5", BillsToSum::NormalOnly});
//   box0->SetValue(f.banking.cashOnHand.value);  ...  f.taxTypes[i].bills.pending
//
// Banking (never filtered):
//   cash on hand               GetCashOnHand (payments' cash + services' cash - deposits' cash)
//   checks on hand             checks not deposited: sum and count
//   deposited, not cleared     checks deposited and not cleared: sum and count
//   refunds not paid           refunds not sent: sum and count
//   received for services      checks taken for a service: sum and count
//
// Tax summation, over the bills that are not closed, of the chosen
// districts (districtfilter.h) and kind. Each bill counts once, and the
// columns add up: a bill is
//   remitted  when Remitted is set (also when its payment is still pending),
//   pending   when its payment is pending and it is not remitted,
//   cleared   when it is paid, not pending and not remitted,
// and every bill counts under Taxes (its face amount) and Count. The money
// columns sum AmountPaid. Per tax type the counts count bills; in the total
// they count parcels (a parcel counts once in a column when any of its bills
// does).
//
// How the bills are read: once, grouped by tax type (one statement whose
// work does not grow with the number of tax types), and the parcel counts
// in parcel order through the parcel-number index, which carries the
// states posting writes (BillParcelIndex in schema.h); Remitted, which it
// does not carry so that Accept moves no entry of it, is read from the
// bill.
//
// Sums are exact, summed in SQL with the one rule for money (SumMoney,
// platform/db/values.h); an empty amount counts 0. A sum beyond what lh::Currency holds (the largest bills
// of a county, thousands of them) is marked tooLarge and the other figures
// are read as usual. A database error reaches the caller as lh::Error.
//
// DashboardCache keeps the figures of the selections already read on one
// connection and gives them again while the file has not changed since:
// no commit by any other connection (PRAGMA data_version) and no change by
// this one (total_changes()). The bills stay the one source of the figures;
// nothing is kept in the file.
//
//   DashboardCache cache;                        // one per connection
//   DashboardFigures f = cache.Figures(db, {"ALL", BillsToSum::All});

#include "levyhall/engine/districtfilter.h"
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QList>
#include <QPair>
#include <QString>

namespace lh::engine {

// The dashboard's "Bills to SUM" (its list index).
enum class BillsToSum { All = 0, NormalOnly = 1, InterimOnly = 2 };

struct DashboardCriteria {
    QString districts; // the district selector's text
    BillsToSum bills = BillsToSum::All;
    bool operator==(const DashboardCriteria&) const = default;
};

// A sum of money as the dashboard shows it: its exact value, or marked
// too large when it lies beyond what lh::Currency holds (value is then 0).
struct MoneySum {
    lh::Currency value;
    bool tooLarge = false;
    bool operator==(const MoneySum&) const = default;
};

struct BankingSummation {
    MoneySum cashOnHand;
    MoneySum checksOnHand;
    qint64 checksOnHandCount = 0;
    MoneySum checksNotCleared;
    qint64 checksNotClearedCount = 0;
    MoneySum refundsNotPaid;
    qint64 refundsNotPaidCount = 0;
    MoneySum receivedForServices;
    qint64 receivedForServicesCount = 0;
};

struct TaxSummation {
    MoneySum taxes;
    qint64 count = 0;
    MoneySum pending;
    qint64 pendingCount = 0;
    MoneySum cleared;
    qint64 clearedCount = 0;
    MoneySum remitted;
    qint64 remittedCount = 0;
};

struct TaxTypeSummation {
    qint64 taxTypeId = 0;
    QString groupName;
    QString type;
    TaxSummation bills; // counts are bills
};

struct DashboardFigures {
    BankingSummation banking;
    // One line per tax type (every TaxTypes row), by identifier.
    QList<TaxTypeSummation> taxTypes;
    TaxSummation total; // counts are parcels
    // What the district selection came to (its ignored values for the note).
    DistrictFilter districts;

    // The line of a tax type; nullptr when there is none.
    const TaxTypeSummation* taxType(qint64 taxTypeId) const;
};

DashboardFigures ComputeDashboard(lh::db::Connection& db, const DashboardCriteria& criteria);

// What a connection has seen of the file: commits by other connections
// move dataVersion, this connection's own changes move ownChanges.
struct DatabaseStamp {
    qint64 dataVersion = -1;
    qint64 ownChanges = -1;
    bool operator==(const DatabaseStamp&) const = default;
};
DatabaseStamp ReadDatabaseStamp(lh::db::Connection& db);

class DashboardCache {
public:
    // The figures of the selection: those kept when the file is as it was
    // when they were read, else read now (and kept). `reused` tells which.
    DashboardFigures Figures(lh::db::Connection& db, const DashboardCriteria& criteria, bool* reused = nullptr);
    void Clear();

private:
    DatabaseStamp stamp_;
    QList<QPair<DashboardCriteria, DashboardFigures>> kept_;
};

} // namespace lh::engine
