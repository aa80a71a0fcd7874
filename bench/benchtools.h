#pragma once
// What the benchmark programs share: a prompter that prints every box and
// answers it with its default button, this process's memory, the times of
// repeated runs, the parcel numbers of their databases, the raw engine's
// pass over a statement's rows and the printed line of a figure beside its
// baseline (wall and CPU time: platform/runtime/bench/benchclock.h).

#include "platform/db/bench/rawsql.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QWidget>

#include <QElapsedTimer>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace benchtools {

class PrintingPrompter : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest& r) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return lh::defaultButtonOf(r.style);
    }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
};

// Wall and CPU time, and paired rounds of a figure and its baseline
// (benchclock.h), under the names the benchmarks here use.
using benchclock::processCpuMs;
using benchclock::timeOf;
using Timing = benchclock::Span;
using Paired = benchclock::Rounds;

// One figure in milliseconds beside its baseline and their ratio, then its
// goal and a note when given.
inline void line(const char* what, double value, double baseline, const char* goal = nullptr, const QString& note = {})
{
    std::printf("  %-46s %9.1f ms   baseline %8.1f ms   ratio %6.2fx%s%s%s\n", what, value, baseline,
                value / std::max(baseline, 1e-6), goal ? "   goal " : "", goal ? goal : "", qPrintable(note));
    std::fflush(stdout);
}
inline void line(const QString& what, double value, double baseline, const char* goal = nullptr, const QString& note = {})
{
    line(what.toLatin1().constData(), value, baseline, goal, note);
}

// One figure beside its baseline, each in wall and CPU time, and both ratios.
inline void line(const QString& what, const Timing& value, const Timing& baseline, const char* goal = nullptr,
                 const QString& note = {})
{
    std::printf("  %-46s %9.2f ms (cpu %9.2f)   baseline %9.2f ms (cpu %9.2f)   ratio %7.2fx (cpu %7.2fx)%s%s%s\n",
                what.toLatin1().constData(), value.wall, value.cpu, baseline.wall, baseline.cpu,
                benchclock::ratio(value.wall, baseline.wall), benchclock::ratio(value.cpu, baseline.cpu), goal ? "   goal " : "",
                goal ? goal : "", qPrintable(note));
    std::fflush(stdout);
}

// Notes when a widget is painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* w) : w_(w) { w->installEventFilter(this); }
    ~PaintSeen() override { w_->removeEventFilter(this); }
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            seen = true;
        return false;
    }

private:
    QWidget* w_;
};

// Handles events until the widget has been painted (at most 60 s).
inline void untilPainted(PaintSeen& p)
{
    QElapsedTimer t;
    t.start();
    while (!p.seen && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Steps through every row of a statement on the raw engine, reading each
// column by the type it holds; returns the rows.
inline qint64 rawRows(const QString& path, const char* sql, int* columns = nullptr)
{
    rawsql::Database db(path, rawsql::Database::ReadOnly);
    rawsql::Statement st(db, sql);
    if (columns)
        *columns = st.columnCount();
    return st.readByType();
}

// A line of /proc/self/status in MB: "VmRSS:" (resident), "VmHWM:" (peak
// resident), "RssAnon:" (the process's own memory); of another process's
// status with its id.
inline double statusMb(const char* key, qint64 pid = 0)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The memory pages this process has touched first so far (the system's
// minor faults): memory it takes anew costs one each.
inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What a page of memory touched first costs this machine, in microseconds:
// 32 MiB taken from the system and written once, a page at a time. Where
// the system runs under another, one costs tens of microseconds (a
// megabyte some 10 ms), and a step that takes memory anew pays it beside
// its own work.
inline double firstTouchUsPerPage()
{
    constexpr size_t kBytes = size_t(32) << 20;
    const long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || page <= 0)
        return 0;
    const long before = minorFaults();
    const benchclock::Clock clock;
    for (size_t at = 0; at < kBytes; at += size_t(page))
        static_cast<volatile char*>(p)[at] = 1;
    const double us = clock.elapsed().wall * 1e3;
    const long touched = minorFaults() - before;
    munmap(p, kBytes);
    return touched > 0 ? us / double(touched) : 0;
}

// Starts a new peak for VmHWM.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Times of repeated runs, in milliseconds.
struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() const
    {
        std::vector<double> c = ms;
        std::sort(c.begin(), c.end());
        return c.empty() ? 0 : c[c.size() / 2];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// A paired figure: wall and CPU time (medians of the rounds), its baseline
// and the median ratios, then its goal and a note when given.
inline void line(const QString& what, const Paired& p, const char* goal = nullptr, const QString& note = {})
{
    const Timing m = p.median(), b = p.baselineMedian();
    std::printf("  %-46s %9.2f ms (cpu %9.2f)   baseline %9.2f ms (cpu %9.2f)   ratio %7.2fx (cpu %7.2fx)   n=%d%s%s%s\n",
                what.toLatin1().constData(), m.wall, m.cpu, b.wall, b.cpu, p.ratio(false), p.ratio(true), p.count(),
                goal ? "   goal " : "", goal ? goal : "", qPrintable(note));
    std::fflush(stdout);
}
inline void line(const char* what, const Paired& p, const char* goal = nullptr, const QString& note = {})
{
    line(QString::fromLatin1(what), p, goal, note);
}

// The parcel number of the i-th parcel of a benchmark's database: 20
// districts ("01" to "20"), a thousand parcels to a block.
inline QString parcelId(int i)
{
    return QStringLiteral("%1-%2-%3.0-%4.00")
        .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
        .arg(i / 1000 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 1000000, 3, 10, QLatin1Char('0'));
}

// The command line: [--db PATH] [--county PATH] [--parcels N] [STEP ...].
struct Arguments {
    QString db;
    QString county;
    int parcels = 100000;
    QStringList steps;
};
inline Arguments parseArguments(const QStringList& args)
{
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            a.db = args.at(++i);
        else if (args.at(i) == QLatin1String("--county") && i + 1 < args.size())
            a.county = args.at(++i);
        else if (args.at(i) == QLatin1String("--parcels") && i + 1 < args.size())
            a.parcels = std::max(1000, args.at(++i).toInt());
        else
            a.steps << args.at(i);
    }
    return a;
}

} // namespace benchtools
