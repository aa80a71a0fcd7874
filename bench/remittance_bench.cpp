// Remittance benchmark (not a test): the remittance builder, its screen and
// the remittance review on a county's database of 10,000, 100,000 and
// 300,000 parcels, with the memory map on and off (as in a network folder),
// and how each figure grows with the list.
//
// Each database is a county's (bench/countydb.h) with the fiscal year 2025
// before 2026: a year's bills imported in parcel-number order with every
// column the imports write, paid in shuffled parcel order with receipts
// numbered in payment order, so a remittance's bills, read in receipt
// order, lie all over the table. 2026's first County list holds about
// 0.3 x PARCELS bills (90,000 at 300,000), as many Municipal; 2025 is
// remitted on remittances 1 to 3 (County, Municipal, School) of about
// 0.55 x PARCELS bills each, which the review shows.
//
// Every figure is timed in wall and CPU time (the process's own, all its
// threads), round by round beside its baseline from the same round, the
// two run one after the other with the order alternating
// (benchclock::inTurn); a figure prints the medians and the median of the
// rounds' ratios. The baseline is the floor a plain programmer writes
// (Plain, its statements in levyhall/engine/bench/remittancefloor.h), not
// the program's statements: the list kept in a temporary table of its own,
// each step the fewest plain statements that do its reads and writes with
// the same guards (Print's lines read once with the check that each marked
// bill still qualifies and is the bill listed, one UPDATE for the marks,
// one transaction; Accept one UPDATE remitting the bills that pass the same
// check), each step that walks the list reading the listed bills alone, by
// their keys, Print and Accept in the order the bills lie in the file, as
// the builder's statements do (a join's order fixed, the list taken in
// bill order, the bills' indexes left out where the engine would read
// every bill of the tax type and year through them). Before the rounds the
// plan of each such step is printed, and the benchmark stops when one reads
// the bills otherwise (the engine's test RemittanceFloor holds the same
// plans beside the builder's). On the raw engine over a connection
// with the program's page cache and memory map (rawsql::tuneLike),
// statements prepared and values bound before the clock, over the
// Municipal bills (as many as the County ones, so the two sides never
// touch the same rows). The plain side holds the print mark beside the
// database while its print stands, as a builder does, so neither side
// takes the other's printed bills for marks of a builder that is gone.
// The accepts of a round are taken back, outside the clock, by a
// connection of neither side, as another workstation writes: each side's
// next read finds the pages it keeps out of date and drops them, as in an
// office. The baseline of a screen figure is SQL alone (no layout, no
// paint): its line says so. Where the plainest SQL itself takes longer
// than a figure's goal on this machine, the line says so beside the goal
// (LIMIT): the figure is then held to 1.1x of it. A figure above 1.1x its
// baseline is followed by where each side's time went (Parts): its
// statements as the engine timed them, and the rest.
//
// With the memory map off every connection is sized as on a network file
// system (lh::db::SizeCachesAsOnAShare), the plain side's too.
//
// The first Print and Accept of a process are timed in processes of their
// own (this program started again with --first), the builder's in a
// process without windows, then its screen's (the Print click to the
// preview's first page, the Accept click), each in turn with the plainest
// SQL's, each after its list was built and marked; on the file as the
// system's cache holds it, and again on the file dropped from it
// (posix_fadvise). The parent samples each child's own memory (RssAnon)
// every 2 ms from outside while its Print runs, and the mapped file's
// pages (RssFile) apart; the child gives SQLite's page caches at their
// peak during the Print, so that its own memory is told beside them, and
// the memory pages its Print and Accept each touched first (the system's
// minor faults), told beside where their time went with what such a page
// costs this machine (measured before each size: where the system runs
// under another, tens of microseconds).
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
// With --index-shapes, also what each shape of the bills' indexes costs
// Print, Accept and the other readers (measureIndexShapes).
//
// Measured at 300,000 parcels (89,240 bills listed), the first Print and
// Accept of a process (--no-screen --no-engine), 4 rounds each, on 8 cores
// shared with other builds: the map on at load 12-13, off at load 23-25.
// Wall (CPU) against the floor, medians; "cold": the file not in the
// system's cache.
//                                     map on            map off
//   Print, no windows                 1.20x (1.13x)     1.18x (1.18x)
//     cold                            1.12x (1.09x)     1.05x (1.09x)
//   Print click to the first page     1.10x (1.10x)     1.05x (1.15x)
//     cold                            1.29x (1.38x)     0.96x (0.97x)
//   Accept, no windows                1.25x (1.18x)     1.03x (1.04x)
//     cold                            1.01x (0.98x)     1.07x (0.98x)
//   Accept click                      0.84x (0.79x)     1.10x (1.10x)
//     cold                            1.15x (1.09x)     1.10x (0.94x)
// Every plain time was beyond its goal in seconds on this machine then
// (Print 3.5-4.8 s, Accept 1.5-2.3 s). Where the builder spends more:
// Print copies the marked bills into the print's own table (0.1-0.25 s)
// and makes every line a bill of the report held for the later pages
// (5,000-8,000 more memory pages touched first, 0.2-0.3 s here); Accept
// compares the amounts as the program reads money (its UPDATE 0.1-0.2 s
// longer); remittance.cpp says why each is kept. Two runs of the same
// work differ by as much as these ratios do at such a load.
//
// Usage: remittance_bench [--no-screen] [--no-engine] [--no-first] [--index-shapes] [--map-on | --map-off]
//                         [--rounds N] [--every-round] [--keep FOLDER] [PARCELS ...]
//        (default 10000 100000 300000, 4 rounds, the map on and off)
// An even number of rounds lets each side go first as often: the side that
// goes first meets the caches as the other's last step left them. With
// --every-round each figure's rounds follow it, in wall time.
// With --keep the databases are written to FOLDER (remit-PARCELS.db) and
// left there, and one found there is used again (the work is done on
// copies of it).

#include "bench/benchtools.h"
#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"
#include "levyhall/engine/bench/remittancefloor.h"
#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/worktables.h"
#include "levyhall/funds/frmcreateremittance.h"
#include "levyhall/funds/frmremittals.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/db/connection_p.h"
#include "platform/db/sessions.h"
#include "platform/grid/grid.h"
#include "platform/report/engine.h"
#include "platform/report/previewwindow.h"
#include "levyhall/records/boundcontrols.h"
#include "platform/ui/prompter.h"
#include "testsupport/officemonitor.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <cstring>
#include <set>
#include <memory>
#include <vector>

using namespace lh::engine;

namespace {

using benchtools::PaintSeen;
using benchtools::Paired;
using benchtools::Timing;
using benchtools::untilPainted;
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

// ---- where a step's time goes ----------------------------------------------------------
//
// The engine times each statement of the connections the benchmark opens
// (its profile: from the statement's first step to its end, the caller's
// work with the rows between its steps included) while a clock of the
// benchmark runs. Each side of a figure sums its own, round by round, and
// a figure above 1.1x its baseline shows where each side's time went: its
// statements, and the rest, outside every statement (the program's own
// work in C++, the report's layout, the windows' paint).
// A statement stepped to its last row ends there; one stepped for its
// first row alone ends when it is reset, which may be in a later clock:
// its time is counted from that clock's start at most.
std::map<QString, double> statementMs; // by the statement's text, since the last take
double touchUsPerPage = 0;             // what a memory page touched first costs here (benchtools::firstTouchUsPerPage)
int clocksRunning = 0;
QElapsedTimer clockStarted;

int noteStatement(unsigned, void*, void* stmt, void* ns)
{
    if (clocksRunning > 0)
        statementMs[QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))] +=
            std::min(double(*static_cast<sqlite3_int64*>(ns)) / 1e6, double(clockStarted.nsecsElapsed()) / 1e6);
    return 0;
}
void timeStatements(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, noteStatement, nullptr); }
void timeStatements(lh::db::Connection& db) { timeStatements(lh::db::handleOf(db)); }

// The work's wall and CPU time, its statements noted.
Timing timeOf(const std::function<void()>& work)
{
    if (clocksRunning++ == 0)
        clockStarted.start();
    const Timing t = benchtools::timeOf(work);
    --clocksRunning;
    return t;
}

// One side's statements and the rest, summed over its rounds.
struct Parts {
    std::map<QString, double> statements; // ms
    double wall = 0;
    int rounds = 0;
    long faults = 0; // the memory pages touched first, where counted (the first of a process)
    // The statements noted since the last take, and the side's time.
    void add(const Timing& t)
    {
        for (const auto& [sql, ms] : statementMs)
            statements[sql] += ms;
        statementMs.clear();
        wall += t.wall;
        ++rounds;
    }
    // A round's mean: the statements taking most first (their text cut
    // short), then the rest.
    QString text() const
    {
        if (rounds == 0)
            return {};
        std::vector<std::pair<double, QString>> byTime;
        double inStatements = 0;
        for (const auto& [sql, ms] : statements) {
            byTime.emplace_back(ms / rounds, sql.simplified());
            inStatements += ms / rounds;
        }
        std::sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList out;
        for (size_t i = 0; i < byTime.size() && i < 5; ++i)
            out << QStringLiteral("%1 ms \"%2\"").arg(byTime[i].first, 0, 'f', 1).arg(byTime[i].second.left(72));
        if (byTime.size() > 5)
            out << QStringLiteral("%1 more statements").arg(byTime.size() - 5);
        out << QStringLiteral("outside the statements %1 ms").arg(wall / rounds - inStatements, 0, 'f', 1);
        if (faults > 0)
            out << QStringLiteral("%1 memory pages touched first (about %2 ms here)")
                       .arg(faults / rounds)
                       .arg(double(faults / rounds) * touchUsPerPage / 1e3, 0, 'f', 0);
        return out.join(QStringLiteral("; "));
    }
};

// What one size measured: name -> paired figure, its goal and a note.
struct Figure {
    Paired p;
    Parts program, plain; // where each side's time went
    const char* goalText = nullptr;
    double goalMs = 0; // the goal in wall time, 0 for none
    QString note;
    void goal(const char* text, double ms)
    {
        goalText = text;
        goalMs = ms;
    }
};
using Figures = std::map<std::string, Figure>;

// One round of a figure: the measured work and its baseline one after the
// other, the order alternating from round to round, each side's statements
// noted apart.
void inTurn(Figure& f, int round, const std::function<Timing()>& measured, const std::function<Timing()>& baseline)
{
    const auto side = [](const std::function<Timing()>& work, Parts& parts) {
        return [&work, &parts] {
            statementMs.clear();
            const Timing t = work();
            parts.add(t);
            return t;
        };
    };
    const auto [m, b] = benchclock::inTurn(round, side(measured, f.program), side(baseline, f.plain));
    f.p.add(m, b);
}

