#pragma once
// The desk the presses tests work at: one office in a scratch database with
// something for every press (seed), the program's screens registered, the
// clerk's scripted answers and a window manager, and what a press changed:
// the file's rows (its work tables too) and what every window shown holds.

#include "levyhall/shell/siteconfig.h"
#include "platform/db/connection.h"
#include "platform/report/engine.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace presses_test {

// The posting fixture's parcel numbers: 1 .. 6.
QString parcel(int i);

// An office with something for every write path: the posting fixture's
// three tax types and counters, parcels 1 and 6 with open bills (1 with a
// user's owner record and a bill of the clerk's own), parcel 2 paid by check
// and deposited, 3 paid in cash (to remit), 4 paid by check still on hand,
// 5 over-paid with a refund not sent; a tax type, group and counter nothing
// points at; a lookup list; the Preferences row.
void seed(lh::db::Connection& db);

// Every row of every table of the file, in order, and of the connection's
// own work tables: what a press wrote.
QStringList fileRows(lh::db::Connection& db);

// What every window shown holds: each box's value (money, numbers and
// dates by what they hold, not by their text, which changes with the focus
// alone), each tick, each list's choice, each grid's cells (a cell being
// typed into by its editor's text), each button's state.
QStringList windowsShown();

// What one list has that the other lacks, line by line ("-" only before,
// "+" only after); empty when they are alike.
QString changes(const QStringList& before, const QStringList& after);

// Runs the steps in turn, each on the next modal window shown (a dialog a
// press opens, or opens again), from inside that window's event loop.
class DialogSteps : public QObject {
public:
    DialogSteps();
    void add(std::function<void(QWidget*)> step) { steps_.push_back(std::move(step)); }
    bool done() const { return steps_.empty(); }

private:
    QTimer timer_;
    std::vector<std::function<void(QWidget*)>> steps_;
    QPointer<QWidget> handled_;
};

class Desk {
public:
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    lh::db::Connection& db() { return sdb.db(); }

    // A registered screen as the main window shows it, active.
    QWidget* show(const char* name);
    template <typename T>
    T* show(const char* name)
    {
        return qobject_cast<T*>(show(name));
    }
    // A window of the test's own (a form the plug-ins make), shown active.
    template <typename T>
    T* own(std::unique_ptr<T> w)
    {
        T* raw = w.get();
        owned_.push_back(std::unique_ptr<QWidget>(w.release()));
        showOwn(raw);
        return raw;
    }

    template <typename T = QWidget>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void click(QWidget* w);
    void click(QWidget* window, const char* name) { click(child(window, name)); }
    // The navigator's button, clicked.
    void navigator(QWidget* screen, const char* key);
    // What the clerk types over what a box holds.
    static void typeOver(QWidget* box, const QString& text);
    // What the clerk pastes over what a box holds (Ctrl+V).
    static void pasteOver(QWidget* box, const QString& text);
    // A menu command picked.
    void pick(QMenu* menu, const char* name);
    // The dialog steps run, the activations settled.
    void settle();

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScratchDatabase sdb;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 5, 12), QTime(10, 0))};
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    DialogSteps steps;
    // True while the press meets the file held and the clerk cancels.
    bool cancelling = false;
    // Set by a row for the press: what it works on.
    QPointer<QWidget> window;

private:
    void showOwn(QWidget* w);
    lh::report::PdfEngine reports_{dir.path()};
    std::shared_ptr<cDistricts> savedDistricts_;
    std::vector<std::unique_ptr<QWidget>> owned_;
};

// Every window of the program a clerk types into: the registered screens,
// the dialogs they open, Preferences and the plug-ins' forms (made here and
// owned by the list).
struct ProgramWindows {
    QList<QWidget*> windows;
    std::vector<std::unique_ptr<QWidget>> owned;
};
ProgramWindows programWindows(Desk& d);

// A window of the box tables: how the clerk opens it (its other boxes
// holding what they take) with `inside` run while it is shown (a modal
// dialog from inside its own showing), and its accepting press.
using Inside = std::function<void(QWidget* window)>;
struct WindowRow {
    const char* window;
    std::function<void(Desk&, const Inside& inside)> open;
    // Empty where nothing typed is written.
    std::function<void(Desk&, QWidget* window)> press;
    // Where the press puts a box's text first: the box's table, else this.
    const char* storedIn = nullptr;
};
inline void PrintTo(const WindowRow& r, std::ostream* os) { *os << r.window; }
inline std::string windowRowName(const ::testing::TestParamInfo<WindowRow>& info) { return info.param.window; }

// A screen of the registry, shown.
std::function<void(Desk&, const Inside&)> opensScreen(const char* name);
// An import plug-in's form of that kind (0 county, 1 school, 2 interim) on
// district 01, its file of these lines the one last chosen.
std::function<void(Desk&, const Inside&)> opensImport(int kind, const char* lines);
// The press of the navigator's button, or of a button of the window.
std::function<void(Desk&, QWidget*)> pressesNavigator(const char* key);
std::function<void(Desk&, QWidget*)> pressesButton(const char* name);
// "window/box" (a box of an indexed name with its index).
QString boxName(const QWidget* box);
// Each box `boxesOf` finds in the row's window (named as boxName names
// it), at a desk of its own: `check` runs while the window is shown,
// `after` once it is left.
void eachBoxOfRow(const WindowRow& row, const std::function<QList<QWidget*>(Desk&, QWidget* window)>& boxesOf,
                  const std::function<void(Desk&, QWidget* window, QWidget* box)>& check,
                  const std::function<void(Desk&)>& after = {});
// The program's windows of which `has` holds are the rows' windows.
void expectRowsFor(const std::vector<WindowRow>& rows, const std::function<bool(QWidget*)>& has);

} // namespace presses_test
