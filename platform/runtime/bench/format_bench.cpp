// Formats 1,000,000 money values with the four-section money format and
// reads each text back, against printing the same values with
// snprintf("%.2f"). Prints the time per value and the ratio; exits 1 when
// formatting and reading back takes more than three times as long.
//
//   runtime_bench [count]

#include "platform/runtime/bench/benchclock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const QString money = lh::formats::Money;

    // Amounts from -$50,000 to $50,000 in cents, spread by a simple generator.
    std::vector<lh::Currency> values;
    values.reserve(size_t(count));
    quint64 x = 88172645463325252ULL;
    for (long i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        values.push_back(lh::Currency::fromUnits((qint64(x % 10000001) - 5000000) * 100));
    }

    benchclock::Clock t;
    qint64 check = 0;
    for (const lh::Currency& v : values) {
        const QString text = lh::Format(v, money);
        // "(...)" reads back as a negative amount.
        const lh::Currency back = lh::Currency::parse(text);
        if (back != v.rounded(2)) {
            std::fprintf(stderr, "round trip failed: %s -> %s\n", qPrintable(v.toString()), qPrintable(text));
            return 2;
        }
        check += back.units();
    }
    const benchclock::Span oursSpan = t.lap();
    char buf[64];
    qint64 check2 = 0;
    for (const lh::Currency& v : values) {
        const int n = std::snprintf(buf, sizeof buf, "%.2f", v.toDouble());
        check2 += n + buf[0];
    }
    const benchclock::Span printfSpan = t.elapsed();

    const double ours = oursSpan.wall * 1e6 / double(count);
    const double theirs = printfSpan.wall * 1e6 / double(count);
    std::printf("values: %ld\n", count);
    std::printf("Format + Currency::parse: %.1f ns per value (CPU %.1f ns)\n", ours, oursSpan.cpu * 1e6 / double(count));
    std::printf("snprintf(\"%%.2f\"):        %.1f ns per value (CPU %.1f ns)\n", theirs, printfSpan.cpu * 1e6 / double(count));
    std::printf("ratio: %.2f, in CPU time %.2f (limit 3.00)\n", ours / theirs, oursSpan.cpu / std::max(printfSpan.cpu, 1e-9));
    std::printf("(checksums %lld %lld)\n", (long long)check, (long long)check2);
    benchclock::printProcess();
    return ours / theirs <= 3.0 ? 0 : 1;
}
