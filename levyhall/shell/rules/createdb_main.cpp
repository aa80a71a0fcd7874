// levyhall-createdb [--sample DIR] PATH
// Creates a blank Levyhall database at PATH. Never overwrites: an existing
// file is left alone and the program ends with status 1. With --sample, the
// sample lookup rows of DIR are loaded.

#include "levyhall/shell/rules/schema.h"
#include "platform/runtime/error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: levyhall-createdb [--sample DIR] PATH\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString sample;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sample")) {
            if (i + 1 >= args.size())
                return usage();
            sample = args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("-"))) {
            return usage();
        } else if (path.isEmpty()) {
            path = args.at(i);
        } else {
            return usage();
        }
    }
    if (path.isEmpty())
        return usage();
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "levyhall-createdb: %s exists already; nothing was written\n", qPrintable(path));
        return 1;
    }
    try {
        lh::db::Connection db = CreateBlankDatabase(path, [&](lh::db::Connection& made) {
            if (!sample.isEmpty())
                std::printf("%d sample rows loaded\n", LoadSampleLookups(made, sample));
        });
        db.close();
        std::printf("created %s\n", qPrintable(path));
        return 0;
    } catch (const lh::Error& e) {
        std::fprintf(stderr, "levyhall-createdb: error %ld: %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
}
