// The dashboard's figures over an office in a known state: every figure is
// compared with what the test adds up itself from the rows it wrote.

#include "levyhall/engine/dashboard.h"

#include "testsupport/enginework.h"
#include "testsupport/officefixture.h"
#include "testsupport/scratchdb.h"
#include "platform/runtime/variant.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <vector>

namespace {

using lh::test::usd;

using lh::Currency;
using namespace lh::engine;

using lh::test::kOfficeBills;
using lh::test::kOfficeChecks;
using lh::test::kOfficePaymentCash;
using lh::test::kOfficeRefunds;
using BillRow = lh::test::OfficeBill;

class Dashboard : public ::testing::Test {
protected:
    lh::test::ScratchDatabase sdb_;
    lh::db::Connection& db() { return sdb_.db(); }
    // Each test gets a fresh scratch database with the office fixture already written, so no test
    // sees another's rows or changes.
    void SetUp() override { lh::test::WriteOfficeFixture(db()); }
};

// ---- what the test adds up itself -----------------------------------------------

BankingSummation expectedBanking()
{
    // Adds up the banking figures from the fixture's constants. Cash on hand is every payment's
    // cash plus the service cash, less the cash taken to the bank on a deposit. Each check lands
    // in on hand or not cleared according to its deposited flag. A check with a service also
    // counts toward received for services, independently of the other two. Refunds not sent add to
    // refunds not paid.
    BankingSummation b;
    for (const char* cash : kOfficePaymentCash)
        b.cashOnHand.value += usd(cash);
    b.cashOnHand.value += usd(lh::test::kOfficeServiceCash);
    b.cashOnHand.value -= usd(lh::test::kOfficeDepositCash);
    for (const auto& c : kOfficeChecks) {
        if (!c.deposited) {
            b.checksOnHand.value += usd(c.amount);
            ++b.checksOnHandCount;
        }
        // Cleared checks fall in neither bucket, since both tests need the check to be undeposited
        // or uncleared.
        if (c.deposited && !c.cleared) {
            b.checksNotCleared.value += usd(c.amount);
            ++b.checksNotClearedCount;
        }
        if (c.service > 0) {
            b.receivedForServices.value += usd(c.amount);
            ++b.receivedForServicesCount;
        }
    }
    for (const auto& r : kOfficeRefunds)
        if (!r.sent) {
            b.refundsNotPaid.value += usd(r.amount);
            ++b.refundsNotPaidCount;
        }
    return b;
}

using BillTest = std::function<bool(const BillRow&)>;

// The bills of one tax type (0: all), parcels counted once in the total.
TaxSummation expectedTaxes(const BillTest& chosen, qint64 taxType, bool parcels)
{
    // Mirrors the dashboard's per-bill rule. Closed bills count nowhere. A paid bill's state is
    // taken in the order remitted, then pending, then paid, so a bill both remitted and pending
    // counts only as remitted. Taxes sum the face amount; the three states sum the amount paid.
    TaxSummation s;
    QSet<QString> all, pending, cleared, remitted;
    for (const BillRow& b : kOfficeBills) {
        // A taxType of 0 short-circuits the type test, so every type is taken; the total relies on
        // that.
        if (b.closed || !chosen(b) || (taxType && b.taxType != taxType))
            continue;
        const QString parcel = QString::fromLatin1(b.parId);
        s.taxes.value += usd(b.face);
        ++s.count;
        all << parcel;
        if (b.remitted) {
            s.remitted.value += usd(b.amountPaid);
            ++s.remittedCount;
            remitted << parcel;
        } else if (b.pending) {
            s.pending.value += usd(b.amountPaid);
            ++s.pendingCount;
            pending << parcel;
        } else if (b.paid) {
            s.cleared.value += usd(b.amountPaid);
            ++s.clearedCount;
            cleared << parcel;
        }
    }
    // Only the total counts parcels. Each state's count becomes the number of distinct parcel ids
    // seen in it, so two pending bills on one parcel give a pendingCount of 1. Per-type figures
    // keep bill counts.
    if (parcels) {
        s.count = all.size();
        s.pendingCount = pending.size();
        s.clearedCount = cleared.size();
        s.remittedCount = remitted.size();
    }
    return s;
}

// A sum shown as its value, or "too large".
std::string shown(const MoneySum& m) { return m.tooLarge ? std::string("too large") : m.value.toString().toStdString(); }

// Money is compared through shown(), so two too-large sums match whatever their value fields hold.
void expectBanking(const BankingSummation& got, const BankingSummation& want)
{
    EXPECT_EQ(shown(got.cashOnHand), shown(want.cashOnHand));
    EXPECT_EQ(shown(got.checksOnHand), shown(want.checksOnHand));
    EXPECT_EQ(got.checksOnHandCount, want.checksOnHandCount);
    EXPECT_EQ(shown(got.checksNotCleared), shown(want.checksNotCleared));
    EXPECT_EQ(got.checksNotClearedCount, want.checksNotClearedCount);
    EXPECT_EQ(shown(got.refundsNotPaid), shown(want.refundsNotPaid));
    EXPECT_EQ(got.refundsNotPaidCount, want.refundsNotPaidCount);
    EXPECT_EQ(shown(got.receivedForServices), shown(want.receivedForServices));
    EXPECT_EQ(got.receivedForServicesCount, want.receivedForServicesCount);
}

void expectTaxes(const TaxSummation& got, const TaxSummation& want, const QString& where)
{
    // Names the district selection, bill kind and tax type in every failure below, since one
    // helper checks many cases.
    SCOPED_TRACE(where.toStdString());
    EXPECT_EQ(shown(got.taxes), shown(want.taxes));
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(shown(got.pending), shown(want.pending));
    EXPECT_EQ(got.pendingCount, want.pendingCount);
    EXPECT_EQ(shown(got.cleared), shown(want.cleared));
    EXPECT_EQ(got.clearedCount, want.clearedCount);
    EXPECT_EQ(shown(got.remitted), shown(want.remitted));
    EXPECT_EQ(got.remittedCount, want.remittedCount);
}

// A plain prefix match on the parcel id text. The cases use the prefix "-none-", which no fixture
// parcel starts with, to mean that no bill is chosen.
bool inDistricts(const BillRow& b, const QStringList& prefixes)
{
    for (const QString& p : prefixes)
        if (QString::fromLatin1(b.parId).startsWith(p))
            return true;
    return false;
}

// ---- tests ---------------------------------------------------------------------

TEST_F(Dashboard, EveryFigureMatchesTheRowsForEachDistrictSelectionAndBillKind)
{
    // Holds the selection as typed and the bill kind. It also holds the district prefixes the test
    // expects the selection to stand for, and the entries the dashboard should report as ignored.
    struct Case {
        const char* districts;
        BillsToSum bills;
        QStringList prefixes; // empty: every district
        QStringList ignored;
    };
    // Blank, "ALL" and " all " all mean every district, and spacing and order within a list do not
    // matter. District 7 has no Districts row. Once it is dropped, a selection left with nothing
    // sums nothing rather than falling back to every district. "1;5" is not a list of whole
    // numbers, so it is ignored whole.
    const Case cases[] = {
        {"", BillsToSum::All, {}, {}},
        {"ALL", BillsToSum::All, {}, {}},
        {" all ", BillsToSum::NormalOnly, {}, {}},
        {"1", BillsToSum::All, {"01"}, {}},
        {"5", BillsToSum::NormalOnly, {"05"}, {}},
        {"1,5", BillsToSum::InterimOnly, {"01", "05"}, {}},
        {"5, 1", BillsToSum::All, {"05", "01"}, {}},
        {"1,7", BillsToSum::All, {"01"}, {"7"}},           // 7: no Districts row, left out
        {"7", BillsToSum::All, {"-none-"}, {"7"}},         // nothing found: nothing summed, not everything
        {"1;5", BillsToSum::All, {"-none-"}, {"1;5"}},     // not a whole number
    };
    // Computed once before the loop, because the same banking figures are expected for every case.
    const BankingSummation banking = expectedBanking();
    for (const Case& c : cases) {
        const QString where = QStringLiteral("districts '%1', bills %2").arg(QString::fromLatin1(c.districts)).arg(int(c.bills));
        const DashboardFigures f = ComputeDashboard(db(), {QString::fromLatin1(c.districts), c.bills});
        SCOPED_TRACE(where.toStdString());
        // Applies the district prefixes, then the bill kind. All takes every bill. Otherwise a
        // bill is taken when its interim flag equals whether InterimOnly was asked, so NormalOnly
        // takes the non-interim bills.
        const BillTest chosen = [&](const BillRow& b) {
            if (!c.prefixes.isEmpty() && !inDistricts(b, c.prefixes))
                return false;
            return c.bills == BillsToSum::All || (c.bills == BillsToSum::InterimOnly) == b.interim;
        };
        // The banking summation is never filtered.
        expectBanking(f.banking, banking);
        EXPECT_EQ(f.districts.ignored, c.ignored);
        // The loop below takes index i as tax type id i+1, so exactly three types in id order are
        // required before it runs.
        ASSERT_EQ(f.taxTypes.size(), 3);
        const char* const types[] = {"County", "School", "Street Lights"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f.taxTypes[i].taxTypeId, i + 1);
            EXPECT_EQ(f.taxTypes[i].type, QString::fromLatin1(types[i]));
            expectTaxes(f.taxTypes[i].bills, expectedTaxes(chosen, i + 1, false), where + QStringLiteral(" type %1").arg(i + 1));
        }
        // The total is summed over all types with parcel counts, so it also checks that parcels
        // shared across types count once.
        expectTaxes(f.total, expectedTaxes(chosen, 0, true), where + QStringLiteral(" total"));
    }
}

