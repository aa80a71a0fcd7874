// Remittance benchmark (not a test): the remittance builder, its screen and
// the remittance review on a county's database of 10,000, 100,000 and
// 300,000 parcels, and how each figure grows with the list.
//
// Each database is a county's (bench/countydb.h) with the fiscal year 2025
// before 2026: a year's bills imported in parcel-number order, paid in
// shuffled parcel order with receipts numbered in payment order, so a
// remittance's bills, read in receipt order, lie all over the table. 2026's
// first County list holds about 0.3 x PARCELS bills (90,000 at 300,000), as
// many Municipal; 2025 is remitted on remittances 1 to 3 (County, Municipal,
// School) of about 0.55 x PARCELS bills each, which the review shows.
//
// Every figure is timed in wall and CPU time (the process's own, all its
// threads), round by round beside its baseline from the same round, the
// two run one after the other with the order alternating
// (benchclock::inTurn); a figure prints the medians and the median of the
// rounds' ratios. The baseline is the plainest SQL for the same answer on
// the raw engine, over a connection with the program's page caches and
// memory map (rawsql::tuneLike): the engine's statements replayed, every
// value bound and every statement prepared before the clock, over the
// Municipal bills (as many as the County ones, so the two sides never touch
// the same rows). The raw side holds the print mark beside the database
// while its print stands, as a builder does, so neither side takes the
// other's printed bills for marks of a builder that is gone. The baseline
// of a screen figure is SQL alone (no layout, no paint): its line says so.
//
// The screens run offscreen. The builder is opened (shown and painted) in
// every round. The Build click is watched from the click: the events it
// leaves behind (the grid's new rows laid out and painted) count, and the
// longest single event from the click until 2 s after the list is painted
// is given beside the longest event of the same window left alone for 2 s
// before the click (the figure's "time" column holds the event's length,
// wall and CPU alike). A mark is typed into the grid as the clerk types it
// (Space, Down) and timed with the repaint it causes. Print is timed to the
// preview's first page (the preview is then closed) and Accept to the
// screen gone. The review is timed from showing to its first paint, and
// from the navigator's Next to the next remittance painted.
//
// Usage: remittance_bench [--no-screen | --no-engine] [--rounds N] [--keep FOLDER] [PARCELS ...]
//        (default 10000 100000 300000, 3 rounds)
// With --keep the databases are written to FOLDER (remit-PARCELS.db) and
// left there, and one found there is used again (the work is done on
// copies of it).

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"
#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/worktables.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/db/sessions.h"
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

using benchtools::PaintSeen;
using benchtools::Paired;
using benchtools::Timing;
using benchtools::untilPainted;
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

// What one size measured: name -> paired figure, its goal and a note.
struct Figure {
    Paired p;
    const char* goal = nullptr;
    QString note;
};
using Figures = std::map<std::string, Figure>;

// One round of a figure: the measured work and its baseline one after the
// other, the order alternating from round to round.
void inTurn(Figure& f, int round, const std::function<Timing()>& measured, const std::function<Timing()>& baseline)
{
    const auto [m, b] = benchclock::inTurn(round, measured, baseline);
    f.p.add(m, b);
}

const QString kSqlOnly = QStringLiteral("   (baseline: SQL only, no layout or paint)");

// ---- the raw engine's side: the engine's statements over the Municipal bills ------

// The builder's filter for a tax type (?1) and fiscal year (?2), every
// district and kind of bill, cleared payments only.
const char* const kFilter = "coalesce(a.Closed,0)=0 And coalesce(a.RemittalID,0)<1 And coalesce(a.Remitted,0)=0 "
                            "And coalesce(a.Paid,0)<>0 And a.TaxTypeID=?1 And a.FiscalYear=?2 ";
const char* const kListOrder = "Order By ReceiptNumber, ParID, AssessedValuesID";

struct Raw {
    rawsql::Database db;
    lh::db::WorkMark printing; // held while this side's print stands
    std::vector<qint64> ids;   // the list in report order, as the last build read it

