// Remittance benchmark (not a test): the remittance builder, its screen and
// the remittance review on a county's database of 10,000, 100,000 and
// 300,000 parcels, and how each figure grows with the list.
//
// Each database: PARCELS parcels with an owner (every tenth with a later
// second one) and three bills a fiscal year (County and Municipal in one tax
// group, School in another) for 2025 and 2026. Six parcel-years in ten are
// paid, one payment each. 2025 is remitted: one remittance per tax type
// (three in the file, of 0.6 x PARCELS bills each). Of 2026's paid bills
// half wait for their cheque to clear, so the year's first County
// remittance lists 0.3 x PARCELS bills (90,000 at 300,000 parcels).
//
// Every figure is timed in wall and CPU time (the process's own, all its
// threads), round by round beside its baseline from the same round: the
// engine's statements replayed on the raw engine, every value bound before
// the clock, over the Municipal bills (as many as the County ones, so the
// two sides never touch the same rows). A figure prints the medians and the
// median of the rounds' ratios.
//
// The screens run offscreen. The Build click is watched from the click: the
// events it leaves behind (the grid's new rows laid out and painted) count,
// and the longest single event from the click until 2 s after the list is
// painted is given beside the longest event of the same window left alone
// for 2 s before the click (the figure's "time" column holds the event's
// length, wall and CPU alike). A mark is typed
// into the grid as the clerk types it (Space, Down) and timed with the
// repaint it causes. Print is timed to the preview's first page (the preview
// is then closed) and Accept to the screen gone. The review is timed from
// showing to its first paint, and from the navigator's Next to the next
// remittance painted.
//
// Usage: remittance_bench [--no-screen | --no-engine] [--rounds N] [--keep FOLDER] [PARCELS ...]
//        (default 10000 100000 300000, 3 rounds)
// With --keep the databases are written to FOLDER and left there, and one
// found there is used again (the work is done on copies of it).

#include "bench/benchtools.h"
#include "platform/db/bench/rawsql.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/worktables.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/grid/grid.h"
#include "platform/report/engine.h"
#include "platform/report/previewwindow.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QComboBox>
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

using benchtools::Paired;
using benchtools::parcelId;
using benchtools::Timing;
using benchtools::timeOf;
using rawsql::exec;
using Stmt = rawsql::Statement;

// Every box answered Yes (Build, Create New, Accept); a box that only
// tells something is printed.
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

QByteArray dayOf(int year, int i) { return QDate(year, 3, 1).addDays(i % 60).toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(); }

void populate(const QString& path, int parcels)
{
    CreateBlankDatabase(path).close();
    rawsql::Database db(path);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO TaxGroups (ID, GroupName, ReportLine1, ReportLine2) VALUES (1, 'CNTY', 'Treasurer', 'Main St'), "
             "(2, 'School', 'School Board', 'Elm St')");
    exec(db, "INSERT INTO TaxTypes (ID, Type, TaxGroupID, ReportTitle, Disabled) VALUES (1, 'County', 1, 'County Remittance', 0), "
             "(2, 'Municipal', 1, 'Municipal Remittance', 0), (3, 'School', 2, 'School Remittance', 0)");
    exec(db, "INSERT INTO Remittals (ID, Date, TaxTypeID) VALUES (1, '2025-12-15 00:00:00', 1), (2, '2025-12-15 00:00:00', 2), "
             "(3, '2025-12-15 00:00:00', 3)");
    {
        Stmt p(db, "INSERT INTO Parcels (ParID, Location) VALUES (?, 'Lot')");
        Stmt o(db, "INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?, ?, ?)");
        Stmt pay(db, "INSERT INTO Payments (DatePosted, CashAmount, ParID) VALUES (?, 0, ?)");
        Stmt b(db, "INSERT INTO AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Paid, PaymentPending, PaymentID, "
                   "ReceiptNumber, AmountPaid, DiscountTaken, Remitted, RemittalID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < parcels; ++i) {
            const QByteArray id = parcelId(i).toUtf8();
            p.text(1, id).run();
            o.text(1, id).text(2, "SMITH JOHN " + QByteArray::number(i)).text(3, "2010-01-01 00:00:00").run();
            if (i % 10 == 3)
                o.text(1, id).text(2, "NEW OWNER " + QByteArray::number(i)).text(3, "2025-06-01 00:00:00").run();
        }
        // A year's bills come in together, as the county's file of the year
        // is imported; their payments and receipts follow.
        qint64 countyReceipt = 100000, schoolReceipt = 900000;
        for (int year : {2025, 2026}) {
            for (int i = 0; i < parcels; ++i) {
                const QByteArray id = parcelId(i).toUtf8();
                const bool paid = year == 2025 ? i % 5 < 3 : (i % 5 >= 1 && i % 5 <= 3);
                const bool pending = paid && year == 2026 && (i / 5) % 2 == 1;
                qint64 payment = 0;
                if (paid)
                    payment = pay.text(1, dayOf(year, i)).text(2, id).insert();
                const bool remitted = paid && year == 2025;
                for (int t = 1; t <= 3; ++t) {
                    const double tax = std::round((100.0 * t + (i % 97) * 0.37) * 100.0) / 100.0;
                    b.text(1, id).integer(2, t).integer(3, year).real(4, tax).integer(5, paid && !pending).integer(6, pending);
                    b.integer(7, payment).integer(8, paid ? (t == 3 ? schoolReceipt : countyReceipt) : 0);
                    b.real(9, paid ? tax : 0).integer(10, paid && i % 3 == 0).integer(11, remitted).integer(12, remitted ? t : 0);
                    b.run();
                }
                if (paid) {
                    ++countyReceipt;
                    ++schoolReceipt;
                }
            }
        }
    }
    exec(db, "COMMIT");
}