// The steps of a few tens of milliseconds (Select All, the review's Next)
// are taken this many times a round: their spread from one run to the next
// is as large as a tenth of them.
constexpr int kShortRepeats = 3;

const QString kSqlOnly = QStringLiteral("   (baseline: the plainest SQL, no layout or paint)");
const QString kSqlAndFirstPage = QStringLiteral("   (baseline: the plainest SQL, the first page's figures taken from its lines, drawn and shown)");
const QString kSqlAndBareTable =
    QStringLiteral("   (baseline: the plainest SQL, its first 40 lines and the values beside them painted in a plain window laid out as the screen)");

// ---- the plainest SQL: the same reads and writes over the Municipal bills ------------

// A window of a screen's size holding a table of a list's rows, the
// first ones showing the texts read for them: what any window showing
// those lines paints, without the program's screen around it (the
// baseline of a screen figure that paints a list).
class BareTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    // With `checks`, the first column is the lines' marks ("1" or "0"),
    // shown as check boxes, as the builder's grid shows them.
    bool checks = false;
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (size_t(i.row()) >= lines_.size())
            return {};
        const QStringList& l = lines_[size_t(i.row())];
        const QString text = i.column() < l.size() ? l.at(i.column()) : QString();
        if (checks && i.column() == 0) {
            if (role == Qt::CheckStateRole)
                return text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        return role == Qt::DisplayRole ? QVariant(text) : QVariant();
    }
    // Rows without numbers, as the screen's record selectors show them.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical && role == Qt::DisplayRole)
            return QString();
        return QAbstractTableModel::headerData(section, o, role);
    }
    // The lines' first column set anew (the marks read again), the rest kept.
    void setFirstColumn(const QStringList& texts) { putFirstColumn(lines_, texts); }
    static void putFirstColumn(std::vector<QStringList>& lines, const QStringList& texts)
    {
        for (size_t r = 0; r < lines.size() && r < size_t(texts.size()); ++r)
            if (!lines[r].isEmpty())
                lines[r][0] = texts.at(qsizetype(r));
    }
    void show(int rows, int columns, std::vector<QStringList> lines)
    {
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        lines_ = std::move(lines);
        endResetModel();
    }

private:
    int rows_ = 0, columns_ = 0;
    std::vector<QStringList> lines_;
};

// A screen as it is shown, taken from it outside every clock: the window's
// size, its grid's place, columns' widths, rows' height and record
// selectors, and each plain control in sight around the grid (box, label,
// button, check box, list, scroll bar) with what it shows; `shown` are
// those whose values the step sets.
struct ScreenLayout {
    enum Kind { Box, Label, Button, ToolButton, Check, List, Bar };
    struct Control {
        Kind kind;
        QRect rect;
        QString text;
        QIcon icon;
        QPixmap picture;
        Qt::Orientation orientation = Qt::Horizontal;
        bool enabled = true, checked = false;
    };
    QSize size;
    QRect grid;
    QList<int> widths;
    int rowHeight = 0, selectors = 0;
    QList<Control> controls;
    QList<int> shown; // indices into controls, in the order the step's values come
};
ScreenLayout layoutOf(QWidget* screen, QTableView* grid, const QList<QWidget*>& shown)
{
    ScreenLayout l;
    l.size = screen->size();
    l.grid = QRect(grid->mapTo(screen, QPoint(0, 0)), grid->size());
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        l.widths << grid->horizontalHeader()->sectionSize(c);
    l.rowHeight = grid->verticalHeader()->defaultSectionSize();
    l.selectors = grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0;
    QHash<QWidget*, int> index;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen) || w->size().isEmpty() || grid->parentWidget()->isAncestorOf(w))
            continue;
        // A control's own parts (a list's box, a spin box's) are the control's.
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != screen; p = p->parentWidget())
            part = part || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p);
        if (part)
            continue;
        ScreenLayout::Control c;
        c.rect = QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
        c.enabled = w->isEnabled();
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            c.kind = ScreenLayout::Box;
            c.text = e->text();
        } else if (auto* t = qobject_cast<QLabel*>(w)) {
            c.kind = ScreenLayout::Label;
            c.text = t->text();
            c.picture = t->pixmap();
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            c.kind = ScreenLayout::Check;
            c.text = b->text();
            c.checked = b->isChecked();
        } else if (auto* b = qobject_cast<QToolButton*>(w)) {
            c.kind = ScreenLayout::ToolButton;
            c.text = b->text();
            c.icon = b->icon();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            c.kind = ScreenLayout::Button;
            c.text = b->text();
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            c.kind = ScreenLayout::List;
            c.text = b->currentText();
        } else if (auto* b = qobject_cast<QScrollBar*>(w)) {
            c.kind = ScreenLayout::Bar;
            c.orientation = b->orientation();
        } else
            continue;
        index.insert(w, int(l.controls.size()));
        l.controls << c;
    }
    for (QWidget* w : shown)
        l.shown << index.value(w, -1);
    return l;
}

// The plainest window showing what a screen shows: a table of the lines
// where the screen has its grid, with its columns' widths and rows' height,
// and a plain control of the same kind, place and text for each control the
// screen shows around it.
struct BareWindow {
    QWidget window;
    QTableView* view = new QTableView(&window);
    BareTable table;
    QList<int> widths;
    QList<QWidget*> shown;
    explicit BareWindow(const ScreenLayout& l) : widths(l.widths)
    {
        window.resize(l.size);
        view->setGeometry(l.grid);
        view->setModel(&table);
        view->setWordWrap(false);
        view->verticalHeader()->setDefaultSectionSize(l.rowHeight);
        view->verticalHeader()->setVisible(l.selectors > 0);
        view->verticalHeader()->setFixedWidth(l.selectors);
        QList<QWidget*> made;
        for (const ScreenLayout::Control& c : l.controls) {
            QWidget* w = nullptr;
            switch (c.kind) {
            case ScreenLayout::Box:
                w = new QLineEdit(c.text, &window);
                break;
            case ScreenLayout::Label: {
                auto* t = new QLabel(c.text, &window);
                if (!c.picture.isNull())
                    t->setPixmap(c.picture);
                w = t;
                break;
            }
            case ScreenLayout::Button:
                w = new QPushButton(c.text, &window);
                break;
            case ScreenLayout::ToolButton: {
                auto* b = new QToolButton(&window);
                b->setText(c.text);
                b->setIcon(c.icon);
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                w = b;
                break;
            }
            case ScreenLayout::Check: {
                auto* b = new QCheckBox(c.text, &window);
                b->setChecked(c.checked);
                w = b;
                break;
            }
            case ScreenLayout::List: {
                auto* b = new QComboBox(&window);
                b->addItem(c.text);
                w = b;
                break;
            }
            case ScreenLayout::Bar:
                w = new QScrollBar(c.orientation, &window);
                break;
            }
            w->setGeometry(c.rect);
            w->setEnabled(c.enabled);
            made << w;
        }
        for (const int i : l.shown)
            shown << (i >= 0 ? made.at(i) : nullptr);
    }
    // The values beside the lines, in the order of the screen's widgets:
    // a box's or label's text, a scroll bar's position as "value/maximum".
    void show(const QStringList& texts)
    {
        for (int i = 0; i < shown.size() && i < texts.size(); ++i) {
            if (!shown[i])
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(shown[i]))
                e->setText(texts[i]);
            else if (auto* b = qobject_cast<QScrollBar*>(shown[i])) {
                b->setMaximum(texts[i].section(u'/', 1).toInt());
                b->setValue(texts[i].section(u'/', 0, 0).toInt());
            } else if (auto* t = qobject_cast<QLabel*>(shown[i]))
                t->setText(texts[i]);
        }
    }
    // The rows given shown and painted (the window shown first when it is
    // not), as any table view shows new rows: laid out at once, then the
    // window's pending work done, so the clock holds what the new rows
    // changed (the rows in view, the header and both scroll bars), as the
    // screen's clock does.
    void paint(int rows, int columns, std::vector<QStringList> lines, const QStringList& texts = {})
    {
        show(texts);
        table.show(rows, columns, std::move(lines));
        for (int c = 0; c < widths.size() && c < columns; ++c) // a model's reset sets them back
            view->horizontalHeader()->resizeSection(c, widths[c]);
        if (!window.isVisible()) {
            window.show();
            QCoreApplication::processEvents();
            return;
        }
        view->doItemsLayout();
        painted();
    }
    // The rows in view painted again, with whatever else the window had
    // left to paint.
    void repaint()
    {
        view->viewport()->update();
        painted();
    }
    // What the window has pending done at once, as the event loop does it:
    // its widgets' layouts (a scroll bar shown for the new rows), then one
    // pass over what is marked for painting, at the window's update request
    // (posted at low priority, so last).
    void painted()
    {
        for (QWidget* w : window.findChildren<QWidget*>())
            QCoreApplication::sendPostedEvents(w);
        QCoreApplication::sendPostedEvents(&window);
    }
    // What the table leaves for later after its paint (the headers' own
    // delayed layout, the window drawn again as another one is activated),
    // done at once after each baseline, outside every clock: left queued,
    // it would run in the event loop of the screen's next figure and be
    // counted as the screen's work.
    void settle()
    {
        view->doItemsLayout();
        QCoreApplication::sendPostedEvents(&window);
        for (QWidget* w : window.findChildren<QWidget*>())
            QCoreApplication::sendPostedEvents(w);
        window.repaint();
    }
};

// A window showing one page of a report as an image of a letter page at
// the window's width: what any program showing a report's first page
// draws, without the report engine or the preview around it (the baseline
// of the Print click to the preview's first page).
struct BarePage {
    QLabel window;
    BarePage() { window.resize(900, 1000); }
    // The lines drawn one under the other on a white page, shown and painted.
    void show(const QStringList& lines)
    {
        QImage page(QSize(850, 1100), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            const int step = p.fontMetrics().lineSpacing();
            int y = 60;
            for (const QString& l : lines) {
                if (y > page.height() - 60)
                    break;
                p.drawText(60, y, l);
                y += step;
            }
        }
        window.setPixmap(QPixmap::fromImage(page));
        if (!window.isVisible()) {
            window.show();
            QCoreApplication::processEvents();
        }
        window.repaint();
    }
};

