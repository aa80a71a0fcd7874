// Compaction in place and the machines that hold the database.

#include "levyhall/shell/upkeep/compaction.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/sessions.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using lh::db::Connection;

namespace {

// Identifies the file itself rather than its path: compacting in place keeps the inode, while
// writing a copy and renaming it over the path would give a new one.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Each test starts from a fresh blank database in its own scratch directory, and TearDown clears
// the machine name so a name set by openAs cannot leak into the next test.
class Compaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Closed at once so the fixture holds no connection; otherwise the lock file would list a
        // machine and CompactDatabase would report InUse.
        Connection db = CreateBlankDatabase(path);
        db.close();
    }
    void TearDown() override { lh::db::setMachineName(QString()); }

    // The machine name is process-wide, so it must be set before each open; the new connection
    // takes whatever name is current.
    Connection openAs(const QString& machine)
    {
        lh::db::setMachineName(machine);
        return Connection::open(path);
    }

    lh::test::ScratchDir dir;
    QString path = dir.path(QStringLiteral("Levy.mdb"));
    QStringList notes;
    // Records every progress line in order, so tests can compare the exact sequence, including the
    // empty line that follows a finished compaction.
    UpkeepMessage status = [this](const QString& s) { notes << s; };
};

} // namespace

TEST_F(Compaction, ListsEachMachineOnceInOrder)
{
    EXPECT_EQ(GetDatabaseUsers(path), QString()) << "no lock file";
    Connection a = openAs(QStringLiteral("DESK-1"));
    // Both DESK-1 connections yield one entry, and names keep first-open order, so the list is
    // DESK-1 then COUNTER-2, joined by CRLF.
    Connection b = openAs(QStringLiteral("DESK-1")); // two connections of one machine
    Connection c = openAs(QStringLiteral("COUNTER-2"));
    EXPECT_EQ(GetDatabaseUsers(path), QStringLiteral("DESK-1\r\nCOUNTER-2"));

    lh::test::ScriptedPrompter prompter;
    // ListActiveMachines reads the program's database, so it is set for the call and reset
    // afterwards, leaving no connection for later tests.
    SetProgramDatabase(a);
    ListActiveMachines();
    SetProgramDatabase(Connection());
    ASSERT_EQ(prompter.asked.size(), 1);
    // Bare carriage returns separate the heading, the path and the list, while the machines
    // themselves stay CRLF-separated.
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Active Machines with the Database Open\r\rDatabase:'") + path +
                                          QStringLiteral("'\r\rDESK-1\r\nCOUNTER-2"));
    EXPECT_EQ(prompter.asked[0].style, lh::vbInformation);
}

TEST_F(Compaction, LeftoverOrShortLockFileNamesNobody)
{
    // Slots a program left behind when it ended without closing, and a
    // file cut short in the middle of a slot.
    QByteArray bytes(64, '\0');
    // 64 zero bytes starting with GHOST1, then 36 more starting with GHOST2: 100 bytes in all,
    // with neither name held by a live connection.
    bytes.replace(0, 6, "GHOST1");
    bytes += QByteArray("GHOST2").leftJustified(36, '\0');
    QFile f(lh::db::lockFilePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(GetDatabaseUsers(path), QString());
}

TEST_F(Compaction, CompactsInPlaceWhenNobodyHoldsTheDatabase)
{
    {
        Connection db = Connection::open(path);
        lh::db::Transaction tx(db);
        // 2000 rows of 200-character owners, then deleting all but ten, leave many free pages for
        // compaction to reclaim.
        for (int i = 0; i < 2000; ++i)
            db.execute("Insert Into Owners ([Owner 1], PARID) Values (?, ?)",
                       {QString(200, QLatin1Char('x')), QStringLiteral("01-%1").arg(i)});
        tx.commit();
        db.execute("Delete From Owners Where ID > 10");
        db.close();
    }
    const qint64 before = QFileInfo(path).size();
    const ino_t inode = inodeOf(path);

    EXPECT_EQ(CompactDatabase(path, status), CompactResult::Compacted);
    EXPECT_LT(QFileInfo(path).size(), before);
    // The path must stay the same file, so the inode is compared as well as the size.
    EXPECT_EQ(inodeOf(path), inode) << "the same file, not a copy over it";
    EXPECT_EQ(notes, (QStringList{QStringLiteral("Compacting ") + path + QStringLiteral("..."), QString()}));
    Connection db = Connection::open(path);
    EXPECT_EQ(db.value("Select Count(*) From Owners").toInt(), 10);
}

TEST_F(Compaction, HeldElsewhereLeavesOnlyANote)
{
    Connection other = openAs(QStringLiteral("COUNTER-2"));
    other.execute("Insert Into Owners ([Owner 1]) Values ('Held')");
    // A byte snapshot taken while COUNTER-2 holds the file proves the refused compaction wrote
    // nothing.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    lh::test::ScriptedPrompter prompter;
    EXPECT_EQ(CompactDatabase(path, status), CompactResult::InUse);
    EXPECT_EQ(notes, QStringList{QStringLiteral("Could Not Compact ") + path + QStringLiteral("...")});
    EXPECT_TRUE(prompter.asked.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(other.value("Select Count(*) From Owners").toInt(), 1);
}

TEST_F(Compaction, MissingFileShowsTheMessage)
{
    lh::test::ScriptedPrompter prompter;
    // A missing file gets a critical box and no progress note, the reverse of the in-use case.
    EXPECT_EQ(CompactDatabase(dir.path(QStringLiteral("nothere.mdb")), status), CompactResult::Missing);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("DB could not be found for Compacting"));
    EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
    EXPECT_TRUE(notes.isEmpty());
}

TEST_F(Compaction, EngineErrorGoesThroughTheErrorBox)
{
    const QString bad = dir.write(QStringLiteral("NotADatabase.mdb"), QByteArray(4096, 'z'));
    lh::test::ScriptedPrompter prompter;
    // Retry opens the file again and fails again, then Abort gives Abandoned, so exactly two boxes
    // appear.
    prompter.answer(lh::vbRetry).answer(lh::vbAbort);
    EXPECT_EQ(CompactDatabase(bad, status), CompactResult::Abandoned);
    ASSERT_EQ(prompter.asked.size(), 2) << "Retry opens again";
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Error:3343"));
    EXPECT_EQ(prompter.asked[0].style, lh::vbAbortRetryIgnore | lh::vbCritical);
    EXPECT_EQ(notes.first(), QStringLiteral("Compacting ") + bad + QStringLiteral("..."));
    // After abandoning, no connection is left holding the bad file.
    EXPECT_FALSE(lh::db::isDatabaseInUse(bad));
}