    Raw(const QString& path, lh::db::Connection& program) : db(path), printing(path, QStringLiteral("-remittance"))
    {
        db.busyTimeout(20000);
        rawsql::tuneLike(db, program);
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
    static QString insertList(bool join)
    {
        return QStringLiteral("Insert Into TempRemittals (AssessedValuesID, ReceiptNumber, ParID, TaxTypeID, Selected, AmountPaid, "
                              "PaymentID, DatePosted) Select a.ID, a.ReceiptNumber, a.ParID, a.TaxTypeID, 0, a.AmountPaid, a.PaymentID, "
                              "p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID Where ") +
               filter() + (join ? QStringLiteral("And a.ID Not In (Select AssessedValuesID From TempRemittals) ") : QString()) +
               QStringLiteral("Order By a.ReceiptNumber, a.ParID, a.ID");
    }
    static QString readList()
    {
        return QStringLiteral("Select AssessedValuesID, coalesce(Selected,0), Cast(Round(coalesce(AmountPaid,0)*10000) As Integer) "
                              "From TempRemittals ") +
               QLatin1String(kListOrder);
    }
    static const char* staleMarks()
    {
        return "From AssessedValues Where RemittalID=-1 And coalesce(Remitted,0)=0 "
               "And ID Not In (Select AssessedValuesID From TempRemittalPrint)";
    }
    static QString freeStale()
    {
        return QStringLiteral("Update AssessedValues Set RemittalID=0, ReportPage=0 Where ID In (Select ID ") +
               QLatin1String(staleMarks()) + QLatin1Char(')');
    }
    void readIds()
    {
        ids.clear();
        Stmt all(db, QStringLiteral("Select AssessedValuesID From TempRemittals ") + QLatin1String(kListOrder));
        while (all.next())
            ids.push_back(all.whole(0));
    }

    // The builder screen's opening: no print of its own, the stale marks
    // looked for, the list emptied and its keys read, the fiscal years
    // (from year to year through the fiscal-year index) and the tax types.
    Timing reset()
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt stale(db, QStringLiteral("Select 1 ") + QLatin1String(staleMarks()) + QStringLiteral(" Limit 1"));
        Stmt clear(db, "Delete From TempRemittals");
        Stmt keys(db, QStringLiteral("Select ID From TempRemittals ") + QLatin1String(kListOrder));
        Stmt years(db, "With Recursive y(FiscalYear) As (Select Min(FiscalYear) From AssessedValues Union All "
                       "Select (Select Min(a.FiscalYear) From AssessedValues a Where a.FiscalYear>y.FiscalYear) From y "
                       "Where y.FiscalYear Is Not Null) Select FiscalYear From y Where FiscalYear Is Not Null And Exists "
                       "(Select 1 From AssessedValues a Where a.FiscalYear=y.FiscalYear And coalesce(a.Remitted,0)=0)");
        Stmt types(db, "Select ID, Type From TaxTypes Where coalesce(Disabled,0)=0 Order By Type, ID");
        return timeOf([&] {
            forget.run();
            if (!printing.othersHold())
                stale.readAll();
            clear.run();
            keys.readAll();
            years.readAll();
            types.readByType();
        });
    }
    // Build: the list made in report order, read back, and its posting dates.
    Timing build()
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt clear(db, "Delete From TempRemittals");
        Stmt insert(db, insertList(false));
        Stmt read(db, readList());
        Stmt span(db, "Select Min(DatePosted), Max(DatePosted) From TempRemittals");
        year(insert);
        const Timing t = timeOf([&] {
            forget.run();
            clear.run();
            insert.run();
            read.readAll();
            span.readByType();
        });
        readIds();
        return t;
    }
    // The list's totals: listed and marked, count and amount.
    static const char* totalsSql()
    {
        return "Select Count(*), Sum(Cast(Round(coalesce(AmountPaid,0)*10000) As Integer)), "
               "Count(*) Filter (Where coalesce(Selected,0)<>0), "
               "Sum(Cast(Round(coalesce(AmountPaid,0)*10000) As Integer)) Filter (Where coalesce(Selected,0)<>0) From TempRemittals";
    }
    Timing totals()
    {
        Stmt st(db, totalsSql());
        return timeOf([&] { st.readAll(); });
    }
    // A mark and the totals after it.
    Timing markOne(qint64 id, bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=? Where AssessedValuesID=?");
        Stmt sums(db, totalsSql());
        st.integer(1, on).integer(2, id);
        return timeOf([&] {
            st.run();
            sums.readAll();
        });
    }
    Timing markAll(bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1");
        st.integer(1, on);
        return timeOf([&] { st.run(); });
    }
    Timing markRange(const QByteArray& from, const QByteArray& to, bool on)
    {
        Stmt st(db, "Update TempRemittals Set Selected=?1 Where coalesce(Selected,0)<>?1 And DatePosted>=?2 And DatePosted<=?3 "
                    "Returning AssessedValuesID");
        st.integer(1, on).text(2, from).text(3, to);
        return timeOf([&] { st.readAll(); });
    }
    // The list brought up to date: each listed bill read once with its
    // payment, in the list's order (only bills gone or changed come back);
    // with join, the bills that have come to qualify join it; read back when
    // it changed.
    Timing refresh(bool join = true)
    {
        Stmt check(db, QStringLiteral("Select t.ID, coalesce(t.Selected,0), a.ID Is Null From TempRemittals t Left Join AssessedValues a "
                                      "On a.ID=t.AssessedValuesID And ") +
                           filter() +
                           QStringLiteral("Left Join Payments p On p.ID=a.PaymentID Where a.ID Is Null Or t.ReceiptNumber Is Not "
                                          "a.ReceiptNumber Or t.ParID Is Not a.ParID Or t.AmountPaid Is Not a.AmountPaid "
                                          "Or t.PaymentID Is Not a.PaymentID Or t.DatePosted Is Not p.DatePosted"));
        Stmt insert(db, insertList(true));
        Stmt read(db, readList());
        year(check);
        year(insert);
        return timeOf([&] {
            bool changed = check.run() > 0; // (none in these rounds: nothing to delete or read again)
            if (join) {
                insert.run();
                changed = changed || sqlite3_changes(db) > 0;
            }
            if (changed)
                read.readAll();
        });
    }
    static QString lineSelect(const char* from, const char* extra = nullptr)
    {
        return QStringLiteral("Select a.ID, a.ReceiptNumber, p.DatePosted, a.ParID, o.[Owner 1] As Owner, t.Type, a.FiscalYear, "
                              "a.[Tax Amount], a.AmountPaid, a.DiscountTaken, a.PenaltyGiven, a.PaymentPending, a.RemittalID, "
                              "a.PaymentID") +
               (extra ? QStringLiteral(", ") + QLatin1String(extra) : QString()) + QStringLiteral(" From ") + QLatin1String(from) +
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
                st.text(1, j).readByType();
        });
    }
    // Print of the marked bills: the list checked, the print's bills
    // numbered in report order, their lines read in the order the bills lie
    // in the file, the stale marks freed unless another print stands, the
    // marks set from the print in the file's order.
    Timing print()
    {
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt number(db, QStringLiteral("Insert Into TempRemittalPrint (AssessedValuesID, AmountPaid, PaymentID, ReceiptNumber) "
                                       "Select AssessedValuesID, AmountPaid, PaymentID, ReceiptNumber From TempRemittals "
                                       "Where coalesce(Selected,0)<>0 ") +
                            QLatin1String(kListOrder));
        Stmt lines(db, lineSelect("TempRemittalPrint q Cross Join AssessedValues a On a.ID=q.AssessedValuesID", "q.ID") +
                           QStringLiteral("Order By q.AssessedValuesID"));
        Stmt free(db, freeStale());
        Stmt mark(db, "Update AssessedValues Set RemittalID=-1, ReportPage=2+(q.ID-1)/50 From (Select AssessedValuesID, ID From "
                      "TempRemittalPrint Order By AssessedValuesID) q Where q.AssessedValuesID=AssessedValues.ID "
                      "And coalesce(RemittalID,0)<1 And coalesce(Remitted,0)=0");
        printing.hold(true);
        const Timing a = timeOf([&] { exec(db, "BEGIN IMMEDIATE"); });
        const Timing r = refresh(false);
        const Timing b = timeOf([&] {
            forget.run();
            number.run();
            lines.readByType();
            if (!printing.othersHold())
                free.run();
            mark.run();
            exec(db, "COMMIT");
        });
        return {a.wall + r.wall + b.wall, a.cpu + r.cpu + b.cpu};
    }
    // Cancel after a print: the printed bills freed, the list emptied.
    Timing cancel()
    {
        Stmt release(db, "Update AssessedValues Not Indexed Set RemittalID=0, ReportPage=0 Where ID In (Select AssessedValuesID From "
                         "TempRemittalPrint) And RemittalID=-1 And coalesce(Remitted,0)=0");
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt free(db, freeStale());
        Stmt clear(db, "Delete From TempRemittals");
        const Timing t = timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            release.run();
            forget.run();
            if (!printing.othersHold())
                free.run();
            exec(db, "COMMIT");
            clear.run();
        });
        printing.hold(false);
        return t;
    }
    // Accept: every printed bill checked again (in the file's order), the
    // remittance added and the printed bills remitted with it.
    Timing accept()
    {
        Stmt changed(db, QStringLiteral("Select q.ID, q.AssessedValuesID From TempRemittalPrint q Left Join AssessedValues a "
                                        "On a.ID=q.AssessedValuesID And ") +
                             filter() +
                             QStringLiteral("Where a.ID Is Null Or Cast(Round(coalesce(a.AmountPaid,0)*10000) As Integer)<>"
                                            "Cast(Round(coalesce(q.AmountPaid,0)*10000) As Integer) Or coalesce(a.PaymentID,0)<>"
                                            "coalesce(q.PaymentID,0) Or coalesce(a.ReceiptNumber,0)<>coalesce(q.ReceiptNumber,0) "
                                            "Order By q.AssessedValuesID"));
        year(changed);
        Stmt held(db, "Select Count(*), Sum(Cast(Round(coalesce(AmountPaid,0)*10000) As Integer)) From TempRemittalPrint");
        Stmt add(db, "Insert Into Remittals ([Date], TaxTypeID) Values ('2026-10-02 00:00:00', 2)");
        Stmt remit(db, "Update AssessedValues Set Remitted=1, RemittalID=? Where ID In (Select AssessedValuesID From "
                       "TempRemittalPrint) And coalesce(RemittalID,0)<1 And coalesce(Remitted,0)=0");
        Stmt forget(db, "Delete From TempRemittalPrint");
        Stmt free(db, freeStale());
        Stmt clear(db, "Delete From TempRemittals");
        const Timing t = timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            changed.readAll();
            held.readAll();
            remit.integer(1, add.insert()).run();
            forget.run();
            if (!printing.othersHold())
                free.run();
            exec(db, "COMMIT");
            clear.run();
        });
        printing.hold(false);
        return t;
    }
    // The file as the round found it: the remittances its accepts made
    // (both sides') taken back and their bills freed, outside the clock.
    qint64 remittancesBefore = 0;
    void noteRemittances()
    {
        Stmt last(db, "Select coalesce(Max(ID),0) From Remittals");
        remittancesBefore = last.next() ? last.whole(0) : 0;
        last.next();
    }
    void undoAccepts()
    {
        Stmt freed(db, "Update AssessedValues Set Remitted=0, RemittalID=0, ReportPage=0 Where RemittalID>?");
        Stmt gone(db, "Delete From Remittals Where ID>?");
        freed.integer(1, remittancesBefore);
        gone.integer(1, remittancesBefore);
        exec(db, "BEGIN IMMEDIATE");
        freed.run();
        gone.run();
        exec(db, "COMMIT");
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
            head.readByType();
            sums.readAll();
            while (keys.next())
                bills.push_back(keys.whole(0));
        });
        const Timing s = screenful(bills, 0, 40);
        return {t.wall + s.wall, t.cpu + s.cpu};
    }
};

