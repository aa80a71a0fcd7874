// Workstation sessions and concurrency across two processes (db_peer is
// the other workstation).

#include "platform/db/db.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <unistd.h>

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
        EXPECT_TRUE(p_.waitForStarted(60000));
        EXPECT_TRUE(p_.waitForReadyRead(60000));
        line_ = QString::fromUtf8(p_.readLine()).trimmed();
    }
    ~Peer()
    {
        p_.write("\n");
        p_.closeWriteChannel();
        p_.waitForFinished(60000);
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

// Runs the peer once as the unprivileged user "nobody" (the tests run as
// root in CI, where a second user is at hand). The peer and the libraries
// of ours it loads are copied into `folder` first, since the build folder
// may lie where that user cannot reach.
QString runPeerAsNobody(const QString& folder, const QStringList& args)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    QStringList files{peerPath()};
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {peerPath()});
    ldd.waitForFinished(30000);
    for (const QString& line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString lib = line.section(QStringLiteral("=> "), 1).section(QLatin1Char(' '), 0, 0);
        if (lib.startsWith(lh::test::binDir() + QLatin1Char('/')))
            files << lib;
    }
    for (const QString& f : files) {
        const QString copy = folder + QLatin1Char('/') + QFileInfo(f).fileName();
        QFile::copy(f, copy);
        QFile::setPermissions(copy, QFileDevice::Permissions(0x7755));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_LIBRARY_PATH", folder);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                   QStringLiteral("--clear-groups"), folder + QStringLiteral("/db_peer")} + args);
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (out.isEmpty())
        return QString::fromUtf8(p.readAllStandardError()).trimmed();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the process's umask for the life of the object.
struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

lh::Error openError(const QString& path, const OpenOptions& options = {})
{
    try {
        Connection::open(path, options);
    } catch (const lh::Error& e) {
        return e;
    }
    return lh::Error(0, QString(), QString());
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

// A session closing takes the lock file's gate for a moment to learn whether
// it is the last one out; another workstation opening just then waits for
// it instead of being told the file is in use (two month runs started at
// once on a missing file met this).
TEST_F(SessionsTest, AnOpenWhileAnotherSessionIsClosingWaitsForItInsteadOfFailing)
{
    const QByteArray lock = QFile::encodeName(lockFilePath(path));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    struct flock gate {};
    gate.l_type = F_WRLCK;
    gate.l_whence = SEEK_SET;
    gate.l_start = off_t(1) << 30; // the gate's place in every lock file
    gate.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &gate), 0);
    std::thread closing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::unlink(lock.constData());
        ::close(fd); // the gate goes with the file description
    });
    try {
        Connection c = Connection::open(path);
        EXPECT_TRUE(c.isOpen());
    } catch (const lh::Error& e) {
        ADD_FAILURE() << e.number() << " " << e.description().toStdString();
    }
    closing.join();
}

// The last session to close removes the lock file only through the gate. A
// workstation that has come through the gate with the file open but has not
// yet written its slot keeps it there: removed, that workstation would work
// in a file no other one looks at, unseen, and an exclusive open (a backup,
// a repair) would be granted beside it.
TEST_F(SessionsTest, TheLastOneOutLeavesTheLockFileToAWorkstationInItsGate)
{
    const QString lock = lockFilePath(path);
    const QByteArray lockName = QFile::encodeName(lock);
    int fd = -1;
    {
        Connection last = Connection::open(path);
        fd = ::open(lockName.constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        struct flock gate {};
        gate.l_type = F_RDLCK; // as a shared open holds it
        gate.l_whence = SEEK_SET;
        gate.l_start = off_t(1) << 30; // the gate's place in every lock file
        gate.l_len = 1;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &gate), 0);
    } // the last session with a slot closes
    struct stat held {}, there {};
    ASSERT_EQ(::fstat(fd, &held), 0);
    ASSERT_EQ(::stat(lockName.constData(), &there), 0) << "the lock file was removed under the workstation in its gate";
    EXPECT_TRUE(held.st_dev == there.st_dev && held.st_ino == there.st_ino);

    // It takes its slot and is seen by every other workstation.
    struct flock slot {};
    slot.l_type = F_WRLCK;
    slot.l_whence = SEEK_SET;
    slot.l_start = 0;
    slot.l_len = 64;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &slot), 0);
    QByteArray name(64, '\0');
    name.replace(0, 10, "BACKOFFICE");
    ASSERT_EQ(::pwrite(fd, name.constData(), 64, 0), 64);
    EXPECT_EQ(activeMachines(path), QStringList{QStringLiteral("BACKOFFICE")});
    OpenOptions ex;
    ex.mode = OpenMode::Exclusive;
    EXPECT_EQ(openError(path, ex).number(), ErrInUseElsewhere);
    ::close(fd);
}

