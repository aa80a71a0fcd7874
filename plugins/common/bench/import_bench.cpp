// Import benchmark (not a test): prints the measurements of one run.
//
// A generated county file of LINES lines (50,000; all new parcels) is
// imported into a blank database by levyhall-import, the program a user
// runs for it, from its start to its exit, paired in ROUNDS rounds (5), one
// after the other with the order alternating, with the sqlite3 shell from
// its start to its exit reading the same file into a temporary table
// (.import) and writing the same rows in one transaction (the tax
// structure's rows as the import makes them, then one INSERT .. SELECT
// each for the parcels, the owners and the bills): the baseline. Each
// starts from its own copy of one blank database, made before the clock,
// and is a process of its own: its wall time from its start to its exit,
// its CPU time and peak memory (resident) from the system's account of the
// child. After the first round every table of the two files is compared,
// and the benchmark stops when they differ. Target: within 1.5x of the
// shell.
//
// Where the time of the import goes: the same steps (the connection
// opened, the file read, checked, the duplicate question, the rows written
// and committed) run in a process of their own, this program started again
// with --steps, each timed with the memory pages it touched first (the
// system's minor faults: memory the process takes anew costs one each,
// and what one costs this machine is measured and told beside them);
// the rest of the whole process is its start and exit (loading its
// libraries, the application object, the connection closed). The writing
// also runs in this process in turn with raw SQLite inserts of the same
// rows in one transaction, statements prepared and values made before the
// clock (the writing's own target: within 1.3x of them). Before the
// rounds, the reading's peak memory beside the file's size and the size of
// its values as text, which is all the reading keeps.
//
// Measured at 1,000,000 lines (a file of 196 MB), 3 rounds, the reader
// reading from one descriptor, load 11-23 on 8 cores: levyhall-import
// 35.9 s (CPU 30.6 s), the shell 30.5 s (CPU 25.3 s), 1.18x (CPU 1.15x);
// the rounds 1.50x (CPU 1.62x), 1.15x (1.15x), 1.18x (1.15x). The writing
// 0.88x (CPU 0.90x) of raw inserts. Beyond the shell the import reads the
// whole file into memory before it writes (the reading's peak 302 MB, the
// process's 470 MB against the shell's 8 MB): reading 4.7 s and checking
// 3.7 s of CPU, 116,748 pages touched first at some 50 us each on this
// machine then (about 6 s), where the shell reads a line at a time.
//
// Usage: import_bench [LINES [ROUNDS]]

#include "bench/benchtools.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/sessions.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"
#include "platform/db/bench/rawsql.h"
#include "platform/runtime/bench/benchclock.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <cstdio>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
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

// A program run from its start to its exit, its output left aside: its
// wall time and its CPU time from the system's account of the child, and
// its peak resident memory (VmHWM) sampled every 2 ms until it ends (the
// system's account of the child's peak holds this process's own, which
// the child shares until it starts its program). Nothing when it cannot
// start or fails.
struct ProcessRun {
    benchclock::Span span;
    double peakMb = 0;
    long faults = 0; // the memory pages it touched first
};
std::optional<ProcessRun> runProcess(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> args = {QFile::encodeName(program)};
    for (const QString& a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const benchclock::Clock clock;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    ProcessRun run;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        run.peakMb = std::max(run.peakMb, benchtools::statusMb("VmHWM:", pid));
        usleep(2000);
    }
    run.span = clock.elapsed();
    run.span.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.faults = usage.ru_minflt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return std::nullopt;
    }
    return run;
}

// The county file imported by levyhall-import, as a user runs it.
std::optional<ProcessRun> importProcess(const QString& dbPath, const QString& csvPath)
{
    return runProcess(QCoreApplication::applicationDirPath() + QStringLiteral("/levyhall-import"),
                      {QStringLiteral("--kind"), QStringLiteral("county"), QStringLiteral("--districts"), QStringLiteral("01,05"),
                       QStringLiteral("--fiscal-year"), QStringLiteral("2026"), QStringLiteral("--effective-date"),
                       QStringLiteral("01/25/2026"), dbPath, csvPath});
}