const RemittanceCriteria kCounty{1, 2026, QString(), BillKind::AllBills, false};

// Half the days of the list's payments, as the raw side binds them.
struct HalfRange {
    QDate from, to;
    QByteArray fromText() const { return from.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(); }
    QByteArray toText() const { return to.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(); }
};
HalfRange halfOf(const std::pair<QDate, QDate>& span)
{
    return {span.first, span.first.addDays(span.first.daysTo(span.second) / 2)};
}

Figures measureEngine(const QString& path, int rounds)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    RemittanceBuilder b(db);
    Raw raw(path, db);

    // Both sides once before the clock (the file's pages read into the cache).
    b.Build(kCounty);
    raw.build();
    raw.noteRemittances();
    const HalfRange half = halfOf(b.PostingDateSpan());
    for (int round = 0; round < rounds; ++round) {
        inTurn(f["the builder's opening (Reset and its lists)"], round, [&] {
            return timeOf([&] {
                b.Reset();
                (void)ReadUnremittedFiscalYears(db);
                (void)ReadTaxTypeChoices(db);
            });
        }, [&] { return raw.reset(); });
        inTurn(f["Build (list, totals, posting dates)"], round, [&] {
            return timeOf([&] {
                b.Build(kCounty);
                b.PostingDateSpan();
            });
        }, [&] { return raw.build(); });
        for (int i = 0; i < 50; ++i) {
            const int row = int((qint64(i) * 7919 + round) % b.Count());
            const bool on = !b.IsMarked(b.BillAt(row));
            inTurn(f["a mark, then the totals"], i, [&] {
                return timeOf([&] {
                    b.SetMarked(b.BillAt(row), on);
                    (void)b.Totals();
                });
            }, [&] { return raw.markOne(raw.ids[size_t(row)], on); });
        }
        inTurn(f["Select All"], round, [&] { return timeOf([&] { b.MarkAll(true); }); }, [&] { return raw.markAll(true); });
        inTurn(f["Clear All"], round, [&] { return timeOf([&] { b.MarkAll(false); }); }, [&] { return raw.markAll(false); });
        inTurn(f["Select Range (half the days)"], round, [&] { return timeOf([&] { b.MarkRange(half.from, half.to, true); }); },
               [&] { return raw.markRange(half.fromText(), half.toText(), true); });
        inTurn(f["Refresh (list read again)"], round, [&] { return timeOf([&] { b.Refresh(); }); }, [&] { return raw.refresh(); });
        const int first = int((qint64(round) * 104729) % std::max(1, b.Count() - 40));
        inTurn(f["a screenful of 40 lines, first shown"], round, [&] {
            return timeOf([&] {
                for (int r = first; r < first + 40; ++r)
                    (void)b.ListedLine(b.BillAt(r));
            });
        }, [&] { return raw.screenful(raw.ids, first, 40); });
        b.MarkAll(true);
        raw.markAll(true);
        RemittancePrintOutcome printed;
        inTurn(f["Print (every bill)"], round, [&] { return timeOf([&] { printed = b.Print(QDate(2026, 10, 1)); }); },
               [&] { return raw.print(); });
        if (printed.status != RemittancePrintOutcome::Printed)
            std::fprintf(stderr, "print refused: %d\n", int(printed.status));
        inTurn(f["Cancel after Print"], round, [&] { return timeOf([&] { b.Cancel(); }); }, [&] { return raw.cancel(); });
        // Printed again and accepted; the accepts are taken back for the
        // next round.
        b.Build(kCounty);
        raw.build();
        b.MarkAll(true);
        raw.markAll(true);
        inTurn(f["Print (every bill)"], round + 1, [&] { return timeOf([&] { printed = b.Print(QDate(2026, 10, 1)); }); },
               [&] { return raw.print(); });
        RemittanceAcceptOutcome accepted;
        inTurn(f["Accept"], round, [&] { return timeOf([&] { accepted = b.Accept(QDate(2026, 10, 2)); }); },
               [&] { return raw.accept(); });
        if (accepted.status != RemittanceAcceptOutcome::Accepted)
            std::fprintf(stderr, "accept refused: %d\n", int(accepted.status));
        raw.undoAccepts();
    }
    f["the builder's opening (Reset and its lists)"].goal = "< 0.3 s (the screen's: below)";
    f["Build (list, totals, posting dates)"].goal = "< 1 s";
    f["a mark, then the totals"].goal = "< 5 ms";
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

