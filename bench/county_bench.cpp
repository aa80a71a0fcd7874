// County-size benchmark (not a test): the dashboard, start-up and the long
// reports over a county's database (countydb.h), at one size or several.
// Every figure is timed in wall and CPU time (the process's own, all its
// threads) beside a baseline measured in the same rounds, and the median of
// the rounds' own ratios is quoted; with several sizes, how each figure
// grows from one size to the next.
//
//   dashboard  the dashboard's figures (ComputeDashboard) for two
//              selections; its window made, shown and painted; the figures
//              shown; a new selection; a selection seen again. Baselines:
//              the plainest raw passes that compute the same figures for
//              the same selection (the bills per tax type, their parcels,
//              the banking sums, the tax types), on a connection tuned as
//              the program's, and a bare dialog of the same size shown until
//              a paint event of it has been handled. Beside them, the raw
//              pass per tax type as SQLite plans it against the same pass as
//              a plain scan grouped by a sort.
//   startup    the program itself, a child process, from its start to its
//              painted main window (LH_STARTUP_PROBE) on an ordinary day
//              (the last run ended cleanly), after a run that did not end
//              cleanly, and on a backup day. Baseline: bare_start, a child
//              process that opens the file on the raw engine, reads its
//              schema, runs the integrity check on the days the program
//              checks the whole file and paints a window of the main
//              window's size; the two alternate round by round. CPU time is
//              each child's own at its paint.
//   report-pdf, report-preview
//              the unpaid-parcels report of the County bills (the largest),
//              made and printed to a PDF file, or made and shown in the
//              preview window: the time to the first progress, the whole
//              time and the peak memory (VmHWM; run each alone under
//              /usr/bin/time -v for the outside view). Baseline: the raw
//              engine stepping through the report's rows.
//
// The dashboard is measured with the memory map on and then off (every
// connection sized as on a network file system, the raw ones too: its
// figures' names end in "[map off]"); --map-on or --map-off measures one.
//
// Usage: county_bench [--db PATH | --keep FOLDER] [--parcels N[,N...]] [--map-on | --map-off]
//                     [dashboard|startup|report-pdf|report-preview ...]
// Each database is built at /tmp/county-N.db (FOLDER/county-N.db, or PATH
// for one size) when missing and kept.

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"

#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/parcelreports.h"
#include "levyhall/funds/frmdashboard.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/program.h"
#include "platform/db/db.h"
#include "platform/runtime/clock.h"
#include "platform/report/engine.h"
#include "platform/report/layouts.h"
#include "platform/runtime/bench/benchclock.h"
#include "platform/settings/settings.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/prompter.h"
#include "testsupport/officemonitor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using benchclock::Clock;
using benchclock::Rounds;
using benchclock::Span;
using benchtools::line;
using benchtools::PrintingPrompter;
using benchtools::statusMb;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Each figure's medians at each size (and its baseline's), for the growth
// from one size to the next.
std::map<std::string, std::map<int, Span>> grown, grownBaseline;
int currentParcels = 0;
// Read with the memory map off, as in a network folder: the figures' names say so.
bool mapOff = false;

// A figure's line; with a goal in wall time (goalMs), the plainest
// passes' own time beside it where that is beyond the goal on this machine.
void quote(const QString& whatIn, const Rounds& r, const char* goal = nullptr, double goalMs = 0)
{
    const QString what = mapOff ? whatIn + QStringLiteral(" [map off]") : whatIn;
    const double limit = r.baselineMedian().wall;
    line(what, r, goal,
         goalMs > 0 && limit > goalMs ? QStringLiteral("   LIMIT %1 ms: the baseline's own time here, beyond the goal").arg(limit, 0, 'f', 0)
                                      : QString());
    grown[what.toStdString()][currentParcels] = r.median();
    grownBaseline[what.toStdString()][currentParcels] = r.baselineMedian();
}

