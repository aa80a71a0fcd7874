// storedforms_bench [--keep FOLDER] [--rounds R] [--map-on | --map-off] [--no-start] [PARCELS ...]
//
// The first start of this release over a county's file an earlier release
// made (bench/countydb.h, its tables without the checks of the stored
// forms), at each size (100,000 and 300,000 parcels by default), in two
// kinds of file:
//   - "in its forms": every value already in its stored form (what the
//     program always wrote): the update reads every table, writes nothing
//     and gives each table its checks;
//   - "flags as -1 and No": every bill's flags as an earlier release may
//     have written them (set as -1, clear as 'No'): every bill is written.
//
// Each figure is paired in rounds (R, 3), the order alternating, with the
// plainest raw engine that does the same work; each side works on a copy
// of the file made before its clock.
//   1. The update alone, in this process, with the memory map on and then
//      off, beside the same work in raw SQL in one transaction: per table a
//      count of the values outside their forms (the same conditions), for
//      the bills' flags one UPDATE of them all (set when not 0, else
//      clear), and the checks added to each table's definition as the
//      program adds them.
//   2. The copy of the file the start takes before the update
//      (TakeCopyBeforeUpdate: the engine's online copy in steps, with its
//      progress, forced to the disk), with the memory map on and off,
//      beside the raw engine's copy in one step forced to the disk. Then,
//      once, the archive the backup's worker makes of it after the main
//      window is up (WriteBackupArchive): no part of the start.
//   3. The whole start, the program itself in a child process
//      (LH_STARTUP_PROBE, LH_SPLASH_PROBE) from its start: to the first
//      progress of the update on the splash, beside a bare process's
//      painted window (bare_start); and to its painted main window, beside
//      bare_start --update (a bare copy of the file forced to the disk,
//      then the update's own writes in raw SQL, then its window). Beside
//      them, the longest time between two messages of the update's
//      progress (from its first to its commit), and from the last to the
//      painted window. The last run of the file ended cleanly and no
//      backup is due, so neither side reads every page first. CPU time is
//      each child's own (all its threads) at its line; the memory map as
//      the program sets it for a local file (on).
//
//   nice build/bin/storedforms_bench --keep /tmp/lh-bench 100000 300000

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/upkeep/filecheck.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/bench/rawsql.h"
#include "platform/db/db.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
// and clear as 'No'. Its backups go into `backups` and none is due.
void makeEarlier(const QString& county, const QString& path, bool words, const QString& backups)
{
    copyFile(county, path);
    lh::db::Connection db = lh::db::Connection::open(path);
    SetPreference(QStringLiteral("BackupPath"), backups, db);
    SetPreference(QStringLiteral("Backuphours"), 24, db);
    SetPreference(QStringLiteral("LastBackup"), lh::appClock().now(), db);
    lh::test::WithoutStoredForms(db);
    if (words) {
        QStringList sets;
        for (const char* f : kBillFlags)
            sets << QStringLiteral("%1=iif(%1, -1, 'No')").arg(QLatin1String(f));
        lh::db::Transaction tx(db);
        db.execute(lh::test::rawSql(QStringLiteral("Update AssessedValues Set ") + sets.join(QStringLiteral(", "))));
        tx.commit();
    }
    db.execute("VACUUM");
}

// The upgrade as start-up runs it (without its copy: measured apart).
Span programUpgrade(const QString& path)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    return benchclock::timeOf([&] { UpgradeDatabase(db); });
}

// The plainest raw SQL of the update: a count of the values outside their
// forms for each table, the bills' flags rewritten in one UPDATE, each
// table's definition with its checks, and the schema's version then.
struct RawUpdate {
    QList<QByteArray> counts;
    QList<std::pair<QString, QString>> definitions; // table, checked definition
    QByteArray flags;
    qint64 schemaVersion = 0;
};

