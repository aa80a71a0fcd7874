// backup_bench [--county PATH] [--parcels N] [--rounds R]
//
// What a clerk's write waits while the backup copies a county's file (the
// copy start-up makes on its worker after the first paint): in each round
// a clerk's posting, five writes 50 ms apart (each its own BEGIN IMMEDIATE
// transaction of one parcel on a connection of its own), comes a quarter,
// a half or three quarters into the copy; the longest and the median wait
// of those writes, and how often the copy started again. Beside it, in the
// same rounds (the order alternating): the same writes on the raw engine
// with no copy running, the physical limit of a write; and, for what the
// stepped copy replaced, the same raw writes beside the raw engine's copy
// of every page in one step under one read lock. The copy's own time
// (with its starts again) is quoted beside that one-step copy.
// Goal: no write waits more than about a second.
//
//   build/bin/backup_bench --parcels 300000

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"
#include "platform/db/db.h"
#include "platform/runtime/bench/benchclock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <thread>

namespace {

using benchclock::Clock;
using benchclock::Span;

constexpr int kWritesInAPosting = 5;
constexpr int kWritePaceMs = 50;

// The writes of the postings: one parcel's location each, a new value
// every time (a write of the value a row holds already changes nothing in
// the file), made before the clock. Posting p writes values p * 5 ...
struct Writes {
    QList<QVariantList> values;
    QList<QByteArray> parcels, locations;
    Writes(int parcels, int postings)
    {
        for (int i = 0; i < postings * kWritesInAPosting; ++i) {
            const QString id = CountyParcelId((i % kWritesInAPosting * 7919) % parcels);
            const QString location = QStringLiteral("%1 Backup Road %2").arg(i).arg(qint64(benchclock::processStartMs));
            values << QVariantList{location, id};
            this->parcels << id.toUtf8();
            locations << location.toUtf8();
        }
    }
};

// Each write's wait in milliseconds, and how many failed.
struct WriteWaits {
    benchtools::Stats ms;
    int failed = 0;
};

// A posting: after `delayMs`, the writes kWritePaceMs apart, each timed;
// `write(i)` is one transaction and says whether it landed.
template <class Write>
WriteWaits posting(int p, double delayMs, Write&& write)
{
    QThread::msleep(ulong(delayMs));
    WriteWaits out;
    for (int i = 0; i < kWritesInAPosting; ++i) {
        const Clock c;
        if (!write(p * kWritesInAPosting + i))
            ++out.failed;
        const double took = c.elapsed().wall;
        out.ms.add(took);
        if (took < kWritePaceMs)
            QThread::msleep(ulong(kWritePaceMs - took));
    }
    return out;
}

// The posting through the data layer, as the program writes.
WriteWaits programPosting(const QString& path, const Writes& w, int p, double delayMs)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    return posting(p, delayMs, [&](int i) {
        try {
            lh::db::Transaction tx(db);
            db.execute("Update Parcels Set Location=? Where ParID=?", w.values.at(i));
            tx.commit();
            return true;
        } catch (const lh::Error&) {
            return false;
        }
    });
}

// The posting on the raw engine.
WriteWaits rawPosting(const QString& path, const Writes& w, int p, double delayMs)
{
    rawsql::Database db(path);
    db.busyTimeout(600000);
    rawsql::Statement begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
    rawsql::Statement update(db, "Update Parcels Set Location=? Where ParID=?");
    return posting(p, delayMs, [&](int i) {
        begin.run();
        update.kept(1, w.locations.at(i)).kept(2, w.parcels.at(i)).run();
        commit.run();
        return true;
    });
}

struct Copied {
    Span copy;
    WriteWaits waits;
    int restarts = 0;
};

// The backup's copy as start-up's worker takes it (a read-only connection
// of its own, the data layer's copy in steps), with a clerk's posting
// `delayMs` into it (none when p < 0).
Copied backupWithPosting(const QString& path, const QString& folder, const Writes& w, int p, double delayMs)
{
    Copied out;
    std::thread clerk([&] {
        if (p >= 0)
            out.waits = programPosting(path, w, p, delayMs);
    });
    {
        lh::db::OpenOptions o;
        o.readOnly = true;
        lh::db::Connection db = lh::db::Connection::open(path, o);
        lh::db::SnapshotSteps steps;
        int copied = 0;
        steps.betweenSteps = [&](int remaining, int total) {
            // A step copies more than the ones before it unless the copy started again.
            if (total - remaining <= copied)
                ++out.restarts;
            copied = total - remaining;
        };
        const QString target = QDir(folder).filePath(QStringLiteral("stepped.db"));
        const Clock c;
        db.snapshotInto(target, steps);
        out.copy = c.elapsed();
        QFile::remove(target);
    }
    clerk.join();
    return out;
}

