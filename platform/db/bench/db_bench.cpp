// Data-layer benchmark (not a test): prints the measurements of one run.
//
//   1. 100,000 bills inserted in one transaction through the data layer
//      (Connection::execute with bound values) against the same inserts
//      through the raw SQLite API (prepare once, bind, step, reset).
//      Target: the layer within 1.3x of the raw API.
//   2. A recordset opened over those 100,000 rows, MoveLast, and FindFirst
//      on an unindexed column. Target: under 0.5 s together, and the
//      keyset under 20 MB of memory.
//
// Usage: db_bench [ROWS]

#include "platform/db/db.h"
#include "platform/runtime/currency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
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

double layerInsert(const QString& path, int rows)
{
    Connection db = Connection::create(path);
    db.execute(QString::fromUtf8(kCreate));
    const QString sql = QString::fromUtf8(kInsert);
    const QDateTime when(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(db);
        for (int i = 0; i < rows; ++i)
            db.execute(sql, {parcel(i), i % 4 + 1, 2026, when, 12.5, QVariant::fromValue(lh::Currency::fromUnits(1000000 + i)),
                             false, QStringLiteral("Owner %1").arg(i)});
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
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // the same conversions the program's values need: text, the stored date text, money as REAL
        const QByteArray p = parcel(i).toUtf8();
        const QByteArray owner = QStringLiteral("Owner %1").arg(i).toUtf8();
        const QByteArray date = toStoredDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC)).toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, i % 4 + 1);
        sqlite3_bind_int64(st, 3, 2026);
        sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, 12.5);
        sqlite3_bind_double(st, 6, lh::Currency::fromUnits(1000000 + i).toStored());
        sqlite3_bind_int(st, 7, 0);
        sqlite3_bind_text(st, 8, owner.constData(), int(owner.size()), SQLITE_TRANSIENT);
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
    std::printf("insert %d bills in one transaction: data layer %.3f s, raw SQLite %.3f s, ratio %.2f (target <= 1.30)\n", rows,
                bestLayer, bestRaw, bestLayer / bestRaw);

    Connection db = Connection::open(layerPath);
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
    return 0;
}