TEST_F(Dashboard, ColumnsAddUpAndEachBillCountsOnce)
{
    // Default criteria, so every district and every kind of bill is summed.
    const DashboardFigures f = ComputeDashboard(db(), {});
    // Of the open County bills of the fixture: paid ones land in exactly one
    // of pending, cleared and remitted; the closed bill in none.
    const TaxTypeSummation* county = f.taxType(1);
    ASSERT_NE(county, nullptr);
    // Five open County bills; the fixture's closed County bill is not among them.
    EXPECT_EQ(county->bills.count, 5);
    EXPECT_EQ(county->bills.pendingCount + county->bills.clearedCount + county->bills.remittedCount, 3);
    const TaxTypeSummation* school = f.taxType(2);
    ASSERT_NE(school, nullptr);
    // The School bill remitted while its payment is pending counts as remitted only.
    EXPECT_EQ(school->bills.remitted.value.toString(), usd("300.33").toString());
    EXPECT_EQ(school->bills.pending.value.toString(), usd("490.10").toString());
    // Per tax type the sums add up to the total; the closed bill's parcel
    // counts only through its other bills.
    Currency taxes, pending, cleared, remitted;
    for (const TaxTypeSummation& t : f.taxTypes) {
        taxes += t.bills.taxes.value;
        pending += t.bills.pending.value;
        cleared += t.bills.cleared.value;
        remitted += t.bills.remitted.value;
    }
    EXPECT_EQ(taxes.toString(), f.total.taxes.value.toString());
    EXPECT_EQ(pending.toString(), f.total.pending.value.toString());
    EXPECT_EQ(cleared.toString(), f.total.cleared.value.toString());
    EXPECT_EQ(remitted.toString(), f.total.remitted.value.toString());
    // Four distinct parcels carry open bills, even though the bill counts per type are higher.
    EXPECT_EQ(f.total.count, 4);
    EXPECT_EQ(f.total.pendingCount, 2); // North 1 and North 2, once each
}