// A button clicked and what its click leaves behind handled.
Timing clicked(QPushButton* b)
{
    return timeOf([&] {
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    });
}

struct ScreenRun {
    Figures& f;
    Raw& raw;
    frmCreateRemittance* w;

    void open(int round)
    {
        PaintSeen painted(w);
        inTurn(f["screen: the builder opens"], round, [&] {
            return timeOf([&] {
                w->show();
                untilPainted(painted);
            });
        }, [&] { return raw.reset(); });
        f["screen: the builder opens"].goal = "< 0.3 s";
        f["screen: the builder opens"].note = kSqlOnly;
    }
    void build(int round)
    {
        PaintSeen painted(w->grdRemittals->view()->viewport());
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        timingApp()->slowestMs = 0;
        const double idle = longestEvent(2000); // the same window, left alone
        // Watched from the click: what the click leaves behind (the new
        // rows laid out and painted) counts, each event of it too.
        inTurn(f["screen: Build click to the list painted"], round, [&] {
            return timeOf([&] {
                QTest::mouseClick(w->btnBuild, Qt::LeftButton); // Build runs in the click
                timingApp()->slowestMs = 0;
                timingApp()->watch = true;
                untilPainted(painted);
                timingApp()->watch = false;
            });
        }, [&] { return raw.build(); });
        f["screen: Build click to the list painted"].goal = "< 1 s";
        f["screen: Build click to the list painted"].note = kSqlOnly;
        timingApp()->watch = true;
        const double longest = longestEvent(2000);
        f["screen: longest event after the Build click"].p.add({longest, longest}, {idle, idle});
        f["screen: longest event after the Build click"].goal = "< 100 ms";
        f["screen: longest event after the Build click"].note = QStringLiteral("   (baseline: the longest event of the window left alone)");
        if (w->grdRemittals->rowCount() != int(raw.ids.size()))
            std::fprintf(stderr, "round %d: the screen lists %d bills, the raw build %zu\n", round, w->grdRemittals->rowCount(),
                         raw.ids.size());
    }
    void typedMarks()
    {
        QTableView* v = w->grdRemittals->view();
        v->setFocus();
        v->setCurrentIndex(v->model()->index(0, frmCreateRemittance::colSelected));
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i)
            inTurn(f["screen: a mark typed in the grid (Space, Down)"], i, [&] {
                return timeOf([&] {
                    QTest::keyClick(v, Qt::Key_Space);
                    QTest::keyClick(v, Qt::Key_Down);
                    QCoreApplication::processEvents();
                });
            }, [&] { return raw.markOne(raw.ids[size_t(i)], true); });
        f["screen: a mark typed in the grid (Space, Down)"].goal = "< 5 ms";
        f["screen: a mark typed in the grid (Space, Down)"].note = kSqlOnly;
        for (int i = 0; i < 5; ++i)
            inTurn(f["screen: the 250 ms refresh of the totals"], i, [&] { return timeOf([&] { w->Timer1_Timer(); }); },
                   [&] { return raw.totals(); });
        f["screen: the 250 ms refresh of the totals"].note = QStringLiteral("   (baseline: the totals' statement)");
    }
    void selectAll(int round)
    {
        inTurn(f["screen: Select All click"], round, [&] { return clicked(w->btnSelectAll); }, [&] { return raw.markAll(true); });
        f["screen: Select All click"].note = kSqlOnly;
        if (w->lblPaymentCount[1]->text() != w->lblPaymentCount[0]->text())
            std::fprintf(stderr, "Select All: %s of %s marked\n", qPrintable(w->lblPaymentCount[1]->text()),
                         qPrintable(w->lblPaymentCount[0]->text()));
    }
    void print(int round)
    {
        Timing firstPage;
        inTurn(f["screen: Print click, preview closed at its first page"], round, [&] {
            PreviewCloser closer;
            const Timing whole = timeOf([&] { QTest::mouseClick(w->btnPrintReport, Qt::LeftButton); });
            firstPage = closer.firstPage;
            return whole;
        }, [&] { return raw.print(); });
        // The first page against the same round's baseline.
        Figure& first = f["screen: Print click to the preview's first page"];
        first.p.add(firstPage, f["screen: Print click, preview closed at its first page"].p.baseline.back());
        first.goal = "< 2 s";
        first.note = kSqlOnly;
        f["screen: Print click, preview closed at its first page"].goal = "< 3 s";
        f["screen: Print click, preview closed at its first page"].note = kSqlOnly;
        if (!w->RemittancePrinted())
            std::fprintf(stderr, "the screen did not print\n");
    }
    void createNew(int round)
    {
        inTurn(f["screen: Create New after Print"], round, [&] { return clicked(w->btnCreateNewRemittance); },
               [&] { return raw.cancel(); });
        f["screen: Create New after Print"].note = kSqlOnly;
    }
    void accept(int round)
    {
        inTurn(f["screen: Accept click"], round, [&] { return clicked(w->btnAcceptRemittance); }, [&] { return raw.accept(); });
        f["screen: Accept click"].goal = "< 1.5 s";
        f["screen: Accept click"].note = kSqlOnly;
        if (w->isVisible())
            std::fprintf(stderr, "the screen did not accept\n");
    }
};