RawUpdate rawUpdateOf(const QString& path)
{
    RawUpdate u;
    lh::db::Connection db = lh::db::Connection::open(path);
    for (const QString& t : lh::db::tablesWithoutStoredForms(db, SchemaTableNames())) {
        QStringList outside, clauses;
        const std::optional<lh::db::TableDef> def = lh::db::tableDef(db, t);
        for (const lh::db::FieldDef& f : def->fields)
            if (const QString clause = lh::db::storedFormConstraint(t, f); !clause.isEmpty()) {
                outside << QStringLiteral("NOT (%1)").arg(lh::db::storedFormSql(f.type, lh::db::quoteName(f.name).text()));
                clauses << clause;
            }
        u.counts << QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(lh::db::quoteName(t).text(), outside.join(QStringLiteral(" OR "))).toUtf8();
        QString sql = db.value("SELECT sql FROM sqlite_schema WHERE name=?", {t}).toString();
        sql.insert(sql.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + clauses.join(QStringLiteral(", ")));
        u.definitions.append({t, sql});
    }
    u.flags = "UPDATE AssessedValues SET ";
    for (const char* f : kBillFlags)
        u.flags += QByteArray(f) + "=iif(" + f + " IN (0,1) OR " + f + " IS NULL, " + f + ", " + f + "<>0 AND typeof(" + f +
                   ") IN ('integer','real')),";
    u.flags.chop(1);
    u.schemaVersion = db.value("PRAGMA schema_version").toLongLong();
    return u;
}

// The same work in raw SQL, its statements made before the clock.
Span rawUpgrade(const QString& path, bool words)
{
    const RawUpdate u = rawUpdateOf(path);
    rawsql::Database raw(path);
    lh::db::Connection like = lh::db::Connection::open(path);
    rawsql::tuneLike(raw, like);
    like.close();
    rawsql::Statement begin(raw, "BEGIN IMMEDIATE"), commit(raw, "COMMIT");
    rawsql::Statement update(raw, u.flags.constData());
    QList<std::shared_ptr<rawsql::Statement>> counted;
    for (const QByteArray& c : u.counts)
        counted << std::make_shared<rawsql::Statement>(raw, c.constData());
    // The engine prepares a write of its schema only while the schema is
    // writable.
    rawsql::exec(raw, "PRAGMA writable_schema=ON");
    rawsql::Statement schema(raw, "UPDATE sqlite_schema SET sql=?1 WHERE type='table' AND name=?2");
    const QByteArray version = QStringLiteral("PRAGMA schema_version=%1").arg(u.schemaVersion + 1).toUtf8();
    return benchclock::timeOf([&] {
        begin.run();
        if (words)
            update.run();
        for (const auto& c : counted)
            c->readAll();
        rawsql::exec(raw, "PRAGMA writable_schema=ON");
        for (const auto& [t, sql] : u.definitions)
            schema.text(1, sql.toUtf8()).text(2, t.toUtf8()).run();
        rawsql::exec(raw, version.constData());
        rawsql::exec(raw, "PRAGMA writable_schema=OFF");
        commit.run();
    });
}

// The same work as one script for bare_start, on a connection with the
// program's page cache and memory map.
QByteArray rawUpdateScript(const QString& path, bool words)
{
    const RawUpdate u = rawUpdateOf(path);
    lh::db::Connection like = lh::db::Connection::open(path);
    QByteArray script;
    for (const char* pragma : {"main.cache_size", "main.mmap_size"})
        script += QStringLiteral("PRAGMA %1=%2;\n").arg(QLatin1String(pragma)).arg(like.value(lh::test::rawSql(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)))).toLongLong()).toUtf8();
    script += "BEGIN IMMEDIATE;\n";
    if (words)
        script += u.flags + ";\n";
    for (const QByteArray& c : u.counts)
        script += c + ";\n";
    script += "PRAGMA writable_schema=ON;\n";
    for (const auto& [t, sql] : u.definitions)
        script += QStringLiteral("UPDATE sqlite_schema SET sql=%1 WHERE type='table' AND name=%2;\n")
                      .arg(like.value("SELECT quote(?)", {sql}).toString(), like.value("SELECT quote(?)", {t}).toString())
                      .toUtf8();
    script += QStringLiteral("PRAGMA schema_version=%1;\n").arg(u.schemaVersion + 1).toUtf8();
    script += "PRAGMA writable_schema=OFF;\nCOMMIT;\n";
    return script;
}

// The raw engine's copy of the file in one step, forced to the disk.
Span rawCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return benchclock::timeOf([&] {
        {
            rawsql::Database source(from, rawsql::Database::ReadOnly);
            rawsql::Database dest(to);
            rawsql::exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
            sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
            lh::db::engine::backupStep(b, -1);
            sqlite3_backup_finish(b);
        }
        const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    });
}

// ---- the whole start, in child processes -------------------------------------------------

// What a child said: its lines with the wall time from before its start at
// which each came, and the CPU time it gave.
struct Said {
    QString what; // "message" or "painted"
    QString text;
    Span at;
};

