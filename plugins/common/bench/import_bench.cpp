// Import benchmark (not a test): prints the measurements of one run.
//
// A generated county file of 50,000 lines (all new parcels) is imported into
// a blank database through the import engine: reading, checking and
// writing, as the Import button does. The same rows (one parcel, one owner
// and two bills per line) are inserted into another blank database through
// the raw SQLite API, prepared once, in one transaction, binding values made
// before its clock starts: the baseline. Targets: the whole import under
// 1.5 s, and within 2x of the baseline measured in the same run.
//
// Usage: import_bench [LINES]

#include "levyhall/shell/data/schema.h"
#include "platform/db/sessions.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"
#include "platform/db/bench/rawsql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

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

// One line's values in the form SQLite stores them, made before the clock.
struct Ready {
    QByteArray parid, dist, location, owner1, owner2;
    int land, bldg;
    double countyTax, muniTax;
};

// The same rows as the import writes (one parcel, one owner and two bills
// per line) through the raw SQLite API: prepared once, values bound ready,
// one transaction. The baseline: what SQLite itself needs.
double rawInsert(const QString& path, const QList<Line>& lines)
{
    std::vector<Ready> ready;
    ready.reserve(size_t(lines.size()));
    for (const Line& l : lines)
        ready.push_back({l.parid.toUtf8(), l.dist.toUtf8(), l.location.toUtf8(), l.owner1.toUtf8(), l.owner2.toUtf8(), l.land,
                         l.bldg, l.countyTax.toDouble(), l.muniTax.toDouble()});
    const QByteArray school = "101", paddr1 = "PO BOX 12", empty = "", paddr3 = "SAMPLETON PA 17005", legal1 = "LOT 4",
                     legal2 = "ROAD, MILL", taxCode = "R", luc = "1", effective = "2026-01-25 00:00:00";

    rawsql::Database db(path);
    rawsql::exec(db, "PRAGMA journal_mode=DELETE");
    QElapsedTimer t;
    t.start();
    rawsql::exec(db, "BEGIN IMMEDIATE");
    {
        rawsql::Statement parcel(db, "Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, "
                                     "[Legal 1], [Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) "
                                     "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        rawsql::Statement owner(db, "Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?,?,?,?)");
        rawsql::Statement bill(db, "Insert Into AssessedValues (PARID, TaxTypeID, EffectiveDate, Land, Building, Total, Rate, "
                                   "[Fair Land], [Fair Bldg], [Fair Total], [Tax Amount], PaymentPeriodID, FiscalYear, OwnerID) "
                                   "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const Ready& l : ready) {
            parcel.kept(1, l.parid).kept(2, l.dist).kept(3, school).kept(4, paddr1).kept(5, empty).kept(6, paddr3);
            parcel.kept(7, l.location).kept(8, legal1).kept(9, legal2).kept(10, taxCode).real(11, 1.25).integer(12, 1200);
            parcel.integer(13, 45).kept(14, luc).kept(15, empty).run();

            const qint64 ownerId = owner.kept(1, l.parid).kept(2, l.owner1).kept(3, l.owner2).kept(4, effective).insert();

            for (int type = 1; type <= 2; ++type) {
                bill.kept(1, l.parid).integer(2, type).kept(3, effective).integer(4, l.land).integer(5, l.bldg);
                bill.integer(6, l.land + l.bldg).real(7, type == 1 ? 4.75 : 1.25).integer(8, l.land * 2).integer(9, l.bldg * 2);
                bill.integer(10, (l.land + l.bldg) * 2).real(11, type == 1 ? l.countyTax : l.muniTax).integer(12, 1);
                bill.integer(13, 2026).integer(14, ownerId).run();
            }
        }
    }
    rawsql::exec(db, "COMMIT");
    const double seconds = t.nsecsElapsed() / 1e9;
    return seconds;
}

struct EngineRun {
    double read = 0, check = 0, write = 0;
    double total() const { return read + check + write; }
    int imported = 0;
};

// The import as the Import button runs it: reading, checking, writing.
EngineRun engineImport(const QString& dbPath, const QString& csvPath, const ImportChoices& c)
{
    EngineRun run;
    lh::db::Connection db = CreateBlankDatabase(dbPath);
    ImportEngine engine(db, ImportKind::County);
    QElapsedTimer t;
    t.start();
    const ImportTable table = ReadImportFile(csvPath);
    run.read = t.nsecsElapsed() / 1e9;
    t.restart();
    engine.Validate(table, c);
    run.check = t.nsecsElapsed() / 1e9;
    t.restart();
    run.imported = engine.Write(c, false).Imported;
    run.write = t.nsecsElapsed() / 1e9;
    return run;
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

    // The two alternate a few times and the best of each is kept, so a busy
    // machine or a cold cache does not decide the ratio.
    const QString enginePath = dir.filePath(QStringLiteral("engine.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));
    EngineRun best;
    double bestRaw = 1e9;
    for (int round = 0; round < 3; ++round) {
        for (const QString& p : {enginePath, rawPath}) {
            QFile::remove(p);
            QFile::remove(lh::db::lockFilePath(p));
        }
        CreateBlankDatabase(rawPath).close();
        const double raw = rawInsert(rawPath, lines);
        const EngineRun run = engineImport(enginePath, csvPath, c);
        std::printf("round %d: import %.3f s (reading %.3f, checking %.3f, writing %.3f), baseline %.3f s, ratio %.2fx\n", round + 1,
                    run.total(), run.read, run.check, run.write, raw, run.total() / raw);
        bestRaw = std::min(bestRaw, raw);
        if (round == 0 || run.total() < best.total())
            best = run;
    }

    std::printf("county file of %d lines, %d imported; best of 3 runs each\n", n, best.imported);
    std::printf("import: reading %.3f s, checking %.3f s, writing %.3f s, whole %.3f s (target < 1.5 s at 50,000 lines)\n",
                best.read, best.check, best.write, best.total());
    std::printf("baseline, raw SQLite binding values made before the clock: %.3f s\n", bestRaw);
    std::printf("ratio writing / baseline: %.2fx\n", best.write / bestRaw);
    std::printf("ratio whole import / baseline: %.2fx (target <= 2x)\n", best.total() / bestRaw);
    return 0;
}