TEST_F(Dashboard, AClosedBillCountsNowhereNotEvenInTheParcelCount)
{
    // A parcel whose only bill is closed.
    db().execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], Closed) Values ('05-009', 1, 12, 1)");
    const DashboardFigures f = ComputeDashboard(db(), {});
    EXPECT_EQ(f.total.count, 4);
    // The County bill count stays 5 as well, because the closed bill is skipped before it is
    // counted.
    EXPECT_EQ(f.taxType(1)->bills.count, 5);
}

TEST(DashboardEmpty, AnEmptyDatabaseGivesZeroEverywhere)
{
    lh::test::ScratchDatabase sdb;
    // With no rows at all, every sum is zero, every count is zero and no tax type is listed, even
    // with an explicit ALL selection.
    const DashboardFigures f = ComputeDashboard(sdb.db(), {QStringLiteral("ALL"), BillsToSum::All});
    expectBanking(f.banking, BankingSummation{});
    expectTaxes(f.total, TaxSummation{}, QStringLiteral("total"));
    EXPECT_TRUE(f.taxTypes.isEmpty());
}

// ---- against a straightforward computation -------------------------------------------

// Bills in every state a file may hold them: Null and Jet's -1 flags, Null
// and negative amounts, four places, interim bills, a tax type that is not
// listed and none at all, closed bills, three districts.
void writeManyBills(lh::db::Connection& db)
{
    db.execute("Insert Into Districts (ID, Number, Name) Values (1, '01', 'North'), (5, '05', 'South'), (7, '07', 'East')");
    db.execute("Insert Into TaxTypes (ID, Type) Values (1, 'County'), (2, 'Municipal'), (3, 'School')");
    // Flags as an earlier release wrote them too (-1 for True), brought to
    // their stored forms by the upgrade.
    const QVariant flags[] = {0, 1, -1, lh::Null()};
    // Type 9 has no TaxTypes row and Null has none at all. Such bills appear in no per-type figure
    // but still count in the total.
    const QVariant types[] = {1, 2, 3, 1, 2, 3, 9, lh::Null()};
    const char* const districts[] = {"01", "05", "07"};
    lh::db::Transaction tx(db);
    // A fixed seed and a linear congruential step make the 1,500 rows the same on every run.
    // next(n) drops the low 8 bits of the state before taking the remainder by n.
    quint32 x = 12345;
    auto next = [&x](quint32 n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    // The inserts run inside WrittenByAnEarlierRelease, so the -1 and Null flags go through the
    // same upgrade path an old file would.
    lh::test::WrittenByAnEarlierRelease(db, [&] {
        for (int i = 0; i < 1500; ++i) {
            // The parcel number is drawn from only 400 values per district, so many parcels carry
            // several bills. That makes the distinct-parcel counts differ from the bill counts.
            const QString parcel = QStringLiteral("%1-%2-001.0-001.00").arg(QLatin1String(districts[next(3)])).arg(next(400), 3, 10, QLatin1Char('0'));
            // One draw in 20 gives Null. Another one in 20 is shifted down by 60,000,000 units,
            // which makes most of those negative. The rest are non-negative amounts below
            // 50,000,000 units.
            auto amount = [&]() -> QVariant {
                const quint32 k = next(20);
                if (k == 0)
                    return lh::Null();
                const qint64 units = qint64(next(50000000)) - (k == 1 ? 60000000 : 0); // some negative
                return QVariant::fromValue(Currency::fromUnits(units));
            };
            // A draw of 0 gives InterimID 3, an interim bill. A draw of 1 gives 0 and the others
            // give Null, both normal bills under the coalesce(InterimID,0)<=0 test. The arguments
            // are drawn left to right, since a braced list is evaluated in order, so the rows do
            // not depend on the compiler.
            const quint32 interim = next(5);
            db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], AmountPaid, Paid, PaymentPending, "
                       "Remitted, Closed, InterimID) Values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {parcel, types[next(8)], amount(), amount(), flags[next(4)], flags[next(4)], flags[next(4)],
                        next(6) == 0 ? flags[1 + next(3)] : flags[next(2) * 3], interim == 0 ? QVariant(3) : interim == 1 ? QVariant(0) : lh::Null()});
        }
    });
    tx.commit();
}