TEST_F(SessionsTest, TwoProcessesIncrementingOneCounterLoseAndDuplicateNothing)
{
    {
        Connection db = Connection::open(path);
        db.executeScript("CREATE TABLE Counter (N INTEGER); INSERT INTO Counter VALUES (0);"
                         "CREATE TABLE Taken (N INTEGER, Who TEXT);");
    }
    QProcess a, b;
    a.start(peerPath(), {QStringLiteral("count"), path, QStringLiteral("ONE"), QStringLiteral("1000")});
    b.start(peerPath(), {QStringLiteral("count"), path, QStringLiteral("TWO"), QStringLiteral("1000")});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(a.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    EXPECT_EQ(QString::fromUtf8(b.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    Connection db = Connection::open(path);
    EXPECT_EQ(db.value("SELECT N FROM Counter").toInt(), 2000);
    EXPECT_EQ(db.value("SELECT count(DISTINCT N) FROM Taken").toInt(), 2000);
    EXPECT_EQ(db.value("SELECT count(*) FROM Taken").toInt(), 2000);
    EXPECT_EQ(db.value("SELECT max(N) FROM Taken").toInt(), 2000);
}

TEST_F(SessionsTest, ADatabaseNamedLikeALockFileIsRefusedAndLeftAsItIs)
{
    for (const char* name : {"Levy.ldb", "Tax.LDB"}) {
        const QString db = dir.path(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(path, db));
        const QByteArray before = contents(db);
        const lh::Error e = openError(db);
        EXPECT_EQ(e.number(), ErrInvalidPath) << name;
        EXPECT_TRUE(e.description().contains(db)) << e.description().toStdString();
        EXPECT_EQ(contents(db), before) << name;
        EXPECT_TRUE(lockFilePath(db).isEmpty());
    }
    // nor is one made under such a name
    const QString fresh = dir.path(QStringLiteral("Fresh.ldb"));
    try {
        Connection::create(fresh);
        ADD_FAILURE() << "created";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrInvalidPath);
    }
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_F(SessionsTest, WhateverIsNotALockFileAtItsPlaceIsRefusedAndLeftAlone)
{
    const QString lock = lockFilePath(path);
    const QString victim = dir.write(QStringLiteral("victim.txt"), QByteArray(200, 'v'));
    const QByteArray database = contents(path);
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to another file", [&] { QFile::link(victim, lock); }},
        {"a link to the database", [&] { QFile::link(path, lock); }},
        {"a link to nowhere", [&] { QFile::link(dir.path(QStringLiteral("nowhere")), lock); }},
        {"a folder", [&] { QDir().mkdir(lock); }},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(lock).constData(), 0666); }},
        {"a hard link to the database", [&] { ::link(QFile::encodeName(path).constData(), QFile::encodeName(lock).constData()); }},
        {"a text file", [&] { writeFile(lock, "Dear clerk, this is a letter and no lock file.\n"); }},
        {"a short note", [&] { writeFile(lock, "call the bank\n"); }},
        {"a slot's length of text", [&] { writeFile(lock, QByteArray(64, 'n')); }},
        {"names with text after their end", [&] {
             QByteArray slot(64, '\0');
             slot.replace(0, 4, "DESK");
             slot.replace(10, 4, "note");
             writeFile(lock, slot);
         }},
    };
    for (const Case& c : cases) {
        c.plant();
        const lh::Error e = openError(path);
        EXPECT_EQ(e.number(), ErrCannotOpen) << c.what;
        EXPECT_TRUE(e.description().contains(lock)) << c.what << ": " << e.description().toStdString();
        EXPECT_TRUE(QFileInfo(lock).exists() || QFileInfo(lock).isSymLink()) << c.what << " was removed";
        EXPECT_EQ(contents(victim), QByteArray(200, 'v')) << c.what;
        EXPECT_EQ(contents(path), database) << c.what;
        // reading the machines passes it over too
        EXPECT_TRUE(activeMachines(path).isEmpty()) << c.what;
        EXPECT_TRUE(lockFileEntries(path).isEmpty()) << c.what;
        if (QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink())
            QDir().rmdir(lock);
        else
            QFile::remove(lock);
    }
    // with the place free again the database opens
    EXPECT_TRUE(Connection::open(path).isOpen());
}

