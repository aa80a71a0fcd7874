// Data-layer benchmark (not a test): prints the measurements of one run.
//
//   1. 100,000 bills inserted in one transaction through the data layer
//      (Connection::execute with the row's program values, made before
//      the clock starts) against the same inserts through the raw SQLite
//      API binding values ready in the stored form (prepare once, bind,
//      step, reset): what is left is the layer's own cost, its value
//      conversions included. Target: the layer within 1.3x of the raw API.
//   2. The stored-date conversion alone (toStoredDate), per call.
//   3. Those rows read back through the data layer (a Statement's values,
//      Connection::rows, and Connection::row looking up one bill at a time)
//      against the raw API stepping through the same rows and reading each
//      column by the type it holds. Target: within 1.3x.
//   4. A recordset opened over those 100,000 rows (the table has an index
//      the engine could read instead of the table), MoveLast, and FindFirst
//      on an unindexed column. Target: under 0.5 s together, the keyset
//      under 20 MB of memory, and MoveLast on the table's last key.
//
// Each figure beside its baseline is measured in paired rounds (the order
// alternating) and quoted as the median of the rounds' ratios, in wall and
// in CPU time; the process's own times and the machine's load come last.
//
// Usage: db_bench [ROWS]

#include "platform/db/bench/rawsql.h"
#include "platform/db/db.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/runtime/currency.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>
#include <unistd.h>

using namespace lh::db;
using benchclock::Span;

