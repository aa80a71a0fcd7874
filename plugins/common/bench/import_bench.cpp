// Import benchmark (not a test): prints the measurements of one run.
//
// A generated county file of 50,000 lines (all new parcels) is imported into
// a blank database through the import engine: reading, checking and
// writing, as the Import button does. The same rows (one parcel, one owner
// and two bills per line) are then inserted into another blank database
// through the raw SQLite API, prepared once, in one transaction. Targets:
// the whole import under 3 s, and within 2x of the raw inserts.
//
// Usage: import_bench [LINES]

#include "levyhall/shell/data/schema.h"
#include "plugins/common/csv.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace lh::imports;

namespace {

struct Line {
    QString parid, dist, owner1, owner2, location;
    int land, bldg;
    QString countyTax, muniTax;
};

Line makeLine(int i)
{
    Line l;
    l.parid = QStringLiteral("%1-%2-%3.0-%4.00")
                  .arg(i % 2 ? 5 : 1, 2, 10, QLatin1Char('0'))
                  .arg(i / 10000, 3, 10, QLatin1Char('0'))
                  .arg(i / 100 % 100, 3, 10, QLatin1Char('0'))
                  .arg(i % 100, 3, 10, QLatin1Char('0'));
    l.dist = i % 2 ? QStringLiteral("05") : QStringLiteral("01");
    l.owner1 = QStringLiteral("OWNER%1 ALICE").arg(i);
    l.owner2 = i % 3 ? QStringLiteral("OWNER%1 BERT").arg(i) : QString();
    l.location = QStringLiteral("%1 MAIN STREET").arg(i % 900 + 1);
    l.land = 5000 + i % 30000;
    l.bldg = 20000 + i % 90000;
    const qint64 total = l.land + l.bldg;
    l.countyTax = QString::number(double(total) * 4.75 / 1000, 'f', 2);
    l.muniTax = QString::number(double(total) * 1.25 / 1000, 'f', 2);
    return l;
}

QByteArray countyFile(const QList<Line>& lines)
{
    QByteArray out = "Code,Parid,Dist,School Dist,Owner 1,Owner 2,Paddr 1,Paddr 2,Paddr 3,Location,Legal 1,Legal 2,Tax Code,Acres,"
                     "Book,Page,LUC,C&G Flag,Land,Bldg,Total,Fair Land,Fair Bldg,Fair Total,County Rate,Cnty Tax,Muni Rate,"
                     "Muni Tax,Tax Total\r\n";
    for (const Line& l : lines) {
        out += QStringLiteral("R,%1,%2,101,%3,%4,PO BOX 12,,SAMPLETON PA 17005,%5,LOT 4,\"ROAD, MILL\",R,1.25,1200,45,1,,")
                   .arg(l.parid, l.dist, l.owner1, l.owner2, l.location)
                   .toUtf8();
        out += QStringLiteral("%1,%2,%3,%4,%5,%6,4.75,%7,1.25,%8,0\r\n")
                   .arg(l.land)
                   .arg(l.bldg)
                   .arg(l.land + l.bldg)
                   .arg(l.land * 2)
                   .arg(l.bldg * 2)
                   .arg((l.land + l.bldg) * 2)
                   .arg(l.countyTax, l.muniTax)
                   .toUtf8();
    }
    return out;
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void text(sqlite3_stmt* st, int i, const QString& v)
{
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

double rawInsert(const QString& path, const QList<Line>& lines)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *parcel = nullptr, *owner = nullptr, *bill = nullptr;
    check(sqlite3_prepare_v2(db,
                             "Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, [Legal 1], "
                             "[Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &parcel, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?,?,?,?)", -1, &owner, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "Insert Into AssessedValues (PARID, TaxTypeID, EffectiveDate, Land, Building, Total, Rate, [Fair Land], "
                             "[Fair Bldg], [Fair Total], [Tax Amount], PaymentPeriodID, FiscalYear, OwnerID) "
                             "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &bill, nullptr),
          db);
    for (const Line& l : lines) {
        text(parcel, 1, l.parid);
        text(parcel, 2, l.dist);
        text(parcel, 3, QStringLiteral("101"));
        text(parcel, 4, QStringLiteral("PO BOX 12"));
        text(parcel, 5, QString());
        text(parcel, 6, QStringLiteral("SAMPLETON PA 17005"));
        text(parcel, 7, l.location);
        text(parcel, 8, QStringLiteral("LOT 4"));
        text(parcel, 9, QStringLiteral("ROAD, MILL"));
        text(parcel, 10, QStringLiteral("R"));
        sqlite3_bind_double(parcel, 11, 1.25);
        sqlite3_bind_int(parcel, 12, 1200);
        sqlite3_bind_int(parcel, 13, 45);
        text(parcel, 14, QStringLiteral("1"));
        text(parcel, 15, QString());
        check(sqlite3_step(parcel), db);
        sqlite3_reset(parcel);

        text(owner, 1, l.parid);
        text(owner, 2, l.owner1);
        text(owner, 3, l.owner2);
        text(owner, 4, QStringLiteral("2026-01-25 00:00:00"));
        check(sqlite3_step(owner), db);
        sqlite3_reset(owner);
        const sqlite3_int64 ownerId = sqlite3_last_insert_rowid(db);

        for (int type = 1; type <= 2; ++type) {
            text(bill, 1, l.parid);
            sqlite3_bind_int(bill, 2, type);
            text(bill, 3, QStringLiteral("2026-01-25 00:00:00"));
            sqlite3_bind_int(bill, 4, l.land);
            sqlite3_bind_int(bill, 5, l.bldg);
            sqlite3_bind_int(bill, 6, l.land + l.bldg);
            sqlite3_bind_double(bill, 7, type == 1 ? 4.75 : 1.25);
            sqlite3_bind_int(bill, 8, l.land * 2);
            sqlite3_bind_int(bill, 9, l.bldg * 2);
            sqlite3_bind_int(bill, 10, (l.land + l.bldg) * 2);
            sqlite3_bind_double(bill, 11, (type == 1 ? l.countyTax : l.muniTax).toDouble());
            sqlite3_bind_int(bill, 12, 1);
            sqlite3_bind_int(bill, 13, 2026);
            sqlite3_bind_int64(bill, 14, ownerId);
            check(sqlite3_step(bill), db);
            sqlite3_reset(bill);
        }
    }
    sqlite3_finalize(parcel);
    sqlite3_finalize(owner);
    sqlite3_finalize(bill);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = t.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    QList<Line> lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << makeLine(i);
    const QString csvPath = dir.filePath(QStringLiteral("county.csv"));
    {
        QFile f(csvPath);
        f.open(QIODevice::WriteOnly);
        f.write(countyFile(lines));
    }

    ImportChoices c = StartingChoices(ImportKind::County, QDate(2026, 6, 1));
    c.InDistricts = [](const QString& d) { return d == QLatin1String("01") || d == QLatin1String("05"); };

    const QString enginePath = dir.filePath(QStringLiteral("engine.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));
    CreateBlankDatabase(rawPath).close();

    double readS = 0, tableS = 0, checkS = 0, writeS = 0;
    ImportResult result;
    {
        lh::db::Connection db = CreateBlankDatabase(enginePath);
        ImportEngine engine(db, ImportKind::County);
        QElapsedTimer t;
        t.start();
        csv::CSV reader;
        reader.OpenFile(csvPath);
        readS = t.nsecsElapsed() / 1e9;
        t.restart();
        const ImportTable table = ToImportTable(reader);
        tableS = t.nsecsElapsed() / 1e9;
        t.restart();
        engine.Validate(table, c);
        checkS = t.nsecsElapsed() / 1e9;
        t.restart();
        result = engine.Write(c, false);
        writeS = t.nsecsElapsed() / 1e9;
    }
    const double rawS = rawInsert(rawPath, lines);
    const double totalS = readS + tableS + checkS + writeS;

    std::printf("lines imported:          %d\n", result.Imported);
    std::printf("engine: reader %.3f s, columns %.3f s, check %.3f s, write %.3f s, total %.3f s (target < 3 s)\n", readS, tableS,
                checkS, writeS, totalS);
    std::printf("raw SQLite inserts:      %.3f s\n", rawS);
    std::printf("ratio write / raw:       %.2fx\n", writeS / rawS);
    std::printf("ratio whole import / raw: %.2fx (target within 2x)\n", totalS / rawS);
    return 0;
}
