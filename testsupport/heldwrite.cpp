#include "testsupport/heldwrite.h"

#include "levyhall/shell/data/datahelpers.h"

namespace lh::test {

namespace {

const char* const kHolder = "import sqlite3, sys\n"
                            "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                            "c.execute('BEGIN IMMEDIATE')\n"
                            "print('held', flush=True)\n"
                            "sys.stdin.readline()\n"
                            "c.execute('ROLLBACK')\n"
                            "c.close()\n"
                            "print('released', flush=True)\n";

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
    held_ = false;
    proc_.write("\n");
    proc_.closeWriteChannel();
    readLine(proc_, "released");
    proc_.waitForFinished(30000);
}

std::function<int(const lh::MessageRequest&)> HeldWrite::answerLockedFile(int button, int* boxes)
{
    return [this, button, boxes](const lh::MessageRequest& m) {
        if ((m.style & 0xF) != lh::vbRetryCancel || m.title != LockedFileTitle())
            return 0;
        ++*boxes;
        if (button == lh::vbRetry)
            release();
        return button;
    };
}

} // namespace lh::test
