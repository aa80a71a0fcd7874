// storedforms_bench [--keep FOLDER] [--rounds R] [--map-on | --map-off] [PARCELS ...]
//
// The upgrade at the first start of this release over a county's file an
// earlier release made (bench/countydb.h, its tables without the checks of
// the stored forms), at each size (100,000 and 300,000 parcels by
// default), with the memory map on and then off:
//   - "in its forms": every value already in its stored form (what the
//     program always wrote): the upgrade reads every table, writes nothing
//     and gives each table its checks;
//   - "flags as -1 and No": every bill's flags as an earlier release may
//     have written them (set as -1, clear as 'No'): every bill is written.
// Each is paired in rounds (R, 3) with the plainest raw SQL that does the
// same work in one transaction: per table a count of the values outside
// their forms (the same conditions), for the bills' flags one UPDATE of
// them all (set when not 0, else clear), and the checks added to each
// table's definition as the program adds them. Each side works on a copy
// of the file made before its clock. Then the backup start-up makes before
// the upgrade (BackupDatabaseNow), once, beside the raw engine's copy of
// the file in one step.
//
//   nice build/bin/storedforms_bench --keep /tmp/lh-bench 100000 300000

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/bench/rawsql.h"
#include "platform/db/db.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/bench/benchclock.h"
#include "testsupport/scratchdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using benchclock::Clock;
using benchclock::Span;

const char* const kBillFlags[] = {"Interim", "Paid", "PaymentPending", "DiscountTaken", "PenaltyGiven", "Remitted", "Selected", "Closed"};

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "could not copy %s to %s\n", qPrintable(from), qPrintable(to));
        std::exit(2);
    }
}

// The county's file as an earlier release left it: no table with the
// checks of the stored forms; with `words`, every bill's flags set as -1
// and clear as 'No'.
void makeEarlier(const QString& county, const QString& path, bool words)
{
    copyFile(county, path);
    lh::db::Connection db = lh::db::Connection::open(path);
    lh::test::WithoutStoredForms(db);
    if (words) {
        QStringList sets;
        for (const char* f : kBillFlags)
            sets << QStringLiteral("%1=iif(%1, -1, 'No')").arg(QLatin1String(f));
        lh::db::Transaction tx(db);
        db.execute(QStringLiteral("Update AssessedValues Set ") + sets.join(QStringLiteral(", ")));
        tx.commit();
    }
    db.execute(QStringLiteral("VACUUM"));
}

// The upgrade as start-up runs it (without its backup: measured apart).
Span programUpgrade(const QString& path)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    return benchclock::timeOf([&] { UpgradeDatabase(db); });
}