// What one size measured: name -> paired figure, and its goal.
struct Figure {
    Paired p;
    const char* goal = nullptr;
};
using Figures = std::map<std::string, Figure>;

// ---- the raw engine's side: the engine's statements over the Municipal bills ------

const char* const kFilter = "coalesce(a.Closed,0)=0 And coalesce(a.Remitted,0)=0 And coalesce(a.RemittalID,0)<1 "
                            "And coalesce(a.Paid,0)<>0 And a.TaxTypeID=?1 And a.FiscalYear=?2 ";

struct Raw {
    rawsql::Database db;
    std::vector<qint64> ids; // the list in report order, as the last build read it

    explicit Raw(const QString& path) : db(path)
    {
        db.busyTimeout(20000);
        exec(db, "CREATE TEMP TABLE TempRemittals (ID INTEGER PRIMARY KEY AUTOINCREMENT, ReceiptNumber INTEGER DEFAULT 0, "
                 "ParID VARCHAR(25) COLLATE NOCASE, TaxTypeID INTEGER, AssessedValuesID INTEGER, Selected BOOLEAN DEFAULT 0, "
                 "AmountPaid CURRENCY DEFAULT 0, DatePosted DATETIME, PaymentID INTEGER DEFAULT 0)");
        exec(db, "CREATE UNIQUE INDEX temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)");
        exec(db, "CREATE INDEX temp.TempRemittals_Order ON TempRemittals (ReceiptNumber, ParID, AssessedValuesID)");
        exec(db, "CREATE TEMP TABLE TempRemittalPrint (ID INTEGER PRIMARY KEY, AssessedValuesID INTEGER, AmountPaid CURRENCY, "
                 "PaymentID INTEGER, ReceiptNumber INTEGER)");
        exec(db, "CREATE UNIQUE INDEX temp.TempRemittalPrint_Bill ON TempRemittalPrint (AssessedValuesID)");
    }
    static QString filter() { return QString::fromLatin1(kFilter); }
    static Stmt& year(Stmt& s)
    {
        s.integer(1, 2).integer(2, 2026);
        return s;
    }
    static QString insertList()
    {
        return QStringLiteral("Insert Into TempRemittals (AssessedValuesID, ReceiptNumber, ParID, TaxTypeID, Selected, AmountPaid, "
                              "PaymentID, DatePosted) Select a.ID, a.ReceiptNumber, a.ParID, a.TaxTypeID, 0, a.AmountPaid, a.PaymentID, "
                              "p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID Where ") +
               filter();
    }
    static QString readList()
    {
        return QStringLiteral("Select AssessedValuesID, coalesce(Selected,0), Cast(Round(coalesce(AmountPaid,0)*10000) As Integer) "
                              "From TempRemittals Order By ReceiptNumber, ParID, AssessedValuesID");
    }
    static const char* staleMarks()
    {
        return "From AssessedValues Where RemittalID=-1 And coalesce(Remitted,0)=0 "
               "And ID Not In (Select AssessedValuesID From TempRemittalPrint)";
    }
    QString freeStale() const
    {
        return QStringLiteral("Update AssessedValues Set RemittalID=0, ReportPage=0 Where ID In (Select ID ") +
               QLatin1String(staleMarks()) + QLatin1Char(')');
    }
    void readIds()
    {
        ids.clear();
        Stmt all(db, "Select AssessedValuesID From TempRemittals Order By ReceiptNumber, ParID, AssessedValuesID");
        while (all.next())
            ids.push_back(all.whole(0));
    }