// The floor a plain programmer writes for each step, on the raw engine:
// the list kept in a temporary table of its own (a row per bill, in report
// order) with the columns the file's schema gives the list's table
// (TempRemittals: the same columns in the same order, declared alike, the
// tax type left empty as the program leaves it; the bill's ID named Bill),
// each step the fewest plain statements that do its reads and writes with
// the builder's guards (levyhall/engine/bench/remittancefloor.h), a write
// step in one BEGIN IMMEDIATE .. COMMIT. A step that walks the list reads
// the listed bills alone, each by its key, in the order they lie in the
// file, as the builder's statements do: plans() gives each such step's plan
// and what is wrong with it. Statements are prepared and values bound
// before the clock.
struct Plain {
    rawsql::Database db;
    lh::db::WorkMark printing; // held while this side's print stands
    std::vector<qint64> ids;   // the list in report order, as the last build read it
    qint64 remittancesBefore = 0;
    // The list as the last build read it: its bills, their total, the span
    // of their posting dates.
    qint64 listed = 0;
    double listedPaid = 0;
    std::pair<QDate, QDate> span;
    // What the builder shows beside its list: the listed and marked totals
    // and counts, the range's first and last day.
    QStringList totalsTexts(bool allMarked) const
    {
        const auto money = [](double v) { return QLocale(QLocale::English).toCurrencyString(v, QStringLiteral("$ ")); };
        return {money(listedPaid), QString::number(listed), money(allMarked ? listedPaid : 0), QString::number(allMarked ? listed : 0),
                span.first.toString(QStringLiteral("MM/dd/yyyy")), span.second.toString(QStringLiteral("MM/dd/yyyy"))};
    }