TEST_F(SessionsTest, OnlyTheLockFileThisSessionHeldIsRemovedAtClose)
{
    const QString lock = lockFilePath(path);
    {
        Connection db = Connection::open(path);
        // someone puts another file where the lock file was
        ASSERT_TRUE(QFile::rename(lock, lock + QStringLiteral(".old")));
        writeFile(lock, QByteArray(64, '\0'));
    }
    EXPECT_TRUE(QFile::exists(lock));
    // a slot left by a program that ended without closing is taken over and the file goes
    QFile::remove(lock);
    QByteArray ghost(64, '\0');
    ghost.replace(0, 5, "GHOST");
    writeFile(lock, ghost);
    {
        Connection db = Connection::open(path);
        EXPECT_EQ(db.activeMachines(), QStringList{QStringLiteral("FRONTDESK")});
    }
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(SessionsTest, ADatabaseReachedThroughALinkHasItsLockFileBesideTheRealFile)
{
    QDir(dir.path()).mkdir(QStringLiteral("links"));
    const QString link = dir.path(QStringLiteral("links/Levy.db"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(lockFilePath(link), lockFilePath(path));
    Connection viaLink = Connection::open(link);
    EXPECT_TRUE(QFile::exists(lockFilePath(path)));
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("links/Levy.ldb"))));
    // both ways in meet in one lock file
    OpenOptions ex;
    ex.mode = OpenMode::Exclusive;
    EXPECT_EQ(openError(path, ex).number(), ErrInUseElsewhere);
}

TEST_F(SessionsTest, TheLockFileTakesTheDatabaseFilesReadWriteBitsSoAnotherUserMayOpenIt)
{
    Umask umask(022);
    const QString lock = lockFilePath(path);
    for (int mode : {0666, 0660, 0640}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        Connection db = Connection::open(path);
        EXPECT_EQ(modeOf(lock), mode) << std::oct << mode;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user is only at hand when the tests run as root";
    // A folder and database every user may write, held here while the
    // other user opens it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    Connection db = Connection::open(path);
    EXPECT_EQ(runPeerAsNobody(dir.path(QStringLiteral("peer")),
                              {QStringLiteral("open"), path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared")}),
              QStringLiteral("0"));
}

// A mark of work standing beside the database: seen by any other holder
// (two marks of one process count as two), gone with its holder, made with
// the database's read and write bits whatever the umask, never through a
// link (the others are then taken to hold it); a database in memory has none.
TEST_F(SessionsTest, AWorkMarkIsSeenByTheOthersAndGoesWithItsHolder)
{
    Umask umask(077);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
    WorkMark mine(path, QStringLiteral("-work")), theirs(path, QStringLiteral("-work"));
    EXPECT_FALSE(theirs.othersHold());
    mine.hold(true);
    EXPECT_TRUE(mine.held());
    EXPECT_FALSE(mine.othersHold());
    EXPECT_TRUE(theirs.othersHold());
    EXPECT_EQ(modeOf(path + QStringLiteral("-work")), 0660);
    mine.hold(false);
    {
        WorkMark gone(path, QStringLiteral("-work"));
        gone.hold(true);
        EXPECT_TRUE(theirs.othersHold());
    }
    EXPECT_FALSE(theirs.othersHold());

    const QString target = dir.path(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(target, path + QStringLiteral("-linked")));
    WorkMark linked(path, QStringLiteral("-linked"));
    linked.hold(true);
    EXPECT_FALSE(linked.held());
    EXPECT_TRUE(linked.othersHold());
    EXPECT_FALSE(QFileInfo::exists(target));

    WorkMark memory(QStringLiteral(":memory:"), QStringLiteral("-work"));
    memory.hold(true);
    EXPECT_FALSE(memory.othersHold());
}

// A workstation that stopped part way through a change leaves its journal in
// the shared folder. Another user who may not remove it (the sticky bit of a
// shared folder, run here as "nobody" beside root's journal; without root, a
// folder this user may not write) is told which file it is and whose.
TEST_F(SessionsTest, ALeftoverJournalThisUserCannotRollBackIsNamedWithItsOwner)
{
    {
        Connection db = Connection::open(path);
        db.executeScript("CREATE TABLE Counter (N); INSERT INTO Counter VALUES (0);");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(runPeer({QStringLiteral("crash"), path, QStringLiteral("FRONTDESK"), QStringLiteral("shared")}), QString());
    const QString journal = path + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    const QString owner = QFileInfo(journal).owner();

    const QStringList read{QStringLiteral("read"), path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared")};
    QString answer;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        answer = runPeerAsNobody(dir.path(QStringLiteral("peer")), read);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        answer = runPeer(read);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    EXPECT_TRUE(answer.startsWith(QStringLiteral("3051 "))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("journal file '%1', which belongs to the user '%2'").arg(journal, owner)))
        << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("disk I/O error"))) << answer.toStdString();

    // Its owner opens the database: the change is rolled back and the journal goes.
    Connection db = Connection::open(path);
    EXPECT_EQ(db.value("SELECT count(*) FROM Counter").toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// The file's own faults said as they are: a disk with no room left for the
// lock file's slot is a full disk (not a file opened exclusively elsewhere
// or a permission), and a database removed under an open connection is said
// to be gone (not read-only). The full disk is a small file system of its
// own, mounted where the test runs without being root (a user namespace):
// where the system allows none, that half is passed over.
TEST_F(SessionsTest, AFullDiskAndADatabaseRemovedUnderTheProgramAreSaidAsTheyAre)
{
    {
        Connection db = Connection::open(path);
        db.executeScript("CREATE TABLE Counter (N); INSERT INTO Counter VALUES (0);");
        db.execute("UPDATE Counter SET N = 1");
        ::unlink(QFile::encodeName(path).constData());
        try {
            db.execute("UPDATE Counter SET N = 2");
            ADD_FAILURE() << "written to a removed file";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrFileNotFound);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("The database file '%1' is no longer where it was opened: "
                                                                  "it was moved or deleted")
                                                       .arg(path)))
                << e.description().toStdString();
        }
    }

    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-Urm"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no user namespace to mount a small file system in";
    const QString small = dir.path(QStringLiteral("small"));
    QDir().mkpath(small);
    Connection::create(dir.path(QStringLiteral("Small.db"))).close();
    // Mounted over `small`, the database copied in, the rest filled up; then
    // the peer opens it there and says what it met.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=128k none \"$1\" && cp \"$2\" \"$1/Levy.db\" && "
        "{ dd if=/dev/zero of=\"$1/fill\" bs=1k 2>/dev/null; true; } && exec \"$3\" read \"$1/Levy.db\" BACKOFFICE shared");
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                        small, dir.path(QStringLiteral("Small.db")), peerPath()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString answer = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(answer.startsWith(QStringLiteral("3026 The database '%1/Levy.db' cannot be opened: the disk it lies on is full").arg(small)))
        << answer.toStdString() << p.readAllStandardError().toStdString();
}

