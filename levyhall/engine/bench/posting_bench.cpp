// Posting benchmark (not a test): prints the measurements of one run.
//
// A database of 100,000 parcels with three bills each (County and
// Municipal in one tax group, School in another: two receipt numbers per
// parcel), one payment period, the office's tax types and counters. Then,
// for each of PAYMENTS parcels: a new payment, the parcel added (three work
// lines), one check for the amount, and Post. Printed: the time of adding
// the parcel and of Post, against the baseline of the bare SQL statements
// Post runs (the same reads and writes in one BEGIN IMMEDIATE transaction,
// the second test of the receipt numbers among them, prepared once, on the
// raw engine, on parcels of their own), each payment's Post paired with
// one bare run, the order alternating; wall and CPU time, the median of the
// pairs' own ratios, and the process's times and the machine's load last.
// Target: Post under 50 ms.
//
// Usage: posting_bench [PARCELS [PAYMENTS]]

#include "platform/db/bench/rawsql.h"
#include "levyhall/engine/posting.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/runtime/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lh::engine;

namespace {

QString parcel(int i)
{
    return QStringLiteral("%1-%2-%3.0-%4.00").arg(i / 10000 % 100, 2, 10, QLatin1Char('0')).arg(i / 100 % 100, 3, 10, QLatin1Char('0'))
        .arg(i % 100, 3, 10, QLatin1Char('0')).arg(i % 7, 3, 10, QLatin1Char('0'));
}

using rawsql::exec;
using Stmt = rawsql::Statement;

void populate(const QString& path, int parcels)
{
    rawsql::Database db(path);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) VALUES "
             "(1, '2026-01-01 00:00:00', '2026-03-31 00:00:00', '2026-04-01 00:00:00', '2026-06-30 00:00:00', "
             "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
    exec(db, "INSERT INTO ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) VALUES (1, 'County', 100, 0), (2, 'School', 500, 0)");
    exec(db, "INSERT INTO TaxGroups (ID, GroupName, ReceiptCounterID) VALUES (1, 'CNTY', 1), (2, 'School', 2)");
    exec(db, "INSERT INTO TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, [Use]) VALUES "
             "(1, 'County', 1, 2, 10, 1), (2, 'Municipal', 1, 2, 10, 1), (3, 'School', 2, 0, 10, 1)");
    Stmt p(db, "INSERT INTO Parcels (ParID, [Paddr 1], Location) VALUES (?, '12 Main St', 'Lot')");
    Stmt o(db, "INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?, 'SMITH JOHN', '2010-01-01 00:00:00')");
    Stmt b(db, "INSERT INTO AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount]) VALUES (?, ?, 2026, 1, ?)");
    for (int i = 0; i < parcels; ++i) {
        const QByteArray id = parcel(i).toUtf8();
        p.text(1, id).run();
        o.text(1, id).run();
        for (int t = 1; t <= 3; ++t)
            b.text(1, id).integer(2, t).real(3, 100.0 * t + (i % 97) * 0.37).run();
    }
    exec(db, "COMMIT");
}

// One figure's medians in wall and CPU time and its longest wall time; with
// a baseline, the baseline's medians and the median of the pairs' ratios.
void print(const char* what, const benchclock::Rounds& r, bool paired)
{
    const benchclock::Span m = r.median();
    std::printf("  %-34s median %7.2f ms (CPU %7.2f)   max %7.2f ms", what, m.wall, m.cpu, r.maxWall());
    if (paired) {
        const benchclock::Span b = r.baselineMedian();
        std::printf("   baseline %7.2f ms (CPU %7.2f)   median ratio %5.2fx (CPU %5.2fx)", b.wall, b.cpu, r.ratio(false),
                    r.ratio(true));
    }
    std::printf("\n");
}