    Plain(const QString& path, lh::db::Connection& program) : db(path), printing(path, QStringLiteral("-remittance"))
    {
        db.busyTimeout(20000);
        rawsql::tuneLike(db, program);
        timeStatements(db);
        exec(db, remittancefloor::kList);
        exec(db, remittancefloor::kListIndex);
        sameShapeAsTheProgramsList(program);
    }
    // The list's columns (names aside: Bill for AssessedValuesID), their
    // order, declared types and defaults, against the program's list table
    // as its connection makes it: a change to the schema's list shows here.
    void sameShapeAsTheProgramsList(lh::db::Connection& program)
    {
        lh::engine::CreateWorkTables(program);
        QStringList theirs, ours;
        for (const lh::db::Row& r : program.rows("PRAGMA temp.table_info(TempRemittals)"))
            theirs << QStringLiteral("%1 %2 %3").arg(r.value(1).toString().replace(QStringLiteral("AssessedValuesID"), QStringLiteral("Bill")),
                                                     r.value(2).toString(), r.value(4).toString());
        Stmt info(db, "PRAGMA temp.table_info(List)");
        while (info.next())
            ours << QStringLiteral("%1 %2 %3").arg(info.string(1), info.string(2), info.string(4));
        if (theirs != ours) {
            std::fprintf(stderr, "the plain side's list is not shaped as the program's:\n  %s\n  %s\n", qPrintable(theirs.join(u", ")),
                         qPrintable(ours.join(u", ")));
            std::exit(1);
        }
    }
    // The steps that walk the list, each with its statement's plan as the
    // engine gives it and, where it reads more of the bills than the list
    // holds or takes them out of the order they lie in the file, why.
    // Refresh reads the listed bills in the list's own order, as the
    // builder's Refresh does (its comment says why).
    struct StepPlan {
        const char* step;
        QStringList plan;
        QString wrong;
    };
    std::vector<StepPlan> plans()
    {
        struct Step {
            const char* name;
            QByteArray sql;
            bool fileOrder;
        };
        std::vector<StepPlan> out;
        for (const Step& s : {Step{"Refresh: the listed bills as they stand", remittancefloor::changedRows(), false},
                              Step{"Print: its lines", remittancefloor::printedLines(), true},
                              Step{"Print: its marks", remittancefloor::kPrintMarks, true}, Step{"Cancel", remittancefloor::kRelease, true},
                              Step{"Accept", remittancefloor::remit(), true}}) {
            const QStringList plan = remittancefloor::planOf(db, s.sql);
            out.push_back({s.name, plan, remittancefloor::walkOfTheBills(plan, QStringLiteral("List_Bill"), s.fileOrder)});
        }
        return out;
    }
    static Stmt& year(Stmt& s)
    {
        s.integer(1, 2).integer(2, 2026);
        return s;
    }
    // The builder's opening: the list emptied, whether a builder gone
    // left printed bills behind (when no other print stands: a bill
    // through the printed bills' index), the fiscal years with bills left
    // to remit (a year at a time through the fiscal-year index) and the
    // tax types.
    Timing opening()
    {
        Stmt clear(db, "Delete From List");
        Stmt stale(db, "Select 1 From AssessedValues Where RemittalID=-1 And ID Not In (Select Bill From List Where Selected<>0) "
                       "Limit 1");
        Stmt years(db, QByteArray("With Recursive y(FiscalYear) As (Select Min(FiscalYear) From AssessedValues Union All "
                       "Select (Select Min(a.FiscalYear) From AssessedValues a Where a.FiscalYear>y.FiscalYear) From y "
                       "Where y.FiscalYear Is Not Null) Select FiscalYear From y Where FiscalYear Is Not Null And Exists "
                       "(Select 1 From AssessedValues a Where a.FiscalYear=y.FiscalYear And " + rawsql::flagClear("a.Remitted") + ")").constData());
        Stmt types(db, "Select ID, Type From TaxTypes Where coalesce(Disabled,0)=0 Order By Type, ID");
        return timeOf([&] {
            if (!printing.othersHold())
                stale.readAll();
            clear.run();
            years.readAll();
            types.readByType();
        });
    }
    // Build: the list made from the bills in report order and read once.
    Timing build()
    {
        Stmt clear(db, "Delete From List");
        Stmt insert(db, remittancefloor::insertList());
        Stmt read(db, "Select Bill, AmountPaid, DatePosted From List Order By ID");
        year(insert);
        const Timing t = timeOf([&] {
            clear.run();
            insert.run();
            // The list's rows read: their bills (the rows' keys, as a screen
            // keeps them), their total and their posting dates' span.
            ids.clear();
            listedPaid = 0;
            listed = 0;
            std::string first, last;
            while (read.next()) {
                ++listed;
                ids.push_back(read.whole(0));
                listedPaid += sqlite3_column_double(read.st, 1);
                const char* date = reinterpret_cast<const char*>(sqlite3_column_text(read.st, 2));
                if (!date)
                    continue;
                if (first.empty() || std::strcmp(date, first.c_str()) < 0)
                    first = date;
                if (last.empty() || std::strcmp(date, last.c_str()) > 0)
                    last = date;
            }
            span = {QDate::fromString(QString::fromLatin1(first.substr(0, 10)), Qt::ISODate),
                    QDate::fromString(QString::fromLatin1(last.substr(0, 10)), Qt::ISODate)};
        });
        return t;
    }
    static const char* totalsSql()
    {
        return "Select Count(*), Sum(AmountPaid), Count(*) Filter (Where Selected<>0), Sum(AmountPaid) Filter (Where Selected<>0) "
               "From List";
    }
    Timing totals()
    {
        Stmt st(db, totalsSql());
        return timeOf([&] { st.readAll(); });
    }
    // A mark, and the totals after it.
    Timing markOne(qint64 id, bool on)
    {
        Stmt st(db, "Update List Set Selected=? Where Bill=?");
        Stmt sums(db, totalsSql());
        st.integer(1, on).integer(2, id);
        return timeOf([&] {
            st.run();
            sums.readAll();
        });
    }
    // The marks of the list's first rows (those a screen shows), as text.
    QStringList marks(int rows)
    {
        Stmt st(db, "Select Selected From List Where ID<=? Order By ID");
        st.integer(1, rows);
        QStringList out;
        while (st.next())
            out << QString::number(st.whole(0));
        return out;
    }
    Timing markAll(bool on)
    {
        Stmt st(db, "Update List Set Selected=?");
        st.integer(1, on);
        return timeOf([&] { st.run(); });
    }
    Timing markRange(const QByteArray& from, const QByteArray& to, bool on)
    {
        Stmt st(db, "Update List Set Selected=?1 Where DatePosted>=?2 And DatePosted<=?3");
        st.integer(1, on).text(2, from).text(3, to);
        return timeOf([&] { st.run(); });
    }
    // Refresh: the listed bills read once as they stand (those gone or
    // changed come back) and the bills that have come to qualify added.
    Timing refresh()
    {
        Stmt check(db, remittancefloor::changedRows());
        Stmt insert(db, remittancefloor::joinedBills());
        year(check);
        year(insert);
        return timeOf([&] {
            check.run(); // (none in these rounds: nothing to delete or read again)
            insert.run();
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
    // The lines of rows first .. first+rows-1 of a list.
    Timing screenful(const std::vector<qint64>& of, int first, int rows)
    {
        Stmt st(db, lineSelect("AssessedValues a") + QStringLiteral("Where a.ID In (Select value From json_each(?)) "
                                                                     "Order By a.ReceiptNumber, a.ParID, a.ID"));
        st.text(1, json(of, size_t(first), size_t(first + rows)));
        return timeOf([&] { st.readByType(); });
    }
    // Print of the marked bills, the fewest statements that do its reads
    // and writes: its lines read once with the check that each marked bill
    // still qualifies and is the bill listed (remittancefloor::asListed),
    // one UPDATE writing the print's mark and each line's page, one
    // transaction; a print whose lines number fewer than its marks is
    // rolled back (never in these rounds).
    Timing print()
    {
        Stmt lines(db, remittancefloor::printedLines());
        Stmt mark(db, remittancefloor::kPrintMarks);
        year(lines);
        printing.hold(true);
        return timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            lines.readByType();
            mark.run();
            exec(db, "COMMIT");
        });
    }
    // Print to its first page: Print's statements as above, the first
    // page's figures (the bills' count, tax and paid, discount, penalty,
    // pending, years, districts, each page's bills and sum) taken from the
    // lines as they are read, and that page drawn and shown (BarePage).
    Timing printToFirstPage(BarePage& page)
    {
        Stmt lines(db, remittancefloor::printedLines());
        Stmt mark(db, remittancefloor::kPrintMarks);
        year(lines);
        printing.hold(true);
        return timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            double tax = 0, paid = 0, discount = 0, penalty = 0, pending = 0;
            qint64 count = 0, pendingCount = 0;
            std::set<qint64> years;
            std::set<QByteArray> districts;
            std::map<qint64, std::pair<qint64, double>> pages; // by the line's page: bills, sum
            while (lines.next()) {
                const double t = sqlite3_column_double(lines.st, 0), a = sqlite3_column_double(lines.st, 1);
                tax += t;
                paid += a;
                if (lines.whole(2) != 0)
                    discount += t - a;
                else if (lines.whole(3) != 0)
                    penalty += a - t;
                if (lines.whole(4) != 0) {
                    ++pendingCount;
                    pending += a;
                }
                const QByteArrayView parcel(reinterpret_cast<const char*>(sqlite3_column_text(lines.st, 5)),
                                            sqlite3_column_bytes(lines.st, 5));
                const qsizetype dash = parcel.indexOf('-');
                districts.insert(parcel.first(dash < 0 ? parcel.size() : dash).toByteArray());
                years.insert(lines.whole(6));
                auto& pg = pages[2 + (lines.whole(7) - 1) / 50];
                ++pg.first;
                pg.second += a;
                ++count;
            }
            mark.run();
            exec(db, "COMMIT");
            QStringList l{QStringLiteral("Remittance Report"), QStringLiteral("Tax Type: Municipal    Remittance Number: Not yet accepted")};
            QStringList yearTexts, districtTexts;
            for (qint64 y : years)
                yearTexts << QString::number(y);
            for (const QByteArray& d : districts)
                districtTexts << QString::fromUtf8(d);
            l << QStringLiteral("Fiscal Year: ") + yearTexts.join(QStringLiteral(", "))
              << QStringLiteral("Districts: ") + districtTexts.join(QStringLiteral(", "))
              << QStringLiteral("Number of Bills: %1").arg(count) << QStringLiteral("Total Tax Amount: %1").arg(tax, 0, 'f', 2)
              << QStringLiteral("Amount Remitted: %1").arg(paid, 0, 'f', 2) << QStringLiteral("Discount Given: %1").arg(discount, 0, 'f', 2)
              << QStringLiteral("Penalty Collected: %1").arg(penalty, 0, 'f', 2)
              << QStringLiteral("Payment Pending: %1 bills, %2").arg(pendingCount).arg(pending, 0, 'f', 2) << QStringLiteral("Pages");
            for (const auto& [number, pg] : pages)
                l << QStringLiteral("%1    %2    %3").arg(number).arg(pg.first).arg(pg.second, 0, 'f', 2);
            page.show(l);
        });
    }
    // Cancel after a print: one UPDATE freeing the printed bills that still
    // carry the print's mark.
    Timing cancel()
    {
        Stmt release(db, remittancefloor::kRelease);
        Stmt clear(db, "Delete From List");
        const Timing t = timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            release.run();
            exec(db, "COMMIT");
            clear.run();
        });
        printing.hold(false);
        return t;
    }
    // Accept: the remittance added and one UPDATE remitting the printed
    // bills with it, each still qualifying and as printed (the check above);
    // a count of bills remitted below the print's is rolled back (never in
    // these rounds).
    Timing accept()
    {
        Stmt add(db, "Insert Into Remittals ([Date], TaxTypeID) Values ('2026-10-02 00:00:00', 2)");
        Stmt remit(db, remittancefloor::remit());
        Stmt clear(db, "Delete From List");
        year(remit);
        const Timing t = timeOf([&] {
            exec(db, "BEGIN IMMEDIATE");
            remit.integer(3, add.insert()).run();
            exec(db, "COMMIT");
            clear.run();
        });
        printing.hold(false);
        return t;
    }
    // The file as the round found it: the remittances its accepts made
    // (both sides') taken back and their bills freed, outside the clock, by
    // a connection of neither side, as another workstation writes: each
    // side's page cache then holds pages the file no longer has, and each
    // drops them at its next read. The file is written even with nothing to
    // take back (before the first round), so every round starts so and each
    // side meets its dropped cache first as often as the other.
    void noteRemittances()
    {
        Stmt last(db, "Select coalesce(Max(ID),0) From Remittals");
        remittancesBefore = last.next() ? last.whole(0) : 0;
        last.next();
    }
    void undoAccepts()
    {
        rawsql::Database other(QString::fromUtf8(sqlite3_db_filename(db, "main")));
        other.busyTimeout(20000);
        Stmt freed(other, "Update AssessedValues Set Remitted=0, RemittalID=0, ReportPage=0 Where RemittalID>? And RemittalID>0");
        Stmt gone(other, "Delete From Remittals Where ID>?");
        freed.integer(1, remittancesBefore);
        gone.integer(1, remittancesBefore);
        Stmt touched(other, "Update Remittals Set ID=ID Where ID=(Select Min(ID) From Remittals)");
        exec(other, "BEGIN IMMEDIATE");
        freed.run();
        gone.run();
        touched.run();
        exec(other, "COMMIT");
    }
    // The texts of the lines of rows first .. first+rows-1 of a list, in
    // report order, as a table shows them.
    std::vector<QStringList> lineTexts(const std::vector<qint64>& of, int first, int rows)
    {
        Stmt st(db, lineSelect("AssessedValues a") + QStringLiteral("Where a.ID In (Select value From json_each(?)) "
                                                                     "Order By a.ReceiptNumber, a.ParID, a.ID"));
        st.text(1, json(of, size_t(first), size_t(first + rows)));
        std::vector<QStringList> lines;
        while (st.next()) {
            QStringList l;
            for (int c = 0; c < st.columnCount(); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, c)));
            lines.push_back(std::move(l));
        }
        return lines;
    }
    // The review of one remittance: its row, its count and total, its
    // bills in report order and the first screenful of their lines; with
    // `bare`, those lines and the head's values shown and painted in a plain
    // window laid out as the review.
    Timing review(qint64 remittal, BareWindow* bare = nullptr, int columns = 0)
    {
        Stmt head(db, "Select r.ID, r.[Date], r.TaxTypeID, t.Type From Remittals r Left Join TaxTypes t On t.ID=r.TaxTypeID Where r.ID=?");
        Stmt sums(db, "Select Count(*), Sum(AmountPaid) From AssessedValues Where RemittalID=? And RemittalID>0");
        Stmt keys(db, "Select ID From AssessedValues Where RemittalID=? And RemittalID>0 Order By ReceiptNumber, ParID, ID");
        head.integer(1, remittal);
        sums.integer(1, remittal);
        keys.integer(1, remittal);
        std::vector<qint64> bills;
        QStringList texts; // the head's values as the screen shows them
        const auto read = [&] {
            if (head.next()) {
                texts << head.string(0) << QDate::fromString(head.string(1).left(10), Qt::ISODate).toString(QStringLiteral("MM/dd/yyyy"))
                      << head.string(3);
                while (head.next()) {
                }
            }
            if (sums.next()) {
                texts << QLocale(QLocale::English).toCurrencyString(sqlite3_column_double(sums.st, 1), QStringLiteral("$ "))
                      << QStringLiteral("(%1)").arg(sums.whole(0));
                while (sums.next()) {
                }
            }
            while (keys.next())
                bills.push_back(keys.whole(0));
        };
        if (bare)
            return timeOf([&] {
                read();
                texts << QStringLiteral("%1 of %2").arg(remittal).arg(remittancesBefore) << QStringLiteral("%1/%2").arg(remittal - 1).arg(remittancesBefore - 1);
                bare->paint(int(bills.size()), columns, lineTexts(bills, 0, 40), texts);
            });
        const Timing t = timeOf(read);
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
    timeStatements(db);
    RemittanceBuilder b(db);
    Plain plain(path, db);

    // Both sides once before the clock (the file's pages read into the cache).
    b.Build(kCounty);
    plain.build();
    plain.noteRemittances();
    const HalfRange half = halfOf(b.PostingDateSpan());
    plain.undoAccepts(); // the first round, as every other, after another workstation's write
    for (int round = 0; round < rounds; ++round) {
        // The opening, four a round (a few milliseconds, ruled by the
        // caches' state when taken once): the first as the last round left
        // the builder (its list emptied by Accept, the file written by
        // another workstation), the others over a list built and marked
        // whole.
        for (int opening = round * 4; opening < round * 4 + 4; ++opening) {
            if (opening > round * 4) {
                b.Build(kCounty);
                plain.build();
                b.MarkAll(true);
                plain.markAll(true);
            }
            inTurn(f["the builder's opening (Reset and its lists)"], opening, [&] {
                return timeOf([&] {
                    b.Reset();
                    (void)ReadUnremittedFiscalYears(db);
                    (void)ReadTaxTypeChoices(db);
                });
            }, [&] { return plain.opening(); });
        }
        inTurn(f["Build (list, totals, posting dates)"], round, [&] {
            return timeOf([&] {
                b.Build(kCounty);
                b.PostingDateSpan();
            });
        }, [&] { return plain.build(); });
        for (int i = 0; i < 50; ++i) {
            const int row = int((qint64(i) * 7919 + round) % b.Count());
            const bool on = !b.IsMarked(b.BillAt(row));
            inTurn(f["a mark, then the totals"], i, [&] {
                return timeOf([&] {
                    b.SetMarked(b.BillAt(row), on);
                    (void)b.Totals();
                });
            }, [&] { return plain.markOne(plain.ids[size_t(row)], on); });
        }
        inTurn(f["Select All"], round, [&] { return timeOf([&] { b.MarkAll(true); }); }, [&] { return plain.markAll(true); });
        inTurn(f["Clear All"], round, [&] { return timeOf([&] { b.MarkAll(false); }); }, [&] { return plain.markAll(false); });
        inTurn(f["Select Range (half the days)"], round, [&] { return timeOf([&] { b.MarkRange(half.from, half.to, true); }); },
               [&] { return plain.markRange(half.fromText(), half.toText(), true); });
        inTurn(f["Refresh (list read again)"], round, [&] { return timeOf([&] { b.Refresh(); }); }, [&] { return plain.refresh(); });
        // The rows of a grid showing 40 of them, each asked for as it is
        // drawn, top down. The plain side reads 40 rows half a list away:
        // the two lists' bills at one place belong to the same parcels
        // (their payments are the same), whose owners the side that reads
        // first would bring into the caches for the other. Ten screenfuls a
        // round, each at a place of its own: one takes well under a
        // millisecond, so a few would be ruled by the caches' state.
        for (int place = round * 10; place < round * 10 + 10; ++place) {
            const int first = int((qint64(place) * 104729) % std::max(1, b.Count() - 40));
            const int away = int((first + plain.ids.size() / 2) % std::max<size_t>(1, plain.ids.size() - 40));
            inTurn(f["a screenful of 40 lines, first shown"], place, [&] {
                return timeOf([&] {
                    for (int r = first; r < first + 40; ++r)
                        (void)b.ListedLine(b.BillAt(r), first + 40 - r);
                });
            }, [&] { return plain.screenful(plain.ids, away, 40); });
        }
        b.MarkAll(true);
        plain.markAll(true);
        RemittancePrintOutcome printed;
        inTurn(f["Print (every bill)"], round, [&] { return timeOf([&] { printed = b.Print(QDate(2026, 10, 1)); }); },
               [&] { return plain.print(); });
        if (printed.status != RemittancePrintOutcome::Printed)
            std::fprintf(stderr, "print refused: %d\n", int(printed.status));
        inTurn(f["Cancel after Print"], round, [&] { return timeOf([&] { b.Cancel(); }); }, [&] { return plain.cancel(); });
        // Printed again and accepted; the accepts are taken back for the
        // next round.
        b.Build(kCounty);
        plain.build();
        b.MarkAll(true);
        plain.markAll(true);
        inTurn(f["Print (every bill)"], round + 1, [&] { return timeOf([&] { printed = b.Print(QDate(2026, 10, 1)); }); },
               [&] { return plain.print(); });
        RemittanceAcceptOutcome accepted;
        inTurn(f["Accept"], round, [&] { return timeOf([&] { accepted = b.Accept(QDate(2026, 10, 2)); }); },
               [&] { return plain.accept(); });
        if (accepted.status != RemittanceAcceptOutcome::Accepted)
            std::fprintf(stderr, "accept refused: %d\n", int(accepted.status));
        plain.undoAccepts();
    }
    f["the builder's opening (Reset and its lists)"].goal("< 0.3 s (the screen's: below)", 300);
    f["Build (list, totals, posting dates)"].goal("< 1 s", 1000);
    f["a mark, then the totals"].goal("< 5 ms", 5);
    f["Print (every bill)"].goal("< 3 s", 3000);
    f["Accept"].goal("< 1.5 s", 1500);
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
        // Named before the event: a receiver may delete itself handling it
        // (a single-shot timer does).
        const char* kind = o->metaObject()->className();
        const QString name = o->objectName();
        const bool r = QApplication::notify(o, e);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = QStringLiteral("event %1 to %2 %3").arg(int(type)).arg(QString::fromLatin1(kind), name);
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
    Plain& plain;
    frmCreateRemittance* w;
    // The baselines' window: laid out as the builder, its list and totals.
    std::unique_ptr<BareWindow> bare;
    BarePage page; // the baseline's first page of the report

    int columns() const { return w->grdRemittals->columnCount(); }
    // The builder as shown after a Build (taken before the rounds).
    ScreenLayout layout;
    static QList<QWidget*> shownBesideTheList(frmCreateRemittance* w)
    {
        QList<QWidget*> shown;
        shown << w->txtNum[0] << w->lblPaymentCount[0] << w->txtNum[1] << w->lblPaymentCount[1] << w->txtStart << w->txtEnd;
        return shown;
    }
    void open(int round)
    {
        PaintSeen painted(w);
        bare = std::make_unique<BareWindow>(layout);
        bare->table.checks = true; // the builder's first column: the marks
        inTurn(f["screen: the builder opens"], round, [&] {
            return timeOf([&] {
                w->show();
                untilPainted(painted);
            });
        }, [&] {
            const Timing sql = plain.opening();
            const Timing shown = timeOf([&] { bare->paint(0, columns(), {}); });
            bare->settle(); // its own leftovers, outside every clock
            return Timing{sql.wall + shown.wall, sql.cpu + shown.cpu};
        });
        f["screen: the builder opens"].goal("< 0.3 s", 300);
        f["screen: the builder opens"].note = QStringLiteral("   (baseline: the plainest SQL, a plain window laid out as the screen painted)");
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
        }, [&] {
            const Timing sql = plain.build();
            const Timing shown = timeOf([&] {
                std::vector<QStringList> lines = plain.lineTexts(plain.ids, 0, 40);
                BareTable::putFirstColumn(lines, plain.marks(40));
                bare->paint(int(plain.ids.size()), columns(), std::move(lines), plain.totalsTexts(false));
            });
            bare->settle();
            return Timing{sql.wall + shown.wall, sql.cpu + shown.cpu};
        });
        f["screen: Build click to the list painted"].goal("< 1 s", 1000);
        f["screen: Build click to the list painted"].note = kSqlAndBareTable;
        timingApp()->watch = true;
        const double longest = longestEvent(2000);
        f["screen: longest event after the Build click"].p.add({longest, longest}, {idle, idle});
        f["screen: longest event after the Build click"].goal("< 100 ms", 100);
        f["screen: longest event after the Build click"].note = QStringLiteral("   (baseline: the longest event of the window left alone)");
        if (w->grdRemittals->rowCount() != int(plain.ids.size()))
            std::fprintf(stderr, "round %d: the screen lists %d bills, the raw build %zu\n", round, w->grdRemittals->rowCount(),
                         plain.ids.size());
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
            }, [&] { return plain.markOne(plain.ids[size_t(i)], true); });
        f["screen: a mark typed in the grid (Space, Down)"].goal("< 5 ms", 5);
        f["screen: a mark typed in the grid (Space, Down)"].note = kSqlOnly;
        for (int i = 0; i < 5; ++i)
            inTurn(f["screen: the 250 ms refresh of the totals"], i, [&] { return timeOf([&] { w->Timer1_Timer(); }); },
                   [&] { return plain.totals(); });
        f["screen: the 250 ms refresh of the totals"].note = QStringLiteral("   (baseline: the totals' statement)");
    }
    void selectAll(int round)
    {
        for (int pass = 0; pass < kShortRepeats; ++pass)
            selectAllOnce(round * kShortRepeats + pass, pass > 0);
    }
    // With `again`, each side first takes every mark off, right before its
    // own clock (so each side's list was the last one written when its
    // Select All starts, whichever side goes first).
    void selectAllOnce(int turn, bool again)
    {
        inTurn(f["screen: Select All click"], turn, [&] {
            if (again)
                (void)clicked(w->btnClearAll);
            return clicked(w->btnSelectAll);
        }, [&] {
            if (again) {
                (void)plain.markAll(false);
                bare->table.setFirstColumn(plain.marks(40));
                bare->repaint();
                bare->settle();
            }
            const Timing sql = plain.markAll(true);
            const Timing shown = timeOf([&] {
                bare->show(plain.totalsTexts(true));
                bare->table.setFirstColumn(plain.marks(40));
                bare->repaint();
            });
            bare->settle();
            return Timing{sql.wall + shown.wall, sql.cpu + shown.cpu};
        });
        f["screen: Select All click"].note = QStringLiteral("   (baseline: the plainest SQL, the plain window's totals and the marks in view set, its table painted again)");
        if (w->lblPaymentCount[1]->text() != w->lblPaymentCount[0]->text())
            std::fprintf(stderr, "Select All: %s of %s marked\n", qPrintable(w->lblPaymentCount[1]->text()),
                         qPrintable(w->lblPaymentCount[0]->text()));
    }
    // The click's one statement (the builder's MarkAll) against the same
    // UPDATE on a connection opened for it and tuned as the program's, with
    // its own copy of the list, each right after the other: the statement's
    // own cost, without the click's work or the plain window's around it.
    // Both sides' statements run through the data layer's door to the
    // engine (platform/db/enginecalls_p.h), which clears the vector
    // registers' upper halves first: left in use by the toolkit's AVX code,
    // they slowed the same UPDATE by half, on either side, by whatever had
    // run before it.
    void selectAllAlone(int round, const QString& path, lh::db::Connection& program)
    {
        Plain fresh(path, program);
        (void)fresh.build();
        lh::engine::RemittanceBuilder& b = w->Builder();
        Figure& alone = f["screen: Select All's UPDATE alone, against a new connection"];
        inTurn(alone, round, [&] {
            b.MarkAll(false);
            return timeOf([&] { b.MarkAll(true); });
        }, [&] {
            (void)fresh.markAll(false);
            return fresh.markAll(true);
        });
        alone.note = QStringLiteral("   (baseline: the same UPDATE on a connection opened for it and tuned as the program's, on its own copy of the list)");
    }
    // Build's statements alone (the builder's Build, outside the click)
    // against the plain side's Build on a connection opened for it and tuned
    // as the program's, its pages read once before, as the program's
    // connection holds them. Taken after Create New, before the round's own
    // Build click makes the screen's list again.
    void buildAlone(int round, const QString& path, lh::db::Connection& program)
    {
        Plain fresh(path, program);
        (void)fresh.build();
        lh::engine::RemittanceBuilder& b = w->Builder();
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        const lh::engine::RemittanceCriteria criteria = w->Criteria();
        Figure& alone = f["screen: Build's statements alone, against a new connection"];
        inTurn(alone, round, [&] { return timeOf([&] { (void)b.Build(criteria); }); }, [&] { return fresh.build(); });
        if (b.Count() != fresh.listed)
            std::fprintf(stderr, "Build alone: the builder listed %d bills, the plain side %lld\n", b.Count(), fresh.listed);
        alone.note = QStringLiteral("   (baseline: the plainest SQL on a connection opened for it and tuned as the program's, its pages read once before)");
    }
    void print(int round)
    {
        Timing firstPage;
        inTurn(f["screen: Print click, preview closed at its first page"], round, [&] {
            PreviewCloser closer;
            const Timing whole = timeOf([&] { QTest::mouseClick(w->btnPrintReport, Qt::LeftButton); });
            firstPage = closer.firstPage;
            return whole;
        }, [&] { return plain.printToFirstPage(page); });
        // The first page against the same round's baseline.
        Figure& first = f["screen: Print click to the preview's first page"];
        first.p.add(firstPage, f["screen: Print click, preview closed at its first page"].p.baseline.back());
        first.goal("< 2 s", 2000);
        first.note = kSqlAndFirstPage;
        f["screen: Print click, preview closed at its first page"].goal("< 3 s", 3000);
        f["screen: Print click, preview closed at its first page"].note = kSqlAndFirstPage;
        if (!w->RemittancePrinted())
            std::fprintf(stderr, "the screen did not print\n");
    }
    void createNew(int round)
    {
        inTurn(f["screen: Create New after Print"], round, [&] { return clicked(w->btnCreateNewRemittance); },
               [&] { return plain.cancel(); });
        f["screen: Create New after Print"].note = kSqlOnly;
    }
    void accept(int round)
    {
        inTurn(f["screen: Accept click"], round, [&] { return clicked(w->btnAcceptRemittance); }, [&] { return plain.accept(); });
        f["screen: Accept click"].goal("< 1.5 s", 1500);
        f["screen: Accept click"].note = kSqlOnly;
        if (w->isVisible())
            std::fprintf(stderr, "the screen did not accept\n");
    }
};

