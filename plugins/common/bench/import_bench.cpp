// Import benchmark (not a test): prints the measurements of one run.
//
// A generated county file of 50,000 lines (all new parcels) is imported into
// a blank database through the import engine: reading, checking and
// writing, as the Import button does. The same rows (one parcel, one owner
// and two bills per line) are inserted into another blank database through
// the raw SQLite API, its statements prepared and its values made before
// its clock starts, in one transaction: the baseline. The two run in paired
// rounds, one after the other with the order alternating, each in wall and
// CPU time, and the median of the rounds' own ratios is quoted. In the
// same rounds the import runs again in turn with the sqlite3 shell reading
// the same file and writing the same rows (shellImport), a process of its
// own. Targets: the whole import under 1.5 s, within 1.3x of the raw
// inserts and 1.5x of the shell. Before the rounds, the reading's peak
// memory beside the file's size and the size of its values as text, which
// is all the reading keeps.
//
// Usage: import_bench [LINES [ROUNDS]]

#include "bench/benchtools.h"
#include "levyhall/shell/data/schema.h"
#include "platform/db/sessions.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"
#include "platform/db/bench/rawsql.h"
#include "platform/runtime/bench/benchclock.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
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
// per line) through the raw SQLite API: statements prepared and values made
// before the clock, one transaction. The baseline: what SQLite itself needs.
benchclock::Span rawInsert(const QString& path, const QList<Line>& lines)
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
    rawsql::Statement parcel(db, "Insert Into Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, "
                                 "[Legal 1], [Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) "
                                 "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    rawsql::Statement owner(db, "Insert Into Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) Values (?,?,?,?)");
    rawsql::Statement bill(db, "Insert Into AssessedValues (PARID, TaxTypeID, EffectiveDate, Land, Building, Total, Rate, "
                               "[Fair Land], [Fair Bldg], [Fair Total], [Tax Amount], PaymentPeriodID, FiscalYear, OwnerID) "
                               "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const benchclock::Clock clock;
    rawsql::exec(db, "BEGIN IMMEDIATE");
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
    rawsql::exec(db, "COMMIT");
    return clock.elapsed();
}

// The same file imported by the sqlite3 shell, the plainest program that
// reads a comma-separated file into SQLite: the file read into a temporary
// table (.import), then one INSERT .. SELECT each for the parcels, the
// owners and the bills (each bill with its owner's row), in one
// transaction. A process of its own: its wall time, and its CPU time from
// the system's account of the child. Nothing when the shell is not there.
std::optional<benchclock::Span> shellImport(const QString& dbPath, const QString& csvPath)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return std::nullopt;
    const QStringList commands = {
        QStringLiteral(".bail on"),
        QStringLiteral("BEGIN IMMEDIATE"),
        QStringLiteral("CREATE TEMP TABLE f (Code, Parid, Dist, SchoolDist, Owner1, Owner2, Paddr1, Paddr2, Paddr3, Location, Legal1, "
                       "Legal2, TaxCode, Acres, Book, Page, LUC, CG, Land, Bldg, Total, FairLand, FairBldg, FairTotal, CountyRate, "
                       "CntyTax, MuniRate, MuniTax, TaxTotal)"),
        QStringLiteral(".import --csv --skip 1 '%1' f").arg(csvPath),
        QStringLiteral("INSERT INTO Parcels (ParID, Dist, [School Dist], [Paddr 1], [Paddr 2], [Paddr 3], Location, [Legal 1], "
                       "[Legal 2], [Tax Code], Acres, Book, Page, LUC, [C&G Flag]) SELECT Parid, Dist, SchoolDist, Paddr1, Paddr2, "
                       "Paddr3, Location, Legal1, Legal2, TaxCode, Acres, Book, Page, LUC, CG FROM f ORDER BY rowid"),
        QStringLiteral("INSERT INTO Owners (PARID, [Owner 1], [Owner 2], EffectiveDate) SELECT Parid, Owner1, Owner2, "
                       "'2026-01-25 00:00:00' FROM f ORDER BY rowid"),
        QStringLiteral("INSERT INTO AssessedValues (PARID, TaxTypeID, EffectiveDate, Land, Building, Total, Rate, [Fair Land], "
                       "[Fair Bldg], [Fair Total], [Tax Amount], PaymentPeriodID, FiscalYear, OwnerID) SELECT f.Parid, t.Type, "
                       "'2026-01-25 00:00:00', Land, Bldg, Total, iif(t.Type=1, CountyRate, MuniRate), FairLand, FairBldg, FairTotal, "
                       "iif(t.Type=1, CntyTax, MuniTax), 1, 2026, o.ID FROM f CROSS JOIN (SELECT 1 AS Type UNION ALL SELECT 2) t "
                       "JOIN Owners o ON o.PARID=f.Parid ORDER BY f.rowid, t.Type"),
        QStringLiteral("COMMIT"),
    };
    std::vector<QByteArray> args = {QFile::encodeName(shell), QByteArrayLiteral("-batch"), QFile::encodeName(dbPath)};
    for (const QString& c : commands)
        args.push_back(c.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const benchclock::Clock clock;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    benchclock::Span span = clock.elapsed();
    span.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed\n");
        return std::nullopt;
    }
    return span;
}