    // The builder screen's opening: no stale mark to free, the lists.
    Timing reset()
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt stale(db, QStringLiteral("Select 1 ") + QLatin1String(staleMarks()) + QStringLiteral(" Limit 1"));
        Stmt clear(db, "Delete From TempRemittals");
        Stmt years(db, "Select FiscalYear From AssessedValues Where coalesce(Remitted,0)=0 And FiscalYear Is Not Null "
                       "Group By FiscalYear Order By FiscalYear");
        Stmt types(db, "Select ID, Type From TaxTypes Where coalesce(Disabled,0)=0 Order By Type, ID");
        return timeOf([&] {
            forget.run();
            stale.readAll();
            clear.run();
            years.readAll();
            types.readAll();
        });
    }
    Timing build()
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt clear(db, "Delete From TempRemittals");
        Stmt insert(db, insertList());
        Stmt read(db, readList());
        Stmt span(db, "Select Min(DatePosted), Max(DatePosted) From TempRemittals");
        year(insert);
        const Timing t = timeOf([&] {
            forget.run();
            clear.run();
            insert.run();
            read.readAll();
            span.readAll();
        });
        readIds();
        return t;
    }
    Timing markOne(qint64 id, bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=? Where AssessedValuesID=?");
        st.integer(1, on).integer(2, id);
        return timeOf([&] { st.run(); });
    }
    Timing markAll(bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1");
        st.integer(1, on);
        return timeOf([&] { st.run(); });
    }
    Timing markRange(bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1 And DatePosted>=?2 And DatePosted<=?3 "
                    "Returning AssessedValuesID");
        st.integer(1, on).text(2, "2026-03-01 00:00:00").text(3, "2026-03-30 00:00:00");
        return timeOf([&] { st.readAll(); });
    }
    // The list brought up to date; with join, the bills that have come to
    // qualify join it.
    Timing refresh(bool join = true)
    {
        Stmt gone(db, QStringLiteral("Delete From TempRemittals Where AssessedValuesID Is Null Or Not Exists (Select 1 From "
                                     "AssessedValues a Where a.ID=TempRemittals.AssessedValuesID And ") +
                          filter() + QStringLiteral(") Returning coalesce(Selected,0)"));
        Stmt update(db, "Update TempRemittals Set ReceiptNumber=a.ReceiptNumber, ParID=a.ParID, AmountPaid=a.AmountPaid, "
                        "PaymentID=a.PaymentID, DatePosted=p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID "
                        "Where a.ID=TempRemittals.AssessedValuesID And (TempRemittals.ReceiptNumber Is Not a.ReceiptNumber "
                        "Or TempRemittals.ParID Is Not a.ParID Or TempRemittals.AmountPaid Is Not a.AmountPaid "
                        "Or TempRemittals.PaymentID Is Not a.PaymentID Or TempRemittals.DatePosted Is Not p.DatePosted)");
        Stmt insert(db, insertList() + QStringLiteral("And a.ID Not In (Select AssessedValuesID From TempRemittals)"));
        Stmt read(db, readList());
        year(gone);
        year(insert);
        // As the engine: the list is read back only when its table changed.
        return timeOf([&] {
            bool changed = gone.readAll() > 0;
            update.run();
            changed = changed || sqlite3_changes(db) > 0;
            if (join) {
                insert.run();
                changed = changed || sqlite3_changes(db) > 0;
            }
            if (changed)
                read.readAll();
        });
    }
    static QString lineSelect(const char* from)
    {
        return QStringLiteral("Select a.ID, a.ReceiptNumber, p.DatePosted, a.ParID, o.[Owner 1] As Owner, t.Type, a.FiscalYear, "
                              "a.[Tax Amount], a.AmountPaid, a.DiscountTaken, a.PenaltyGiven, a.PaymentPending, a.RemittalID, "
                              "a.PaymentID From ") +
               QLatin1String(from) +
               QStringLiteral(" Left Join Payments p On p.ID=a.PaymentID Left Join TaxTypes t On t.ID=a.TaxTypeID "
                              "Left Join qCurrentOwners o On o.PARID=a.ParID ");
    }
    static QByteArray json(const std::vector<qint64>& v, size_t from = 0, size_t to = size_t(-1))
    {
        QByteArray out = "[";
        for (size_t i = from; i < std::min(to, v.size()); ++i)
            out += (i > from ? "," : "") + QByteArray::number(v[i]);
        return out + "]";
    }
    // The lines of the blocks (of a hundred) that hold rows first .. first+rows-1.
    Timing screenful(const std::vector<qint64>& of, int first, int rows)
    {
        const int block = RemittanceLinePages::kBlockRows;
        std::vector<QByteArray> blocks;
        for (int b = first / block; b <= (first + rows - 1) / block; ++b)
            blocks.push_back(json(of, size_t(b * block), size_t((b + 1) * block)));
        Stmt st(db, lineSelect("AssessedValues a") +
                        QStringLiteral("Where a.ID In (Select value From json_each(?)) Order By a.ReceiptNumber, a.ParID, a.ID"));
        return timeOf([&] {
            for (const QByteArray& j : blocks)
                st.text(1, j).readAll();
        });
    }
    // Print of the marked bills: the list checked, the print's bills
    // numbered, their lines read, the marks set. While another print
    // stands (the engine's), the engine frees no stale mark, nor does this.
    Timing print(bool othersPrinting)
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt number(db, "Insert Into TempRemittalPrint (AssessedValuesID, AmountPaid, PaymentID, ReceiptNumber) Select AssessedValuesID, "
                        "AmountPaid, PaymentID, ReceiptNumber From TempRemittals Where coalesce(Selected,0)<>0 "
                        "Order By ReceiptNumber, ParID, AssessedValuesID");
        Stmt lines(db, lineSelect("TempRemittalPrint q Cross Join AssessedValues a On a.ID=q.AssessedValuesID") +
                           QStringLiteral("Order By q.ID"));
        Stmt free(db, freeStale());
        Stmt mark(db, "Update AssessedValues Set RemittalID=-1, ReportPage=2+((Select q.ID From TempRemittalPrint q "
                      "Where q.AssessedValuesID=AssessedValues.ID)-1)/50 Where ID In (Select AssessedValuesID From TempRemittalPrint) "
                      "And coalesce(RemittalID,0)<1 And coalesce(Remitted,0)=0");
        const Timing a = timeOf([&] { exec(db, "BEGIN IMMEDIATE"); });
        const Timing r = refresh(false);
        const Timing b = timeOf([&] {
            forget.run();
            number.run();
            lines.readAll();
            if (!othersPrinting)
                free.run();
            mark.run();
            exec(db, "COMMIT");
        });
        return {a.wall + r.wall + b.wall, a.cpu + r.cpu + b.cpu};
    }
    // Cancel after a print: the printed bills freed.
    Timing cancel(bool othersPrinting)
    {
        Stmt release(db, "Update AssessedValues Set RemittalID=0, ReportPage=0 Where ID In (Select AssessedValuesID From "
                         "TempRemittalPrint) And RemittalID=-1 And coalesce(Remitted,0)=0");
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt free(db, freeStale());
        Stmt clear(db, "Delete From TempRemittals");
        return timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            release.run();
            forget.run();
            if (!othersPrinting)
                free.run();
            exec(db, "COMMIT");
            clear.run();
        });
    }
    Timing accept(bool othersPrinting)
    {
        Stmt changed(db, QStringLiteral("Select q.AssessedValuesID From TempRemittalPrint q Left Join AssessedValues a "
                                        "On a.ID=q.AssessedValuesID And ") +
                             filter() +
                             QStringLiteral("Where a.ID Is Null Or Cast(Round(coalesce(a.AmountPaid,0)*10000) As Integer)<>"
                                            "Cast(Round(coalesce(q.AmountPaid,0)*10000) As Integer) Or coalesce(a.PaymentID,0)<>"
                                            "coalesce(q.PaymentID,0) Or coalesce(a.ReceiptNumber,0)<>coalesce(q.ReceiptNumber,0) "
                                            "Order By q.ID"));
        year(changed);
        Stmt held(db, "Select Count(*), Sum(Cast(Round(coalesce(AmountPaid,0)*10000) As Integer)) From TempRemittalPrint");
        Stmt add(db, "Insert Into Remittals ([Date], TaxTypeID) Values ('2026-06-02 00:00:00', 2)");
        Stmt remit(db, "Update AssessedValues Set Remitted=1, RemittalID=? Where ID In (Select AssessedValuesID From "
                       "TempRemittalPrint) And coalesce(RemittalID,0)<1 And coalesce(Remitted,0)=0");
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt free(db, freeStale());
        Stmt clear(db, "Delete From TempRemittals");
        return timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            changed.readAll();
            held.readAll();
            remit.integer(1, add.insert()).run();
            forget.run();
            if (!othersPrinting)
                free.run();
            exec(db, "COMMIT");
            clear.run();
        });
    }
    // The review's statements for one remittance: its row, its count and
    // total, its bills' keys in report order and the first screenful.
    Timing review(qint64 remittal)
    {
        Stmt head(db, "Select r.ID, r.[Date], r.TaxTypeID, t.Type From Remittals r Left Join TaxTypes t On t.ID=r.TaxTypeID Where r.ID=?");
        Stmt sums(db, "Select Count(*), Sum(Cast(Round(coalesce(a.AmountPaid,0)*10000) As Integer)) From AssessedValues a "
                      "Where a.RemittalID=? And a.RemittalID>0");
        Stmt keys(db, "Select ID From AssessedValues Where RemittalID=? And RemittalID>0 Order By ReceiptNumber, ParID, ID");
        head.integer(1, remittal);
        sums.integer(1, remittal);
        keys.integer(1, remittal);
        std::vector<qint64> bills;
        Timing t = timeOf([&] {
            head.readAll();
            sums.readAll();
            while (keys.next())
                bills.push_back(keys.whole(0));
        });
        const Timing s = screenful(bills, 0, 40);
        return {t.wall + s.wall, t.cpu + s.cpu};
    }
};

