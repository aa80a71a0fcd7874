// Remittance benchmark (not a test): the remittance builder and its screen
// on databases of 10,000, 100,000 and 300,000 parcels, and how each figure
// grows with the list.
//
// Each database: PARCELS parcels with an owner and three bills (County and
// Municipal in one tax group, School in another); nine parcels in ten paid,
// one payment per parcel posted on one of 60 days. The builder lists the
// County bills of the year (0.9 x PARCELS).
//
// Engine figures stand beside their baseline: the bare SQL of the same work
// run on the raw engine in the same run, every value bound before the clock
// (over the Municipal bills, which are as many, so that the two never touch
// the same rows). Screen figures (offscreen): the Build click, the longest
// time the window does not answer in the 2 s after it, a mark typed in the
// grid, the 250 ms refresh of the totals, Select All. The pause after Build
// is the longest gap between the ticks of a 1 ms timer (the machine's other
// work shows in it too); the window blocks only while it handles an event,
// and the longest event handled in those 2 s is given beside it.
//
// Usage: remittance_bench [--no-screen | --no-engine] [--keep FOLDER] [PARCELS ...]
//        (default 10000 100000 300000)
// With --keep the databases are written to FOLDER and left there.

#include "bench/benchtools.h"
#include "platform/db/bench/rawsql.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/worktables.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "platform/grid/grid.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace lh::engine;

namespace {

// Every box answered Yes (Build, Accept) and printed.
class YesPrompter : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest& r) override
    {
        if (!(r.style & lh::vbYesNoCancel) && !(r.style & lh::vbYesNo))
            std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return lh::vbYes;
    }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
};

using benchtools::parcelId;
using benchtools::Stats;
using rawsql::exec;
using Stmt = rawsql::Statement;