// The figures as the plainest SQL says them, one statement per figure:
// sums of each bill's amount in whole ten-thousandths, parcels by
// Count(Distinct ...).
TaxSummation plainSql(lh::db::Connection& db, const QString& where, const QVariantList& params, bool parcels)
{
    // Every figure excludes closed bills and adds the case's condition. The three state clauses
    // repeat the precedence remitted, then pending, then paid, with Null flags read as 0.
    const QString bills = QStringLiteral(" From AssessedValues Where coalesce(Closed,0)=0 And ") + where;
    const QString rem = QStringLiteral(" And coalesce(Remitted,0)<>0");
    const QString pend = QStringLiteral(" And coalesce(Remitted,0)=0 And coalesce(PaymentPending,0)<>0");
    const QString clr = QStringLiteral(" And coalesce(Remitted,0)=0 And coalesce(PaymentPending,0)=0 And coalesce(Paid,0)<>0");
    // Each amount is rounded to whole ten-thousandths before summing as integers, so no
    // floating-point addition enters the expected sum. A Null amount counts as 0, and no rows give
    // 0.
    auto sum = [&](const char* column, const QString& state) {
        return Currency::fromUnits(
            db.value(lh::test::rawSql(QStringLiteral("Select coalesce(Sum(CAST(round(coalesce(%1,0)*10000) AS INTEGER)),0)").arg(QLatin1String(column)) + bills + state),
                     params)
                .toLongLong());
    };
    // Counts distinct PARIDs for the total and rows for a single tax type.
    auto count = [&](const QString& state) {
        return db.value(lh::test::rawSql((parcels ? QStringLiteral("Select Count(Distinct PARID)") : QStringLiteral("Select Count(*)")) + bills + state), params)
            .toLongLong();
    };
    TaxSummation s;
    // Taxes sum the face amount; the three state figures below sum AmountPaid.
    s.taxes.value = sum("[Tax Amount]", {});
    s.count = count({});
    s.pending.value = sum("AmountPaid", pend);
    s.pendingCount = count(pend);
    s.cleared.value = sum("AmountPaid", clr);
    s.clearedCount = count(clr);
    s.remitted.value = sum("AmountPaid", rem);
    s.remittedCount = count(rem);
    return s;
}