const RemittanceCriteria kCounty{1, 2026, QString(), BillKind::AllBills, false};

Figures measureEngine(const QString& path, int rounds)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    RemittanceBuilder b(db);
    Raw raw(path);

    // Both sides once before the clock (the file's pages read into the cache).
    b.Build(kCounty);
    raw.build();
    for (int round = 0; round < rounds; ++round) {
        f["Reset (the builder screen opens)"].p.add(timeOf([&] { b.Reset(); }), raw.reset());
        f["Build (list, totals, posting dates)"].p.add(timeOf([&] {
                                                          b.Build(kCounty);
                                                          b.PostingDateSpan();
                                                      }),
                                                      raw.build());
        for (int i = 0; i < 50; ++i) {
            const int row = int((qint64(i) * 7919 + round) % b.Count());
            const bool on = !b.IsMarked(b.BillAt(row));
            f["a mark, then the totals"].p.add(timeOf([&] {
                                                   b.SetMarked(b.BillAt(row), on);
                                                   (void)b.Totals();
                                               }),
                                               raw.markOne(raw.ids[size_t(row)], on));
        }
        f["Select All"].p.add(timeOf([&] { b.MarkAll(true); }), raw.markAll(true));
        f["Clear All"].p.add(timeOf([&] { b.MarkAll(false); }), raw.markAll(false));
        f["Select Range (half the days)"].p.add(timeOf([&] { b.MarkRange(QDate(2026, 3, 1), QDate(2026, 3, 30), true); }),
                                                raw.markRange(true));
        f["Refresh (list read again)"].p.add(timeOf([&] { b.Refresh(); }), raw.refresh());
        const int first = int((qint64(round) * 104729) % std::max(1, b.Count() - 40));
        f["a screenful of 40 lines, first shown"].p.add(timeOf([&] {
                                                            for (int r = first; r < first + 40; ++r)
                                                                (void)b.ListedLine(b.BillAt(r));
                                                        }),
                                                        raw.screenful(raw.ids, first, 40));
        b.MarkAll(true);
        raw.markAll(true);
        // The engine's print stands while the raw side prints, cancels and
        // accepts (so neither frees the other's marks as left by a builder
        // that is gone), and the raw side's is gone before the engine's
        // Cancel or Accept.
        RemittancePrintOutcome printed;
        const Timing print = timeOf([&] { printed = b.Print(QDate(2026, 6, 1)); });
        f["Print (every bill)"].p.add(print, raw.print(true));
        if (printed.status != RemittancePrintOutcome::Printed)
            std::fprintf(stderr, "print refused: %d\n", int(printed.status));
        if (round + 1 < rounds) {
            const Timing base = raw.cancel(true);
            f["Cancel after Print"].p.add(timeOf([&] { b.Cancel(); }), base);
            b.Build(kCounty);
            raw.build();
            continue;
        }
        const Timing base = raw.accept(true);
        RemittanceAcceptOutcome accepted;
        f["Accept"].p.add(timeOf([&] { accepted = b.Accept(QDate(2026, 6, 2)); }), base);
        if (accepted.status != RemittanceAcceptOutcome::Accepted)
            std::fprintf(stderr, "accept refused: %d\n", int(accepted.status));
    }
    f["Build (list, totals, posting dates)"].goal = "< 1 s";
    f["Print (every bill)"].goal = "< 3 s";
    f["Accept"].goal = "< 1.5 s";
    return f;
}

