#pragma once
// The injectable clock. Product code asks lh::appClock() for the time, never the
// system directly, so tests can fix and move it.
//
// Date-times in this system are "naive": the wall-clock time of the office,
// kept in a QDateTime whose time spec is Qt::UTC so that no time-zone or
// daylight-saving rule ever shifts or rejects a value (02:30 on the spring
// change day is a valid time here: what the office clock showed is what is
// stored and read back).

#include <QDateTime>
#include <QtGlobal>

namespace lh {

class Clock {
public:
    virtual ~Clock() = default;
    // The current wall-clock date and time (naive, see above).
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic clock: never jumps, never wraps at midnight.
    virtual qint64 monotonicMs() const = 0;
};

// The clock in use: the system clock unless a test installed another.
Clock& appClock();
// Installs a clock (not owned); nullptr goes back to the system clock.
void setAppClock(Clock* c);

// A local QDateTime as a naive one (same wall-clock fields, Qt::UTC spec).
QDateTime naive(const QDateTime& local);
QDateTime naive(const QDate& d, const QTime& t = QTime(0, 0));

} // namespace lh