// The same file imported by the sqlite3 shell, the plainest program that
// reads a comma-separated file into SQLite: the tax structure's rows the
// import makes on a blank file (its group, receipt counter, County and
// Municipal tax types and payment periods), the file read into a temporary
// table (.import), then one INSERT .. SELECT each for the parcels, the
// owners and the bills (each bill with its owner's row), in one
// transaction. Nothing when the shell is not there.
std::optional<ProcessRun> shellImport(const QString& dbPath, const QString& csvPath)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return std::nullopt;
    const QStringList commands = {
        QStringLiteral(".bail on"),
        QStringLiteral("BEGIN IMMEDIATE"),
        QStringLiteral("INSERT INTO ReceiptCounters (Name, NextStampNumber) VALUES ('CNTY & MUNI', 1)"),
        QStringLiteral("INSERT INTO TaxGroups (GroupName, ReceiptCounterID) VALUES ('CNTY & MUNI', 1)"),
        QStringLiteral("INSERT INTO TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle) VALUES "
                       "(1, 'County', 1, 2, 10, 'Harrow County Property Tax Remittance Report'), "
                       "(2, 'Municipal', 1, 2, 10, 'Municipal Property Tax Remittance Report')"),
        QStringLiteral("INSERT INTO PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) VALUES "
                       "('2026-03-01 00:00:00', '2026-04-30 00:00:00', '2026-05-01 00:00:00', '2026-06-30 00:00:00', "
                       "'2026-07-01 00:00:00', '2026-12-31 00:00:00')"),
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
    return runProcess(shell, QStringList{QStringLiteral("-batch"), dbPath} + commands);
}