// A workstation that stopped part way through a change leaves its journal
// behind, which a read-only connection (the dashboard's) cannot roll back.
// Its read waits as for another workstation's lock: with no writable
// connection about it ends as locked, never as "read-only", and leaves the
// journal; once a writable connection's read has rolled the change back, it
// reads the books as they were before that change.
TEST_F(SessionsTest, AReadOnlyReadWaitsForALeftoverJournalToBeRolledBack)
{
    {
        Connection db = Connection::open(path);
        db.executeScript("CREATE TABLE Counter (N); INSERT INTO Counter VALUES (0);");
    }
    OpenOptions briefly;
    briefly.readOnly = true;
    briefly.busyTimeoutMs = 200;
    const auto failure = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const lh::Error& e) {
            return QString::number(e.number()) + QLatin1Char(' ') + e.description();
        }
        return QString();
    };
    const lh::db::SqlText counted = "SELECT count(*) FROM Counter";
    Connection open = Connection::open(path, briefly); // open before the change, as the dashboard's is
    {
        EXPECT_EQ(open.value(counted).toInt(), 1);
        ASSERT_EQ(runPeer({QStringLiteral("crash"), path, QStringLiteral("BACKOFFICE"), QStringLiteral("shared")}), QString());
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
        const QString locked = QString::number(ErrLocked) + QLatin1Char(' ');
        EXPECT_TRUE(failure([&] { open.value(counted); }).startsWith(locked)) << failure([&] { open.value(counted); }).toStdString();
        const QString opening = failure([&] { Connection::open(path, briefly).value(counted); });
        EXPECT_TRUE(opening.startsWith(locked)) << opening.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    // Reads that wait long enough, through the connection opened before the
    // change (its statement prepared then: it waits at its step) and one
    // opened after it, beside a workstation that reads the file. That one
    // reads only once both readers have begun and had a moment to meet the
    // journal: a reader that did not wait has failed by then.
    open.setBusyTimeout(600000);
    OpenOptions waiting = briefly;
    waiting.busyTimeoutMs = 600000;
    int readBefore = -1, readAfter = -1;
    QString failedBefore, failedAfter;
    QSemaphore begun;
    std::thread before([&] {
        begun.release();
        failedBefore = failure([&] { readBefore = open.value(counted).toInt(); });
    });
    std::thread after([&] {
        begun.release();
        failedAfter = failure([&] { readAfter = Connection::open(path, waiting).value(counted).toInt(); });
    });
    begun.acquire(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Connection other = Connection::open(path);
    EXPECT_EQ(other.value(counted).toInt(), 1);
    before.join();
    after.join();
    EXPECT_EQ(failedBefore, QString());
    EXPECT_EQ(readBefore, 1);
    EXPECT_EQ(failedAfter, QString());
    EXPECT_EQ(readAfter, 1);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

} // namespace
