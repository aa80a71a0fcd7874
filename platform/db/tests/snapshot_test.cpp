// The online copy of an open database (the backup's): taken in steps that
// hold the file's read lock briefly, and still one state of the file.

#include "platform/db/db.h"
#include "testsupport/printers.h"
#include "testsupport/python.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace lh::db;

namespace {

// Python's own sqlite3 judges the copy: its integrity and its rows.
const char* kJudgeCopy = R"py(
import sqlite3, sys
c = sqlite3.connect(sys.stdin.readline().strip())
print(c.execute('pragma integrity_check').fetchone()[0])
print(c.execute('select count(*) from Pairs').fetchone()[0])
print(c.execute("select count(*) from Pairs where Half='second'").fetchone()[0])
)py";

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path(QStringLiteral("Levy.db"));
        Connection db = Connection::create(path);
        db.executeScript("CREATE TABLE Pairs (N INTEGER, Half TEXT, Filler TEXT);");
        Transaction tx(db);
        for (int i = 0; i < 300; ++i)
            writePair(db, i);
        tx.commit();
        // The copy is taken on a connection of its own, as the backup's is.
        OpenOptions readOnly;
        readOnly.readOnly = true;
        copying = Connection::open(path, readOnly);
        // A write that waits for the copy fails after a second.
        writer = Connection::open(path);
        writer.setBusyTimeout(1000);
    }
    static void writePair(Connection& db, int n)
    {
        for (const char* half : {"first", "second"})
            db.execute("INSERT INTO Pairs VALUES (?, ?, ?)", {n, QString::fromLatin1(half), QString(400, u'x')});
    }
    // A pair of rows in one transaction of the other connection; the
    // error's number when it could not land.
    long writeAPair(int n)
    {
        try {
            Transaction tx(writer);
            writePair(writer, n);
            tx.commit();
        } catch (const lh::Error& e) {
            return e.number();
        }
        return 0;
    }
    // integrity, rows, second halves
    QStringList judged(const QString& copy) { return lh::test::python(QString::fromLatin1(kJudgeCopy), {copy}); }

    lh::test::ScratchDir dir;
    QString path;
    Connection copying;
    Connection writer;
};

TEST_F(SnapshotTest, AWriteBetweenTwoStepsLandsAtOnceAndTheCopyStartsAgain)
{
    SnapshotSteps steps;
    steps.pagesPerStep = 8;
    int pauses = 0;
    QList<long> writes;
    int totalPages = 0;
    int lastRemaining = -1;
    steps.betweenSteps = [&](int remaining, int total) {
        totalPages = total;
        // After the first step another workstation writes.
        if (++pauses == 1)
            writes << writeAPair(1000);
        lastRemaining = remaining;
    };
    const QString copy = dir.path(QStringLiteral("copy.db"));
    copying.snapshotInto(copy, steps);
    ASSERT_GT(totalPages, 8 * 4) << "a copy of several steps";
    EXPECT_EQ(writes, QList<long>{0}) << "the write landed while the copy was under way";
    EXPECT_GT(pauses, totalPages / 8) << "the copy started again after the write";
    EXPECT_LE(lastRemaining, 8);
    // The copy is the file as the write left it.
    EXPECT_EQ(judged(copy), (QStringList{QStringLiteral("ok"), QStringLiteral("602"), QStringLiteral("301")}));
}