Figures measureScreen(const QString& path, int rounds)
{
    Figures f;
    lh::db::Connection db = lh::db::Connection::open(path);
    timeStatements(db);
    SetProgramDatabase(db);
    lh::report::PreviewEngine preview;
    SetReportEngine(&preview);
    Plain plain(path, db);
    plain.build(); // the file's pages read into the cache
    plain.noteRemittances();
    auto* w = new frmCreateRemittance;
    ScreenRun run{f, plain, w, {}, {}, {}};
    // The builder shown and built once, outside every clock, for where it
    // shows its list and totals; then left (nothing printed).
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
    QTest::mouseClick(w->btnBuild, Qt::LeftButton);
    QTest::qWait(50);
    run.layout = layoutOf(w, w->grdRemittals->view(), ScreenRun::shownBesideTheList(w));
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    if (w->isVisible())
        std::fprintf(stderr, "the builder did not close after its first Build\n");
    plain.undoAccepts(); // the first round, as every other, after another workstation's write
    // Each round opens the builder, builds, marks, prints, starts anew,
    // builds and prints again and accepts.
    for (int round = 0; round < rounds; ++round) {
        run.open(round);
        run.build(round);
        run.typedMarks();
        run.selectAll(round);
        run.selectAllAlone(round, path, db);
        run.print(round);
        run.createNew(round);
        run.buildAlone(round, path, db);
        // Built, marked and printed again, then accepted; the accepts are
        // taken back for the next round.
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        QTest::mouseClick(w->btnBuild, Qt::LeftButton);
        plain.build();
        QTest::mouseClick(w->btnSelectAll, Qt::LeftButton);
        plain.markAll(true);
        run.print(round + 1);
        run.accept(round);
        plain.undoAccepts();
    }
    delete w;

    // The review over the three remittances of 2025. Its baseline's window
    // shows what the review shows, where the review shows it: the
    // remittance's ID, date, tax type, total and count, its place among
    // the remittances (a label and a scroll bar) and its lines.
    const auto reviewShows = [](frmRemittals* r) {
        QList<QWidget*> shown;
        shown << r->txtNum[0] << r->txtDate << r->txtText0 << r->txtNum[1] << r->lblPaymentCount1
              << r->KON1()->findChild<QLabel*>(QStringLiteral("lblRecordNumber"))
              << r->KON1()->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
        return shown;
    };
    const ScreenLayout reviewLayout = [&] {
        frmRemittals probe;
        probe.setProperty("SecondTimeThru", false);
        probe.setProperty("SearchID", 1);
        probe.show();
        probe.activateWindow();
        (void)QTest::qWaitForWindowActive(&probe);
        QTest::qWait(50);
        return layoutOf(&probe, probe.grdRemittals->view(), reviewShows(&probe));
    }();
    for (int round = 0; round < rounds; ++round) {
        auto* r = new frmRemittals;
        // Asked for remittance 1, as the screen stack asks for one.
        r->setProperty("SecondTimeThru", false);
        r->setProperty("SearchID", 1);
        BareWindow bare(reviewLayout);
        const int columns = r->grdRemittals->columnCount();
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
            }, [&] {
                const Timing t = plain.review(1, &bare, columns);
                bare.settle(); // its own leftovers, outside every clock
                return t;
            });
            f["review: opens on a remittance, painted"].goal("< 0.3 s", 300);
            f["review: opens on a remittance, painted"].note = kSqlAndBareTable;
        }
        for (int pass = 0; pass < kShortRepeats; ++pass)
        for (int next = 0; next < 2; ++next) {
            if (pass > 0 && next == 0) { // back to remittance 1, outside every clock
                PaintSeen back(r->grdRemittals->view()->viewport());
                r->KON1()->ClickButton(QStringLiteral("First"));
                untilPainted(back);
                (void)plain.review(1, &bare, columns);
                bare.settle();
            }
            PaintSeen painted(r->grdRemittals->view()->viewport());
            inTurn(f["review: Next remittance, painted"], (round * kShortRepeats + pass) * 2 + next, [&] {
                return timeOf([&] {
                    r->KON1()->ClickButton(QStringLiteral("Next"));
                    untilPainted(painted);
                });
            }, [&] {
                const Timing t = plain.review(2 + next, &bare, columns);
                bare.settle();
                return t;
            });
            f["review: Next remittance, painted"].goal("< 0.3 s", 300);
            f["review: Next remittance, painted"].note = kSqlAndBareTable;
        }
        if (r->CurrentRemittalID() != 3)
            std::fprintf(stderr, "the review is on remittance %lld, not 3\n", r->CurrentRemittalID());
        delete r;
    }
    SetReportEngine(nullptr);
    SetProgramDatabase(lh::db::Connection());
    return f;
}