struct EngineRun {
    benchclock::Span read, check, write;
    benchclock::Span total() const
    {
        benchclock::Span t = read;
        t += check;
        t += write;
        return t;
    }
    int imported = 0;
};

// The import as the Import button runs it: reading, checking, writing.
EngineRun engineImport(const QString& dbPath, const QString& csvPath, const ImportChoices& c)
{
    EngineRun run;
    lh::db::Connection db = CreateBlankDatabase(dbPath);
    ImportEngine engine(db, ImportKind::County);
    benchclock::Clock clock;
    const ImportTable table = ReadImportFile(csvPath);
    run.read = clock.lap();
    engine.Validate(table, c);
    run.check = clock.lap();
    run.imported = engine.Write(c, false).Imported;
    run.write = clock.lap();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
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

    {
        // What reading the file holds at its peak: its values, not the file.
        benchtools::resetPeak();
        const double before = benchtools::statusMb("VmRSS:");
        const ImportTable table = ReadImportFile(csvPath);
        const double peak = benchtools::statusMb("VmHWM:") - before;
        qint64 valueChars = 0;
        for (int r = 1; r <= table.RecordCount(); ++r)
            for (int c = 0; c < table.Names.size(); ++c)
                valueChars += table.Value(c, r).size();
        std::printf("reading: peak memory %.1f MB for a file of %.1f MB, whose values take %.1f MB as text\n", peak,
                    double(QFile(csvPath).size()) / (1024 * 1024), double(valueChars) * 2 / (1024 * 1024));
    }

    // Import and baseline one after the other in each round, the order
    // alternating, so that a busy moment of the machine weighs on both sides
    // of one round's ratio.
    const QString enginePath = dir.filePath(QStringLiteral("engine.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));
    const QString shellPath = dir.filePath(QStringLiteral("shell.db"));
    benchclock::Rounds whole, writing, beside;
    EngineRun last;
    bool shellThere = true;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& p : {enginePath, rawPath, shellPath}) {
            QFile::remove(p);
            QFile::remove(lh::db::lockFilePath(p));
        }
        CreateBlankDatabase(rawPath).close();
        CreateBlankDatabase(shellPath).close();
        benchclock::Span raw;
        std::tie(last, raw) = benchclock::inTurn(
            round, [&] { return engineImport(enginePath, csvPath, c); }, [&] { return rawInsert(rawPath, lines); });
        whole.add(last.total(), raw);
        writing.add(last.write, raw);
        std::optional<benchclock::Span> shell;
        if (shellThere) {
            // The shell and the import again, in turn.
            QFile::remove(enginePath);
            EngineRun again;
            std::tie(again, shell) = benchclock::inTurn(
                round, [&] { return engineImport(enginePath, csvPath, c); }, [&] { return shellImport(shellPath, csvPath); });
            shellThere = shell.has_value();
            if (shell)
                beside.add(again.total(), *shell);
        }
        std::printf("round %d: import %s (reading %s, checking %s, writing %s), baseline %s, ratio %.2fx (CPU %.2fx)%s\n",
                    round + 1, qPrintable(benchclock::text(last.total())), qPrintable(benchclock::text(last.read)),
                    qPrintable(benchclock::text(last.check)), qPrintable(benchclock::text(last.write)),
                    qPrintable(benchclock::text(raw)), benchclock::ratio(last.total().wall, raw.wall),
                    benchclock::ratio(last.total().cpu, raw.cpu),
                    shell ? qPrintable(QStringLiteral("; sqlite3 shell %1").arg(benchclock::text(*shell))) : "");
        std::fflush(stdout);
    }

    std::printf("county file of %d lines, %d imported; %d paired rounds, medians; %s\n", n, last.imported, whole.count(),
                qPrintable(benchclock::loadText()));
    std::printf("import, whole: %s (target < 1.5 s at 50,000 lines)\n", qPrintable(benchclock::text(whole.median())));
    std::printf("baseline, raw SQLite, statements prepared and values made before the clock: %s\n",
                qPrintable(benchclock::text(whole.baselineMedian())));
    std::printf("ratio writing / baseline: %.2fx (CPU %.2fx)\n", writing.ratio(false), writing.ratio(true));
    std::printf("ratio whole import / baseline: %.2fx (CPU %.2fx) (target <= 1.3x)\n", whole.ratio(false), whole.ratio(true));
    if (beside.count() > 0) {
        std::printf("sqlite3 shell, the file read and written (.import, INSERT .. SELECT): %s\n",
                    qPrintable(benchclock::text(beside.baselineMedian())));
        std::printf("ratio whole import / sqlite3 shell: %.2fx (CPU %.2fx) (target <= 1.5x)\n", beside.ratio(false), beside.ratio(true));
    } else {
        std::printf("sqlite3 shell: not found (scripts/install-deps.sh installs it)\n");
    }
    benchclock::printProcess();
    return 0;
}