namespace {

constexpr char kCreate[] =
    "CREATE TABLE Bills (ID INTEGER PRIMARY KEY AUTOINCREMENT, PARID VARCHAR(25) COLLATE NOCASE, TaxTypeID INTEGER, "
    "FiscalYear INTEGER, EffectiveDate DATETIME, Rate DOUBLE, \"Tax Amount\" CURRENCY DEFAULT 0, Paid BOOLEAN DEFAULT 0, "
    "Owner VARCHAR(100) COLLATE NOCASE)";
constexpr char kInsert[] =
    "INSERT INTO Bills (PARID, TaxTypeID, FiscalYear, EffectiveDate, Rate, \"Tax Amount\", Paid, Owner) VALUES (?,?,?,?,?,?,?,?)";

QString parcel(int i)
{
    return QStringLiteral("%1-%2-%3.0-%4.00").arg(i % 20 + 1, 2, 10, QLatin1Char('0')).arg(i / 1000 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 7, 3, 10, QLatin1Char('0'));
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

QDateTime effectiveDate(int i)
{
    return QDateTime(QDate(2026, 3, 1).addDays(i % 365), QTime(i % 24, i % 60, i % 59), Qt::UTC);
}

Span layerInsert(const QString& path, int rows)
{
    Connection db = Connection::create(path);
    db.execute(kCreate);
    // The values as the program holds them, made before the clock starts.
    QList<QVariantList> values;
    values.reserve(rows);
    for (int i = 0; i < rows; ++i)
        values.append({parcel(i), i % 4 + 1, 2026, effectiveDate(i), 12.5,
                       QVariant::fromValue(lh::Currency::fromUnits(1000000 + i)), false, QStringLiteral("Owner %1").arg(i)});
    benchclock::Clock t;
    {
        Transaction tx(db);
        for (const QVariantList& v : std::as_const(values))
            db.execute(kInsert, v);
        tx.commit();
    }
    return t.elapsed();
}

Span rawInsert(const QString& path, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    lh::db::engine::exec(db, "PRAGMA journal_mode=DELETE");
    lh::db::engine::exec(db, kCreate);
    {
        // The page caches and memory map of the program's connections.
        Connection like = Connection::open(path);
        rawsql::tuneLike(db, like);
    }
    // The values ready in their stored form, made before the clock starts.
    struct Ready {
        QByteArray parcel, date, owner;
        double amount;
    };
    std::vector<Ready> ready;
    ready.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        ready.push_back({parcel(i).toUtf8(), toStoredDate(effectiveDate(i)).toUtf8(), QStringLiteral("Owner %1").arg(i).toUtf8(),
                         lh::Currency::fromUnits(1000000 + i).toStored()});
    benchclock::Clock t;
    lh::db::engine::exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* st = nullptr;
    lh::db::engine::prepare(db, kInsert, -1, &st);
    for (int i = 0; i < rows; ++i) {
        const Ready& r = ready[size_t(i)];
        sqlite3_bind_text(st, 1, r.parcel.constData(), int(r.parcel.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, i % 4 + 1);
        sqlite3_bind_int64(st, 3, 2026);
        sqlite3_bind_text(st, 4, r.date.constData(), int(r.date.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 5, 12.5);
        sqlite3_bind_double(st, 6, r.amount);
        sqlite3_bind_int(st, 7, 0);
        sqlite3_bind_text(st, 8, r.owner.constData(), int(r.owner.size()), SQLITE_STATIC);
        lh::db::engine::step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    lh::db::engine::exec(db, "COMMIT");
    const Span s = t.elapsed();
    sqlite3_close(db);
    return s;
}

// ---- reading -------------------------------------------------------------------

constexpr char kReadAll[] = "SELECT ID, PARID, TaxTypeID, FiscalYear, EffectiveDate, Rate, \"Tax Amount\", Paid, Owner FROM Bills";
constexpr char kReadOne[] = "SELECT ID, PARID, TaxTypeID, FiscalYear, EffectiveDate, Rate, \"Tax Amount\", Paid, Owner FROM Bills WHERE ID=?";

enum class LayerRead { StatementValues, Rows, RowLookups };

// The rows read through the data layer; `sink` keeps the compiler from
// dropping what is read.
Span layerRead(Connection& db, LayerRead how, int lookups, qint64* sink)
{
    benchclock::Clock t;
    switch (how) {
    case LayerRead::StatementValues: {
        Statement st(db, kReadAll);
        const int n = st.columnCount();
        while (st.step())
            for (int c = 0; c < n; ++c)
                *sink += st.value(c).isValid();
        break;
    }
    case LayerRead::Rows:
        for (const Row& r : db.rows(kReadAll))
            *sink += r.size();
        break;
    case LayerRead::RowLookups: {
        for (int i = 1; i <= lookups; ++i)
            *sink += db.row(kReadOne, {(i * 7919) % lookups + 1})->size();
        break;
    }
    }
    return t.elapsed();
}

// The same rows on the raw API, every column read by the type it holds.
Span rawRead(rawsql::Database& db, LayerRead how, int lookups)
{
    benchclock::Clock t;
    if (how == LayerRead::RowLookups) {
        rawsql::Statement st(db, kReadOne);
        for (int i = 1; i <= lookups; ++i)
            st.integer(1, (i * 7919) % lookups + 1).readByType();
    } else {
        rawsql::Statement(db, kReadAll).readByType();
    }
    return t.elapsed();
}

void printRounds(const char* what, const benchclock::Rounds& r, const char* goal)
{
    const Span v = r.median(), b = r.baselineMedian();
    std::printf("  %-44s %8.1f ms (CPU %7.1f)   baseline %7.1f ms (CPU %7.1f)   median ratio %5.2fx (CPU %5.2fx)   goal %s\n",
                what, v.wall, v.cpu, b.wall, b.cpu, r.ratio(false), r.ratio(true), goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const QString layerPath = dir.filePath(QStringLiteral("layer.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));

    std::printf("db_bench: %d rows; %s\n", rows, qPrintable(benchclock::loadText()));
    benchclock::Rounds inserts;
    for (int round = 0; round < 5; ++round) {
        QFile::remove(layerPath);
        QFile::remove(rawPath);
        QFile::remove(lockFilePath(layerPath));
        const auto [layer, raw] =
            benchclock::inTurn(round, [&] { return layerInsert(layerPath, rows); }, [&] { return rawInsert(rawPath, rows); });
        inserts.add(layer, raw);
    }
    printRounds(qPrintable(QStringLiteral("insert %1 bills in one transaction").arg(rows)), inserts, "<= 1.30x");

    {
        Connection db = Connection::open(layerPath);
        rawsql::Database raw(layerPath, rawsql::Database::ReadOnly);
        rawsql::tuneLike(raw, db);
        const int lookups = std::min(rows, 20000);
        qint64 sink = 0;
        struct Case {
            const char* what;
            LayerRead how;
        };
        const QByteArray lookupText = QStringLiteral("Connection::row, %1 bills one by one").arg(lookups).toLatin1();
        const Case cases[] = {{"read every row: Statement::value", LayerRead::StatementValues},
                              {"read every row: Connection::rows", LayerRead::Rows},
                              {lookupText.constData(), LayerRead::RowLookups}};
        for (const Case& c : cases) {
            benchclock::Rounds reads;
            layerRead(db, c.how, lookups, &sink); // the file's pages in the cache for both
            for (int round = 0; round < 7; ++round) {
                const auto [layer, baseline] = benchclock::inTurn(
                    round, [&] { return layerRead(db, c.how, lookups, &sink); }, [&] { return rawRead(raw, c.how, lookups); });
                reads.add(layer, baseline);
            }
            printRounds(c.what, reads, "<= 1.30x");
        }
        if (sink == 42)
            std::printf(" ");
    }

    {
        const int calls = 1000000;
        QList<QDateTime> times;
        times.reserve(calls);
        for (int i = 0; i < calls; ++i)
            times.append(effectiveDate(i));
        qsizetype sink = 0;
        benchclock::Clock t;
        for (const QDateTime& d : std::as_const(times))
            sink += toStoredDate(d).size();
        const Span s = t.elapsed();
        std::printf("stored-date conversion: %.3f us a call, CPU %.3f us (%lld characters)\n", s.wall * 1e3 / calls,
                    s.cpu * 1e3 / calls, qlonglong(sink));
    }

    Connection db = Connection::open(layerPath);
    // An index narrower than the table, which the engine would rather read
    // for a bare table scan.
    db.execute("CREATE INDEX Bills_TaxTypeID ON Bills (TaxTypeID)");
    const long before = residentKb();
    benchclock::Clock t;
    Recordset rs = db.openRecordset("Select * From Bills");
    const double opened = t.elapsed().wall / 1e3;
    rs.moveLast();
    const double last = t.elapsed().wall / 1e3;
    rs.findFirst("Owner=?", {QStringLiteral("Owner %1").arg(rows - 2)});
    const Span found = t.elapsed();
    const long after = residentKb();
    std::printf("recordset over %d rows: open %.3f s, MoveLast %.3f s, FindFirst on an unindexed column %.3f s, "
                "together %.3f s, CPU %.3f s (target < 0.5 s); found ID %lld\n",
                rs.recordCount(), opened, last - opened, found.wall / 1e3 - last, found.wall / 1e3, found.cpu / 1e3,
                rs.value(QStringLiteral("ID")).toLongLong());
    std::printf("keyset memory: %.1f MB of identifiers, resident growth %.1f MB (target < 20 MB)\n",
                rs.recordCount() * 8.0 / (1024 * 1024), (after - before) / 1024.0);
    // The rows in key order: count the steps where the ID does not rise.
    int outOfOrder = 0;
    qlonglong previous = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const qlonglong id = rs.value(QStringLiteral("ID")).toLongLong();
        outOfOrder += id < previous ? 1 : 0;
        previous = id;
    }
    rs.moveFirst();
    rs.moveNext();
    const qlonglong second = rs.value(QStringLiteral("ID")).toLongLong();
    std::printf("unsorted table recordset: second row ID %lld, %d steps against the key order (target 2 and 0)\n", second,
                outOfOrder);
    benchclock::printProcess();
    return 0;
}