void populate(const QString& path, int parcels)
{
    CreateBlankDatabase(path).close();
    rawsql::Database db(path);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO TaxGroups (ID, GroupName, ReportLine1, ReportLine2) VALUES (1, 'CNTY', 'Treasurer', 'Main St'), "
             "(2, 'School', 'School Board', 'Elm St')");
    exec(db, "INSERT INTO TaxTypes (ID, Type, TaxGroupID, ReportTitle, Disabled) VALUES (1, 'County', 1, 'County Remittance', 0), "
             "(2, 'Municipal', 1, 'Municipal Remittance', 0), (3, 'School', 2, 'School Remittance', 0)");
    Stmt p(db, QStringLiteral("INSERT INTO Parcels (ParID, Location) VALUES (?, 'Lot')"));
    Stmt o(db, QStringLiteral("INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?, 'SMITH JOHN', '2010-01-01 00:00:00')"));
    Stmt pay(db, QStringLiteral("INSERT INTO Payments (DatePosted, CashAmount, ParID) VALUES (?, 0, ?)"));
    Stmt b(db, QStringLiteral("INSERT INTO AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Paid, PaymentID, ReceiptNumber, "
                              "AmountPaid, DiscountTaken) VALUES (?, ?, 2026, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < parcels; ++i) {
        const QByteArray id = parcelId(i).toUtf8();
        p.text(1, id).run();
        o.text(1, id).run();
        const bool paid = i % 10 != 9;
        qint64 payment = 0;
        if (paid) {
            const QByteArray day = QDate(2026, 3, 1).addDays(i % 60).toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
            pay.text(1, day).text(2, id).run();
            payment = db.lastInsertId();
        }
        for (int t = 1; t <= 3; ++t) {
            const double tax = std::round((100.0 * t + (i % 97) * 0.37) * 100.0) / 100.0;
            b.text(1, id).integer(2, t).real(3, tax).integer(4, paid).integer(5, payment);
            b.integer(6, paid ? (t == 3 ? 500000 : 100000) + i : 0).real(7, paid ? tax : 0).integer(8, paid && i % 3 == 0);
            b.run();
        }
    }
    exec(db, "COMMIT");
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// What one size measured: name -> (ms, baseline ms or -1).
using Figures = std::map<std::string, std::pair<double, double>>;

void line(const char* what, double ms, double base)
{
    if (base >= 0)
        std::printf("  %-42s %10.3f ms   baseline %10.3f ms   %7.2fx\n", what, ms, base, ms / std::max(base, 1e-6));
    else
        std::printf("  %-42s %10.3f ms\n", what, ms);
    std::fflush(stdout);
}

// The raw engine's side: the builder's statements over the Municipal bills.
struct Raw {
    rawsql::Database db;
    QString filter; // over AssessedValues a, tax type and year bound as ?1, ?2
    explicit Raw(const QString& path) : db(path)
    {
        db.busyTimeout(20000);
        exec(db, "CREATE TEMP TABLE TempRemittals (ID INTEGER PRIMARY KEY AUTOINCREMENT, ReceiptNumber INTEGER DEFAULT 0, "
                 "ParID VARCHAR(25) COLLATE NOCASE, TaxTypeID INTEGER, AssessedValuesID INTEGER, Selected BOOLEAN DEFAULT 0, "
                 "AmountPaid CURRENCY DEFAULT 0, DatePosted DATETIME)");
        exec(db, "CREATE UNIQUE INDEX temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)");
        exec(db, "CREATE INDEX temp.TempRemittals_Order ON TempRemittals (ReceiptNumber, ParID, AssessedValuesID)");
        filter = QStringLiteral("coalesce(a.Closed,0)=0 And coalesce(a.Remitted,0)=0 And coalesce(a.RemittalID,0)<1 "
                                "And coalesce(a.Paid,0)<>0 And a.TaxTypeID=?1 And a.FiscalYear=?2 ");
    }
    QString units() const { return QStringLiteral("Cast(Round(coalesce(a.AmountPaid,0)*10000) As Integer)"); }
    QString insertList() const
    {
        return QStringLiteral("Insert Into TempRemittals (AssessedValuesID, ReceiptNumber, ParID, TaxTypeID, Selected, AmountPaid, "
                              "DatePosted) Select a.ID, a.ReceiptNumber, a.ParID, a.TaxTypeID, 0, a.AmountPaid, p.DatePosted "
                              "From AssessedValues a Left Join Payments p On p.ID=a.PaymentID Where ") +
               filter;
    }
    QString readList() const
    {
        return QStringLiteral("Select AssessedValuesID, coalesce(Selected,0), Cast(Round(coalesce(AmountPaid,0)*10000) As Integer) "
                              "From TempRemittals Order By ReceiptNumber, ParID, AssessedValuesID");
    }
    std::vector<qint64> ids;

    double build()
    {
        Stmt freeStale(db, QStringLiteral("Update AssessedValues Set RemittalID=0, ReportPage=0 Where RemittalID=-1 And "
                                          "coalesce(Remitted,0)=0 And ID Not In (Select value From json_each('[]'))"));
        Stmt clear(db, QStringLiteral("Delete From TempRemittals"));
        Stmt insert(db, insertList());
        Stmt read(db, readList());
        Stmt span(db, QStringLiteral("Select Min(DatePosted), Max(DatePosted) From TempRemittals"));
        insert.integer(1, 2).integer(2, 2026);
        const double ms = timed([&] {
            exec(db, "BEGIN IMMEDIATE");
            freeStale.readAll();
            exec(db, "COMMIT");
            clear.readAll();
            insert.readAll();
            read.readAll();
            span.readAll();
        });
        ids.clear();
        Stmt all(db, QStringLiteral("Select AssessedValuesID From TempRemittals Order By ReceiptNumber, ParID, AssessedValuesID"));
        while (all.next())
            ids.push_back(all.whole(0));
        return ms;
    }
    double markOne(qint64 id, bool on)
    {
        Stmt st(db, QStringLiteral("Update TempRemittals Set Selected=? Where AssessedValuesID=?"));
        st.integer(1, on).integer(2, id);
        return timed([&] { st.readAll(); });
    }
    double totalsBySql()
    {
        Stmt st(db, QStringLiteral("Select Count(*), Sum(") + units() +
                        QStringLiteral("), Sum(coalesce(t.Selected,0)<>0), Sum(Case When coalesce(t.Selected,0)<>0 Then ") + units() +
                        QStringLiteral(" Else 0 End) From TempRemittals t Inner Join AssessedValues a On a.ID=t.AssessedValuesID "
                                       "Where ") +
                        filter);
        st.integer(1, 2).integer(2, 2026);
        return timed([&] { st.readAll(); });
    }
    double markAll(bool on)
    {
        Stmt st(db, QStringLiteral("Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1"));
        st.integer(1, on);
        return timed([&] { st.readAll(); });
    }
    double markRange(bool on)
    {
        Stmt st(db, QStringLiteral("Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1 And DatePosted>=?2 "
                                   "And DatePosted<=?3 Returning AssessedValuesID"));
        st.integer(1, on).text(2, "2026-03-01 00:00:00").text(3, "2026-03-30 00:00:00");
        return timed([&] { st.readAll(); });
    }
    double refresh()
    {
        const QString qualifying = QStringLiteral("Select a.ID From AssessedValues a Where ") + filter;
        Stmt count(db, QStringLiteral("Select Count(*) From TempRemittals Where coalesce(Selected,0)<>0 And AssessedValuesID Not In (") +
                           qualifying + QLatin1Char(')'));
        Stmt drop(db, QStringLiteral("Delete From TempRemittals Where AssessedValuesID Is Null Or AssessedValuesID Not In (") +
                          qualifying + QLatin1Char(')'));
        Stmt update(db, QStringLiteral("Update TempRemittals Set ReceiptNumber=a.ReceiptNumber, ParID=a.ParID, AmountPaid=a.AmountPaid, "
                                       "DatePosted=p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID "
                                       "Where a.ID=TempRemittals.AssessedValuesID And (TempRemittals.ReceiptNumber Is Not a.ReceiptNumber "
                                       "Or TempRemittals.ParID Is Not a.ParID Or TempRemittals.AmountPaid Is Not a.AmountPaid "
                                       "Or TempRemittals.DatePosted Is Not p.DatePosted)"));
        Stmt insert(db, insertList() + QStringLiteral("And a.ID Not In (Select AssessedValuesID From TempRemittals)"));
        Stmt read(db, readList());
        for (Stmt* s : {&count, &drop, &insert})
            s->integer(1, 2).integer(2, 2026);
        return timed([&] {
            count.readAll();
            drop.readAll();
            update.readAll();
            insert.readAll();
            read.readAll();
        });
    }
    QString lineSelect() const
    {
        return QStringLiteral(
            "Select a.ID, a.ReceiptNumber, p.DatePosted, a.ParID, (Select o.[Owner 1] From Owners o Where o.PARID=a.ParID "
            "Order By o.EffectiveDate Desc, o.ID Desc Limit 1) As Owner, t.Type, a.FiscalYear, a.[Tax Amount], a.AmountPaid, "
            "a.DiscountTaken, a.PenaltyGiven, a.PaymentPending, a.RemittalID, a.PaymentID From AssessedValues a "
            "Left Join Payments p On p.ID=a.PaymentID Left Join TaxTypes t On t.ID=a.TaxTypeID ");
    }
    // The lines of the blocks of rows that hold rows first .. first+rows-1.
    double screenful(int first, int rows)
    {
        const int block = RemittanceLinePages::kBlockRows;
        std::vector<QByteArray> blocks;
        for (int b = first / block; b <= (first + rows - 1) / block; ++b) {
            QByteArray json = "[";
            for (int r = b * block; r < (b + 1) * block && r < int(ids.size()); ++r)
                json += (r > b * block ? "," : "") + QByteArray::number(ids[size_t(r)]);
            blocks.push_back(json + "]");
        }
        Stmt st(db, lineSelect() + QStringLiteral("Where a.ID In (Select value From json_each(?)) Order By a.ReceiptNumber, a.ParID, a.ID"));
        return timed([&] {
            for (const QByteArray& json : blocks)
                st.text(1, json).readAll();
        });
    }
    QByteArray allIds() const
    {
        QByteArray json = "[";
        for (size_t i = 0; i < ids.size(); ++i)
            json += (i ? "," : "") + QByteArray::number(ids[i]);
        return json + "]";
    }
    // Print of every listed bill: the refresh, the lines, the marks.
    double print()
    {
        exec(db, "Update TempRemittals Set Selected=1");
        const QByteArray json = allIds();
        Stmt lines(db, lineSelect() + QStringLiteral("Inner Join TempRemittals m On m.AssessedValuesID=a.ID Where coalesce(m.Selected,0)<>0 "
                                                     "And ") +
                           filter + QStringLiteral("Order By a.ReceiptNumber, a.ParID, a.ID"));
        lines.integer(1, 2).integer(2, 2026);
        Stmt freeStale(db, QStringLiteral("Update AssessedValues Set RemittalID=0, ReportPage=0 Where RemittalID=-1 And "
                                          "coalesce(Remitted,0)=0 And ID Not In (Select value From json_each(?))"));
        freeStale.text(1, json);
        Stmt mark(db, QStringLiteral("Update AssessedValues Set RemittalID=-1, ReportPage=2+j.key/50 From json_each(?) j Where "
                                     "AssessedValues.ID=j.value And coalesce(AssessedValues.RemittalID,0)<1 And "
                                     "coalesce(AssessedValues.Remitted,0)=0"));
        mark.text(1, json);
        const double refreshMs = refresh();
        return refreshMs + timed([&] {
                   exec(db, "BEGIN IMMEDIATE");
                   lines.readAll();
                   freeStale.readAll();
                   mark.readAll();
                   exec(db, "COMMIT");
               });
    }
    double accept()
    {
        const QByteArray json = allIds();
        Stmt now(db, QStringLiteral("Select a.ID, a.AmountPaid, a.PaymentID, a.ReceiptNumber From AssessedValues a Where a.ID In "
                                    "(Select value From json_each(?3)) And ") +
                         filter);
        now.integer(1, 2).integer(2, 2026).text(3, json);
        Stmt add(db, QStringLiteral("Insert Into Remittals ([Date], TaxTypeID) Values ('2026-06-02 00:00:00', 2)"));
        Stmt remit(db, QStringLiteral("Update AssessedValues Set Remitted=1, RemittalID=?1 Where ID In (Select value From json_each(?2)) "
                                      "And coalesce(RemittalID,0)<1 And coalesce(Remitted,0)=0"));
        remit.text(2, json);
        Stmt freeStale(db, QStringLiteral("Update AssessedValues Set RemittalID=0, ReportPage=0 Where RemittalID=-1 And "
                                          "coalesce(Remitted,0)=0 And ID Not In (Select value From json_each('[]'))"));
        return timed([&] {
            exec(db, "BEGIN IMMEDIATE");
            now.readAll();
            add.readAll();
            remit.integer(1, db.lastInsertId()).readAll();
            freeStale.readAll();
            exec(db, "COMMIT");
        });
    }
};

Figures measureEngine(const QString& path)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    RemittanceBuilder b(db);
    Raw raw(path);
    const RemittanceCriteria county{1, 2026, QString(), BillKind::AllBills, false};

    // Both sides once before the clock (the file's pages read into the cache).
    b.Build(county);
    raw.build();
    Stats build, buildBase;
    for (int i = 0; i < 3; ++i) {
        build.add(timed([&] {
            b.Build(county);
            b.PostingDateSpan();
        }));
        buildBase.add(raw.build());
    }
    f["Build (list, totals, posting dates)"] = {build.median(), buildBase.median()};

    Stats mark, markBase, totals, totalsBase;
    for (int i = 0; i < 200; ++i) {
        const int row = int((qint64(i) * 7919) % b.Count());
        const bool on = !b.IsMarked(b.BillAt(row));
        mark.add(timed([&] {
            b.SetMarked(b.BillAt(row), on);
            (void)b.Totals();
        }));
        markBase.add(raw.markOne(raw.ids[size_t(row)], on));
    }
    for (int i = 0; i < 20; ++i) {
        totals.add(timed([&] { (void)b.Totals(); }));
        totalsBase.add(raw.totalsBySql());
    }
    f["a mark, then the totals"] = {mark.median(), markBase.median()};
    f["the totals (each 250 ms refresh)"] = {totals.median(), totalsBase.median()};
    f["Select All"] = {timed([&] { b.MarkAll(true); }), raw.markAll(true)};
    f["Clear All"] = {timed([&] { b.MarkAll(false); }), raw.markAll(false)};
    f["Select Range (half the days)"] = {timed([&] { b.MarkRange(QDate(2026, 3, 1), QDate(2026, 3, 30), true); }), raw.markRange(true)};
    f["Refresh (list read again)"] = {timed([&] { b.Refresh(); }), raw.refresh()};
    Stats screen, screenBase;
    for (int i = 0; i < 20; ++i) {
        b.Refresh(); // a new load: the lines are read again
        raw.refresh();
        const int first = int((qint64(i) * 104729) % std::max(1, b.Count() - 40));
        screen.add(timed([&] {
            for (int r = first; r < first + 40; ++r)
                (void)b.ListedLine(b.BillAt(r));
        }));
        screenBase.add(raw.screenful(first, 40));
    }
    f["a screenful of 40 lines, first shown"] = {screen.median(), screenBase.median()};
    b.MarkAll(true);
    RemittancePrintOutcome printed;
    double ms = timed([&] { printed = b.Print(QDate(2026, 6, 1)); });
    if (printed.status != RemittancePrintOutcome::Printed)
        std::fprintf(stderr, "print refused: %d\n", int(printed.status));
    f["Print (every bill)"] = {ms, raw.print()};
    RemittanceAcceptOutcome accepted;
    ms = timed([&] { accepted = b.Accept(QDate(2026, 6, 2)); });
    if (accepted.status != RemittanceAcceptOutcome::Accepted)
        std::fprintf(stderr, "accept refused: %d\n", int(accepted.status));
    f["Accept"] = {ms, raw.accept()};
    return f;
}

