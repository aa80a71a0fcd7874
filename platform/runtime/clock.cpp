/*
 * Supplies appClock(): the installed clock while one is set, otherwise a static SystemClock made
 * on first use, whose monotonicMs counts from that first use; naive() relabels date-times as
 * Qt::UTC.
 */
#include "platform/runtime/clock.h"

#include <QElapsedTimer>

namespace lh {

namespace {
class SystemClock final : public Clock {
public:
    SystemClock() { timer_.start(); }
    QDateTime now() const override { return naive(QDateTime::currentDateTime()); }
    qint64 monotonicMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

SystemClock& systemClock()
{
    static SystemClock c;
    return c;
}

Clock* g_clock = nullptr;
} // namespace

Clock& appClock() { return g_clock ? *g_clock : systemClock(); }
void setAppClock(Clock* c) { g_clock = c; }

QDateTime naive(const QDateTime& local)
{
    if (!local.isValid())
        return {};
    if (local.timeSpec() == Qt::UTC)
        return local;
    // A value with another spec is first shown in local time, so the stored fields are the local
    // wall clock.
    const QDateTime l = local.toLocalTime();
    return QDateTime(l.date(), l.time(), Qt::UTC);
}

QDateTime naive(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }

} // namespace lh