Figures measureScreen(const QString& path, int rounds)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    SetProgramDatabase(db);
    lh::report::PreviewEngine preview;
    SetReportEngine(&preview);
    Raw raw(path, db);
    raw.build(); // the file's pages read into the cache
    raw.noteRemittances();
    auto* w = new frmCreateRemittance;
    ScreenRun run{f, raw, w};
    // Each round opens the builder, builds, marks, prints, starts anew,
    // builds and prints again and accepts.
    for (int round = 0; round < rounds; ++round) {
        run.open(round);
        run.build(round);
        run.typedMarks();
        run.selectAll(round);
        run.print(round);
        run.createNew(round);
        // Built, marked and printed again, then accepted; the accepts are
        // taken back for the next round.
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        QTest::mouseClick(w->btnBuild, Qt::LeftButton);
        raw.build();
        QTest::mouseClick(w->btnSelectAll, Qt::LeftButton);
        raw.markAll(true);
        run.print(round + 1);
        run.accept(round);
        raw.undoAccepts();
    }
    delete w;

    // The review over the three remittances of 2025.
    for (int round = 0; round < rounds; ++round) {
        auto* r = new frmRemittals;
        // Asked for remittance 1, as the screen stack asks for one.
        r->setProperty("SecondTimeThru", false);
        r->setProperty("SearchID", 1);
        {
            PaintSeen painted(r->grdRemittals->view()->viewport());
            // Shown and activated, as the window manager activates it.
            inTurn(f["review: opens on a remittance, painted"], round, [&] {
                return timeOf([&] {
                    r->show();
                    r->activateWindow();
                    (void)QTest::qWaitForWindowActive(r);
                    untilPainted(painted);
                });
            }, [&] { return raw.review(1); });
            f["review: opens on a remittance, painted"].goal = "< 0.3 s";
            f["review: opens on a remittance, painted"].note = kSqlOnly;
        }
        for (int next = 0; next < 2; ++next) {
            PaintSeen painted(r->grdRemittals->view()->viewport());
            inTurn(f["review: Next remittance, painted"], round * 2 + next, [&] {
                return timeOf([&] {
                    r->KON1()->ClickButton(QStringLiteral("Next"));
                    untilPainted(painted);
                });
            }, [&] { return raw.review(2 + next); });
            f["review: Next remittance, painted"].goal = "< 0.3 s";
            f["review: Next remittance, painted"].note = kSqlOnly;
        }
        if (r->CurrentRemittalID() != 3)
            std::fprintf(stderr, "the review is on remittance %lld, not 3\n", r->CurrentRemittalID());
        delete r;
    }
    SetReportEngine(nullptr);
    SetProgramDatabase(lh::db::Connection());
    return f;
}