TEST(DashboardFigures, EqualAStraightforwardSqlComputationForBillsInEveryState)
{
    lh::test::ScratchDatabase sdb;
    writeManyBills(sdb.db());
    struct Case {
        const char* districts;
        BillsToSum bills;
        const char* where; // the same choice in plain SQL
        QVariantList params;
    };
    // Each selection is paired with the same choice written as SQL. NormalOnly includes bills
    // whose InterimID is 0 or Null.
    const Case cases[] = {
        {"ALL", BillsToSum::All, "1", {}},
        {"ALL", BillsToSum::NormalOnly, "coalesce(InterimID,0)<=0", {}},
        {"ALL", BillsToSum::InterimOnly, "InterimID>0", {}},
        {"1", BillsToSum::All, "PARID Like '01-%'", {}},
        {"5,7", BillsToSum::NormalOnly, "(PARID Like '05-%' Or PARID Like '07-%') And coalesce(InterimID,0)<=0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.districts);
        SCOPED_TRACE(int(c.bills));
        const DashboardFigures f = ComputeDashboard(sdb.db(), {QString::fromLatin1(c.districts), c.bills});
        const QString where = QString::fromLatin1(c.where);
        ASSERT_EQ(f.taxTypes.size(), 3);
        // Per-type figures are checked against bill counts for that TaxTypeID only.
        for (const TaxTypeSummation& t : f.taxTypes)
            expectTaxes(t.bills, plainSql(sdb.db(), where + QStringLiteral(" And TaxTypeID=%1").arg(t.taxTypeId), c.params, false),
                        QStringLiteral("type %1").arg(t.taxTypeId));
        // The total takes in the bills of the unlisted type and of none.
        expectTaxes(f.total, plainSql(sdb.db(), where, c.params, true), QStringLiteral("total"));
    }
}

TEST(DashboardFigures, KeptFiguresAreGivenAgainOnlyWhileTheFileIsUnchanged)
{
    lh::test::ScratchDatabase sdb;
    lh::test::WriteOfficeFixture(sdb.db());
    lh::db::Connection& db = sdb.db();
    const DashboardCriteria all{QStringLiteral("ALL"), BillsToSum::All};
    const DashboardCriteria north{QStringLiteral("1"), BillsToSum::All};
    DashboardCache cache;
    // Starts as true so the first call is seen to set it false rather than leave it unchanged.
    bool reused = true;
    const DashboardFigures first = cache.Figures(db, all, &reused);
    EXPECT_FALSE(reused);
    cache.Figures(db, north, &reused);
    EXPECT_FALSE(reused); // another selection is read
    // The same selection asked again with nothing written in between is served from the cache.
    DashboardFigures again = cache.Figures(db, all, &reused);
    EXPECT_TRUE(reused);
    EXPECT_EQ(again.total.taxes, first.total.taxes);

    // Another workstation's change (a connection of its own) is seen.
    {
        // The other connection lives only in this block, so its update is committed and the
        // connection closed before the next read.
        lh::db::Connection other = lh::db::Connection::open(sdb.path());
        other.execute("Update AssessedValues Set [Tax Amount]=[Tax Amount]+1 Where PARID=? And TaxTypeID=1",
                      {QString::fromLatin1(lh::test::kNorth1)});
    }
    again = cache.Figures(db, all, &reused);
    EXPECT_FALSE(reused);
    EXPECT_EQ(again.total.taxes.value, first.total.taxes.value + usd("1.00"));
    // The refreshed figures must equal a fresh computation, not just differ from the kept ones.
    EXPECT_EQ(again.total.taxes, ComputeDashboard(db, all).total.taxes);
    cache.Figures(db, north, &reused);
    EXPECT_FALSE(reused); // every selection kept before the change is read again

    // So is this connection's own change, and a change written and taken
    // back leaves nothing to reuse either.
    db.execute("Update Checks Set Deposited=1 Where Deposited=0");
    again = cache.Figures(db, all, &reused);
    EXPECT_FALSE(reused);
    // Every fixture check is now flagged deposited, so none remain on hand.
    EXPECT_EQ(again.banking.checksOnHandCount, 0);
    {
        lh::db::Connection other = lh::db::Connection::open(sdb.path());
        // The change is rolled back, so the file holds the same committed data as before.
        lh::db::Transaction tx(other);
        other.execute("Update AssessedValues Set Paid=1");
        tx.rollback();
    }
    cache.Figures(db, all, &reused);
    EXPECT_TRUE(reused); // nothing was committed
}

// ---- sums beyond what money holds -------------------------------------------------

TEST(DashboardLargest, ASumTooLargeToShowIsMarkedAndTheOtherFiguresStillShow)
{
    // The largest amount a bill, a check or a payment holds. 9,300 of them
    // add up past what money holds; 5,000 do not.
    const Currency largest = usd("99999999999.99");
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    db.execute("Insert Into TaxTypes (ID, Type) Values (1, 'County'), (2, 'Municipal'), (3, 'School')");
    {
        lh::db::Transaction tx(db);
        const QVariant max = QVariant::fromValue(largest);
        auto parcel = [](int district, int i) { return QStringLiteral("%1-%2-001.0-001.00").arg(district, 2, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0')); };
        // 9,300 County bills, checks on hand and cash payments, each at the largest amount, so
        // those three sums overflow.
        for (int i = 0; i < 9300; ++i) {
            // Open County bills, and as many checks on hand and cash payments.
            db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount]) Values (?, 1, ?)", {parcel(1, i), max});
            db.execute("Insert Into Checks (PaymentID, Amount, Deposited) Values (?, ?, 0)", {i + 1, max});
            db.execute("Insert Into Payments (DatePosted, CashAmount) Values ('2026-03-02 00:00:00', ?)", {max});
        }
        // Each of the 5,000 district 2 parcels gets a Municipal and a School bill, both remitted.
        // Each type's 5,000 × largest fits, but the two together, 10,000 × largest, do not.
        for (int i = 0; i < 5000; ++i)
            for (int type : {2, 3}) // remitted: each type's sums fit, their total does not
                db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], AmountPaid, Paid, Remitted) "
                           "Values (?, ?, ?, ?, 1, 1)",
                           {parcel(2, i), type, max, max});
        // One pending School bill in district 3 gives a small sum beside the huge ones.
        db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], AmountPaid, PaymentPending) "
                   "Values ('03-00001-001.0-001.00', 3, 12.34, 12.34, 1)");
        // Two deposited, uncleared checks of 20 and 20.50 give not cleared 40.50.
        db.execute("Insert Into Checks (PaymentID, Amount, Deposited, ClearedBank) Values (1, 20, 1, 0), (2, 20.5, 1, 0)");
        // Deposited and cleared, so this check counts only as received for services.
        db.execute("Insert Into Checks (ServiceID, Amount, Deposited, ClearedBank) Values (1, 15, 1, 1)");
        db.execute("Insert Into Refunds (PaymentID, Amount, Sent) Values (1, 7.5, 0)");
        tx.commit();
    }

    const DashboardFigures f = ComputeDashboard(db, {QStringLiteral("ALL"), BillsToSum::All});
    // Its value is zero, but only the too-large flag matters, since sums are compared through
    // shown().
    const MoneySum tooLarge{Currency(), true};
    auto exactly = [](Currency c) { return MoneySum{c, false}; };
    const MoneySum none = exactly(Currency());

    const BankingSummation& b = f.banking;
    EXPECT_EQ(shown(b.cashOnHand), shown(tooLarge));
    EXPECT_EQ(shown(b.checksOnHand), shown(tooLarge));
    // The check count is still reported exactly, though its sum is too large.
    EXPECT_EQ(b.checksOnHandCount, 9300);
    EXPECT_EQ(shown(b.checksNotCleared), shown(exactly(usd("40.50"))));
    EXPECT_EQ(b.checksNotClearedCount, 2);
    EXPECT_EQ(shown(b.receivedForServices), shown(exactly(usd("15.00"))));
    EXPECT_EQ(shown(b.refundsNotPaid), shown(exactly(usd("7.50"))));

    TaxSummation county;
    county.taxes = tooLarge;
    county.count = 9300;
    TaxSummation municipal;
    municipal.taxes = municipal.remitted = exactly(largest * 5000);
    municipal.count = municipal.remittedCount = 5000;
    // School starts as Municipal's figures, then adds the one pending bill: taxes +12.34 and count
    // 5,001.
    TaxSummation school = municipal;
    school.taxes = exactly(largest * 5000 + usd("12.34"));
    school.count = 5001;
    school.pending = exactly(usd("12.34"));
    school.pendingCount = 1;
    ASSERT_EQ(f.taxTypes.size(), 3);
    expectTaxes(f.taxTypes[0].bills, county, QStringLiteral("County"));
    expectTaxes(f.taxTypes[1].bills, municipal, QStringLiteral("Municipal"));
    expectTaxes(f.taxTypes[2].bills, school, QStringLiteral("School"));

    TaxSummation total;
    total.taxes = total.remitted = tooLarge;
    total.pending = school.pending;
    // No bill is paid without also being pending or remitted, so cleared stays an exact zero.
    total.cleared = none;
    // 9,300 County parcels, plus 5,000 district 2 parcels counted once despite their two bills,
    // plus the single district 3 parcel: 14,301.
    total.count = 9300 + 5000 + 1; // parcels
    total.remittedCount = 5000;
    total.pendingCount = 1;
    expectTaxes(f.total, total, QStringLiteral("total"));
}