// A copy that writes keep starting again is stopped when asked (the
// program closes) before its next step, with error 18 and no file left
// behind.
TEST_F(SnapshotTest, ACopyAskedToStopEndsBeforeItsNextStepAndLeavesNoFile)
{
    SnapshotSteps steps;
    steps.pagesPerStep = 8;
    steps.patienceMs = 24 * 3600 * 1000;
    int between = 0;
    steps.betweenSteps = [&](int, int) { writeAPair(2000 + ++between); };
    int askedAfterTheStop = 0;
    steps.stopped = [&] { return between >= 3 && ++askedAfterTheStop > 0; };
    const QString copy = dir.path(QStringLiteral("copy.db"));
    try {
        copying.snapshotInto(copy, steps);
        ADD_FAILURE() << "the copy went on";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 18);
    }
    EXPECT_EQ(between, 3) << "no step after the stop was asked";
    EXPECT_EQ(askedAfterTheStop, 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// What another account put at the copy's name while it was made is no copy
// of this one's: a copy that stops leaves it there.
TEST_F(SnapshotTest, ACopyThatStopsRemovesOnlyTheFileItMade)
{
    SnapshotSteps steps;
    steps.pagesPerStep = 8;
    steps.patienceMs = 24 * 3600 * 1000;
    const QString copy = dir.path(QStringLiteral("copy.db"));
    const QString put = dir.path(QStringLiteral("put.db"));
    int between = 0;
    steps.betweenSteps = [&](int, int) {
        if (++between == 2) {
            ASSERT_TRUE(QFile::rename(copy, dir.path(QStringLiteral("aside.db"))));
            QFile other(put);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("another account's");
            other.close();
            ASSERT_TRUE(QFile::rename(put, copy));
        }
    };
    steps.stopped = [&] { return between >= 3; };
    EXPECT_THROW(copying.snapshotInto(copy, steps), lh::Error);
    QFile left(copy);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), QByteArray("another account's"));
}

// A writer holding the file past the copy's busy timeout: the copy fails
// as a locked read does, and leaves no file behind.
TEST_F(SnapshotTest, AWriterHoldingTheFileStopsTheCopyAsLocked)
{
    copying.setBusyTimeout(300);
    SnapshotSteps steps;
    steps.pagesPerStep = 8;
    bool holding = false;
    steps.betweenSteps = [&](int, int) {
        if (!holding)
            writer.execute("BEGIN EXCLUSIVE");
        holding = true;
    };
    const QString copy = dir.path(QStringLiteral("copy.db"));
    long error = 0;
    try {
        copying.snapshotInto(copy, steps);
    } catch (const lh::Error& e) {
        error = e.number();
    }
    writer.execute("ROLLBACK");
    EXPECT_TRUE(holding);
    EXPECT_EQ(error, 3218);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// A write at every step: the copy starts again each time, and then takes
// the rest in one step under one read lock: a small file after the third
// start again, any file once the copy's patience is spent. The copy sees
// a start again however long the step: one that finds its own step sizes
// takes each step up to twice the last, more than all the steps before it.
TEST_F(SnapshotTest, WhenWritesKeepComingTheCopyEndsAsOneStateOfTheFile)
{
    struct Case {
        const char* what;
        int pagesPerStep;
        int patienceMs;
        int mostWrites; // a write after each step: the steps, and the one
        int bulkRows;   // rows of a page or so, added first
    };
    const Case cases[] = {
        {"a small file", 8, 300000, 4, 0},
        {"out of patience", 8, 0, 2, 0},
        {"out of patience, steps as the copy finds them", 0, 0, 2, 3000},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bulkRows > 0) {
            writer.execute("CREATE TABLE Bulk (Filler TEXT)");
            Transaction tx(writer);
            for (int i = 0; i < c.bulkRows; ++i)
                writer.execute("INSERT INTO Bulk VALUES (?)", {QString(3000, u'y')});
            tx.commit();
        }
        SnapshotSteps steps;
        steps.pagesPerStep = c.pagesPerStep;
        steps.patienceMs = c.patienceMs;
        QList<long> failed;
        int written = 0;
        steps.betweenSteps = [&](int, int) {
            // Bounded, so that a copy that never ends fails instead of hanging.
            if (written >= 1000)
                return;
            if (const long e = writeAPair(2000 + 1000 * round + written))
                failed << e;
            ++written;
        };
        const QString copy = dir.path(QStringLiteral("copy%1.db").arg(++round));
        const int before = copying.value("SELECT count(*) FROM Pairs").toInt() / 2;
        copying.snapshotInto(copy, steps);
        EXPECT_EQ(failed, QList<long>());
        EXPECT_LE(written, c.mostWrites) << "the copy ended while writes kept coming";
        const QStringList judge = judged(copy);
        ASSERT_EQ(judge.size(), 3);
        EXPECT_EQ(judge.at(0), QStringLiteral("ok"));
        // Never half a transaction; every write in, all came before the
        // last step.
        EXPECT_EQ(judge.at(1).toInt(), 2 * judge.at(2).toInt());
        EXPECT_EQ(judge.at(2).toInt(), before + written);
    }
}

} // namespace