// ---- the first Print and Accept of a process -------------------------------------------

// What a child process measured: its first Print and Accept and where
// their time went; its own memory (RssAnon) before the Print and at its
// peak during it, and the mapped file's pages it held then (RssFile), both
// sampled from outside the child; SQLite's page caches at their peak
// during the Print (the file's pages and the work tables') and the bound
// of the file's page cache, as the child's engine gives them.
struct FirstRun {
    Timing print, accept;
    long printFaults = 0, acceptFaults = 0; // the memory pages each touched first
    Parts printParts, acceptParts;
    double anonBefore = 0, anonPeak = 0, filePeak = 0, cachePeak = 0, cacheBound = 0;
    bool ok = false;
};

// The statements noted since the last take, one line each, for the parent.
void tellParts(const char* step)
{
    for (const auto& [sql, ms] : statementMs)
        std::printf("part %s %.3f %s\n", step, ms, qPrintable(sql.simplified()));
    statementMs.clear();
}

// Told to the parent, which samples the child's memory while the Print
// runs; the engine's page caches' peak is noted from the start.
void printStarts()
{
    statementMs.clear();
    std::printf("print-start\n");
    std::fflush(stdout);
    sqlite3_int64 now = 0, peak = 0;
    sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &now, &peak, 1);
}
double printEnds()
{
    std::printf("print-end\n");
    std::fflush(stdout);
    sqlite3_int64 now = 0, peak = 0;
    sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &now, &peak, 0);
    tellParts("print");
    return double(peak) / (1024 * 1024);
}

// The child's side: the list built and marked, then the first Print and
// Accept of the process timed. "program": the builder on the County bills,
// in a process without windows; "screen": the builder's screen on them,
// the Print click timed to the preview's first page (its window then
// closed) and the Accept click to the screen gone; "plain" and
// "plain-screen": the plainest SQL on the Municipal bills, the latter with
// its first page drawn and shown.
int firstOfAProcess(const QString& side, const QString& path)
{
    lh::db::Connection db = lh::db::Connection::open(path);
    timeStatements(db);
    FirstRun run;
    run.cacheBound = double(-db.value("PRAGMA main.cache_size").toLongLong()) / 1024;
    if (side == QLatin1String("screen")) {
        SetProgramDatabase(db);
        lh::report::PreviewEngine preview;
        SetReportEngine(&preview);
        auto* w = new frmCreateRemittance;
        {
            PaintSeen painted(w);
            w->show();
            untilPainted(painted);
        }
        w->cboFiscalYear->setCurrentIndex(w->cboFiscalYear->findText(QStringLiteral("2026")));
        QTest::mouseClick(w->btnBuild, Qt::LeftButton);
        QTest::mouseClick(w->btnSelectAll, Qt::LeftButton);
        QCoreApplication::processEvents();
        printStarts();
        long faults = benchtools::minorFaults();
        {
            PreviewCloser closer;
            (void)timeOf([&] { QTest::mouseClick(w->btnPrintReport, Qt::LeftButton); });
            run.print = closer.firstPage;
        }
        run.printFaults = benchtools::minorFaults() - faults; // to the preview closed
        run.cachePeak = printEnds();
        run.ok = w->RemittancePrinted();
        faults = benchtools::minorFaults();
        run.accept = clicked(w->btnAcceptRemittance);
        run.acceptFaults = benchtools::minorFaults() - faults;
        run.ok = run.ok && !w->isVisible();
        delete w;
        SetReportEngine(nullptr);
        SetProgramDatabase(lh::db::Connection());
    } else if (side == QLatin1String("program")) {
        RemittanceBuilder b(db);
        b.Build(kCounty);
        b.MarkAll(true);
        RemittancePrintOutcome printed;
        printStarts();
        long faults = benchtools::minorFaults();
        run.print = timeOf([&] { printed = b.Print(QDate(2026, 10, 1)); });
        run.printFaults = benchtools::minorFaults() - faults;
        run.cachePeak = printEnds();
        RemittanceAcceptOutcome accepted;
        faults = benchtools::minorFaults();
        run.accept = timeOf([&] { accepted = b.Accept(QDate(2026, 10, 2)); });
        run.acceptFaults = benchtools::minorFaults() - faults;
        run.ok = printed.status == RemittancePrintOutcome::Printed && accepted.status == RemittanceAcceptOutcome::Accepted;
    } else {
        Plain plain(path, db);
        // A window for the screen's side alone (the other child has no windows).
        std::unique_ptr<BarePage> page = side == QLatin1String("plain-screen") ? std::make_unique<BarePage>() : nullptr;
        plain.build();
        plain.markAll(true);
        printStarts();
        long faults = benchtools::minorFaults();
        run.print = page ? plain.printToFirstPage(*page) : plain.print();
        run.printFaults = benchtools::minorFaults() - faults;
        run.cachePeak = printEnds();
        faults = benchtools::minorFaults();
        run.accept = plain.accept();
        run.acceptFaults = benchtools::minorFaults() - faults;
        run.ok = true;
    }
    tellParts("accept");
    std::printf("first %.3f %.3f %.3f %.3f %.1f %.1f %d %ld %ld\n", run.print.wall, run.print.cpu, run.accept.wall, run.accept.cpu,
                run.cachePeak, run.cacheBound, int(run.ok), run.printFaults, run.acceptFaults);
    return run.ok ? 0 : 1;
}