// ---- the bills are read once --------------------------------------------------------

TEST(DashboardWork, TheBillsAreReadOnceWhateverTheNumberOfTaxTypes)
{
    // The same 3,000 bills spread over 2 tax types and over 24: the engine's
    // work stays the same. Reading the bills once for each tax type would
    // grow with the types.
    auto work = [](int types) {
        lh::test::ScratchDatabase sdb;
        lh::db::Connection& db = sdb.db();
        lh::db::Transaction tx(db);
        for (int t = 1; t <= types; ++t)
            db.execute("Insert Into TaxTypes (ID, Type) Values (?, ?)", {t, QStringLiteral("Type %1").arg(t)});
        // Bills go three to a parcel (i / 3) and cycle through the types. By i % 4 a bill is
        // unpaid, pending, remitted, or paid only and so cleared.
        for (int i = 0; i < 3000; ++i)
            db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], AmountPaid, Paid, PaymentPending, Remitted) "
                       "Values (?, ?, 100.25, ?, ?, ?, ?)",
                       {QStringLiteral("01-%1-001.0-001.00").arg(i / 3, 5, 10, QLatin1Char('0')), i % types + 1, i % 4 ? 100.25 : 0,
                        i % 4 != 0, i % 4 == 1, i % 4 == 2});
        tx.commit();
        DashboardFigures f;
        const qint64 instructions = lh::test::EngineInstructions(db, [&] { f = ComputeDashboard(db, {}); });
        // 3,000 bills at three per parcel give 1,000 parcels, whatever the number of types.
        EXPECT_EQ(f.total.count, 1000);
        EXPECT_EQ(f.taxTypes.size(), types);
        return instructions;
    };
    const qint64 two = work(2);
    const qint64 many = work(24);
    // Twelve times the types may cost at most a quarter more work.
    EXPECT_LT(many, two * 5 / 4) << "2 tax types: " << two << " instructions; 24 tax types: " << many;
}

