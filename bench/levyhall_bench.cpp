// Levyhall benchmark (not a test): times what a clerk waits for on a large
// database and prints one line per measurement, beside its baseline measured
// in the same run and their ratio:
//   finder    the raw engine stepping through qFind's rows, every column,
//             prepared before the clock, paired round by round
//   select    Ctrl+A, the selection painted, and selectedRows() in a bare
//             table view over a model of as many rows, in paired rounds
//   combo     the raw engine reading the table's two columns into a list
//             of lines reserved before the clock, the statement prepared
//             before it; a bare combo box of a screenful of lines dropped
//             down
//   plugin    a child process writing as many bytes, read whole from its pipe
//   deposit   the statements the deposit screen's load runs (the next deposit
//             number, the checks no deposit holds, the cash on hand), each
//             once on the raw engine, prepared before the clock
//
//   finder    the record finder opened over qFind (the parcel search list),
//             as the parcel-number entry opens it, to its grid painted: the
//             first opening (and its memory), then opened again after
//             Cancel, in paired rounds
//   select    Ctrl+A in that finder's grid, then selectedRows()
//   combo     a property-sheet combo list filled from a table of 40,000
//             rows, and one of 100,000 rows (the parcels), then dropped
//             down, in paired rounds
//   plugin    a plug-in call whose answer follows 80 MB of stray output
//   deposit   the deposit screen opened (loaded, shown and painted) over a
//             county's database, and its Update (the notice of a posted
//             payment), in paired rounds
//
// Usage: levyhall_bench [--db PATH] [--county PATH] [--parcels N] [finder|select|combo|plugin|deposit ...]
// Without a step name every step runs. The database of N parcels (100,000
// by default), each with an owner, is built at PATH when no file is there
// (and kept), else in a temporary folder. The deposit step runs over a
// county's database of N parcels (bench/countydb.h: about 10,000 checks no
// deposit holds at 300,000 parcels), at PATH of --county or
// /tmp/county-N.db, built there when missing and kept.

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "controls/gridwell/fields.h"
#include "controls/gridwell/kopropertycontrol.h"
#include "levyhall/engine/billrules.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/navigation/frmfilter.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/automation/automation.h"
#include "platform/db/db.h"
#include "platform/grid/grid.h"
#include "platform/ui/prompter.h"
#include "testsupport/officemonitor.h"

#include <QAbstractTableModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using benchtools::PrintingPrompter;
using benchtools::statusMb;
using benchtools::resetPeak;

using benchtools::parcelId;

using benchtools::line;
using benchtools::Paired;
using benchtools::timeOf;
using benchtools::Timing;

// One measurement beside its baseline, both in seconds.
void report(const QString& what, double seconds, double baselineSeconds, const QString& note = {})
{
    line(what, seconds * 1e3, baselineSeconds * 1e3, nullptr, note);
}

// One round of a figure and its baseline, the baseline first in odd rounds.
template <class Measured, class Baseline>
void pairOnce(Paired& rounds, int round, const Measured& measured, const Baseline& baseline)
{
    const auto [m, b] = benchclock::inTurn(round, [&] { return timeOf(measured); }, [&] { return timeOf(baseline); });
    rounds.add(m, b);
}

