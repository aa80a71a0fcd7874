// Workstation sessions and concurrency across two processes (db_peer is
// the other workstation).

#include "platform/db/db.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>

using namespace lh::db;

namespace {

QString peerPath()
{
    return lh::test::binDir() + QStringLiteral("/db_peer");
}

// Starts a peer that holds the database until stopped.
class Peer {
public:
    Peer(const QString& db, const QString& machine, const QString& mode)
    {
        p_.start(peerPath(), {QStringLiteral("hold"), db, machine, mode});
        EXPECT_TRUE(p_.waitForStarted(5000));
        EXPECT_TRUE(p_.waitForReadyRead(10000));
        line_ = QString::fromUtf8(p_.readLine()).trimmed();
    }
    ~Peer()
    {
        p_.write("\n");
        p_.closeWriteChannel();
        p_.waitForFinished(10000);
    }
    QString line() const { return line_; }

private:
    QProcess p_;
    QString line_;
};

// Runs the peer once and returns what it printed.
QString runPeer(const QStringList& args)
{
    QProcess p;
    p.start(peerPath(), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class SessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path(QStringLiteral("Levy.db"));
        Connection::create(path).close();
        setMachineName(QStringLiteral("FRONTDESK"));
    }
    void TearDown() override { setMachineName(QString()); }
    lh::test::ScratchDir dir;
    QString path;
};

TEST_F(SessionsTest, LockFileLiesBesideTheDatabaseWithItsExtensionReplaced)
{
    EXPECT_EQ(lockFilePath(QStringLiteral("/data/Levy.mdb")), QStringLiteral("/data/Levy.ldb"));
    EXPECT_EQ(lockFilePath(QStringLiteral("/data/Levy.db")), QStringLiteral("/data/Levy.ldb"));
    EXPECT_EQ(lockFilePath(QStringLiteral("/data/Levy")), QStringLiteral("/data/Levy.ldb"));
    EXPECT_FALSE(QFile::exists(lockFilePath(path)));
    {
        Connection db = Connection::open(path);
        EXPECT_TRUE(QFile::exists(lockFilePath(path)));
        EXPECT_EQ(QFile(lockFilePath(path)).size(), 64);
        EXPECT_EQ(lockFileEntries(path), QStringList{QStringLiteral("FRONTDESK")});
        EXPECT_FALSE(db.inUseElsewhere());
    }
    // the last connection to close takes the file away
    EXPECT_FALSE(QFile::exists(lockFilePath(path)));
    EXPECT_TRUE(activeMachines(path).isEmpty());
}

TEST_F(SessionsTest, SharedOpenListsBothMachines)
{
    Connection db = Connection::open(path);
    Peer peer(path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared"));
    ASSERT_EQ(peer.line(), QStringLiteral("ready"));
    EXPECT_EQ(activeMachines(path), (QStringList{QStringLiteral("FRONTDESK"), QStringLiteral("BACKOFFICE")}));
    EXPECT_EQ(db.activeMachines(), activeMachines(path));
    EXPECT_TRUE(db.inUseElsewhere());
    EXPECT_TRUE(isDatabaseInUse(path));
}

TEST_F(SessionsTest, ExclusiveOpenIsRefusedWhileAnotherHoldsTheDatabase)
{
    {
        Peer peer(path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared"));
        ASSERT_EQ(peer.line(), QStringLiteral("ready"));
        OpenOptions ex;
        ex.mode = OpenMode::Exclusive;
        try {
            Connection::open(path, ex);
            ADD_FAILURE() << "exclusive open granted while held";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrInUseElsewhere);
            EXPECT_TRUE(e.description().contains(QLatin1String("BACKOFFICE"))) << e.description().toStdString();
        }
    }
    {
        // held exclusively by the other: a shared open is refused with 3045
        Peer peer(path, QStringLiteral("BACKOFFICE"), QStringLiteral("exclusive"));
        ASSERT_EQ(peer.line(), QStringLiteral("ready"));
        try {
            Connection::open(path);
            ADD_FAILURE() << "shared open granted while held exclusively";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrFileInUse);
        }
    }
    // released: exclusive works, and the peer is then refused
    OpenOptions ex;
    ex.mode = OpenMode::Exclusive;
    Connection mine = Connection::open(path, ex);
    EXPECT_EQ(runPeer({QStringLiteral("open"), path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared")}), QStringLiteral("3045"));
    // two connections of one process count as two
    try {
        Connection::open(path);
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrFileInUse);
    }
}

TEST_F(SessionsTest, TwoProcessesIncrementingOneCounterLoseAndDuplicateNothing)
{
    {
        Connection db = Connection::open(path);
        db.executeScript(QStringLiteral("CREATE TABLE Counter (N INTEGER); INSERT INTO Counter VALUES (0);"
                                        "CREATE TABLE Taken (N INTEGER, Who TEXT);"));
    }
    QProcess a, b;
    a.start(peerPath(), {QStringLiteral("count"), path, QStringLiteral("ONE"), QStringLiteral("1000")});
    b.start(peerPath(), {QStringLiteral("count"), path, QStringLiteral("TWO"), QStringLiteral("1000")});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(a.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    EXPECT_EQ(QString::fromUtf8(b.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    Connection db = Connection::open(path);
    EXPECT_EQ(db.value(QStringLiteral("SELECT N FROM Counter")).toInt(), 2000);
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(DISTINCT N) FROM Taken")).toInt(), 2000);
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM Taken")).toInt(), 2000);
    EXPECT_EQ(db.value(QStringLiteral("SELECT max(N) FROM Taken")).toInt(), 2000);
}

} // namespace