QList<Said> runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QList<Said> said;
    QByteArray pending;
    while (said.isEmpty() || said.last().what != QLatin1String("painted")) {
        if (!p.waitForReadyRead(600000))
            break;
        pending += p.readAllStandardOutput();
        const double wall = double(t.nsecsElapsed()) / 1e6;
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QString line = QString::fromUtf8(pending.left(nl));
            said.append({line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 2),
                         {wall, line.section(QLatin1Char(' '), 1, 1).toDouble()}});
        }
    }
    if (said.isEmpty() || said.last().what != QLatin1String("painted"))
        std::fprintf(stderr, "%s painted no window\n", qPrintable(program));
    p.waitForFinished(600000);
    return said;
}

const Said* firstSaid(const QList<Said>& said, const QString& what, const QString& startingWith = {})
{
    for (const Said& s : said)
        if (s.what == what && s.text.startsWith(startingWith))
            return &s;
    return nullptr;
}

struct StartRun {
    Span firstProgress;    // the first message of the update's work
    Span painted;          // the painted main window
    double longestGap = 0; // between two messages of the update, from its first to its commit
    double afterCommit = 0; // from the commit's message to the painted window
    int messages = 0;
};

StartRun programStart(const QString& program, const QProcessEnvironment& env)
{
    const QList<Said> said = runChild(program, {}, env);
    StartRun r;
    const Said* first = firstSaid(said, QStringLiteral("message"), QStringLiteral("Copying the database before its update"));
    const Said* commit = firstSaid(said, QStringLiteral("message"), QStringLiteral("Writing the update into the database"));
    const Said* painted = firstSaid(said, QStringLiteral("painted"));
    if (!first || !commit || !painted) {
        std::fprintf(stderr, "the start showed no update\n");
        return r;
    }
    r.firstProgress = first->at;
    r.painted = painted->at;
    r.afterCommit = painted->at.wall - commit->at.wall;
    for (const Said* s = first; s != commit; ++s) {
        r.longestGap = std::max(r.longestGap, (s + 1)->at.wall - s->at.wall);
        ++r.messages;
    }
    return r;
}