void buildDatabase(const QString& path, int parcels)
{
    QElapsedTimer t;
    t.start();
    lh::db::Connection db = CreateBlankDatabase(path);
    lh::db::Transaction tx(db);
    const QDateTime when(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < parcels; ++i) {
        const QString id = parcelId(i);
        db.execute("Insert Into Parcels (ParID, Dist, [Paddr 1], [Paddr 2], [Paddr 3], Location, Book, Page) "
                   "Values (?,?,?,?,?,?,?,?)",
                   {id, QString::number(i % 20 + 1), QStringLiteral("%1 Main Street").arg(i % 9000 + 1),
                    QStringLiteral("Apartment %1").arg(i % 40), QStringLiteral("Levy Town PA 1%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                    QStringLiteral("Lot %1 Ridge Road").arg(i), 100 + i % 900, i % 500 + 1});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?,?,?)",
                   {id, QStringLiteral("OWNER %1").arg(parcels - i), when});
    }
    db.execute("Create Table ComboRows (ID INTEGER PRIMARY KEY, Code VARCHAR(10), Descr VARCHAR(50))");
    for (int i = 0; i < 40000; ++i)
        db.execute("Insert Into ComboRows (Code, Descr) Values (?,?)",
                   {QStringLiteral("C%1").arg(i), QStringLiteral("Choice number %1").arg(i)});
    tx.commit();
    db.close();
    std::printf("database: %d parcels built in %.2f s (%s)\n", parcels, t.nsecsElapsed() / 1e9, qPrintable(path));
}

struct Finder {
    frmFilter f;
    // Shown over the parcel search list and handled until its grid has been
    // painted (at most a minute).
    void open()
    {
        f.setProperty("RS", QStringLiteral("SELECT *  FROM qFind"));
        f.setProperty("Title", QStringLiteral("Select Parcel from the list below"));
        f.setProperty("FieldDefs", QStringLiteral("PARID~20|Owner's~40~L|Address 1~30~L|Address 2~30~L|"
                                                  "Address 3~30~L|Location~30~l|Book~10~l|Page~10~l"));
        benchtools::PaintSeen painted(f.grid()->view()->viewport());
        f.show();
        benchtools::untilPainted(painted);
    }
};

// The record finder over qFind opened as the parcel-number entry opens it,
// to its grid painted, paired round by round with the raw engine stepping
// through qFind's rows (prepared before the clock, every column read by its
// type; the finder does not read every row before it shows, so the ratio
// lies below 1): the first opening of a run (with its memory), then the
// window kept, as the program keeps it, and shown again after Cancel.
void benchFinder(const QString& path)
{
    rawsql::Database raw(path, rawsql::Database::ReadOnly);
    rawsql::tuneLike(raw, ProgramDatabase());
    rawsql::Statement rows(raw, "SELECT * FROM qFind");
    auto* finder = new Finder;
    Paired first, again;
    const double before = statusMb("VmRSS:");
    resetPeak();
    pairOnce(first, 0, [&] { finder->open(); }, [&] { rows.readByType(); });
    const QString memory = QStringLiteral("   (%1 rows; resident +%2 MB, peak +%3 MB)")
                               .arg(finder->f.grid()->rowCount())
                               .arg(statusMb("VmRSS:") - before, 0, 'f', 1)
                               .arg(statusMb("VmHWM:") - before, 0, 'f', 1);
    for (int round = 0; round < 5; ++round) {
        finder->f.btnCancel_Click();
        QCoreApplication::processEvents();
        pairOnce(again, round, [&] { finder->open(); }, [&] { rows.readByType(); });
    }
    line("finder over qFind, first opening, painted", first, nullptr, memory);
    line("finder over qFind, opened again, painted", again);
    finder->f.btnCancel_Click();
    delete finder;
}

// A model of so many rows and columns holding nothing: what a bare table
// view selects over.
class BareModel : public QAbstractTableModel {
public:
    BareModel(int rows, int columns) : rows_(rows), columns_(columns) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int rows_, columns_;
};

// Ctrl+A in a table view and the selection painted, then its selected
// rows read: the selection is cleared and painted before the clock.
std::pair<Timing, Timing> selectAll(QTableView* view, const std::function<qsizetype()>& selectedRows)
{
    view->clearSelection();
    view->setFocus();
    view->viewport()->repaint();
    Timing all = timeOf([&] {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        view->viewport()->repaint();
    });
    qsizetype n = 0;
    const Timing read = timeOf([&] { n = selectedRows(); });
    if (n != view->model()->rowCount())
        std::printf("  (%lld of %d rows selected)\n", qlonglong(n), view->model()->rowCount());
    return {all, read};
}

// Ctrl+A in the finder's grid over the parcel search list, paired round by
// round with a bare table view over a model of as many rows and columns
// holding nothing.
void benchSelect()
{
    Finder finder;
    finder.open();
    QTableView* view = finder.f.grid()->view();
    BareModel model(finder.f.grid()->rowCount(), view->model()->columnCount());
    QTableView bare;
    bare.setModel(&model);
    bare.setSelectionBehavior(QAbstractItemView::SelectRows);
    bare.resize(view->size());
    bare.show();
    QCoreApplication::processEvents();
    Paired all, read;
    for (int round = 0; round < 3; ++round) {
        const auto grid = [&] { return selectAll(view, [&] { return qsizetype(finder.f.grid()->selectedRows().size()); }); };
        const auto plain = [&] { return selectAll(&bare, [&] { return bare.selectionModel()->selectedRows().size(); }); };
        const auto [m, b] = benchclock::inTurn(round, grid, plain);
        all.add(m.first, b.first);
        read.add(m.second, b.second);
    }
    const QString note = QStringLiteral("   (%1 finder rows)").arg(finder.f.grid()->rowCount());
    line("grid selection: Ctrl+A, painted", all, nullptr, note);
    line("grid selection: selectedRows()", read, nullptr, note);
}

void benchCombo(const QString& path)
{
    struct Case {
        const char* what;
        QString table, list, value;
    };
    const Case cases[] = {
        {"40,000-row table", QStringLiteral("ComboRows"), QStringLiteral("Descr"), QStringLiteral("Code")},
        {"parcels", QStringLiteral("Parcels"), QStringLiteral("Location"), QStringLiteral("ParID")},
    };
    for (const Case& c : cases) {
        const QString def = QStringList{QStringLiteral("ADDFIELD Big"), QStringLiteral("TYPE=COMBO"), QStringLiteral("DB=") + path,
                                        QStringLiteral("TABLE=") + c.table, QStringLiteral("LISTFIELD=") + c.list,
                                        QStringLiteral("VALUEFIELD=") + c.value, QStringLiteral("ENDFIELD")}
                                .join(QStringLiteral("\r\n"));
        rawsql::Database raw(path, rawsql::Database::ReadOnly);
        {
            lh::db::Connection tuned = lh::db::Connection::open(path);
            rawsql::tuneLike(raw, tuned);
        }
        rawsql::Statement rows(raw, QStringLiteral("SELECT [%1], [%2] FROM [%3]").arg(c.value, c.list, c.table));
        // The raw fill: each row's two texts into a list of lines whose
        // room is reserved before the clock, as a list read whole takes them.
        const qint64 count = benchtools::rawRows(path, QStringLiteral("SELECT 1 FROM [%1]").arg(c.table).toUtf8().constData());
        std::vector<std::pair<QString, QString>> lines;
        const auto rawFill = [&] {
            lines.clear();
            while (rows.next())
                lines.emplace_back(rows.string(0), rows.string(1));
            return int(lines.size());
        };
        Paired filled, opened;
        int entries = 0, read = 0;
        for (int round = 0; round < 3; ++round) {
            QWidget window;
            auto* sheet = new koPropertyControl(&window);
            sheet->resize(400, 300);
            window.show();
            QCoreApplication::processEvents();
            lines = {};
            lines.reserve(size_t(count));
            pairOnce(filled, round, [&] { sheet->ReadDef(def); }, [&] { read = rawFill(); });
            Field* field = sheet->Fields().Count() > 0 ? sheet->Fields().Item(1) : nullptr;
            entries = field ? field->DropDownValues().Count() : 0;
            QComboBox* list = field ? window.findChild<QComboBox*>() : nullptr;
            if (!list)
                continue;
            // The list dropped down and painted, against a bare combo box
            // holding the screenful of lines a drop-down shows.
            QComboBox bare(&window);
            for (int i = 0; i < bare.maxVisibleItems(); ++i)
                bare.addItem(list->itemText(i));
            const auto drop = [](QComboBox* box) {
                box->showPopup();
                QCoreApplication::processEvents();
                box->view()->viewport()->repaint();
                box->hidePopup();
            };
            pairOnce(opened, round, [&] { drop(list); }, [&] { drop(&bare); });
        }
        line(QStringLiteral("combo list from the %1: filled").arg(QLatin1String(c.what)), filled, "< 300 ms at 100,000 rows",
             QStringLiteral("   (%1 entries; baseline: %2 rows read raw into a reserved list)").arg(entries).arg(read));
        line(QStringLiteral("combo list from the %1: dropped down").arg(QLatin1String(c.what)), opened, nullptr,
             QStringLiteral("   (baseline: a bare combo box of a screenful of lines)"));
    }
}

void benchPlugin()
{
    const qint64 stray = 80LL * 1000 * 1000;
    qputenv("LH_PROBE_EARLY", QByteArray("prelude:") + QByteArray::number(stray));
    qputenv("LH_PROBE_ANSWER", "True");
    lh::automation::CallOptions options;
    options.timeoutMs = 600000;
    QElapsedTimer t;
    t.start();
    try {
        const bool answer = lh::automation::PluginObject(QStringLiteral("Probe.PF"))
                                .call(QStringLiteral("Method1"), {QStringLiteral("<Parameters/>"), QStringLiteral("site")}, options);
        const double s = t.nsecsElapsed() / 1e9;
        // The pipe's own pace: a child process writing as many bytes, read whole.
        QProcess child;
        qint64 got = 0;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { got += child.readAllStandardOutput().size(); });
        t.restart();
        child.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(stray), QStringLiteral("/dev/zero")});
        child.waitForStarted();
        while (child.state() != QProcess::NotRunning)
            child.waitForReadyRead(1000);
        got += child.readAllStandardOutput().size();
        const double raw = t.nsecsElapsed() / 1e9;
        report(QStringLiteral("plug-in answer after %1 MB of stray output").arg(stray / 1000000), s, raw,
               QStringLiteral("   (answer %1; baseline read %2 MB)")
                   .arg(answer ? QStringLiteral("True") : QStringLiteral("False"))
                   .arg(got / 1000000));
    } catch (const lh::Error& e) {
        std::printf("plug-in call failed after %.3f s: %ld %s\n", t.nsecsElapsed() / 1e9, e.number(), qPrintable(e.description()));
    }
    qunsetenv("LH_PROBE_EARLY");
}

