#pragma once
// The wait for a lock another workstation (or another connection, another
// process) holds: tried again in short, slightly random sleeps, up to a
// bound. (The database engine's own handler sleeps up to 100 ms at a time,
// so a holder that takes the lock often keeps it from one that waits so.)
// The data layer waits so for the database, HeldFile for a held file.
//
//   LockWait wait(timeoutMs);
//   while (!tryTheLock() && wait.again()) {}

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace lh {

class LockWait {
public:
    explicit LockWait(qint64 timeoutMs) : timeoutMs_(timeoutMs) {}
    // The wait began when `since` was started (the try that met the lock
    // began then, and may have waited inside already), unless it began
    // before.
    void beganAt(const QElapsedTimer& since)
    {
        if (!waited_.isValid())
            waited_ = since;
    }
    // True, after a short sleep, while the bound has not passed since the
    // wait began (at the first call, unless beganAt said otherwise).
    bool again()
    {
        if (!waited_.isValid())
            waited_.start();
        if (waited_.elapsed() >= timeoutMs_)
            return false;
        QThread::usleep(1000 + QRandomGenerator::global()->bounded(4000));
        return true;
    }
    // The lock was taken: a later wait is bounded afresh.
    void reset() { waited_.invalidate(); }

private:
    qint64 timeoutMs_;
    QElapsedTimer waited_;
};

} // namespace lh