// Shows a window and runs the event loop until a paint event of it has
// been handled (or a minute has passed: then says so).
void showUntilPainted(QWidget* w)
{
    QEventLoop loop;
    bool painted = false;
    const auto watch = lh::AfterFirstPaint(w, [&] {
        painted = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
    if (!painted)
        std::fprintf(stderr, "%s was never painted\n", qPrintable(w->objectName()));
}

// ---- dashboard ----------------------------------------------------------------------------

// Runs the event loop (not a busy loop) until the dashboard's figures are shown.
void untilShown(frmDashBoard* w)
{
    if (!w->Computing())
        return;
    QEventLoop loop;
    QObject::connect(w, &frmDashBoard::FiguresShown, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

Span timed(const std::function<void()>& work)
{
    Clock c;
    work();
    return c.elapsed();
}

// The plainest raw passes that compute the dashboard's figures for a
// selection, each prepared before the clock on a connection tuned as the
// program's (rawsql::tuneLike): the bills' figures per tax type (Filter
// sums grouped by the type, planned as SQLite plans it: through the
// TaxTypeID index, which on a mapped file beats a plain scan grouped by a
// sort of every bill; both are quoted), the parcels of the bills in each
// state (one group per parcel over the parcel-number index), the banking
// sums and the tax types' names. The raw side sums with Sum(), the
// program with SumMoney (exact). Flags are read as the program reads them
// (rawsql::flagSet: x<>0, the file holding 0, 1 or Null).
class RawFigures {
public:
    RawFigures(rawsql::Database& db, const QByteArrayList& districts, bool normalOnly, bool plainScan = false)
        : patterns_(districts)
    {
        const auto set = rawsql::flagSet;
        const auto clear = rawsql::flagClear;
        QByteArray where = clear("a.Closed");
        if (!districts.isEmpty()) {
            QByteArrayList terms;
            for (int i = 0; i < districts.size(); ++i)
                terms << "a.PARID Like ? Escape '\\'";
            where += " AND (" + terms.join(" OR ") + ")";
        }
        if (normalOnly)
            where += " AND coalesce(a.InterimID,0)<=0";
        const QByteArray pending = set("a.PaymentPending") + " AND " + clear("a.Remitted");
        const QByteArray cleared = set("a.Paid") + " AND " + clear("a.Remitted") + " AND " + clear("a.PaymentPending");
        const QByteArray remitted = set("a.Remitted");
        sqlite3* h = db;
        grouped_.emplace(h, QString::fromUtf8(QByteArray("SELECT a.TaxTypeID, Sum(a.[Tax Amount]), Count(*), ") + "Sum(a.AmountPaid) FILTER (WHERE " + pending +
                                 "), Sum(a.AmountPaid) FILTER (WHERE " + cleared + "), Sum(a.AmountPaid) FILTER (WHERE " + remitted +
                                 "), Count(*) FILTER (WHERE " + pending + "), Count(*) FILTER (WHERE " + cleared +
                                 "), Count(*) FILTER (WHERE " + remitted + ") FROM AssessedValues a" +
                                 (plainScan ? " NOT INDEXED" : "") + " WHERE " + where + " GROUP BY a.TaxTypeID"));
        parcels_.emplace(h, QString::fromUtf8("SELECT Count(*), Sum(p > 0), Sum(c > 0), Sum(r > 0) FROM (SELECT Count(*) FILTER (WHERE " + pending +
                                 ") AS p, Count(*) FILTER (WHERE " + cleared + ") AS c, Count(*) FILTER (WHERE " + remitted +
                                 ") AS r FROM AssessedValues a WHERE " + where + " GROUP BY a.PARID)"));
        banking_.emplace(h, QString::fromUtf8(bankingSums(set, clear)));
        types_.emplace(h, "SELECT ID, GroupName, Type FROM qTaxTypes ORDER BY ID");
        for (int i = 0; i < patterns_.size(); ++i) {
            grouped_->kept(i + 1, patterns_.at(i));
            parcels_->kept(i + 1, patterns_.at(i));
        }
    }
    // Every pass.
    Span run()
    {
        return timed([&] {
            banking_->readByType();
            grouped_->readByType();
            parcels_->readByType();
            types_->readByType();
        });
    }
    Span groupedOnly()
    {
        return timed([&] { grouped_->readByType(); });
    }

private:
    // Checks on hand: on no deposit and not flagged deposited; on their
    // way: on a deposit by either column, and not cleared.
    static QByteArray bankingSums(QByteArray (*set)(const QByteArray&), QByteArray (*clear)(const QByteArray&))
    {
        const QByteArray onHand = "coalesce(BankDepositID,0)=0 AND " + clear("Deposited");
        const QByteArray onTheirWay = "(coalesce(BankDepositID,0)<>0 OR " + set("Deposited") + ") AND " + clear("ClearedBank");
        return "SELECT * FROM (SELECT (SELECT Sum(CashAmount) FROM Payments), (SELECT Sum(CashAmount) FROM Services), "
               "(SELECT Sum(CashAmount) FROM BankDeposits)), "
               "(SELECT Sum(Amount) FILTER (WHERE " + onHand + "), Count(*) FILTER (WHERE " + onHand + "), "
               "Sum(Amount) FILTER (WHERE " + onTheirWay + "), Count(*) FILTER (WHERE " + onTheirWay + "), "
               "Sum(Amount) FILTER (WHERE ServiceID>0), Count(*) FILTER (WHERE ServiceID>0) FROM Checks), "
               "(SELECT Sum(Amount), Count(*) FROM Refunds WHERE " + clear("Sent") + ")";
    }
    QByteArrayList patterns_; // kept while the statements live
    std::optional<rawsql::Statement> grouped_, parcels_, banking_, types_;
};

// Runs the measured work and its baseline of one round, the order
// alternating from round to round.
void round(int i, Rounds& r, const std::function<Span()>& measured, const std::function<Span()>& baseline)
{
    const auto [m, b] = benchclock::inTurn(i, measured, baseline);
    r.add(m, b);
}

void benchDashboard(const QString& path)
{
    // The figures take more rounds than the window: each round is short,
    // and the median of nine ratios holds still on a loaded machine.
    constexpr int kRounds = 5, kFigureRounds = 9;
    std::printf("dashboard, memory map %s (%d rounds of the figures, %d of the window; baseline of the figures: the plainest raw "
                "passes that compute the same figures), %s:\n",
                mapOff ? "off, as in a network folder" : "on", kFigureRounds, kRounds, qPrintable(benchclock::loadText()));
    lh::db::Connection db = lh::db::Connection::open(path);
    SetProgramDatabase(db);
    // The raw statements are prepared before the clock, on a connection of their own.
    rawsql::Database raw(path, rawsql::Database::ReadOnly);
    rawsql::tuneLike(raw, db);
    RawFigures all(raw, {}, false), districts(raw, {"01%", "05%"}, true), normal(raw, {}, true), plain(raw, {}, false, true);
    using lh::engine::BillsToSum;
    struct Selection {
        const char* what;
        const char* districts;
        BillsToSum kind;
        RawFigures* raw;
        const char* goal;
    };
    for (const Selection& sel : {Selection{"figures, all districts, all bills", "ALL", BillsToSum::All, &all, "ratio <= 1.2x"},
                                 Selection{"figures, districts 1,5, normal bills", "1,5", BillsToSum::NormalOnly, &districts,
                                           "ratio <= 1.2x"}}) {
        Rounds r;
        for (int i = 0; i < kFigureRounds; ++i)
            round(i, r, [&] { return timed([&] { lh::engine::ComputeDashboard(db, {QString::fromLatin1(sel.districts), sel.kind}); }); },
                  [&] { return sel.raw->run(); });
        quote(QString::fromLatin1(sel.what), r, sel.goal);
    }
    // The raw bills' pass alone (all), against the same pass of `other`.
    const auto passAgainst = [&](RawFigures& other, const char* about, const QString& what) {
        Rounds r;
        for (int i = 0; i < kFigureRounds; ++i)
            round(i, r, [&] { return all.groupedOnly(); }, [&] { return other.groupedOnly(); });
        std::printf("%s", about);
        quote(what, r);
    };
    // As SQLite plans it against a plain scan grouped by a sort: what the
    // figures' own plan was chosen by.
    passAgainst(plain,
                "  (the raw pass per tax type through the TaxTypeID index against the same pass as a plain scan of the\n"
                "   table grouped by a sort)\n",
                QStringLiteral("raw: tax types' pass, index walk vs plain scan"));

    // A bare dialog made, shown and painted: what any window takes.
    const auto bare = [] {
        return timed([] {
            QDialog dialog;
            dialog.setObjectName(QStringLiteral("bare dialog"));
            dialog.resize(1000, 640);
            showUntilPainted(&dialog);
        });
    };
    lh::SaveSetting(LevyhallTitle(), lh::stored::DashboardDistricts, QStringLiteral("ALL"));
    Rounds up, figures, fresh, back;
    for (int i = 0; i < kRounds; ++i) {
        // Every showing reads afresh on a new connection of the screen; the
        // window is made anew each time (the program makes it once).
        Span upSpan, figuresSpan, freshSpan, backSpan;
        const auto measured = [&] {
            Clock c;
            auto* w = new frmDashBoard;
            showUntilPainted(w);
            upSpan = c.elapsed();
            untilShown(w);
            figuresSpan = c.elapsed();
            auto choose = [&](int index) {
                return timed([&] {
                    w->cboInterims->setCurrentIndex(index);
                    emit w->cboInterims->activated(index);
                    untilShown(w);
                });
            };
            freshSpan = choose(1);
            backSpan = choose(0);
            w->close();
            delete w;
            QCoreApplication::processEvents();
        };
        Span bareSpan, allSpan, normalSpan;
        const auto baseline = [&] {
            bareSpan = bare();
            allSpan = all.run();
            normalSpan = normal.run();
        };
        if (i % 2) {
            baseline();
            measured();
        } else {
            measured();
            baseline();
        }
        up.add(upSpan, bareSpan);
        figures.add(figuresSpan, {bareSpan.wall + allSpan.wall, bareSpan.cpu + allSpan.cpu});
        fresh.add(freshSpan, normalSpan);
        back.add(backSpan, bareSpan);
    }
    std::printf("  (baselines of the window: a bare dialog of the same size shown until painted; the figures shown: that\n"
                "   and the raw passes; a new selection: the raw passes alone, SQL only, no paint)\n");
    quote(QStringLiteral("window made, shown and painted"), up, "< 300 ms at 100k");
    quote(QStringLiteral("figures shown"), figures, "< 500 ms at 100k, < 1500 ms at 300k", currentParcels <= 100000 ? 500 : 1500);
    quote(QStringLiteral("new selection: Normal Bills Only"), fresh, "< 1500 ms", 1500);
    quote(QStringLiteral("seen again: ALL Bills (bare dialog)"), back, "< 10 ms");
    SetProgramDatabase(lh::db::Connection());
    db.close();
}

// ---- start-up -------------------------------------------------------------------------------

// What a child process said when its window was painted: the wall time
// from before its start, its own CPU time then, and its window's size.
struct Painted {
    Span span;
    QSize size;
    bool ok = false;
};

// Starts a program and waits for its "painted <CPU ms> <width>x<height>"
// line. `kill`: then it is killed as a power cut stops it, else it is let
// finish (a backup's archive is written before it ends).
Painted startChild(const QString& program, const QStringList& args, const QProcessEnvironment& env, bool kill)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    Painted out;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray said;
    while (!said.contains('\n') && p.waitForReadyRead(300000))
        said += p.readAllStandardOutput();
    const double wall = ms(t);
    const QList<QByteArray> v = said.trimmed().split(' ');
    if (v.size() == 3 && v[0] == "painted") {
        const QList<QByteArray> wh = v[2].split('x');
        out = {{wall, v[1].toDouble()}, QSize(wh.value(0).toInt(), wh.value(1).toInt()), true};
    } else {
        std::fprintf(stderr, "%s said no painted window (%s)\n", qPrintable(program), said.constData());
        kill = true;
    }
    if (kill)
        p.kill();
    p.waitForFinished(600000);
    return out;
}

void setBackupDue(const QString& path, const QString& folder, bool due)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    SetPreference(QStringLiteral("BackupPath"), folder, db);
    SetPreference(QStringLiteral("Backuphours"), 24, db);
    SetPreference(QStringLiteral("LastBackup"), due ? lh::naive(QDate(2000, 1, 1)) : lh::appClock().now(), db);
    db.close();
}

void benchStartup(const QString& path, const QString& settingsRoot)
{
    constexpr int kRounds = 3;
    std::printf("start-up, from the process's start to the painted main window (%d rounds; baseline: bare_start):\n", kRounds);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = QDir(folder).filePath(QStringLiteral("levyhall"));
    const QString bareProgram = QDir(folder).filePath(QStringLiteral("bare_start"));
    QTemporaryDir scratch;
    const QString backups = QDir(scratch.path()).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    // The child's own folders, so that no other run of the program on this
    // machine is met (its one-instance lock, its data folder).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM")); // this process's screen
    env.insert("LH_SETTINGS_DIR", settingsRoot);
    for (const char* v : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString d = QDir(scratch.path()).filePath(QString::fromLatin1(v));
        QDir().mkpath(d);
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(v), d);
    }
    lh::SaveSetting(LevyhallTitle(), lh::stored::DataBaseLocation, path);
    QProcessEnvironment endEnv = env, stayEnv = env;
    endEnv.insert("LH_STARTUP_PROBE", QStringLiteral("end"));
    stayEnv.insert("LH_STARTUP_PROBE", QStringLiteral("stay"));

    // The file as the bench left it is checked once; the run ends cleanly.
    setBackupDue(path, backups, false);
    const Painted first = startChild(program, {}, endEnv, false);
    if (!first.ok)
        return;
    const QStringList size = {QString::number(first.size.width()), QString::number(first.size.height())};
    const auto bare = [&](bool check) {
        return startChild(bareProgram, QStringList{path} + size + (check ? QStringList{QStringLiteral("check")} : QStringList{}),
                          env, false)
            .span;
    };
    const auto measure = [&](const char* what, bool check, const std::function<void()>& before, const char* goal) {
        Rounds r;
        for (int i = 0; i < kRounds; ++i)
            round(
                i, r,
                [&] {
                    before();
                    return startChild(program, {}, endEnv, false).span;
                },
                [&] { return bare(check); });
        quote(QString::fromLatin1(what), r, goal);
    };
    measure("ordinary day (the last run ended cleanly)", false, [] {}, "< 1000 ms at 100k, < 2000 ms at 300k");
    measure("after a run that did not end cleanly", true, [&] { startChild(program, {}, stayEnv, true); }, nullptr);
    measure("backup day", true,
            [&] {
                setBackupDue(path, backups, true);
                QDir(backups).removeRecursively();
                QDir().mkpath(backups);
            },
            "< 2000 ms at 300k");
    setBackupDue(path, backups, false);
    startChild(program, {}, endEnv, false);
}

// ---- report ---------------------------------------------------------------------------------

// The unpaid-parcels report of the County bills, the largest there is:
// made and printed to a PDF file, or shown in the preview window (whose
// pages are made as the window opens), as the program does. Run each in
// a process of its own for its peak memory.
void benchReport(const QString& path, const QString& pdf, bool preview)
{
    std::printf("report (%s; one round, for the peak memory):\n", preview ? "preview window" : "PDF file");
    // Flags read as the program reads them (rawsql::flagClear).
    const QByteArray rawSql =
        "SELECT a.PARID, (SELECT o.[Owner 1] FROM qCurrentOwners o WHERE o.PARID = a.PARID), pc.Location, a.FiscalYear, "
        "a.Interim, a.[Tax Amount] "
        "FROM AssessedValues a LEFT JOIN Parcels pc ON pc.ParID = a.PARID WHERE " + rawsql::flagClear("a.Paid") + " AND " +
        rawsql::flagClear("a.PaymentPending") + " AND " + rawsql::flagClear("a.Closed") +
        " AND a.TaxTypeID=1 AND a.FiscalYear=2026 ORDER BY a.PARID, a.ID";
    rawsql::Database rawDb(path, rawsql::Database::ReadOnly);
    rawsql::Statement rawRowsOfReport(rawDb, rawSql.constData());
    qint64 rows = 0;
    const Span raw = timed([&] { rows = rawRowsOfReport.readByType(); });
    std::printf("  (baseline: the raw engine stepping through the report's %lld rows)\n", rows);
    const double before = statusMb("VmRSS:");
    lh::db::Connection db = lh::db::Connection::open(path);
    Clock c;
    std::optional<Span> first;
    Span read;
    qint64 steps = 0;
    lh::report::ProgressCallback progress = [&](const lh::report::Progress&) {
        if (!first)
            first = c.elapsed();
        ++steps;
        return true;
    };
    int pages = 0;
    {
        const lh::report::UnpaidParcelsJob job =
            *lh::engine::MakeUnpaidParcelsJob(db, 1, 2026, lh::report::UnpaidParcelsOrder::ParcelId, QDate(2026, 9, 1), progress);
        read = c.elapsed();
        if (preview) {
            lh::report::PreviewEngine engine;
            QTimer close;
            QObject::connect(&close, &QTimer::timeout, [&] {
                if (QWidget* w = QApplication::activeModalWidget(); w && w->inherits("lh::report::PreviewWindow"))
                    w->close();
            });
            close.start(20);
            engine.Preview(job);
        } else {
            pages = lh::report::WritePdf(job, pdf, progress);
        }
    }
    const Span all = c.elapsed();
    auto note = [](const QString& what, const Span& value, const Span& baseline, const char* goal = nullptr) {
        line(what, value, baseline, goal);
        grown[what.toStdString()][currentParcels] = value;
    };
    note(QStringLiteral("first progress"), first.value_or(Span{}), raw, "< 500 ms at 300k");
    note(QStringLiteral("rows read"), read, raw);
    if (preview)
        note(QStringLiteral("rows read and the preview window made"), all, raw);
    else
        note(QStringLiteral("rows read and the pages printed to PDF"), all, raw);
    std::printf("  %d pages; progress heard %lld times\n", pages, steps);
    std::printf("  memory: resident before %.1f MB, peak (VmHWM) %.1f MB   goal peak < 150 MB at 300k\n", before, statusMb("VmHWM:"));
    db.close();
}

// How each figure grew from one size to the next: the ratio of the
// medians and its exponent (1 = linear, below 1 = better than linear), in
// wall and in CPU time.
void printGrowth(const QList<int>& sizes)
{
    for (int k = 1; k < sizes.size(); ++k) {
        const int n0 = sizes[k - 1], n1 = sizes[k];
        const double scale = std::log(double(n1) / n0);
        std::printf("growth from %d to %d parcels: time ratio and exponent (1 = linear)\n", n0, n1);
        for (const auto& [name, bySize] : grown) {
            const auto a = bySize.find(n0), b = bySize.find(n1);
            if (a == bySize.end() || b == bySize.end() || a->second.wall <= 0 || a->second.cpu <= 0)
                continue;
            const double wall = b->second.wall / a->second.wall, cpu = b->second.cpu / a->second.cpu;
            // Beside it the baseline's own growth, where the figure has one.
            QString base;
            const auto& baseline = grownBaseline[name];
            const auto a0 = baseline.find(n0), b0 = baseline.find(n1);
            if (a0 != baseline.end() && b0 != baseline.end() && a0->second.wall > 0 && b0->second.wall > 0)
                base = QStringLiteral("   baseline's wall exponent %1").arg(std::log(b0->second.wall / a0->second.wall) / scale, 5, 'f', 2);
            std::printf("  %-46s wall %7.2fx (exponent %5.2f)   CPU %7.2fx (exponent %5.2f)%s\n", name.c_str(), wall,
                        std::log(wall) / scale, cpu, std::log(std::max(cpu, 1e-6)) / scale, qPrintable(base));
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir monitor;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lh::test::UseOfficeMonitor(monitor.path()); // the tests' screen, for this process and its children
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Levyhall"));
    QCoreApplication::setApplicationName(QStringLiteral("Levyhall"));
    PrintingPrompter prompter;
    lh::setPrompter(&prompter);
    QTemporaryDir settings;
    lh::setSettingsRoot(settings.path());

    // [--db PATH | --keep FOLDER] [--parcels N[,N...]] [STEP ...]
    QString db, keep = QStringLiteral("/tmp");
    QList<int> sizes;
    QStringList steps;
    QList<bool> maps = {true, false};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            db = args.at(++i);
        else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size())
            keep = args.at(++i);
        else if (args.at(i) == QLatin1String("--map-on"))
            maps = {true};
        else if (args.at(i) == QLatin1String("--map-off"))
            maps = {false};
        else if (args.at(i) == QLatin1String("--parcels") && i + 1 < args.size())
            for (const QString& n : args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts))
                sizes << std::max(1000, n.toInt());
        else
            steps << args.at(i);
    }
    if (sizes.isEmpty())
        sizes << 100000;
    if (!db.isEmpty() && sizes.size() > 1) {
        std::fprintf(stderr, "--db takes one size\n");
        return 2;
    }
    if (steps.isEmpty())
        steps = {QStringLiteral("dashboard"), QStringLiteral("startup"), QStringLiteral("report-pdf")};
    std::printf("%s\n", qPrintable(benchclock::loadText()));

    QTemporaryDir scratch;
    for (const int parcels : sizes) {
        currentParcels = parcels;
        const QString path = QFileInfo(db.isEmpty() ? QStringLiteral("%1/county-%2.db").arg(keep).arg(parcels) : db).absoluteFilePath();
        BuildCountyDatabase(path, parcels);
        std::printf("county database %s: %d parcels (%.0f MB)\n", qPrintable(path), parcels, double(QFileInfo(path).size()) / 1e6);
        for (const QString& step : steps) {
            if (step == QLatin1String("dashboard")) {
                for (const bool map : maps) {
                    mapOff = !map;
                    lh::db::SizeCachesAsOnAShare(mapOff);
                    benchDashboard(path);
                }
                mapOff = false;
                lh::db::SizeCachesAsOnAShare(false);
            }
            else if (step == QLatin1String("startup"))
                benchStartup(path, settings.path());
            else if (step == QLatin1String("report") || step == QLatin1String("report-pdf"))
                benchReport(path, scratch.filePath(QStringLiteral("report.pdf")), false);
            else if (step == QLatin1String("report-preview"))
                benchReport(path, QString(), true);
            else
                std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
            std::fflush(stdout);
        }
    }
    printGrowth(sizes);
    benchclock::printProcess();
    return 0;
}
