#pragma once
// What the benchmark programs share: a prompter that prints every box and
// answers it with its default button, this process's memory, the times of
// repeated runs, the parcel numbers of their databases, the raw engine's
// pass over a statement's rows and the printed line of a figure beside its
// baseline (wall and CPU time: platform/runtime/bench/benchclock.h).

#include "platform/db/bench/rawsql.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/ui/prompter.h"

#include <QFile>
#include <QStringList>

#include <QElapsedTimer>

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
inline void line(const QString& what, const benchclock::Span& value, const benchclock::Span& baseline, const char* goal = nullptr,
                 const QString& note = {})
{
    std::printf("  %-46s %9.1f ms (CPU %8.1f)   baseline %8.1f ms (CPU %8.1f)   ratio %6.2fx (CPU %5.2fx)%s%s%s\n",
                what.toLatin1().constData(), value.wallMs, value.cpuMs, baseline.wallMs, baseline.cpuMs,
                benchclock::ratio(value.wallMs, baseline.wallMs), benchclock::ratio(value.cpuMs, baseline.cpuMs),
                goal ? "   goal " : "", goal ? goal : "", qPrintable(note));
    std::fflush(stdout);
}

// The same for paired rounds: the medians of each side and the median of
// the rounds' ratios.
inline void line(const QString& what, const benchclock::Rounds& r, const char* goal = nullptr, const QString& note = {})
{
    const benchclock::Span v = r.medianValue(), b = r.medianBaseline();
    std::printf("  %-46s %9.1f ms (CPU %8.1f)   baseline %8.1f ms (CPU %8.1f)   median ratio of %d rounds %6.2fx (CPU %5.2fx)%s%s%s\n",
                what.toLatin1().constData(), v.wallMs, v.cpuMs, b.wallMs, b.cpuMs, r.count(), r.medianRatio(), r.medianCpuRatio(),
                goal ? "   goal " : "", goal ? goal : "", qPrintable(note));
    std::fflush(stdout);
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

// A line of /proc/self/status in MB: "VmRSS:" (resident), "VmHWM:" (peak resident).
inline double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

// The CPU time this process has used so far (all its threads), in
// milliseconds: beside wall time it says what the work cost whatever else
// the machine was doing.
inline double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of one piece of work, in milliseconds.
struct Timing {
    double wall = 0;
    double cpu = 0;
};
template <class Work>
Timing timeOf(Work&& work)
{
    const double cpu0 = processCpuMs();
    QElapsedTimer t;
    t.start();
    work();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    return {wall, processCpuMs() - cpu0};
}

// A figure and its baseline measured in the same rounds: the median of
// each and the median of the rounds' own ratios (so that a busy moment of
// the machine weighs on both sides of one ratio, not on one side of it).
struct Paired {
    std::vector<Timing> measured, baseline;
    void add(Timing m, Timing b)
    {
        measured.push_back(m);
        baseline.push_back(b);
    }
    static double medianOf(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    template <class F>
    static double medianBy(const std::vector<Timing>& v, F f)
    {
        std::vector<double> out;
        for (const Timing& t : v)
            out.push_back(f(t));
        return medianOf(out);
    }
    Timing median() const { return {medianBy(measured, [](Timing t) { return t.wall; }), medianBy(measured, [](Timing t) { return t.cpu; })}; }
    Timing baselineMedian() const
    {
        return {medianBy(baseline, [](Timing t) { return t.wall; }), medianBy(baseline, [](Timing t) { return t.cpu; })};
    }
    double ratio(bool cpu) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < measured.size(); ++i) {
            const double m = cpu ? measured[i].cpu : measured[i].wall, b = cpu ? baseline[i].cpu : baseline[i].wall;
            r.push_back(m / std::max(b, 1e-3));
        }
        return medianOf(r);
    }
    double maxWall() const
    {
        double m = 0;
        for (const Timing& t : measured)
            m = std::max(m, t.wall);
        return m;
    }
};

// A paired figure: wall and CPU time (medians of the rounds), its baseline
// and the median ratios, then its goal.
inline void line(const char* what, const Paired& p, const char* goal = nullptr)
{
    const Timing m = p.median(), b = p.baselineMedian();
    std::printf("  %-46s %9.2f ms (cpu %9.2f)   baseline %9.2f ms (cpu %9.2f)   ratio %7.2fx (cpu %7.2fx)   n=%zu%s%s\n", what,
                m.wall, m.cpu, b.wall, b.cpu, p.ratio(false), p.ratio(true), p.measured.size(), goal ? "   goal " : "",
                goal ? goal : "");
    std::fflush(stdout);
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

// The command line: [--db PATH] [--parcels N] [STEP ...].
struct Arguments {
    QString db;
    int parcels = 100000;
    QStringList steps;
};
inline Arguments parseArguments(const QStringList& args)
{
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            a.db = args.at(++i);
        else if (args.at(i) == QLatin1String("--parcels") && i + 1 < args.size())
            a.parcels = std::max(1000, args.at(++i).toInt());
        else
            a.steps << args.at(i);
    }
    return a;
}

} // namespace benchtools