// The file's pages dropped from the system's cache (what is written of it
// first put on the disk), so that the next process reads it from the disk.
void dropFromSystemCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fdatasync(fd);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The parent's side: a child process started for one side (after the
// file's pages were dropped from the system's cache, with `cold`), its
// memory sampled every 2 ms while its Print runs, its lines read.
FirstRun childRun(const QString& side, const QString& path, bool share, bool cold)
{
    if (cold)
        dropFromSystemCache(path);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--first"), side, path} + (share ? QStringList{QStringLiteral("--map-off")} : QStringList{}));
    FirstRun run;
    if (!p.waitForStarted()) {
        std::fprintf(stderr, "the %s child did not start\n", qPrintable(side));
        return run;
    }
    const qint64 pid = p.processId();
    QByteArray out;
    enum { Before, During, After } stage = Before;
    for (bool running = true; running;) {
        running = p.state() != QProcess::NotRunning;
        if (running)
            p.waitForReadyRead(2);
        out += p.readAllStandardOutput();
        if (stage == Before && out.contains("print-start\n")) {
            stage = During;
            run.anonBefore = benchtools::statusMb("RssAnon:", pid);
        }
        if (stage == During) {
            run.anonPeak = std::max(run.anonPeak, benchtools::statusMb("RssAnon:", pid));
            run.filePeak = std::max(run.filePeak, benchtools::statusMb("RssFile:", pid));
            if (out.contains("print-end\n"))
                stage = After;
        }
    }
    std::map<QString, double> printed, accepted;
    bool told = false;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("part ")) {
            const QList<QByteArray> v = line.split(' ');
            if (v.size() < 4)
                continue;
            (v[1] == "print" ? printed : accepted)[QString::fromUtf8(line.mid(v[0].size() + v[1].size() + v[2].size() + 3))] +=
                v[2].toDouble();
        } else if (line.startsWith("first ")) {
            const QList<QByteArray> v = line.split(' ');
            if (v.size() != 10)
                continue;
            run.print = {v[1].toDouble(), v[2].toDouble()};
            run.accept = {v[3].toDouble(), v[4].toDouble()};
            run.cachePeak = v[5].toDouble();
            run.cacheBound = v[6].toDouble();
            run.ok = v[7] == "1";
            run.printFaults = v[8].toLong();
            run.acceptFaults = v[9].toLong();
            told = true;
        }
    }
    if (!told) {
        std::fprintf(stderr, "the %s child said no figures\n", qPrintable(side));
        return run;
    }
    statementMs = printed;
    run.printParts.add(run.print);
    run.printParts.faults = run.printFaults;
    statementMs = accepted;
    run.acceptParts.add(run.accept);
    run.acceptParts.faults = run.acceptFaults;
    return run;
}

// The first Print and Accept of a process, each side in a process of its
// own, in turn, on the file as the system's cache holds it and on the file
// dropped from it; the accepts taken back after each pair.
Figures measureFirst(const QString& path, int rounds, bool share)
{
    Figures f;
    qint64 before = 0;
    {
        rawsql::Database db(path, rawsql::Database::ReadOnly);
        Stmt last(db, "Select coalesce(Max(ID),0) From Remittals");
        before = last.next() ? last.whole(0) : 0;
        last.next();
    }
    const auto undo = [&] {
        rawsql::Database db(path);
        exec(db, "BEGIN IMMEDIATE");
        Stmt freed(db, "Update AssessedValues Set Remitted=0, RemittalID=0, ReportPage=0 Where RemittalID>? And RemittalID>0");
        Stmt gone(db, "Delete From Remittals Where ID>?");
        freed.integer(1, before).run();
        gone.integer(1, before).run();
        exec(db, "COMMIT");
    };
    // Each side's memory during Print: its own at the peak (and before
    // Print), SQLite's page caches then, and the mapped file's pages.
    struct Memory {
        double before = 0, peak = 0, cache = 0, bound = 0, file = 0;
        void note(const FirstRun& r)
        {
            before = std::max(before, r.anonBefore);
            peak = std::max(peak, r.anonPeak);
            cache = std::max(cache, r.cachePeak);
            bound = r.cacheBound;
            file = std::max(file, r.filePeak);
        }
        QString text() const
        {
            return QStringLiteral("%1 MB of its own beside the page caches (RssAnon %2 MB at the peak, %3 MB before Print; SQLite's page "
                                  "caches %4 MB at their peak, the file's bound %5 MiB), mapped file pages %6 MB apart")
                .arg(peak - cache, 0, 'f', 1)
                .arg(peak, 0, 'f', 1)
                .arg(before, 0, 'f', 1)
                .arg(cache, 0, 'f', 1)
                .arg(bound, 0, 'f', 0)
                .arg(file, 0, 'f', 1);
        }
    } engine, screen, plainSide, plainScreen;
    const char* const kCold = ", the file not in the system's cache";
    for (int round = 0; round < rounds; ++round) {
        for (const bool cold : {false, true})
            for (const char* side : {"program", "screen"}) {
                const bool isScreen = qstrcmp(side, "screen") == 0;
                const auto [program, plain] =
                    benchclock::inTurn(round, [&] { return childRun(QString::fromLatin1(side), path, share, cold); }, [&] {
                        return childRun(isScreen ? QStringLiteral("plain-screen") : QStringLiteral("plain"), path, share, cold);
                    });
                const std::string suffix = cold ? kCold : "";
                Figure& printed = f[(isScreen ? "first Print click of a process, to the preview's first page" : "first Print of a process") + suffix];
                Figure& accepted = f[(isScreen ? "first Accept click of a process" : "first Accept of a process") + suffix];
                printed.p.add(program.print, plain.print);
                accepted.p.add(program.accept, plain.accept);
                for (auto [parts, from] : {std::pair{&printed.program, &program.printParts}, {&printed.plain, &plain.printParts},
                                           {&accepted.program, &program.acceptParts}, {&accepted.plain, &plain.acceptParts}}) {
                    for (const auto& [sql, ms] : from->statements)
                        parts->statements[sql] += ms;
                    parts->wall += from->wall;
                    parts->rounds += from->rounds;
                    parts->faults += from->faults;
                }
                (isScreen ? screen : engine).note(program);
                (isScreen ? plainScreen : plainSide).note(plain);
                undo();
            }
    }
    for (const std::string& suffix : {std::string(), std::string(kCold)}) {
        f["first Print of a process" + suffix].goal("< 2 s, 1.2x", 2000);
        f["first Accept of a process" + suffix].goal("< 1.5 s, 1.1x", 1500);
        f["first Print click of a process, to the preview's first page" + suffix].goal("< 2 s, 1.2x", 2000);
        f["first Accept click of a process" + suffix].goal("< 1.5 s, 1.1x", 1500);
        f["first Print of a process" + suffix].note = QStringLiteral("   (each side a process of its own, without windows)");
        f["first Print click of a process, to the preview's first page" + suffix].note =
            QStringLiteral("   (each side a process of its own, with windows; baseline: the plainest SQL, the first page's figures taken "
                           "from its lines, drawn and shown)");
        f["first Accept of a process" + suffix].note = kSqlOnly;
        f["first Accept click of a process" + suffix].note = kSqlOnly;
    }
    std::printf("  memory during the first Print of a process (goal: 150 MB of its own beside the page caches):\n"
                "    the builder, no windows: %s\n    the builder's screen: %s\n    the plainest SQL: %s\n"
                "    the plainest SQL with its first page shown: %s\n",
                qPrintable(engine.text()), qPrintable(screen.text()), qPrintable(plainSide.text()), qPrintable(plainScreen.text()));
    return f;
}

// ---- the bills' index shapes -------------------------------------------------------------

// What each shape of the bills' indexes costs, on copies of the file: the
// plainest SQL's Print and Accept of the Municipal list, the dashboard's
// two passes over the bills (by tax type, by parcel), the review's count,
// total and bills of remittance 1, and 200 postings of two bills each in
// transactions of their own. The shapes: the indexes before the partial
// ones (the RemittalID index of every bill, the parcel index carrying
// Remitted), the partial RemittalID and Printed indexes with that parcel
// index, and the schema's own. Medians of the rounds, wall and CPU time.
void measureIndexShapes(const QString& made, const QString& folder, int rounds)
{
    struct Shape {
        const char* name;
        std::vector<const char*> ddl;
    };
    const char* const everyBill =
        "CREATE INDEX AssessedValues_RemittalID ON AssessedValues (RemittalID, ReceiptNumber, PARID, ID, AmountPaid)";
    const char* const parcelWithRemitted =
        "CREATE INDEX AssessedValues_PARID ON AssessedValues (PARID, Closed, InterimID, Remitted, PaymentPending, Paid)";
    const Shape shapes[] = {
        {"before: RemittalID of every bill, parcel index with Remitted",
         {"DROP INDEX AssessedValues_Printed", "DROP INDEX AssessedValues_RemittalID", everyBill, "DROP INDEX AssessedValues_PARID",
          parcelWithRemitted}},
        {"partial RemittalID and Printed, parcel index with Remitted", {"DROP INDEX AssessedValues_PARID", parcelWithRemitted}},
        {"the schema's: partial RemittalID and Printed, parcel index without Remitted", {}},
    };
    // The dashboard's states of a bill, each counted once, flags read as
    // the program reads them (rawsql::flagSet).
    const auto set = [](const char* x) { return QString::fromUtf8(rawsql::flagSet(x)); };
    const auto clear = [](const char* x) { return QString::fromUtf8(rawsql::flagClear(x)); };
    const QString pending = set("a.PaymentPending") + QStringLiteral(" And ") + clear("a.Remitted");
    const QString cleared = set("a.Paid") + QStringLiteral(" And ") + clear("a.Remitted") + QStringLiteral(" And ") + clear("a.PaymentPending");
    const QString remitted = set("a.Remitted");
    const QString counts = QStringLiteral("Count(*) Filter (Where %1) As p, Count(*) Filter (Where %2) As c, "
                                          "Count(*) Filter (Where %3) As r")
                               .arg(pending, cleared, remitted);
    std::printf("  the bills' index shapes (%d rounds, medians; the plainest SQL on copies of the file), %s:\n", rounds,
                qPrintable(benchclock::loadText()));
    for (const Shape& shape : shapes) {
        const QString path = QDir(folder).filePath(QStringLiteral("shape.db"));
        QFile::remove(path);
        QFile::copy(made, path);
        {
            rawsql::Database db(path);
            for (const char* ddl : shape.ddl)
                exec(db, ddl);
        }
        lh::db::Connection program = lh::db::Connection::open(path);
        Plain plain(path, program);
        plain.noteRemittances();
        Stmt types(plain.db, QStringLiteral("Select a.TaxTypeID, Sum(a.[Tax Amount]), Count(*), ") + counts +
                                 QStringLiteral(" From AssessedValues a Where ") + clear("a.Closed") + QStringLiteral(" Group By a.TaxTypeID"));
        Stmt parcels(plain.db, QStringLiteral("Select Count(*), Sum(p > 0), Sum(c > 0), Sum(r > 0) From (Select ") + counts +
                                   QStringLiteral(" From AssessedValues a Where ") + clear("a.Closed") + QStringLiteral(" Group By a.PARID)"));
        Stmt open(plain.db, "Select ID From AssessedValues Where coalesce(Paid,0)=0 And coalesce(PaymentPending,0)=0 "
                            "And FiscalYear=2026 And TaxTypeID=2 Limit 400");
        std::vector<qint64> unpaid;
        while (open.next())
            unpaid.push_back(open.whole(0));
        std::shuffle(unpaid.begin(), unpaid.end(), std::mt19937(54));
        Stmt post(plain.db, "Update AssessedValues Set Paid=1, PaymentID=?, ReceiptNumber=?, AmountPaid=12.5 Where ID=?");
        std::vector<Timing> print, accept, typePass, parcelPass, review, posting;
        for (int round = 0; round < rounds; ++round) {
            plain.build();
            plain.markAll(true);
            print.push_back(plain.print());
            accept.push_back(plain.accept());
            plain.undoAccepts();
            typePass.push_back(timeOf([&] { types.readAll(); }));
            parcelPass.push_back(timeOf([&] { parcels.readAll(); }));
            review.push_back(plain.review(1));
            const Timing t = timeOf([&] {
                for (size_t i = 0; i + 1 < unpaid.size(); i += 2) {
                    exec(plain.db, "BEGIN IMMEDIATE");
                    for (size_t b = i; b < i + 2; ++b)
                        post.integer(1, 900000 + qint64(b)).integer(2, 800000 + qint64(b)).integer(3, unpaid[b]).run();
                    exec(plain.db, "COMMIT");
                }
            });
            posting.push_back({t.wall / double(std::max<size_t>(1, unpaid.size() / 2)), t.cpu / double(std::max<size_t>(1, unpaid.size() / 2))});
            exec(plain.db, "UPDATE AssessedValues SET Paid=0, PaymentID=0, ReceiptNumber=0, AmountPaid=0 WHERE PaymentID>=900000");
        }
        const auto median = [](std::vector<Timing> v) {
            benchclock::Rounds r;
            for (const Timing& t : v)
                r.add(t, t);
            return QStringLiteral("%1 ms (cpu %2)").arg(r.median().wall, 0, 'f', 1).arg(r.median().cpu, 0, 'f', 1);
        };
        std::printf("    %s:\n      Print %s, Accept %s; the dashboard's passes: by tax type %s, by parcel %s; the review %s; "
                    "a posting %s\n",
                    shape.name, qPrintable(median(print)), qPrintable(median(accept)), qPrintable(median(typePass)),
                    qPrintable(median(parcelPass)), qPrintable(median(review)), qPrintable(median(posting)));
        std::fflush(stdout);
        program.close();
    }
    QFile::remove(QDir(folder).filePath(QStringLiteral("shape.db")));
}

