// Data-layer benchmark (not a test): prints the measurements of one run.
//
//   1. 100,000 bills inserted in one transaction through the data layer
//      (Connection::execute with the row's program values, made before
//      the clock starts) against the same inserts through the raw SQLite
//      API binding values ready in the stored form (prepare once, bind,
//      step, reset): what is left is the layer's own cost, its value
//      conversions included. Target: the layer within 1.3x of the raw API.
//   2. The stored-date conversion alone (toStoredDate), per call.
//   3. A recordset opened over those 100,000 rows (the table has an index
//      the engine could read instead of the table), MoveLast, and FindFirst
//      on an unindexed column. Target: under 0.5 s together, the keyset
//      under 20 MB of memory, and MoveLast on the table's last key.
//
// Usage: db_bench [ROWS]

#include "platform/db/db.h"
#include "platform/runtime/currency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>
#include <sqlite3.h>
#include <unistd.h>

using namespace lh::db;

namespace {

const char* kCreate =
    "CREATE TABLE Bills (ID INTEGER PRIMARY KEY AUTOINCREMENT, PARID VARCHAR(25) COLLATE NOCASE, TaxTypeID INTEGER, "
    "FiscalYear INTEGER, EffectiveDate DATETIME, Rate DOUBLE, \"Tax Amount\" CURRENCY DEFAULT 0, Paid BOOLEAN DEFAULT 0, "
    "Owner VARCHAR(100) COLLATE NOCASE)";
const char* kInsert =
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

double layerInsert(const QString& path, int rows)
{
    Connection db = Connection::create(path);
    db.execute(QString::fromUtf8(kCreate));
    const QString sql = QString::fromUtf8(kInsert);
    // The values as the program holds them, made before the clock starts.
    QList<QVariantList> values;
    values.reserve(rows);
    for (int i = 0; i < rows; ++i)
        values.append({parcel(i), i % 4 + 1, 2026, effectiveDate(i), 12.5,
                       QVariant::fromValue(lh::Currency::fromUnits(1000000 + i)), false, QStringLiteral("Owner %1").arg(i)});
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(db);
        for (const QVariantList& v : std::as_const(values))
            db.execute(sql, v);
        tx.commit();
    }
    return t.nsecsElapsed() / 1e9;
}

double rawInsert(const QString& path, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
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
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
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
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = t.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const QString layerPath = dir.filePath(QStringLiteral("layer.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));

    // Alternate the two a few times and keep the best of each, so a busy disk
    // or cache warm-up does not decide the ratio.
    double bestLayer = 1e9, bestRaw = 1e9;
    for (int round = 0; round < 3; ++round) {
        QFile::remove(layerPath);
        QFile::remove(rawPath);
        bestRaw = std::min(bestRaw, rawInsert(rawPath, rows));
        bestLayer = std::min(bestLayer, layerInsert(layerPath, rows));
    }
    std::printf("insert %d bills in one transaction: data layer %.3f s, raw SQLite binding ready values %.3f s, "
                "ratio %.2f (target <= 1.30)\n",
                rows, bestLayer, bestRaw, bestLayer / bestRaw);

    {
        const int calls = 1000000;
        QList<QDateTime> times;
        times.reserve(calls);
        for (int i = 0; i < calls; ++i)
            times.append(effectiveDate(i));
        qsizetype sink = 0;
        QElapsedTimer t;
        t.start();
        for (const QDateTime& d : std::as_const(times))
            sink += toStoredDate(d).size();
        std::printf("stored-date conversion: %.3f us a call (%lld characters)\n", t.nsecsElapsed() / 1e3 / calls,
                    qlonglong(sink));
    }

    Connection db = Connection::open(layerPath);
    // An index narrower than the table, which the engine would rather read
    // for a bare table scan.
    db.execute(QStringLiteral("CREATE INDEX Bills_TaxTypeID ON Bills (TaxTypeID)"));
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    Recordset rs = db.openRecordset(QStringLiteral("Select * From Bills"));
    const double opened = t.nsecsElapsed() / 1e9;
    rs.moveLast();
    const double last = t.nsecsElapsed() / 1e9;
    rs.findFirst(QStringLiteral("Owner='Owner %1'").arg(rows - 2));
    const double found = t.nsecsElapsed() / 1e9;
    const long after = residentKb();
    std::printf("recordset over %d rows: open %.3f s, MoveLast %.3f s, FindFirst on an unindexed column %.3f s, "
                "together %.3f s (target < 0.5 s); found ID %lld\n",
                rs.recordCount(), opened, last - opened, found - last, found, rs.value(QStringLiteral("ID")).toLongLong());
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
    return 0;
}