// The raw engine's copy of every page in one step, with the raw posting
// `delayMs` into it.
Copied oneStepCopyWithPosting(const QString& path, const QString& folder, const Writes& w, int p, double delayMs)
{
    Copied out;
    const QString target = QDir(folder).filePath(QStringLiteral("one-step.db"));
    std::thread clerk([&] { out.waits = rawPosting(path, w, p, delayMs); });
    {
        rawsql::Database source(path, rawsql::Database::ReadOnly);
        rawsql::Database dest(target);
        source.busyTimeout(600000);
        const Clock c;
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        int rc;
        while ((rc = lh::db::engine::backupStep(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(1);
        sqlite3_backup_finish(b);
        out.copy = c.elapsed();
    }
    clerk.join();
    QFile::remove(target);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchtools::PrintingPrompter prompter;
    lh::setPrompter(&prompter);
    int rounds = 6;
    QStringList rest;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args.at(++i).toInt());
        else
            rest << args.at(i);
    }
    const benchtools::Arguments a = benchtools::parseArguments(rest);
    const QString path = QFileInfo(a.county.isEmpty() ? QStringLiteral("/tmp/county-%1.db").arg(a.parcels) : a.county)
                             .absoluteFilePath();
    std::printf("%s\n", qPrintable(benchclock::loadText()));
    BuildCountyDatabase(path, a.parcels);
    std::printf("county database %s: %d parcels (%.0f MB)\n", qPrintable(path), a.parcels,
                double(QFileInfo(path).size()) / 1e6);
    QTemporaryDir folder(QFileInfo(path).absolutePath() + QStringLiteral("/backup-bench-XXXXXX"));
    const Writes w(a.parcels, 3 * rounds + 3);
    // How long the copy takes without writes, for where the posting comes.
    const double copyMs = backupWithPosting(path, folder.path(), w, -1, 0).copy.wall;
    std::printf("a posting of %d writes %d ms apart comes a quarter, a half or three quarters into the copy "
                "(the copy took %.0f ms without writes)\n",
                kWritesInAPosting, kWritePaceMs, copyMs);

    benchclock::Rounds copies;
    benchtools::Stats longest, median, aloneLongest, oneStepLongest;
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        const double delayMs = copyMs * (1 + r % 3) / 4;
        WriteWaits alone;
        auto [stepped, oneStep] = benchclock::inTurn(
            r, [&] { return backupWithPosting(path, folder.path(), w, 3 * r, delayMs); },
            [&] { return oneStepCopyWithPosting(path, folder.path(), w, 3 * r + 1, delayMs); });
        alone = rawPosting(path, w, 3 * r + 2, 0);
        failed += stepped.waits.failed;
        copies.add(stepped.copy, oneStep.copy);
        longest.add(stepped.waits.ms.max());
        median.add(stepped.waits.ms.median());
        aloneLongest.add(alone.ms.max());
        oneStepLongest.add(oneStep.waits.ms.max());
        std::printf("  round %d, posting at %.0f ms: copy %s, started again %d times; writes: longest %.1f ms, "
                    "median %.1f ms (alone: longest %.1f ms); one-step copy %s: longest write %.1f ms\n",
                    r + 1, delayMs, qPrintable(benchclock::text(stepped.copy)), stepped.restarts, stepped.waits.ms.max(),
                    stepped.waits.ms.median(), alone.ms.max(), qPrintable(benchclock::text(oneStep.copy)),
                    oneStep.waits.ms.max());
        std::fflush(stdout);
    }
    std::printf("medians of %d rounds (baselines: the raw engine)\n", rounds);
    benchtools::line(QStringLiteral("the backup's copy in steps (vs in one step)"), copies);
    benchtools::line("longest write during the copy (vs alone)", longest.median(), aloneLongest.median(),
                     "about 1000 ms at most", QStringLiteral("; longest of all rounds %1 ms").arg(longest.max(), 0, 'f', 1));
    benchtools::line("median write during the copy (vs alone)", median.median(), aloneLongest.median());
    benchtools::line("longest write, one-step copy (vs alone)", oneStepLongest.median(), aloneLongest.median());
    if (failed)
        std::printf("  %d writes failed (the busy timeout passed)\n", failed);
    benchclock::printProcess();
    return 0;
}
