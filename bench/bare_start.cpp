// The bare start the benchmarks measure the program's start against: a
// process that opens the database file on the raw engine, reads its
// schema, reads every page with the engine's integrity check when asked
// (on the days the program checks the whole file), and paints a window of
// the main window's size. Once the window has been painted it writes
// "painted <CPU ms> <width>x<height>" on standard output, as the program
// does under LH_STARTUP_PROBE, and ends.
//
// With --update, before its window it does what a first start of a new
// release does to an earlier release's file, as plainly as the raw engine
// does it: copies the file into COPY in one step of the engine's online
// copy (no journal, not synchronous, as the program's copy) and forces the
// copy to the disk, then runs the SQL of SCRIPT (one transaction: the
// update's own writes) on the file.
//
// Usage: bare_start DATABASE WIDTH HEIGHT [check] [--update COPY SCRIPT]

#include "platform/db/bench/rawsql.h"
#include "platform/ui/firstpaint.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bare_start DATABASE WIDTH HEIGHT [check] [--update COPY SCRIPT]\n");
        return 2;
    }
    {
        rawsql::Database db(args.at(0));
        rawsql::Statement(db, "SELECT count(*) FROM sqlite_master").run();
        if (args.value(3) == QLatin1String("check"))
            rawsql::Statement(db, "PRAGMA quick_check(1)").run();
        if (const qsizetype u = args.indexOf(QStringLiteral("--update")); u > 0 && u + 2 < args.size()) {
            {
                rawsql::Database copy(args.at(u + 1));
                rawsql::exec(copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
                sqlite3_backup* b = sqlite3_backup_init(copy, "main", db, "main");
                rawsql::check(lh::db::engine::backupStep(b, -1), copy, "copy");
                rawsql::check(sqlite3_backup_finish(b), copy, "copy");
            }
            const int fd = ::open(QFile::encodeName(args.at(u + 1)).constData(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0) {
                std::fprintf(stderr, "could not force the copy to the disk\n");
                return 1;
            }
            ::close(fd);
            QFile script(args.at(u + 2));
            if (!script.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "no script %s\n", qPrintable(args.at(u + 2)));
                return 2;
            }
            rawsql::exec(db, script.readAll().constData());
        }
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
