// month_run: plays a month at the office against one database file and
// checks its books.
//
//   month_run [--seed N] [--size PARCELS] [--share K/N] [--check-only] DATABASE
//
// A missing DATABASE is created with the sample lookups and the county and
// school files of PARCELS parcels (96 unless told) imported into it. Then
// this workstation's share of the month is played (all of it without
// --share) and the ledger is checked. Every fault found is printed on its own
// line; the status is 0 when the books tie out, 1 when they do not, 2 for
// bad arguments or an error that stopped the month.

#include "levyhall/shell/rules/officefile.h"
#include "platform/runtime/error.h"
#include "plugins/common/importengine.h"
#include "tests/month/ledger.h"
#include "tests/month/month.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: month_run [--seed N] [--size PARCELS] [--share K/N] [--check-only] DATABASE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    lh::month::MonthOptions o;
    bool checkOnly = false;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--check-only")) {
            checkOnly = true;
        } else if (a == QLatin1String("--seed") && i + 1 < args.size()) {
            o.seed = args.at(++i).toUInt(&ok);
        } else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            o.size = args.at(++i).toInt(&ok);
            ok = ok && o.size > 0 && o.size <= 100000;
        } else if (a == QLatin1String("--share") && i + 1 < args.size()) {
            const QStringList kn = args.at(++i).split(QLatin1Char('/'));
            bool ok2 = false;
            if (kn.size() == 2) {
                o.share = kn.at(0).toInt(&ok);
                o.shares = kn.at(1).toInt(&ok2);
            }
            ok = ok && ok2 && o.shares > 0 && o.share >= 0 && o.share < o.shares;
        } else if (a == QLatin1String("--samples") && i + 1 < args.size()) {
            o.samples = args.at(++i);
        } else if (!a.startsWith(QLatin1Char('-')) && path.isEmpty()) {
            path = a;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (path.isEmpty())
        return usage();

    QStringList faults;
    try {
        QElapsedTimer timer;
        timer.start();
        lh::month::SetUpDatabase(path, o);
        lh::db::Connection db = OpenOfficeFile(path);
        db.setBusyTimeout(30000);
        if (!checkOnly) {
            const lh::month::MonthReport report = lh::month::PlayMonth(db, o);
            std::printf("month: %s in %lld ms\n", qPrintable(report.summary()), qint64(timer.elapsed()));
            faults << report.faults;
        }
        faults << lh::month::CheckLedger(db);
    } catch (const lh::Error& e) {
        std::fprintf(stderr, "month_run: error %ld: %s\n", e.number(), qPrintable(e.description()));
        return 2;
    } catch (const lh::imports::ImportRefusal& r) {
        std::fprintf(stderr, "month_run: import refused: %s\n", qPrintable(r.Text));
        return 2;
    }
    for (const QString& f : faults)
        std::printf("FAULT: %s\n", qPrintable(f));
    std::fflush(stdout);
    return faults.isEmpty() ? 0 : 1;
}
