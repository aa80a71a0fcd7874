/*
 * Starts python3 processes that use the database file from outside: a writer keeping one write
 * transaction until a line reaches its stdin, and a reader looping over read transactions,
 * printing the file's change counter as each begins. Their stdout is read a line at a time with
 * 30-second waits.
 */
#include "testsupport/heldwrite.h"

#include "levyhall/shell/rules/datahelpers.h"

namespace lh::test {

namespace {

// BEGIN IMMEDIATE takes the write lock at once; 'held' is printed only after it, and the rollback
// waits for a line on stdin.
const char* const kHolder = "import sqlite3, sys\n"
                            "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                            "c.execute('BEGIN IMMEDIATE')\n"
                            "print('held', flush=True)\n"
                            "sys.stdin.readline()\n"
                            "c.execute('ROLLBACK')\n"
                            "c.close()\n"
                            "print('released', flush=True)\n";

// False when no full line arrives within 30 s of a wait, or when the line, trimmed, differs from
// `line`.
bool readLine(QProcess& p, const QByteArray& line)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(30000))
            return false;
    return p.readLine().trimmed() == line;
}

} // namespace

HeldWrite::HeldWrite(const QString& path)
{
    proc_.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kHolder), path});
    // held_ becomes true only once 'held' is read, so a failed start or lock leaves release a
    // no-op.
    held_ = proc_.waitForStarted(30000) && readLine(proc_, "held");
}

HeldWrite::~HeldWrite()
{
    release();
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

void HeldWrite::release()
{
    if (!held_)
        return;
    // Cleared first, so a second call (the destructor's) returns at once.
    held_ = false;
    proc_.write("\n");
    proc_.closeWriteChannel();
    readLine(proc_, "released");
    proc_.waitForFinished(30000);
}

namespace {

// The file's header is read through a descriptor opened once, before any
// lock, and never closed: closing one would let go of the engine's own
// locks of the process on the file (they belong to the process, not to a
// descriptor).
const char* const kReader = "import os, sqlite3, sys, time\n"
                            "header = os.open(sys.argv[1], os.O_RDONLY)\n"
                            "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=120)\n"
                            "hold = int(sys.argv[2]) / 1000.0\n"
                            "while True:\n"
                            "    c.execute('BEGIN')\n"
                            "    c.execute('SELECT count(*) FROM sqlite_master').fetchone()\n"
                            "    print('read', int.from_bytes(os.pread(header, 4, 24), 'big'), flush=True)\n"
                            "    time.sleep(hold)\n"
                            "    c.execute('COMMIT')\n"
                            "    time.sleep(0.01)\n";

} // namespace

BusyReader::BusyReader(const QString& path, int readMs)
{
    proc_.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kReader), path, QString::number(readMs)});
    proc_.waitForStarted(30000);
}

BusyReader::~BusyReader()
{
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(30000);
    }
}

void BusyReader::readLines()
{
    while (proc_.canReadLine()) {
        const QList<QByteArray> words = proc_.readLine().trimmed().split(' ');
        if (words.size() == 2 && words.first() == "read")
            counters_ << words.last().toUInt();
    }
}

int BusyReader::begun()
{
    // A zero wait pulls in output already sent without blocking.
    proc_.waitForReadyRead(0);
    readLines();
    return int(counters_.size());
}

int BusyReader::nextRead()
{
    const int was = begun();
    while (counters_.size() == was && proc_.state() == QProcess::Running)
        if (proc_.waitForReadyRead(30000))
            readLines();
    return int(counters_.size());
}

int BusyReader::wentFirst(int since)
{
    begun();
    // Example: counters 7, 7, 8 and since 1: the first read's counter is 7 and one later read
    // matches it, so 1; a since of 0 or past the count gives 0.
    if (since <= 0 || since > counters_.size())
        return 0;
    const quint32 counter = counters_.at(since - 1);
    int first = 0;
    for (qsizetype i = since; i < counters_.size(); ++i)
        if (counters_.at(i) == counter)
            ++first;
    return first;
}

std::function<int(const lh::MessageRequest&)> HeldWrite::answerLockedFile(int button, int* boxes)
{
    // Captures this: the HeldWrite must outlive the prompter holding the function.
    return [this, button, boxes](const lh::MessageRequest& m) {
        // Takes only boxes whose low four style bits give Retry/Cancel and whose title is the
        // locked-file one; returning 0 leaves any other box to the prompter.
        if ((m.style & 0xF) != lh::vbRetryCancel || m.title != LockedFileTitle())
            return 0;
        ++*boxes;
        // Released before answering, so the retried step finds the file free.
        if (button == lh::vbRetry)
            release();
        return button;
    };
}

} // namespace lh::test
