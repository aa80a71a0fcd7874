#pragma once
// What every benchmark times its figures with: the wall-clock time and,
// beside it, the CPU time of the whole process (every thread, user and
// system), so that a figure taken on a loaded machine still tells what the
// work cost; paired rounds of a figure and its baseline, quoted as the
// median of the rounds' ratios; and the machine's load to quote with them.
//
//   benchclock::Clock clock;                          // started
//   ... the work ...
//   const benchclock::Span s = clock.elapsed();       // s.wall, s.cpu (ms)
//   benchclock::Span t = benchclock::timeOf([&] { work(); });
//   std::printf("%s\n", qPrintable(benchclock::text(s)));   // "812.4 ms (CPU 790.1 ms)"
//
//   benchclock::Rounds r;                              // figure and baseline, round by round
//   for (int i = 0; i < 5; ++i) r.add(measure(), baseline());
//   r.ratio(false);                                    // median ratio in wall time; r.ratio(true) in CPU time
//
//   benchclock::printProcess();   // last: the process's wall and CPU time and the load
//
// Header only, Qt Core and POSIX clocks: every benchmark of the tree may use it.

#include <QFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace benchclock {

inline double nowMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The CPU time this process has used so far (all its threads), in
// milliseconds: beside wall time it says what the work cost whatever else
// the machine was doing.
inline double processCpuMs() { return nowMs(CLOCK_PROCESS_CPUTIME_ID); }

// Wall time and the process's CPU time over one stretch of work, in milliseconds.
struct Span {
    double wall = 0;
    double cpu = 0;
    Span& operator+=(const Span& o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

class Clock {
public:
    Clock() { restart(); }
    void restart()
    {
        wall_ = nowMs(CLOCK_MONOTONIC);
        cpu_ = processCpuMs();
    }
    Span elapsed() const { return {nowMs(CLOCK_MONOTONIC) - wall_, processCpuMs() - cpu_}; }
    // The time since the start or the last lap, and a new start.
    Span lap()
    {
        const Span s = elapsed();
        restart();
        return s;
    }

private:
    double wall_ = 0;
    double cpu_ = 0;
};

// The wall and CPU time of one piece of work.
template <class Work>
Span timeOf(Work&& work)
{
    const Clock c;
    work();
    return c.elapsed();
}

// "812.4 ms (CPU 790.1 ms)"
inline QString text(const Span& s)
{
    return QStringLiteral("%1 ms (CPU %2 ms)").arg(s.wall, 0, 'f', 1).arg(s.cpu, 0, 'f', 1);
}

inline double ratio(double value, double baseline) { return value / std::max(baseline, 1e-3); }

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One round's measured work and its baseline run one after the other, the
// baseline first in odd rounds, so that neither side always meets the
// machine warmed up by the other; gives both results (measured, baseline).
template <class Measured, class Baseline>
auto inTurn(int round, Measured&& measured, Baseline&& baseline)
{
    std::pair<decltype(measured()), decltype(baseline())> r;
    if (round % 2) {
        r.second = baseline();
        r.first = measured();
    } else {
        r.first = measured();
        r.second = baseline();
    }
    return r;
}

// A figure and its baseline measured in the same rounds (one after the
// other, the order alternating from round to round): what is quoted is the
// median of the rounds' own ratios, so that a busy moment of the machine
// weighs on both sides of one ratio, not on one side of it.
struct Rounds {
    std::vector<Span> measured, baseline;
    void add(const Span& m, const Span& b)
    {
        measured.push_back(m);
        baseline.push_back(b);
    }
    int count() const { return int(measured.size()); }
    // The medians of each side.
    Span median() const { return medianOf(measured); }
    Span baselineMedian() const { return medianOf(baseline); }
    // The median of the rounds' ratios, in wall time or in CPU time.
    double ratio(bool cpu) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < measured.size(); ++i)
            r.push_back(cpu ? benchclock::ratio(measured[i].cpu, baseline[i].cpu)
                            : benchclock::ratio(measured[i].wall, baseline[i].wall));
        return benchclock::median(r);
    }
    double maxWall() const
    {
        double m = 0;
        for (const Span& s : measured)
            m = std::max(m, s.wall);
        return m;
    }

private:
    static Span medianOf(const std::vector<Span>& spans)
    {
        std::vector<double> w, c;
        for (const Span& s : spans) {
            w.push_back(s.wall);
            c.push_back(s.cpu);
        }
        return {benchclock::median(w), benchclock::median(c)};
    }
};

// The machine's load averages and its cores: "load 3.10 2.95 2.40 on 8 cores".
inline QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    QString avg = QStringLiteral("?");
    if (f.open(QIODevice::ReadOnly))
        avg = QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
    return QStringLiteral("load %1 on %2 cores").arg(avg).arg(QThread::idealThreadCount());
}

// The monotonic time at the program's start (set while static objects are
// made, before main).
inline const double processStartMs = nowMs(CLOCK_MONOTONIC);

// The whole process so far: its wall time from the start, its CPU time, and
// the machine's load. Benchmarks print it last.
inline void printProcess()
{
    std::printf("process: wall %.2f s, CPU %.2f s; %s\n", (nowMs(CLOCK_MONOTONIC) - processStartMs) / 1e3,
                processCpuMs() / 1e3, qPrintable(loadText()));
    std::fflush(stdout);
}

} // namespace benchclock