// The deposit screen opened over a county's database, and its Update,
// each paired round by round with the statements its load runs on the raw
// engine (the same texts, prepared before the clock, every column read by
// its type).
void benchDeposit(const QString& county, int parcels)
{
    BuildCountyDatabase(county, parcels);
    lh::db::Connection db = lh::db::Connection::open(county);
    SetProgramDatabase(db);
    {
        rawsql::Database raw(county, rawsql::Database::ReadOnly);
        rawsql::tuneLike(raw, db);
        rawsql::Statement number(raw, "Select Max(DepositNumber) From BankDeposits");
        rawsql::Statement checks(raw, "Select ID, Number, Amount, Owner, DateReceived From Checks "
                                      "Where (BankDepositID=0 Or BankDepositID Is Null) Order By ID");
        rawsql::Statement cash(raw, "Select (Select Sum(CashAmount) From Payments), (Select Sum(CashAmount) From Services), "
                                    "(Select Sum(CashAmount) From BankDeposits)");
        int rows = 0;
        const auto baseline = [&] {
            number.readByType();
            rows = checks.readByType();
            cash.readByType();
        };
        Paired open, update;
        for (int round = 0; round < 5; ++round) {
            frmMakeDeposit* screen = nullptr;
            const auto opening = [&] {
                screen = new frmMakeDeposit;
                screen->show();
                QCoreApplication::processEvents();
                screen->repaint();
            };
            const auto updating = [&] {
                screen->Update();
                screen->repaint();
            };
            pairOnce(open, round, opening, baseline);
            pairOnce(update, round, updating, baseline);
            delete screen;
            QCoreApplication::processEvents();
        }
        // The engine's two reads of the load, each beside its own statement.
        Paired checksRead, cashRead;
        for (int round = 0; round < 5; ++round) {
            pairOnce(checksRead, round, [&] { (void)lh::engine::ReadUndepositedChecks(db); }, [&] { checks.readByType(); });
            pairOnce(cashRead, round, [&] { (void)GetCashOnHand(db); }, [&] { cash.readByType(); });
        }
        const QString note = QStringLiteral("   (%1 checks on hand, %2 parcels)").arg(rows).arg(parcels);
        line("deposit screen opened", open, "< 200 ms at 300,000 parcels", note);
        line("deposit screen Update", update, nullptr, note);
        line("deposit: the checks no deposit holds", checksRead);
        line("deposit: cash on hand (SumMoney; raw Sum)", cashRead);
    }
    SetProgramDatabase(lh::db::Connection());
    db.close();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir monitor;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lh::test::UseOfficeMonitor(monitor.path()); // the tests' screen
    QApplication app(argc, argv);
    PrintingPrompter prompter;
    lh::setPrompter(&prompter);

    const benchtools::Arguments args = benchtools::parseArguments(app.arguments().mid(1));
    QString path = args.db;
    const int parcels = args.parcels;
    QStringList steps = args.steps;
    if (steps.isEmpty())
        steps = {QStringLiteral("finder"), QStringLiteral("select"), QStringLiteral("combo"), QStringLiteral("plugin"),
                 QStringLiteral("deposit")};

    QTemporaryDir scratch;
    // The deposit step reads only the county's database.
    const bool ownSteps = steps.size() != steps.count(QLatin1String("deposit"));
    if (path.isEmpty())
        path = scratch.filePath(QStringLiteral("Bench.db"));
    path = QFileInfo(path).absoluteFilePath();
    if (ownSteps && !QFileInfo::exists(path))
        buildDatabase(path, parcels);

    const bool needDb = steps.contains(QLatin1String("finder")) || steps.contains(QLatin1String("select"));
    lh::db::Connection db;
    if (needDb) {
        db = lh::db::Connection::open(path);
        SetProgramDatabase(db);
    }
    for (const QString& step : steps) {
        if (step == QLatin1String("finder"))
            benchFinder(path);
        else if (step == QLatin1String("select"))
            benchSelect();
        else if (step == QLatin1String("combo"))
            benchCombo(path);
        else if (step == QLatin1String("plugin"))
            benchPlugin();
        else if (step == QLatin1String("deposit"))
            benchDeposit(QFileInfo(args.county.isEmpty() ? QStringLiteral("/tmp/county-%1.db").arg(parcels) : args.county)
                             .absoluteFilePath(),
                         parcels);
        else
            std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
        std::fflush(stdout);
    }
    if (needDb) {
        SetProgramDatabase(lh::db::Connection());
        db.close();
    }
    benchclock::printProcess();
    return 0;
}