// The plainest SQL's plan for each step that walks the list, printed; false
// (the benchmark stops) when one of them reads more of the bills than the
// list holds or takes them out of the order they lie in the file: the floor
// would then do more than the builder, whose statements read the listed
// bills alone in that order.
bool plainWalksOnlyTheList(const QString& path)
{
    lh::db::Connection program = lh::db::Connection::open(path);
    Plain plain(path, program);
    bool sound = true;
    std::printf("the plainest SQL's plans (each bill read by its key from the list, Print and Accept in the order the bills lie in "
                "the file):\n");
    for (const Plain::StepPlan& p : plain.plans()) {
        std::printf("  %-40s %s%s\n", p.step, qPrintable(p.plan.join(QStringLiteral("; "))),
                    p.wrong.isEmpty() ? "" : qPrintable(QStringLiteral("   WRONG: ") + p.wrong));
        sound = sound && p.wrong.isEmpty();
    }
    std::fflush(stdout);
    if (!sound)
        std::fprintf(stderr, "the plainest SQL reads more bills than its list holds, or out of file order: its plans are above\n");
    return sound;
}

// The size of the list and of the review's remittances, as the file has them.
QString sizesOf(const QString& path)
{
    rawsql::Database db(path, rawsql::Database::ReadOnly);
    Stmt listed(db, "Select Count(*) From AssessedValues a Where " + remittancefloor::filter());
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

// One figure's line: beside its goal, the plainest SQL's own time where
// that is beyond the goal (the limit on this machine, which the figure is
// then held to within 1.1x).
void printFigure(const std::string& name, const Figure& fig, bool everyRound)
{
    QString note = fig.note;
    if (name.find("longest") != std::string::npos)
        note += QStringLiteral("   longest round %1 ms").arg(fig.p.maxWall(), 0, 'f', 2);
    const double limit = fig.p.baselineMedian().wall;
    if (fig.goalMs > 0 && limit > fig.goalMs && name.find("longest") == std::string::npos)
        note += QStringLiteral("   LIMIT %1 ms: the plainest SQL's own time here, beyond the goal").arg(limit, 0, 'f', 0);
    benchtools::line(name.c_str(), fig.p, fig.goalText, note);
    // Above 1.1x: what makes the difference.
    if ((fig.p.ratio(false) > 1.1 || fig.p.ratio(true) > 1.1) && fig.program.rounds > 0) {
        std::printf("      where the time goes, mean of the rounds: program: %s\n", qPrintable(fig.program.text()));
        std::printf("                                              plainest: %s\n", qPrintable(fig.plain.text()));
    }
    if (everyRound) {
        std::printf("      each round, wall ms (baseline):");
        for (int i = 0; i < fig.p.count(); ++i)
            std::printf(" %.2f (%.2f)", fig.p.measured[size_t(i)].wall, fig.p.baseline[size_t(i)].wall);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lh::test::UseOfficeMonitor(home.path()); // the tests' screen, for this process and its children
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    // A child of measureFirst: --first program|plain PATH [--map-off]
    if (args.size() >= 3 && args[0] == QLatin1String("--first")) {
        // Windows only for the screen's side: the others' memory is the engine's own.
        const bool windows = args[1] == QLatin1String("screen") || args[1] == QLatin1String("plain-screen");
        const std::unique_ptr<QCoreApplication> app(windows ? new TimingApp(argc, argv) : new QCoreApplication(argc, argv));
        YesPrompter prompter;
        lh::setPrompter(&prompter);
        lh::db::SizeCachesAsOnAShare(args.contains(QStringLiteral("--map-off")));
        return firstOfAProcess(args[1], args[2]);
    }
    TimingApp app(argc, argv);
    YesPrompter prompter;
    lh::setPrompter(&prompter);
    bool screen = true, engine = true, first = true, shapes = false, everyRound = false;
    QList<bool> maps = {true, false};
    int rounds = 4;
    QString keep;
    std::vector<int> sizes;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-screen"))
            screen = false;
        else if (args[i] == QLatin1String("--no-engine"))
            engine = false;
        else if (args[i] == QLatin1String("--no-first"))
            first = false;
        else if (args[i] == QLatin1String("--index-shapes"))
            shapes = true;
        else if (args[i] == QLatin1String("--every-round"))
            everyRound = true;
        else if (args[i] == QLatin1String("--map-on"))
            maps = {true};
        else if (args[i] == QLatin1String("--map-off"))
            maps = {false};
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            sizes.push_back(args[i].toInt());
    }
    if (sizes.empty())
        sizes = {10000, 100000, 300000};

    // (map on or off, parcels) -> figures
    std::map<bool, std::vector<std::pair<int, Figures>>> runs;
    for (int parcels : sizes) {
        QTemporaryDir dir;
        // The database as made; each part works on a copy of it.
        const QString made = keep.isEmpty() ? dir.filePath(QStringLiteral("remit.db"))
                                            : QStringLiteral("%1/remit-%2.db").arg(keep).arg(parcels);
        Timing built;
        built = timeOf([&] { BuildCountyDatabase(made, parcels, 1); });
        if (!plainWalksOnlyTheList(made))
            return 1;
        for (const bool map : maps) {
            lh::db::SizeCachesAsOnAShare(!map);
            const QString work = dir.filePath(QStringLiteral("work.db"));
            const auto fresh = [&] {
                QFile::remove(work);
                QFile::copy(made, work);
                return work;
            };
            const qint64 cacheKiB = -lh::db::Connection::open(made).value("PRAGMA main.cache_size").toLongLong();
            touchUsPerPage = benchtools::firstTouchUsPerPage();
            std::printf("%d parcels, memory map %s%s, each connection's page cache up to %lld MiB, %s (database ready in %.1f s), "
                        "a memory page touched first %.1f us, %s:\n",
                        parcels, map ? "on" : "off", map ? "" : " (as in a network folder)", cacheKiB / 1024, qPrintable(sizesOf(made)),
                        built.wall / 1000.0, touchUsPerPage, qPrintable(benchclock::loadText()));
            std::fflush(stdout);
            Figures f;
            if (engine)
                f = measureEngine(fresh(), rounds);
            if (first) {
                const Figures s = measureFirst(fresh(), rounds, !map);
                f.insert(s.begin(), s.end());
            }
            if (screen) {
                const Figures s = measureScreen(fresh(), rounds);
                f.insert(s.begin(), s.end());
            }
            if (shapes)
                measureIndexShapes(made, dir.path(), rounds);
            for (const auto& [name, fig] : f)
                printFigure(name, fig, everyRound);
            runs[map].emplace_back(parcels, f);
            std::printf("  after %d parcels, map %s: %s\n", parcels, map ? "on" : "off", qPrintable(benchclock::loadText()));
            QFile::remove(work);
        }
        lh::db::SizeCachesAsOnAShare(false);
    }
    // Growth between each size and the next: the time ratio and its
    // exponent (t ~ n^e; 1 = linear, 0 = the same whatever the size), in
    // wall and in CPU time.
    for (const auto& [map, bySize] : runs)
        for (size_t k = 1; k < bySize.size(); ++k) {
            const auto& [n0, f0] = bySize[k - 1];
            const auto& [n1, f1] = bySize[k];
            std::printf("growth from %d to %d parcels (%.0fx the bills), memory map %s: time ratio and exponent (1 = linear)\n", n0, n1,
                        double(n1) / n0, map ? "on" : "off");
            for (const auto& [name, fig] : f1) {
                const auto it = f0.find(name);
                if (it == f0.end() || name.find("longest") != std::string::npos)
                    continue;
                const Timing a = it->second.p.median(), b = fig.p.median();
                const Timing a0 = it->second.p.baselineMedian(), b0 = fig.p.baselineMedian();
                if (a.wall <= 0 || a.cpu <= 0)
                    continue;
                const double scale = std::log(double(n1) / n0);
                // Beside it the baseline's own growth: what the same reads
                // and writes cost SQLite at each size. A figure that grows
                // faster than the list while its baseline grows as much is
                // SQLite's own growth (its page cache, its b-trees), not
                // the program's: the line says so.
                const double exponent = std::log(b.wall / a.wall) / scale;
                const double baseline = a0.wall > 0 && b0.wall > 0 ? std::log(b0.wall / a0.wall) / scale : 0.0;
                std::printf("  %-46s wall %8.1fx (exponent %5.2f)   cpu %8.1fx (exponent %5.2f)   baseline's wall exponent %5.2f%s\n",
                            name.c_str(), b.wall / a.wall, exponent, b.cpu / a.cpu, std::log(std::max(b.cpu, 1e-3) / a.cpu) / scale,
                            baseline,
                            exponent > 1.05 && baseline >= exponent - 0.05 ? "   SQLite's own: the plainest SQL grows as much"
                            : exponent > 1.05                             ? "   FASTER THAN THE LIST"
                                                                          : "");
            }
        }
    benchclock::printProcess();
    return 0;
}