// ---- the screens ---------------------------------------------------------------------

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

TimingApp* timingApp() { return static_cast<TimingApp*>(QCoreApplication::instance()); }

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
void untilPainted(PaintSeen& p)
{
    QElapsedTimer t;
    t.start();
    while (!p.seen && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The longest event the window has handled since the watch began and over
// `ms` milliseconds more.
double longestEvent(int ms)
{
    timingApp()->watch = true;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timingApp()->watch = false;
    return timingApp()->slowestMs;
}

// Closes the preview as soon as it shows its first page and notes when that was.
class PreviewCloser : public QObject {
public:
    PreviewCloser()
    {
        clock.start();
        cpu0 = benchtools::processCpuMs();
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* p = qobject_cast<lh::report::PreviewWindow*>(w);
                if (!p || !p->isVisible() || p->pagePicture().isNull())
                    continue;
                if (firstPage.wall == 0)
                    firstPage = {double(clock.nsecsElapsed()) / 1e6, benchtools::processCpuMs() - cpu0};
                p->reject();
            }
        });
        probe.start();
    }
    QElapsedTimer clock;
    double cpu0 = 0;
    Timing firstPage;
    QTimer probe;
};

struct ScreenRun {
    Figures& f;
    Raw& raw;
    frmCreateRemittance* w;