// The statements Post runs for a payment of three lines and one check, on the raw engine.
benchclock::Span bareSqlPost(rawsql::Database& db, int parcelIndex, qint64 receipt)
{
    static Stmt* lines = nullptr;
    static Stmt *price, *checks, *refunds, *open, *counter, *held, *payment, *checkIn, *bill, *delLines, *delChecks, *delRefunds, *line,
        *chk;
    if (!lines) {
        exec(db, "CREATE TEMP TABLE IF NOT EXISTS TempParcels (ID INTEGER PRIMARY KEY AUTOINCREMENT, AssessedValuesID INTEGER, "
                 "PARID VARCHAR(25) COLLATE NOCASE, TaxGroupID INTEGER, [Use] BOOLEAN DEFAULT 0, TaxTypeID INTEGER, "
                 "[Tax Amount] CURRENCY DEFAULT 0, ReceiptNumber INTEGER DEFAULT 0)");
        exec(db, "CREATE TEMP TABLE IF NOT EXISTS TempChecks (ID INTEGER PRIMARY KEY AUTOINCREMENT, [Number] VARCHAR(50), Amount CURRENCY, "
                 "Owner VARCHAR(100))");
        exec(db, "CREATE TEMP TABLE IF NOT EXISTS TempRefunds (ID INTEGER PRIMARY KEY AUTOINCREMENT, Owner TEXT, Address TEXT, Notes TEXT, "
                 "Amount CURRENCY)");
        lines = new Stmt(db, "SELECT AssessedValuesID, PARID, [Tax Amount], ReceiptNumber FROM temp.TempParcels WHERE coalesce([Use], 0) <> 0 ORDER BY ID");
        price = new Stmt(db, "SELECT AV.[Tax Amount], TT.DiscountPercent, TT.PenaltyPercent, PP.DiscountStart, PP.DiscountEnd, PP.FaceStart, "
                             "PP.FaceEnd, PP.PenaltyStart, PP.PenaltyEnd FROM AssessedValues AV LEFT JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID "
                             "LEFT JOIN PaymentPeriods PP ON PP.ID = AV.PaymentPeriodID WHERE AV.ID = ?");
        checks = new Stmt(db, "SELECT ID, [Number], Amount, Owner FROM temp.TempChecks ORDER BY ID");
        refunds = new Stmt(db, "SELECT Owner, Address, Notes, Amount FROM temp.TempRefunds ORDER BY ID LIMIT 1");
        open = new Stmt(db, "SELECT 1 FROM AssessedValues WHERE ID = ? AND coalesce(Paid, 0) = 0 AND coalesce(PaymentPending, 0) = 0");
        counter = new Stmt(db, "SELECT AV.InterimID, AV.FiscalYear, IB.FiscalSubYear, TT.TaxGroupID, RC.ID, TG.GroupName, RC.Name "
                               "FROM AssessedValues AV LEFT JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID LEFT JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID "
                               "LEFT JOIN ReceiptCounters RC ON RC.ID = TG.ReceiptCounterID LEFT JOIN InterimBills IB ON IB.ID = AV.InterimID "
                               "WHERE AV.ID = ?");
        held = new Stmt(db, "SELECT 1 FROM AssessedValues AV INNER JOIN TaxTypes TT ON AV.TaxTypeID = TT.ID "
                            "LEFT JOIN TaxGroups TG ON TG.ID = TT.TaxGroupID WHERE AV.ReceiptNumber = ? AND coalesce(AV.InterimID, 0) <= 0 "
                            "AND (TT.TaxGroupID = ? OR (? > 0 AND TG.ReceiptCounterID = ?)) "
                            "AND (coalesce(AV.PaymentID, 0) > 0 OR AV.PARID <> ?) AND AV.ID NOT IN (?, ?, ?) LIMIT 1");
        payment = new Stmt(db, "INSERT INTO Payments (DatePosted, CashAmount) VALUES ('2026-05-01 00:00:00', 0)");
        checkIn = new Stmt(db, "INSERT INTO Checks (PaymentID, [Number], Amount, Owner, DateReceived) VALUES (?, '1', ?, '', '2026-05-01 00:00:00')");
        bill = new Stmt(db, "UPDATE AssessedValues SET ReceiptNumber = ?, PaymentID = ?, AmountPaid = ?, PaymentPending = 1, DiscountTaken = 0, "
                            "PenaltyGiven = 0 WHERE ID = ? AND coalesce(Paid, 0) = 0 AND coalesce(PaymentPending, 0) = 0");
        delLines = new Stmt(db, "DELETE FROM temp.TempParcels");
        delChecks = new Stmt(db, "DELETE FROM temp.TempChecks");
        delRefunds = new Stmt(db, "DELETE FROM temp.TempRefunds");
        line = new Stmt(db, "INSERT INTO temp.TempParcels (AssessedValuesID, PARID, TaxGroupID, [Use], TaxTypeID, [Tax Amount], ReceiptNumber) "
                            "SELECT ID, PARID, 1, 1, TaxTypeID, [Tax Amount], ? FROM AssessedValues WHERE PARID = ?");
        chk = new Stmt(db, "INSERT INTO temp.TempChecks ([Number], Amount) VALUES ('1', 600)");
    }
    // The payment's work rows, as adding the parcel leaves them (not timed).
    line->integer(1, receipt).text(2, parcel(parcelIndex).toUtf8()).run();
    chk->run();
    std::vector<qint64> bills;
    {
        Stmt s(db, "SELECT AssessedValuesID FROM temp.TempParcels");
        while (s.next())
            bills.push_back(s.whole(0));
    }
    const benchclock::Clock clock;
    exec(db, "BEGIN IMMEDIATE");
    lines->run();
    for (qint64 id : bills)
        price->integer(1, id).run();
    checks->run();
    refunds->run();
    for (qint64 id : bills)
        open->integer(1, id).run();
    // The receipt numbers tested again: each line's counter, each receipt's holders.
    for (qint64 id : bills)
        counter->integer(1, id).run();
    for (int group = 1; group <= 2 && bills.size() == 3; ++group)
        held->integer(1, receipt).integer(2, group).integer(3, group).integer(4, group).text(5, parcel(parcelIndex).toUtf8())
            .integer(6, bills[0]).integer(7, bills[1]).integer(8, bills[2]).run();
    payment->run();
    const qint64 paymentId = db.lastInsertId();
    checkIn->integer(1, paymentId).real(2, 600).run();
    for (qint64 id : bills)
        bill->integer(1, receipt).integer(2, paymentId).real(3, 200).integer(4, id).run();
    delLines->run();
    delChecks->run();
    delRefunds->run();
    exec(db, "COMMIT");
    return clock.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int parcels = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int payments = argc > 2 ? std::atoi(argv[2]) : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    QElapsedTimer t;
    t.start();
    CreateBlankDatabase(path).close();
    populate(path, parcels);
    std::printf("database: %d parcels, %d bills, built in %.1f s\n", parcels, parcels * 3, double(t.elapsed()) / 1000.0);

    lh::db::Connection db = lh::db::Connection::open(path);
    PaymentPosting pay(db);
    rawsql::Database raw(path);
    exec(raw, "PRAGMA journal_mode=DELETE");
    const QDateTime date = lh::naive(QDate(2026, 5, 1));
    benchclock::Rounds add, post;
    for (int i = 0; i < payments; ++i) {
        const int p = (i * 7919) % parcels;
        pay.StartNewPayment();
        benchclock::Clock clock;
        const ParcelLoad load = pay.AddParcel(parcel(p), BillsToLoad::All, date);
        add.add(clock.lap(), {});
        if (load.status != ParcelLoad::Added || load.lines != 3) {
            std::fprintf(stderr, "parcel %s: status %d, %d lines\n", qPrintable(parcel(p)), int(load.status), load.lines);
            return 1;
        }
        pay.AddCheck(QStringLiteral("1001"), pay.Totals(lh::Currency()).taxSubTotal);
        // Post and its bare statements one after the other, the order alternating.
        benchclock::Span bare;
        if (i % 2)
            bare = bareSqlPost(raw, (i * 7919 + 1) % parcels, 90000 + i);
        clock.restart();
        const PostOutcome done = pay.Post(date, lh::Currency());
        const benchclock::Span posted = clock.lap();
        if (done.status != PostOutcome::Posted) {
            std::fprintf(stderr, "post refused: %d\n", int(done.status));
            return 1;
        }
        if (i % 2 == 0)
            bare = bareSqlPost(raw, (i * 7919 + 1) % parcels, 90000 + i);
        post.add(posted, bare);
    }
    raw.close();
    db.close();

    std::printf("%d payments of one parcel, three bills, one check:\n", payments);
    print("adding the parcel (2 receipt numbers)", add, false);
    print("Post", post, true);
    std::printf("target: Post under 50 ms: %s\n", post.median().wall < 50.0 ? "met" : "NOT met");
    benchclock::printProcess();
    return 0;
}
