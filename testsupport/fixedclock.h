#pragma once
// A clock for tests: stands still until the test moves it. It installs
// itself while it lives.

#include "platform/runtime/clock.h"

namespace lh::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& start = naive(QDate(2026, 12, 12), QTime(9, 30, 0)))
        : now_(naive(start)) { setAppClock(this); }
    ~FixedClock() override { setAppClock(nullptr); }

    QDateTime now() const override { return now_; }
    qint64 monotonicMs() const override { return mono_; }

    void set(const QDateTime& t) { now_ = naive(t); }
    // Moves the wall clock and the monotonic clock together.
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); mono_ += ms; }

private:
    QDateTime now_;
    qint64 mono_ = 1'000'000;
};

} // namespace lh::test