// The application notes the event that took longest to handle while asked to.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override
    {
        if (!watch)
            return QApplication::notify(o, e);
        QElapsedTimer t;
        t.start();
        const QEvent::Type type = e->type();
        const bool r = QApplication::notify(o, e);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = QStringLiteral("event %1 to %2 %3").arg(int(type)).arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
        }
        return r;
    }
    bool watch = false;
    double slowestMs = 0;
    QString slowest;
};

// The window's longest pause in answering over `ms` milliseconds: a 1 ms
// timer notes the gaps between its ticks.
double longestPause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, double(now - last) / 1e6);
        last = now;
    });
    probe.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return worst;
}

Figures measureScreen(const QString& path)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    SetProgramDatabase(db);
    auto* w = new frmCreateRemittance;
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    f["screen: Build click"] = {timed([&] { QTest::mouseClick(w->btnBuild, Qt::LeftButton); }), -1};
    QCoreApplication::processEvents();
    auto* app = static_cast<TimingApp*>(QCoreApplication::instance());
    app->watch = true;
    app->slowestMs = 0;
    f["screen: longest pause in 2 s after Build"] = {longestPause(2000), -1};
    app->watch = false;
    // The pause counts the machine's other work too; the window itself
    // blocks only while it handles an event.
    f["screen: longest event handled in those 2 s"] = {app->slowestMs, -1};

    QTableView* v = w->grdRemittals->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(0, frmCreateRemittance::colSelected));
    Stats mark;
    for (int i = 0; i < 20; ++i)
        mark.add(timed([&] {
            QTest::keyClick(v, Qt::Key_Space);
            QTest::keyClick(v, Qt::Key_Down); // leaving the line writes it
        }));
    f["screen: a mark typed in the grid (Space, Down)"] = {mark.median(), -1};
    Stats tick;
    for (int i = 0; i < 20; ++i)
        tick.add(timed([&] { w->Timer1_Timer(); }));
    f["screen: the 250 ms refresh of the totals"] = {tick.median(), -1};
    f["screen: Select All click"] = {timed([&] { QTest::mouseClick(w->btnSelectAll, Qt::LeftButton); }), -1};
    if (w->lblPaymentCount[1]->text() != w->lblPaymentCount[0]->text())
        std::fprintf(stderr, "Select All: %s of %s marked\n", qPrintable(w->lblPaymentCount[1]->text()),
                     qPrintable(w->lblPaymentCount[0]->text()));
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    delete w;
    SetProgramDatabase(lh::db::Connection());
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    TimingApp app(argc, argv);
    YesPrompter prompter;
    lh::setPrompter(&prompter);
    bool screen = true, engine = true;
    QString keep;
    std::vector<int> sizes;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-screen"))
            screen = false;
        else if (args[i] == QLatin1String("--no-engine"))
            engine = false;
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else
            sizes.push_back(args[i].toInt());
    }
    if (sizes.empty())
        sizes = {10000, 100000, 300000};

    std::vector<std::pair<int, Figures>> runs;
    for (int parcels : sizes) {
        QTemporaryDir dir;
        const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("remit.db"))
                                            : QStringLiteral("%1/remit-%2.db").arg(keep).arg(parcels);
        QFile::remove(path);
        const double built = timed([&] { populate(path, parcels); });
        std::printf("%d parcels, %d County bills listed (database built in %.1f s):\n", parcels, parcels - parcels / 10,
                    built / 1000.0);
        Figures f;
        if (engine)
            f = measureEngine(path);
        if (screen) {
            if (engine) {
                // A fresh file: the engine's run remitted the County bills.
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-remittance"));
                populate(path, parcels);
            }
            const Figures s = measureScreen(path);
            f.insert(s.begin(), s.end());
        }
        for (const auto& [name, v] : f)
            line(name.c_str(), v.first, v.second);
        runs.emplace_back(parcels, f);
    }
    // Growth between each size and the next: the time ratio and its
    // exponent (t ~ n^e; 1 = linear, 0 = the same whatever the size).
    for (size_t k = 1; k < runs.size(); ++k) {
        const auto& [n0, f0] = runs[k - 1];
        const auto& [n1, f1] = runs[k];
        std::printf("growth from %d to %d parcels (%.0fx the bills): time ratio and exponent (1 = linear)\n", n0, n1,
                    double(n1) / n0);
        for (const auto& [name, v] : f1) {
            const auto it = f0.find(name);
            if (it == f0.end() || it->second.first <= 0 || name.find("longest") != std::string::npos)
                continue;
            const double ratio = v.first / it->second.first;
            std::printf("  %-42s %8.1fx   exponent %5.2f\n", name.c_str(), ratio, std::log(ratio) / std::log(double(n1) / n0));
        }
    }
    std::printf("goals at 300,000 parcels: Build < 1 s, a mark or the totals' refresh < 50 ms, no pause > 100 ms after Build\n");
    return 0;
}