    void build(int round)
    {
        const Timing base = raw.build();
        PaintSeen painted(w->grdRemittals->view()->viewport());
        // Watched from the click: what the click leaves behind (the new
        // rows laid out and painted) counts, each event of it too.
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        timingApp()->slowestMs = 0;
        const double idle = longestEvent(2000); // the same window, left alone
        const Timing t = timeOf([&] {
            QTest::mouseClick(w->btnBuild, Qt::LeftButton); // Build runs in the click
            timingApp()->slowestMs = 0;
            timingApp()->watch = true;
            untilPainted(painted);
        });
        f["screen: Build click to the list painted"].p.add(t, base);
        f["screen: Build click to the list painted"].goal = "< 1 s";
        const double longest = longestEvent(2000);
        f["screen: longest event after the Build click"].p.add({longest, longest}, {idle, idle});
        f["screen: longest event after the Build click"].goal = "< 100 ms";
        if (w->grdRemittals->rowCount() != int(raw.ids.size()))
            std::fprintf(stderr, "round %d: the screen lists %d bills, the raw build %zu\n", round, w->grdRemittals->rowCount(), raw.ids.size());
    }
    void typedMarks()
    {
        QTableView* v = w->grdRemittals->view();
        v->setFocus();
        v->setCurrentIndex(v->model()->index(0, frmCreateRemittance::colSelected));
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i) {
            const Timing base = raw.markOne(raw.ids[size_t(i)], true);
            f["screen: a mark typed in the grid (Space, Down)"].p.add(timeOf([&] {
                                                                          QTest::keyClick(v, Qt::Key_Space);
                                                                          QTest::keyClick(v, Qt::Key_Down);
                                                                          QCoreApplication::processEvents();
                                                                      }),
                                                                      base);
        }
        f["screen: a mark typed in the grid (Space, Down)"].goal = "< 5 ms";
        f["screen: the 250 ms refresh of the totals"].p.add(timeOf([&] { w->Timer1_Timer(); }), raw.markOne(raw.ids[0], true));
    }
    void selectAll()
    {
        const Timing base = raw.markAll(true);
        f["screen: Select All click"].p.add(timeOf([&] {
                                                QTest::mouseClick(w->btnSelectAll, Qt::LeftButton);
                                                QCoreApplication::processEvents();
                                            }),
                                            base);
        if (w->lblPaymentCount[1]->text() != w->lblPaymentCount[0]->text())
            std::fprintf(stderr, "Select All: %s of %s marked\n", qPrintable(w->lblPaymentCount[1]->text()),
                         qPrintable(w->lblPaymentCount[0]->text()));
    }
    void print()
    {
        // (The raw side's print is gone before the screen's, which frees
        // no mark of it.)
        const Timing base = raw.print(false);
        raw.cancel(false);
        PreviewCloser closer;
        const Timing whole = timeOf([&] { QTest::mouseClick(w->btnPrintReport, Qt::LeftButton); });
        f["screen: Print click to the preview's first page"].p.add(closer.firstPage, base);
        f["screen: Print click to the preview's first page"].goal = "< 2 s";
        f["screen: Print click, preview closed at once"].p.add(whole, base);
        if (!w->RemittancePrinted())
            std::fprintf(stderr, "the screen did not print\n");
    }
};