TEST(DistrictFilterTest, PrefixesAreBoundAndTheirPatternCharactersEscaped)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    // Districts whose numbers hold a LIKE wildcard, nothing, and quote characters that would
    // change a query built by pasting text.
    db.execute("Insert Into Districts (ID, Number) Values (1, '01'), (2, '0_'), (3, ''), (4, '1'' Or ''1''=''1')");
    db.execute("Insert Into Parcels (ParID) Values ('01-001'), ('0_-001'), ('02-001'), ('1'' Or ''1''=''1-7')");
    auto parcels = [&](const QString& selection) {
        const DistrictFilter f = ReadDistrictFilter(db, selection);
        QStringList out;
        for (const auto& r : db.rows("Select ParID From Parcels Where " + f.condition("ParID") + " Order By ParID",
                                     f.params()))
            out << r.value(0).toString();
        return out;
    };
    // District 2's prefix "0_" matches "0_-001" only, not "01-001", so the underscore is matched
    // literally.
    EXPECT_EQ(parcels(QStringLiteral("2")), QStringList{QStringLiteral("0_-001")}); // "_" is no wildcard
    // A district named twice gives one prefix and each parcel once.
    EXPECT_EQ(parcels(QStringLiteral("1,1")), QStringList{QStringLiteral("01-001")});
    // The quoted number matches only the parcel that literally starts with it, as a bound value
    // would.
    EXPECT_EQ(parcels(QStringLiteral("4")), QStringList{QStringLiteral("1' Or '1'='1-7")});
    // District 3's empty number is left out rather than used as a prefix.
    EXPECT_EQ(parcels(QStringLiteral("3")), QStringList{}); // an empty prefix would match every parcel
    // A selection that is not a list of numbers chooses no parcels.
    EXPECT_EQ(parcels(QStringLiteral("1 Or 1=1")), QStringList{});
    EXPECT_EQ(parcels(QStringLiteral("ALL")).size(), 4);

    // District 3 has an empty number and 9 has no row. Both are reported as left out, and only
    // district 1's prefix remains.
    const DistrictFilter f = ReadDistrictFilter(db, QStringLiteral("3,9,1"));
    EXPECT_EQ(f.prefixes, QStringList{QStringLiteral("01")});
    EXPECT_EQ(DistrictNote(f), QStringLiteral("Districts 3 and 9 are not in the list of districts and were left out."));
    EXPECT_EQ(DistrictNote(ReadDistrictFilter(db, QStringLiteral("9"))),
              QStringLiteral("District 9 is not in the list of districts and was left out."));
    EXPECT_EQ(DistrictNote(ReadDistrictFilter(db, QStringLiteral("1"))), QString());
}

} // namespace
