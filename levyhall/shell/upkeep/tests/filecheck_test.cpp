// When start-up reads every page of the file, and the cheap check of its
// header.

#include "levyhall/shell/upkeep/filecheck.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/connection.h"
#include "platform/runtime/heldfile.h"
#include "platform/db/sessions.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <future>
#include <unistd.h>

namespace {

const DatabaseRun kMe{QStringLiteral("1-a"), QStringLiteral("WS-B"), QStringLiteral("pat")};

DatabaseFileState state(quint32 counter) { return {counter, 10, 40960, 1700000000000000000LL, 2049, 77}; }

TEST(FileCheck, TheFullCheckRunsOnlyForAReason)
{
    const DatabaseRun other{QStringLiteral("2-b"), QStringLiteral("WS-A"), QStringLiteral("lee")};
    const DatabaseRun myOld{QStringLiteral("1-old"), QStringLiteral("ws-b"), QStringLiteral("pat")};
    const DatabaseRun myMachineOtherUser{QStringLiteral("3-c"), QStringLiteral("WS-B"), QStringLiteral("kim")};
    struct Case {
        const char* what;
        std::optional<DatabaseRuns> runs;
        DatabaseFileState now;
        QStringList live;
        bool backupDue;
        QString header;
        QStringList reasons;
    };
    const Case cases[] = {
        {"the last run ended cleanly, nothing since", DatabaseRuns{state(7), {}}, state(7), {}, false, {}, {}},
        {"another workstation is up", DatabaseRuns{state(7), {other}}, state(9), {"WS-A"}, false, {}, {}},
        {"no run file yet", std::nullopt, state(7), {}, false, {}, {"there is no record of its last runs"}},
        {"no clean end recorded", DatabaseRuns{std::nullopt, {}}, state(7), {}, false, {}, {"there is no record of its last clean end"}},
        {"changed since the last run ended", DatabaseRuns{state(7), {}}, state(8), {}, false, {},
         {"it was changed by something else since the last run ended"}},
        {"this workstation's run did not end", DatabaseRuns{state(7), {myOld}}, state(7), {}, false, {},
         {"the last run at this workstation did not end cleanly"}},
        {"its machine holds the file: still up", DatabaseRuns{state(7), {other}}, state(7), {"ws-a"}, false, {}, {}},
        {"another's run whose machine holds nothing", DatabaseRuns{state(7), {other}}, state(9), {"WS-C"}, false, {},
         {"the last run at WS-A did not end cleanly"}},
        {"another user's run at this machine", DatabaseRuns{state(7), {myMachineOtherUser}}, state(7), {}, false, {},
         {"the last run at WS-B did not end cleanly"}},
        {"a backup day", DatabaseRuns{state(7), {}}, state(7), {}, true, {}, {"a backup is due"}},
        {"the header at odds with the file", DatabaseRuns{state(7), {}}, state(7), {}, false, "its size is no whole number of pages",
         {"its size is no whole number of pages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FullCheckReasons(c.runs, c.now, c.live, kMe, c.backupDue, c.header), c.reasons);
    }
}

TEST(FileCheck, TheHeaderMustMatchTheFile)
{
    lh::test::ScratchDir dir;
    const QString path = dir.path(QStringLiteral("H.db"));
    CreateBlankDatabase(path).close();
    EXPECT_EQ(DatabaseHeaderProblem(path), QString());
    QByteArray bytes;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    auto problemOf = [&](const QByteArray& content) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        return DatabaseHeaderProblem(path);
    };
    EXPECT_EQ(problemOf(bytes + QByteArray(4096, '\0')), QStringLiteral("its header's page count does not match its size"));
    EXPECT_EQ(problemOf(bytes.left(bytes.size() - 100)), QStringLiteral("its size is no whole number of pages"));
    QByteArray odd = bytes;
    odd[16] = 0x03; // a page size of 768
    odd[17] = 0x00;
    EXPECT_EQ(problemOf(odd), QStringLiteral("its header names a page size no database has"));
    EXPECT_EQ(problemOf("not a database"), QStringLiteral("its header cannot be read"));
}

TEST(FileCheck, CompactionIsWorthItAboveOnePageFreeInTwenty)
{
    EXPECT_FALSE(CompactionWorthIt(0, 1000));
    EXPECT_FALSE(CompactionWorthIt(50, 1000));
    EXPECT_TRUE(CompactionWorthIt(51, 1000));
    EXPECT_TRUE(CompactionWorthIt(1, 2));
    EXPECT_FALSE(CompactionWorthIt(0, 0));
}

TEST(FileCheck, TheRunFileLiesBesideTheDatabase)
{
    EXPECT_EQ(RunFilePath(QStringLiteral("/srv/tax/Levy.db")), QStringLiteral("/srv/tax/Levy.db-runs"));
    EXPECT_EQ(RunFilePath(QStringLiteral("/srv/tax/Levy")), QStringLiteral("/srv/tax/Levy-runs"));
    EXPECT_EQ(RunFilePath(QStringLiteral("/srv/tax/Taxes.runs")), QStringLiteral("/srv/tax/Taxes.runs-runs"));
    EXPECT_EQ(OldRunFilePath(QStringLiteral("/srv/tax/Levy.db")), QStringLiteral("/srv/tax/Levy.runs"));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One start's check and, when `end`, its clean end; the reasons for the
// full check (which finds the file sound).
struct CheckedStart {
    QStringList reasons;
    bool entered = false;
};
CheckedStart checkAndEnd(const QString& path, bool end = true, const DatabaseRun& run = kMe)
{
    CheckedStart out;
    DatabaseStart s = DatabaseStart::Check(path, run, QDateTime(QDate(2026, 3, 2), QTime(9, 0)),
                                           [&](const QString&, const QStringList& why) { out.reasons = why; });
    lh::db::Connection held = lh::db::Connection::open(path);
    out.entered = s.Enter(held, run);
    held.close();
    if (end)
        EndDatabaseRun(path, run);
    return out;
}

// A database of the program whose backups are never due, so only the run
// file decides whether the whole file is read.
QString databaseAt(const QString& path)
{
    lh::db::Connection db = CreateBlankDatabase(path);
    db.execute("Insert Into Preferences (Backuphours, LastBackup) Values (1000000, '2026-03-02 08:00:00')");
    db.close();
    return path;
}

TEST(FileCheck, ADatabaseNamedAsTheLastReleasesRunFileStartsAndStaysWhole)
{
    lh::test::ScratchDir dir;
    const QString path = databaseAt(dir.path(QStringLiteral("Taxes.runs")));
    const QByteArray before = bytesOf(path);
    for (int start = 0; start < 2; ++start) {
        const CheckedStart s = checkAndEnd(path);
        EXPECT_TRUE(s.entered);
        EXPECT_TRUE(bytesOf(path) == before) << "nothing of the check writes the database";
    }
    EXPECT_TRUE(bytesOf(RunFilePath(path)).startsWith("Levyhall runs 1\n"));
    // The file still opens as the database it was.
    lh::db::Connection db = lh::db::Connection::open(path);
    EXPECT_EQ(db.value("Select Backuphours From Preferences").toInt(), 1000000);
}

TEST(FileCheck, WhatLiesAtTheRunFilesNameAndIsNotOursIsLeftAsItIs)
{
    struct Case {
        const char* what;
        std::function<void(const QString& runFile, lh::test::ScratchDir& dir)> plant;
    };
    const QByteArray ours = "Levyhall runs 1\nrun 9-z\tWS-B\tpat\n";
    const Case cases[] = {
        {"a file of the clerk's", [](const QString& at, lh::test::ScratchDir&) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("my own notes\n");
         }},
        {"a file of the clerk's longer than a run file's first line", [](const QString& at, lh::test::ScratchDir&) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("my own notes, longer than the first line the program writes\n");
         }},
        {"an empty file", [](const QString& at, lh::test::ScratchDir&) { ASSERT_TRUE(QFile(at).open(QIODevice::WriteOnly)); }},
        {"a link to a run file elsewhere", [ours](const QString& at, lh::test::ScratchDir& dir) {
             ASSERT_TRUE(QFile::link(dir.write(QStringLiteral("elsewhere"), ours), at));
         }},
        {"a link to nowhere", [](const QString& at, lh::test::ScratchDir& dir) {
             ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("nowhere")), at));
         }},
        {"a second name of a run file", [ours](const QString& at, lh::test::ScratchDir& dir) {
             ASSERT_EQ(::link(QFile::encodeName(dir.write(QStringLiteral("elsewhere"), ours)).constData(),
                              QFile::encodeName(at).constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const QString path = databaseAt(dir.path(QStringLiteral("Levy.db")));
        const QString runFile = RunFilePath(path);
        c.plant(runFile, dir);
        auto planted = [&] {
            const QFileInfo fi(runFile);
            return QStringList{fi.symLinkTarget(), QString::fromLatin1(bytesOf(runFile).toHex()),
                               QString::fromLatin1(bytesOf(dir.path(QStringLiteral("elsewhere"))).toHex()),
                               QFileInfo::exists(dir.path(QStringLiteral("nowhere"))) ? QStringLiteral("made") : QString()};
        };
        const QStringList before = planted();
        for (int start = 0; start < 2; ++start) {
            const CheckedStart s = checkAndEnd(path);
            EXPECT_FALSE(s.entered);
            EXPECT_EQ(s.reasons, QStringList{"there is no record of its last runs"});
        }
        EXPECT_EQ(planted(), before);
    }
}

TEST(FileCheck, TheLastReleasesRunFileIsTakenInOnceWhenItIsOurs)
{
    struct Case {
        const char* what;
        QByteArray old;
        bool ours;
        QStringList reasons;
    };
    const Case cases[] = {
        {"ours, with this workstation's run that did not end", "Levyhall runs 1\nrun 1-old\tWS-B\tpat\n", true,
         {"the last run at this workstation did not end cleanly", "there is no record of its last clean end"}},
        {"a file of the clerk's", "Levyhall runs 1 is my note\n", false, {"there is no record of its last runs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const QString path = databaseAt(dir.path(QStringLiteral("Levy.db")));
        const QString old = dir.write(QStringLiteral("Levy.runs"), c.old);
        EXPECT_EQ(checkAndEnd(path).reasons, c.reasons);
        EXPECT_EQ(QFileInfo::exists(old), !c.ours);
        if (!c.ours) {
            EXPECT_EQ(bytesOf(old), c.old);
        }
        // Read once: the next start goes by the new run file alone.
        EXPECT_EQ(checkAndEnd(path).reasons, QStringList());
    }
}

// A start at another workstation that comes while this one is between its
// check and its connection (the structure update and compaction lie
// between) sees nothing of this run: no needless full check, no entry
// dropped, so this run's later crash is still checked.
TEST(FileCheck, ARunStillStartingIsNotTakenForOneThatDied)
{
    lh::test::ScratchDir dir;
    const QString path = databaseAt(dir.path(QStringLiteral("Levy.db")));
    const DatabaseRun a{QStringLiteral("a-1"), QStringLiteral("WS-A"), QStringLiteral("lee")};
    const DatabaseRun b{QStringLiteral("b-1"), QStringLiteral("WS-B"), QStringLiteral("pat")};
    const DatabaseRun c{QStringLiteral("c-1"), QStringLiteral("WS-C"), QStringLiteral("kim")};
    struct MachineBack {
        ~MachineBack() { lh::db::setMachineName(QString()); }
    } machineBack;
    checkAndEnd(path, true, c); // a clean end on record
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    QStringList checkedAtB{QStringLiteral("none")};
    DatabaseStart atA = DatabaseStart::Check(path, a, now, nullptr);
    EXPECT_EQ(atA.fullCheckReasons, QStringList());

    DatabaseStart atB = DatabaseStart::Check(path, b, now, [&](const QString&, const QStringList& why) { checkedAtB = why; });
    EXPECT_EQ(checkedAtB, QStringList{QStringLiteral("none")}) << checkedAtB.join(u'/').toStdString();
    // A run is entered only by the connection that holds the file.
    EXPECT_FALSE(atB.Enter(lh::db::Connection(), b));
    lh::db::setMachineName(QStringLiteral("WS-B"));
    lh::db::Connection atBsFile = lh::db::Connection::open(path);
    EXPECT_TRUE(atB.Enter(atBsFile, b));
    lh::db::setMachineName(QStringLiteral("WS-A"));
    lh::db::Connection atAsFile = lh::db::Connection::open(path);
    EXPECT_TRUE(atA.Enter(atAsFile, a));

    // B ends first; A dies.
    atBsFile.close();
    EndDatabaseRun(path, b);
    atAsFile.close();
    EXPECT_EQ(checkAndEnd(path, true, c).reasons, QStringList{QStringLiteral("the last run at WS-A did not end cleanly")});
    EXPECT_EQ(checkAndEnd(path, true, c).reasons, QStringList());
}

// A clean end that meets another start holding the run file waits for it,
// up to a bound. A short hold (the other start's cheap check, its entry)
// is waited out and the run ends cleanly, so the next start has no reason
// to read the whole file. A hold past the bound (a full check on a county's
// file) is not: the end leaves its entry, which the next start reads as an
// end that was not clean.
TEST(FileCheck, AnEndWaitsForTheRunFileABoundedTime)
{
    const struct {
        const char* what;
        int boundMs;
        bool letGoWhileWaiting;
        QStringList nextStart;
    } cases[] = {
        // A bound no hold here comes near, however busy the machine.
        {"a short hold", 10 * 60 * 1000, true, {}},
        {"a hold past the bound", 50, false, {QStringLiteral("the last run at this workstation did not end cleanly")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const QString path = databaseAt(dir.path(QStringLiteral("Levy.db")));
        checkAndEnd(path); // a clean end on record
        ASSERT_TRUE(checkAndEnd(path, false).entered);
        lh::HeldFile otherStart = lh::HeldFile::open(RunFilePath(path), lh::HeldFile::Access::ReadWrite);
        ASSERT_TRUE(otherStart.hold(lh::HeldFile::Lock::Exclusive));
        std::promise<void> began;
        auto ending = std::async(std::launch::async, [&] {
            began.set_value();
            EndDatabaseRun(path, kMe, c.boundMs);
        });
        began.get_future().wait();
        if (c.letGoWhileWaiting) {
            QThread::msleep(100);
            otherStart.close();
        } else if (ending.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            otherStart.close();
            ending.wait();
            FAIL() << "the end waited for as long as the other start held the run file";
        }
        ending.wait();
        otherStart.close();
        EXPECT_EQ(checkAndEnd(path).reasons, c.nextStart);
        EXPECT_EQ(checkAndEnd(path).reasons, QStringList());
    }
}

// A start that meets the run file held by another start (through its full
// check) says that it waits, waits a bounded time and is then told, naming
// the run file, with nothing written; once the other start lets go, it
// starts. Entering the run waits a bounded time too.
TEST(FileCheck, AStartWaitsForAHeldRunFileABoundedTimeAndIsTold)
{
    lh::test::ScratchDir dir;
    const QString path = databaseAt(dir.path(QStringLiteral("Levy.db")));
    checkAndEnd(path);
    // A start that has checked and holds its connection when the other comes.
    DatabaseStart entering = DatabaseStart::Check(path, kMe, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), nullptr);
    lh::db::Connection held = lh::db::Connection::open(path);
    const QByteArray before = [&] {
        QFile f(RunFilePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    lh::HeldFile otherStart = lh::HeldFile::open(RunFilePath(path), lh::HeldFile::Access::ReadWrite);
    ASSERT_TRUE(otherStart.hold(lh::HeldFile::Lock::Exclusive));
    int told = 0;
    auto starting = std::async(std::launch::async, [&]() -> std::optional<lh::Error> {
        try {
            DatabaseStart::Check(path, kMe, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), nullptr, [&] { ++told; }, 50);
        } catch (const lh::Error& e) {
            return e;
        }
        return std::nullopt;
    });
    if (starting.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        otherStart.close();
        starting.wait();
        FAIL() << "the start waited for as long as the other start held the run file";
    }
    const std::optional<lh::Error> refused = starting.get();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number(), 3218);
    EXPECT_TRUE(refused->description().contains(RunFilePath(path))) << refused->description().toStdString();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(entering.Enter(held, kMe, 50));
    EXPECT_TRUE(entering.heldElsewhere);
    held.close();
    otherStart.close();
    QFile after(RunFilePath(path));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(checkAndEnd(path).entered);
}
} // namespace