// The size of the list and of the review's remittances, as the file has them.
QString sizesOf(const QString& path)
{
    rawsql::Database db(path, rawsql::Database::ReadOnly);
    Stmt listed(db, QStringLiteral("Select Count(*) From AssessedValues a Where ") + QLatin1String(kFilter));
    listed.integer(1, 1).integer(2, 2026);
    Stmt remitted(db, "Select Count(*) From AssessedValues Where RemittalID=1");
    Stmt payments(db, "Select Count(*) From Payments");
    const qint64 n = listed.next() ? listed.whole(0) : 0;
    listed.next();
    const qint64 r = remitted.next() ? remitted.whole(0) : 0;
    remitted.next();
    const qint64 p = payments.next() ? payments.whole(0) : 0;
    payments.next();
    return QStringLiteral("%1 County bills listed, remittance 1 of %2 bills, %3 payments").arg(n).arg(r).arg(p);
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
        built = timeOf([&] { BuildCountyDatabase(made, parcels, 1); });
        const QString enginePath = dir.filePath(QStringLiteral("engine.db")), screenPath = dir.filePath(QStringLiteral("screen.db"));
        for (const QString& p : {enginePath, screenPath})
            QFile::copy(made, p);
        std::printf("%d parcels, %s (database ready in %.1f s), %s:\n", parcels, qPrintable(sizesOf(made)), built.wall / 1000.0,
                    qPrintable(benchclock::loadText()));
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
                                 ? fig.note
                                 : fig.note + QStringLiteral("   longest round %1 ms").arg(fig.p.maxWall(), 0, 'f', 2));
        runs.emplace_back(parcels, f);
        std::printf("  after %d parcels: %s\n", parcels, qPrintable(benchclock::loadText()));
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