// The plainest raw SQL that does the same work: the values outside their
// forms counted table by table (the bills' flags rewritten first when
// `words`), and the checks appended to each definition. Its statements
// are made before the clock.
Span rawUpgrade(const QString& path, bool words)
{
    QList<QByteArray> counts;
    QList<std::pair<QString, QString>> definitions; // table, checked definition
    {
        lh::db::Connection db = lh::db::Connection::open(path);
        for (const QString& t : lh::db::tablesWithoutStoredForms(db)) {
            QStringList outside, clauses;
            const std::optional<lh::db::TableDef> def = lh::db::tableDef(db, t);
            for (const lh::db::FieldDef& f : def->fields)
                if (const QString clause = lh::db::storedFormConstraint(t, f); !clause.isEmpty()) {
                    outside << QStringLiteral("NOT (%1)").arg(lh::db::storedFormSql(f.type, lh::db::quoteName(f.name)));
                    clauses << clause;
                }
            counts << QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(lh::db::quoteName(t), outside.join(QStringLiteral(" OR "))).toUtf8();
            QString sql = db.value(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name=?"), {t}).toString();
            sql.insert(sql.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + clauses.join(QStringLiteral(", ")));
            definitions.append({t, sql});
        }
    }
    QByteArray flags = "UPDATE AssessedValues SET ";
    for (const char* f : kBillFlags)
        flags += QByteArray(f) + "=iif(" + f + " IN (0,1) OR " + f + " IS NULL, " + f + ", " + f + "<>0 AND typeof(" + f +
                 ") IN ('integer','real')),";
    flags.chop(1);
    rawsql::Database raw(path);
    lh::db::Connection like = lh::db::Connection::open(path);
    rawsql::tuneLike(raw, like);
    like.close();
    rawsql::Statement begin(raw, "BEGIN IMMEDIATE"), commit(raw, "COMMIT"), version(raw, "PRAGMA schema_version");
    rawsql::Statement update(raw, flags.constData());
    QList<std::shared_ptr<rawsql::Statement>> counted;
    for (const QByteArray& c : counts)
        counted << std::make_shared<rawsql::Statement>(raw, c.constData());
    // The engine prepares a write of its schema only while the schema is
    // writable.
    rawsql::exec(raw, "PRAGMA writable_schema=ON");
    rawsql::Statement schema(raw, "UPDATE sqlite_schema SET sql=?1 WHERE type='table' AND name=?2");
    return benchclock::timeOf([&] {
        begin.run();
        if (words)
            update.run();
        for (const auto& c : counted)
            c->readAll();
        rawsql::exec(raw, "PRAGMA writable_schema=ON");
        for (const auto& [t, sql] : definitions)
            schema.text(1, sql.toUtf8()).text(2, t.toUtf8()).run();
        version.next();
        const qint64 v = version.whole(0);
        while (version.next()) {
        }
        rawsql::exec(raw, QStringLiteral("PRAGMA schema_version=%1").arg(v + 1).toUtf8().constData());
        rawsql::exec(raw, "PRAGMA writable_schema=OFF");
        commit.run();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchtools::PrintingPrompter prompter;
    lh::setPrompter(&prompter);
    QString keep = QStringLiteral("/tmp");
    int rounds = 3;
    QList<int> sizes;
    QList<bool> maps = {true, false};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size())
            keep = args.at(++i);
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--map-on"))
            maps = {true};
        else if (args.at(i) == QLatin1String("--map-off"))
            maps = {false};
        else
            sizes << std::max(1000, args.at(i).toInt());
    }
    if (sizes.isEmpty())
        sizes = {100000, 300000};
    std::printf("%s\n", qPrintable(benchclock::loadText()));
    for (const int parcels : sizes) {
        const QString county = QFileInfo(QStringLiteral("%1/county-%2.db").arg(keep).arg(parcels)).absoluteFilePath();
        BuildCountyDatabase(county, parcels);
        std::printf("county database %s: %d parcels (%.0f MB)\n", qPrintable(county), parcels, double(QFileInfo(county).size()) / 1e6);
        QTemporaryDir work(QFileInfo(county).absolutePath() + QStringLiteral("/storedforms-bench-XXXXXX"));
        const QString measured = work.filePath(QStringLiteral("measured.db")), baseline = work.filePath(QStringLiteral("baseline.db"));
        for (const bool words : {false, true}) {
            const QString earlier = work.filePath(words ? QStringLiteral("words.db") : QStringLiteral("forms.db"));
            makeEarlier(county, earlier, words);
            for (const bool map : maps) {
                lh::db::SizeCachesAsOnAShare(!map);
                benchclock::Rounds r;
                for (int i = 0; i < rounds; ++i) {
                    copyFile(earlier, measured);
                    copyFile(earlier, baseline);
                    const auto [m, b] = benchclock::inTurn(i, [&] { return programUpgrade(measured); }, [&] { return rawUpgrade(baseline, words); });
                    r.add(m, b);
                }
                benchtools::line(QStringLiteral("upgrade, %1, map %2").arg(words ? QStringLiteral("flags as -1 and No") : QStringLiteral("in its forms"),
                                                                         map ? QStringLiteral("on") : QStringLiteral("off")),
                                 r.median(), r.baselineMedian(), nullptr,
                                 QStringLiteral("   ratio of rounds %1x").arg(r.ratio(false), 0, 'f', 2));
            }
            lh::db::SizeCachesAsOnAShare(false);
        }
        // The backup start-up makes first, beside the raw engine's copy in one step.
        copyFile(work.filePath(QStringLiteral("forms.db")), measured);
        const Span backup = [&] {
            lh::db::Connection db = lh::db::Connection::open(measured);
            return benchclock::timeOf([&] { BackupDatabaseNow(QStringLiteral("Levyhall"), db, work.path(), {}, work.path()); });
        }();
        const Span copy = benchclock::timeOf([&] {
            rawsql::Database source(measured, rawsql::Database::ReadOnly);
            rawsql::Database dest(baseline + QStringLiteral(".copy"));
            sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
            lh::db::engine::backupStep(b, -1);
            sqlite3_backup_finish(b);
        });
        benchtools::line(QStringLiteral("the backup before it (vs raw copy)"), backup, copy);
    }
    benchclock::printProcess();
    return 0;
}