// The tables whose rows differ between two files (every table of the
// first, each compared both ways, every column).
QStringList differingTables(const QString& a, const QString& b)
{
    rawsql::Database db(a, rawsql::Database::ReadOnly);
    rawsql::Statement attach(db, "ATTACH DATABASE ? AS other");
    attach.text(1, QFile::encodeName(b)).run();
    rawsql::Statement tables(db, "SELECT name FROM main.sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    QStringList differ;
    while (tables.next()) {
        const QString t = lh::db::quoteName(tables.string(0)).text();
        rawsql::Statement diff(db, QStringLiteral("SELECT (SELECT Count(*) FROM (SELECT * FROM main.%1 EXCEPT SELECT * FROM other.%1)) + "
                                                  "(SELECT Count(*) FROM (SELECT * FROM other.%1 EXCEPT SELECT * FROM main.%1))")
                                       .arg(t));
        if (diff.next() && diff.whole(0) != 0)
            differ << tables.string(0);
        diff.next();
    }
    return differ;
}

// The import's steps, each timed with the memory pages it touched first
// (the system's minor page faults): the connection opened, the file read,
// checked, the duplicate question, the rows written and committed, as
// levyhall-import runs them.
constexpr int kSteps = 5;
const char* const kStepNames[kSteps] = {"opening the connection", "reading the file", "checking it", "the duplicate question",
                                        "writing and the commit"};
struct EngineRun {
    benchclock::Span steps[kSteps];
    long faults[kSteps] = {};
    benchclock::Span write() const { return steps[kSteps - 1]; }
    int imported = 0;
};

using benchtools::minorFaults;

EngineRun engineImport(const QString& dbPath, const QString& csvPath, const ImportChoices& c)
{
    EngineRun run;
    benchclock::Clock clock;
    long faults = minorFaults();
    int k = 0;
    const auto lap = [&] {
        run.steps[k] = clock.lap();
        const long now = minorFaults();
        run.faults[k++] = now - faults;
        faults = now;
    };
    lh::db::Connection db = lh::db::Connection::open(dbPath, ImportConnectionOptions());
    lap();
    const ImportTable table = ReadImportFile(csvPath);
    lap();
    const CheckedFile checked = CheckImportFile(ImportKind::County, table, c);
    if (checked.Refusal)
        std::fprintf(stderr, "the file is refused: %s\n", qPrintable(checked.Refusal->Text));
    lap();
    if (DuplicateCount(db, checked.Duplicates()) != 0)
        std::fprintf(stderr, "the blank database holds bills\n");
    lap();
    lh::db::Transaction tx(db);
    run.imported = WriteCheckedFile(db, checked, false).Imported;
    tx.commit();
    lap();
    return run;
}

// The choices levyhall-import starts from for the county file of 2026,
// with its effective date and districts.
ImportChoices countyChoices()
{
    ImportChoices c = StartingChoices(ImportKind::County, QDate(2026, 6, 1));
    c.EffectiveDate = QDate(2026, 1, 25);
    c.InDistricts = [](const QString& d) { return d == QLatin1String("01") || d == QLatin1String("05"); };
    return c;
}

// The steps in a process of their own, as levyhall-import's process meets
// them (this program started again with --steps DB FILE): their times and
// page faults, read from its one line.
std::optional<EngineRun> stepsProcess(const QString& dbPath, const QString& csvPath)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--steps"), dbPath, csvPath});
    p.waitForFinished(-1);
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 1 + 3 * kSteps || v[0] != "steps")
        return std::nullopt;
    EngineRun run;
    for (int k = 0; k < kSteps; ++k) {
        run.steps[k] = {v[1 + 3 * k].toDouble(), v[2 + 3 * k].toDouble()};
        run.faults[k] = v[3 + 3 * k].toLong();
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--steps") == 0) {
        const EngineRun run = engineImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), countyChoices());
        std::printf("steps");
        for (int k = 0; k < kSteps; ++k)
            std::printf(" %.3f %.3f %ld", run.steps[k].wall, run.steps[k].cpu, run.faults[k]);
        std::printf("\n");
        return 0;
    }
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

    const ImportChoices c = countyChoices();

    {
        // What reading the file holds at its peak: its values, not the file.
        benchtools::resetPeak();
        const double before = benchtools::statusMb("VmRSS:");
        const ImportTable table = ReadImportFile(csvPath);
        const double peak = benchtools::statusMb("VmHWM:") - before;
        qint64 valueBytes = 0;
        for (int r = 1; r <= table.RecordCount(); ++r)
            for (int c = 0; c < table.Names.size(); ++c)
                valueBytes += table.Value(c, r).size();
        std::printf("reading: peak memory %.1f MB for a file of %.1f MB, whose values take %.1f MB in UTF-8\n", peak,
                    double(QFile(csvPath).size()) / (1024 * 1024), double(valueBytes) / (1024 * 1024));
    }

    // Each side one after the other in each round, the order alternating,
    // so that a busy moment of the machine weighs on both sides of one
    // round's ratio.
    const QString blankPath = dir.filePath(QStringLiteral("blank.db"));
    const QString importPath = dir.filePath(QStringLiteral("import.db"));
    const QString enginePath = dir.filePath(QStringLiteral("engine.db"));
    const QString rawPath = dir.filePath(QStringLiteral("raw.db"));
    const QString shellPath = dir.filePath(QStringLiteral("shell.db"));
    CreateBlankDatabase(blankPath).close();
    const auto fresh = [&](const QString& path) {
        QFile::remove(path);
        QFile::remove(lh::db::lockFilePath(path));
        QFile::copy(blankPath, path);
    };
    benchclock::Rounds processes, writing;
    double importPeak = 0, shellPeak = 0;
    long importFaults = 0;
    EngineRun last;
    benchclock::Span parts[kSteps];
    long partFaults[kSteps] = {};
    for (int round = 0; round < rounds; ++round) {
        fresh(importPath);
        fresh(shellPath);
        std::optional<ProcessRun> imported, shell;
        std::tie(imported, shell) =
            benchclock::inTurn(round, [&] { return importProcess(importPath, csvPath); }, [&] { return shellImport(shellPath, csvPath); });
        if (!imported || !shell) {
            std::printf(shell ? "levyhall-import failed\n" : "sqlite3 shell: not found or failed (scripts/install-deps.sh installs it)\n");
            return 1;
        }
        if (round == 0) {
            const QStringList differ = differingTables(importPath, shellPath);
            if (!differ.isEmpty()) {
                std::printf("the import and the shell wrote different rows in: %s\n", qPrintable(differ.join(u", ")));
                return 1;
            }
        }
        processes.add(imported->span, shell->span);
        importPeak = std::max(importPeak, imported->peakMb);
        shellPeak = std::max(shellPeak, shell->peakMb);
        importFaults += imported->faults;

        // The import's steps in a process of their own, for where its time goes.
        fresh(enginePath);
        const std::optional<EngineRun> steps = stepsProcess(enginePath, csvPath);
        if (!steps) {
            std::printf("the steps' process said nothing\n");
            return 1;
        }
        for (int k = 0; k < kSteps; ++k) {
            parts[k] += steps->steps[k];
            partFaults[k] += steps->faults[k];
        }
        // The writing in this process, in turn with the raw inserts.
        fresh(enginePath);
        fresh(rawPath);
        benchclock::Span raw;
        std::tie(last, raw) =
            benchclock::inTurn(round, [&] { return engineImport(enginePath, csvPath, c); }, [&] { return rawInsert(rawPath, lines); });
        writing.add(last.write(), raw);
        std::printf("round %d: levyhall-import %s, %.0f MB at its peak; sqlite3 shell %s, %.0f MB; ratio %.2fx (CPU %.2fx); "
                    "writing in this process %s, raw inserts %s\n",
                    round + 1, qPrintable(benchclock::text(imported->span)), imported->peakMb, qPrintable(benchclock::text(shell->span)),
                    shell->peakMb, benchclock::ratio(imported->span.wall, shell->span.wall),
                    benchclock::ratio(imported->span.cpu, shell->span.cpu), qPrintable(benchclock::text(last.write())),
                    qPrintable(benchclock::text(raw)));
        std::fflush(stdout);
    }

    std::printf("county file of %d lines, %d imported, the same rows in every table as the shell's; %d paired rounds, medians; %s\n", n,
                last.imported, processes.count(), qPrintable(benchclock::loadText()));
    std::printf("levyhall-import, start to exit: %s, peak memory %.1f MB\n", qPrintable(benchclock::text(processes.median())),
                importPeak);
    std::printf("sqlite3 shell, start to exit (.import, INSERT .. SELECT): %s, peak memory %.1f MB\n",
                qPrintable(benchclock::text(processes.baselineMedian())), shellPeak);
    std::printf("ratio levyhall-import / sqlite3 shell: %.2fx (CPU %.2fx) (target <= 1.5x)\n", processes.ratio(false), processes.ratio(true));
    // Where the whole process's time goes: its steps in a process of their
    // own, a round's mean, with the memory pages each touched first, and
    // the rest.
    QStringList where;
    benchclock::Span inSteps;
    long stepFaults = 0;
    for (int k = 0; k < kSteps; ++k) {
        const benchclock::Span mean{parts[k].wall / rounds, parts[k].cpu / rounds};
        inSteps += mean;
        stepFaults += partFaults[k] / rounds;
        where << QStringLiteral("%1 %2, %3 pages touched first")
                     .arg(QLatin1String(kStepNames[k]), benchclock::text(mean))
                     .arg(partFaults[k] / rounds);
    }
    const benchclock::Span whole = processes.median();
    const double touchUs = benchtools::firstTouchUsPerPage();
    std::printf("  where levyhall-import's time goes: %s; the process's start and exit (libraries, the application object, the "
                "connection closed) %s, %ld pages touched first; a page touched first costs %.1f us here, the whole process's "
                "%ld pages about %.0f ms\n",
                qPrintable(where.join(u"; ")),
                qPrintable(benchclock::text(benchclock::Span{whole.wall - inSteps.wall, whole.cpu - inSteps.cpu})),
                importFaults / rounds - stepFaults, touchUs, importFaults / rounds, double(importFaults / rounds) * touchUs / 1e3);
    std::printf("writing and the commit / raw SQLite inserts (statements prepared and values made before the clock, %s): "
                "%.2fx (CPU %.2fx) (target <= 1.3x)\n",
                qPrintable(benchclock::text(writing.baselineMedian())), writing.ratio(false), writing.ratio(true));
    benchclock::printProcess();
    return 0;
}
