// The bare start that county_bench measures the program's start against:
// a process that opens the database file on the raw engine, reads its
// schema, reads every page with the engine's integrity check when asked
// (on the days the program checks the whole file), and paints a window of
// the main window's size. Once the window has been painted it writes
// "painted <CPU ms> <width>x<height>" on standard output, as the program
// does under LH_STARTUP_PROBE, and ends.
//
// Usage: bare_start DATABASE WIDTH HEIGHT [check]

#include "platform/db/bench/rawsql.h"
#include "platform/ui/firstpaint.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bare_start DATABASE WIDTH HEIGHT [check]\n");
        return 2;
    }
    {
        rawsql::Database db(args.at(0));
        rawsql::Statement(db, "SELECT count(*) FROM sqlite_master").run();
        if (args.value(3) == QLatin1String("check"))
            rawsql::Statement(db, "PRAGMA quick_check(1)").run();
    }
    QWidget window;
    window.resize(args.at(1).toInt(), args.at(2).toInt());
    const auto painted = lh::AfterFirstPaint(&window, [&window] {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("painted %.3f %dx%d\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6, window.width(), window.height());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}