Figures measureScreen(const QString& path, int rounds)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    SetProgramDatabase(db);
    lh::report::PreviewEngine preview;
    SetReportEngine(&preview);
    Raw raw(path);
    auto* w = new frmCreateRemittance;
    {
        const Timing base = raw.reset();
        PaintSeen painted(w);
        const Timing t = timeOf([&] {
            w->show();
            untilPainted(painted);
        });
        f["screen: the builder opens"].p.add(t, base);
    }
    ScreenRun run{f, raw, w};
    for (int round = 0; round < rounds; ++round) {
        run.build(round);
        run.typedMarks();
        run.selectAll();
        run.print();
        if (round + 1 < rounds) {
            raw.build();
            raw.markAll(true);
            raw.print(true);
            const Timing base = raw.cancel(true);
            f["screen: Create New after Print"].p.add(timeOf([&] {
                                                          QTest::mouseClick(w->btnCreateNewRemittance, Qt::LeftButton);
                                                          QCoreApplication::processEvents();
                                                      }),
                                                      base);
            continue;
        }
        raw.build();
        raw.markAll(true);
        raw.print(true);
        const Timing base = raw.accept(true);
        f["screen: Accept click"].p.add(timeOf([&] {
                                            QTest::mouseClick(w->btnAcceptRemittance, Qt::LeftButton);
                                            QCoreApplication::processEvents();
                                        }),
                                        base);
        f["screen: Accept click"].goal = "< 1.5 s";
        if (w->isVisible())
            std::fprintf(stderr, "the screen did not accept\n");
    }
    delete w;

    // The review over the three remittances of 2025.
    for (int round = 0; round < rounds; ++round) {
        auto* r = new frmRemittals;
        // Asked for remittance 1, as the screen stack asks for one.
        r->setProperty("SecondTimeThru", false);
        r->setProperty("SearchID", 1);
        {
            const Timing base = raw.review(1);
            PaintSeen painted(r->grdRemittals->view()->viewport());
            // Shown and activated, as the window manager activates it.
            const Timing t = timeOf([&] {
                r->show();
                r->activateWindow();
                (void)QTest::qWaitForWindowActive(r);
                untilPainted(painted);
            });
            f["review: opens on a remittance, painted"].p.add(t, base);
            f["review: opens on a remittance, painted"].goal = "< 0.3 s";
        }
        for (int next = 0; next < 2; ++next) {
            const Timing base = raw.review(2 + next);
            PaintSeen painted(r->grdRemittals->view()->viewport());
            const Timing t = timeOf([&] {
                r->KON1()->ClickButton(QStringLiteral("Next"));
                untilPainted(painted);
            });
            f["review: Next remittance, painted"].p.add(t, base);
            f["review: Next remittance, painted"].goal = "< 0.3 s";
        }
        if (r->CurrentRemittalID() != 3)
            std::fprintf(stderr, "the review is on remittance %lld, not 3\n", r->CurrentRemittalID());
        delete r;
    }
    SetReportEngine(nullptr);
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
    int rounds = 3;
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
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            sizes.push_back(args[i].toInt());
    }
    if (sizes.empty())
        sizes = {10000, 100000, 300000};

    std::vector<std::pair<int, Figures>> runs;
    for (int parcels : sizes) {
        QTemporaryDir dir;
        // The database as made; each part works on a copy of it.
        const QString made = keep.isEmpty() ? dir.filePath(QStringLiteral("remit.db"))
                                            : QStringLiteral("%1/remit-%2.db").arg(keep).arg(parcels);
        Timing built;
        if (!QFile::exists(made))
            built = timeOf([&] { populate(made, parcels); });
        const QString enginePath = dir.filePath(QStringLiteral("engine.db")), screenPath = dir.filePath(QStringLiteral("screen.db"));
        for (const QString& p : {enginePath, screenPath})
            QFile::copy(made, p);
        std::printf("%d parcels, %d County bills listed, 3 remittances of %d bills (database built in %.1f s), %s:\n", parcels,
                    3 * parcels / 10, 3 * parcels / 5, built.wall / 1000.0, qPrintable(benchclock::loadText()));
        std::fflush(stdout);
        Figures f;
        if (engine)
            f = measureEngine(enginePath, rounds);
        if (screen) {
            const Figures s = measureScreen(screenPath, rounds);
            f.insert(s.begin(), s.end());
        }
        // The longest event's goal holds in every run: its longest round too.
        for (const auto& [name, fig] : f)
            benchtools::line(name.c_str(), fig.p, fig.goal,
                             name.find("longest") == std::string::npos
                                 ? QString()
                                 : QStringLiteral("   longest round %1 ms").arg(fig.p.maxWall(), 0, 'f', 2));
        runs.emplace_back(parcels, f);
    }
    // Growth between each size and the next: the time ratio and its
    // exponent (t ~ n^e; 1 = linear, 0 = the same whatever the size), in
    // wall and in CPU time.
    for (size_t k = 1; k < runs.size(); ++k) {
        const auto& [n0, f0] = runs[k - 1];
        const auto& [n1, f1] = runs[k];
        std::printf("growth from %d to %d parcels (%.0fx the bills): time ratio and exponent (1 = linear)\n", n0, n1, double(n1) / n0);
        for (const auto& [name, fig] : f1) {
            const auto it = f0.find(name);
            if (it == f0.end() || name.find("longest") != std::string::npos)
                continue;
            const Timing a = it->second.p.median(), b = fig.p.median();
            if (a.wall <= 0 || a.cpu <= 0)
                continue;
            const double scale = std::log(double(n1) / n0);
            std::printf("  %-46s wall %8.1fx (exponent %5.2f)   cpu %8.1fx (exponent %5.2f)\n", name.c_str(), b.wall / a.wall,
                        std::log(b.wall / a.wall) / scale, b.cpu / a.cpu, std::log(std::max(b.cpu, 1e-3) / a.cpu) / scale);
        }
    }
    benchclock::printProcess();
    return 0;
}