void benchStart(const QString& earlier, const QString& measured, const QString& baseline, bool words, int rounds,
                const QString& scratch, const QString& backups)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = QDir(folder).filePath(QStringLiteral("levyhall"));
    const QString bare = QDir(folder).filePath(QStringLiteral("bare_start"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LH_SETTINGS_DIR"), lh::settingsRoot());
    for (const char* v : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString d = QDir(scratch).filePath(QStringLiteral("child-") + QString::fromLatin1(v));
        QDir().mkpath(d);
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(v), d);
    }
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("LH_STARTUP_PROBE"), QStringLiteral("end"));
    programEnv.insert(QStringLiteral("LH_SPLASH_PROBE"), QStringLiteral("1"));
    lh::SaveSetting(LevyhallTitle(), lh::stored::DataBaseLocation, measured);
    // No copy of the program into the database folder on the way.
    lh::SaveSetting(LevyhallTitle(), lh::stored::UpdateExeOnServer, QStringLiteral("False"));
    const QString script = QDir(scratch).filePath(QStringLiteral("update.sql"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(rawUpdateScript(earlier, words));
    }
    // The file as the earlier release's last clean end left it.
    auto ready = [&](const QString& path) {
        copyFile(earlier, path);
        QFile::remove(RunFilePath(path));
        const DatabaseRun me = ThisRun();
        DatabaseStart::Check(path, me, lh::appClock().now(), [](const QString&, const QStringList&) {});
        EndDatabaseRun(path, me);
        QDir(QDir(scratch).filePath(QStringLiteral("child-XDG_DATA_HOME/Levyhall"))).removeRecursively();
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
    };
    const auto bareStart = [&](const QStringList& args) {
        const QList<Said> said = runChild(bare, args, env);
        const Said* painted = firstSaid(said, QStringLiteral("painted"));
        return painted ? painted->at : Span{};
    };
    benchtools::Paired first, whole;
    std::vector<double> gaps, afterCommit;
    int messages = 0;
    for (int i = 0; i < rounds; ++i) {
        // The program, then the bare window and the bare update, or the
        // other way round.
        StartRun run;
        Span bareWindow, bareUpdate;
        const auto measure = [&] {
            ready(measured);
            run = programStart(program, programEnv);
        };
        const auto baselines = [&] {
            bareWindow = bareStart({earlier, QStringLiteral("1024"), QStringLiteral("768")});
            ready(baseline);
            QFile::remove(baseline + QStringLiteral(".copy"));
            bareUpdate = bareStart({baseline, QStringLiteral("1024"), QStringLiteral("768"), QStringLiteral("--update"),
                                    baseline + QStringLiteral(".copy"), script});
            QFile::remove(baseline + QStringLiteral(".copy"));
        };
        if (i % 2) {
            baselines();
            measure();
        } else {
            measure();
            baselines();
        }
        first.add(run.firstProgress, bareWindow);
        whole.add(run.painted, bareUpdate);
        gaps.push_back(run.longestGap);
        afterCommit.push_back(run.afterCommit);
        messages = run.messages;
    }
    const QString kind = words ? QStringLiteral("flags as -1 and No") : QStringLiteral("in its forms");
    benchtools::line(QStringLiteral("first start, %1: first progress shown").arg(kind), first, nullptr,
                     QStringLiteral("   (baseline: a bare process's painted window)"));
    benchtools::line(QStringLiteral("first start, %1: painted main window").arg(kind), whole, nullptr,
                     QStringLiteral("   (baseline: bare copy forced to disk + the update's writes + window)"));
    std::printf("    the update's %d messages: longest time between two %.0f ms (median of rounds); commit to painted window %.0f ms\n",
                messages, benchclock::median(gaps), benchclock::median(afterCommit));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchtools::PrintingPrompter prompter;
    lh::setPrompter(&prompter);
    QString keep = QStringLiteral("/tmp");
    int rounds = 3;
    bool start = true;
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
        else if (args.at(i) == QLatin1String("--no-start"))
            start = false;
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
        // This process's settings and data folder (where the copy before
        // the update is made) are the run's own.
        lh::setSettingsRoot(work.filePath(QStringLiteral("settings")));
        qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toLocal8Bit());
        const QString backups = work.filePath(QStringLiteral("backups"));
        QDir().mkpath(backups);
        const QString measured = work.filePath(QStringLiteral("measured.db")), baseline = work.filePath(QStringLiteral("baseline.db"));
        for (const bool words : {false, true}) {
            const QString earlier = work.filePath(words ? QStringLiteral("words.db") : QStringLiteral("forms.db"));
            makeEarlier(county, earlier, words, backups);
            for (const bool map : maps) {
                lh::db::SizeCachesAsOnAShare(!map);
                benchclock::Rounds r;
                for (int i = 0; i < rounds; ++i) {
                    copyFile(earlier, measured);
                    copyFile(earlier, baseline);
                    const auto [m, b] = benchclock::inTurn(i, [&] { return programUpgrade(measured); }, [&] { return rawUpgrade(baseline, words); });
                    r.add(m, b);
                }
                benchtools::line(QStringLiteral("update, %1, map %2").arg(words ? QStringLiteral("flags as -1 and No") : QStringLiteral("in its forms"),
                                                                        map ? QStringLiteral("on") : QStringLiteral("off")),
                                 r);
            }
            lh::db::SizeCachesAsOnAShare(false);
        }

        // The copy before the update, and its archive after the main window.
        const QString forms = work.filePath(QStringLiteral("forms.db"));
        std::optional<PendingBackup> kept;
        for (const bool map : maps) {
            lh::db::SizeCachesAsOnAShare(!map);
            benchclock::Rounds r;
            for (int i = 0; i < rounds; ++i) {
                const auto [m, b] = benchclock::inTurn(
                    i,
                    [&] {
                        lh::db::Connection db = lh::db::Connection::open(forms);
                        if (kept)
                            DiscardBackup(*kept);
                        Span s = benchclock::timeOf([&] { kept = TakeCopyBeforeUpdate(QStringLiteral("Levyhall"), db, work.path(), {}, work.path()); });
                        return s;
                    },
                    [&] { return rawCopy(forms, baseline); });
                r.add(m, b);
            }
            benchtools::line(QStringLiteral("the copy before the update, map %1").arg(map ? QStringLiteral("on") : QStringLiteral("off")), r,
                             nullptr, QStringLiteral("   (baseline: raw one-step copy forced to disk)"));
        }
        lh::db::SizeCachesAsOnAShare(false);
        const Span archive = benchclock::timeOf([&] { WriteBackupArchive(*kept); });
        benchtools::line(QStringLiteral("its archive, on the worker after the window"), archive, rawCopy(forms, baseline), nullptr,
                         QStringLiteral("   (not in the start; baseline: the raw copy)"));
        QFile::remove(kept->archivePath);
        DiscardBackup(*kept);
        kept.reset();
        QFile::remove(baseline);

        if (start)
            for (const bool words : {false, true})
                benchStart(work.filePath(words ? QStringLiteral("words.db") : QStringLiteral("forms.db")), measured, baseline, words, rounds,
                           work.path(), backups);
        std::fflush(stdout);
    }
    benchclock::printProcess();
    return 0;
}
