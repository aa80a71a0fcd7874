// The record navigator's keys alone: keys typed on a bare host form run the
// actions of the toolbar's buttons, or go on to the control, with no records
// behind them. A window-manager stand-in activates the host as the desktop
// does.

#include "levyhall/navigation/konkeys.h"
#include "levyhall/navigation/konlayout.h"
#include "platform/runtime/error.h"

#include "testsupport/fixedclock.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"
#include "testsupport/printers.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A control of the host that notes the keys that reach it (the modifier
// keys pressed on their own aside).
class KeyLog : public QWidget {
public:
    // Strong focus lets SetUp's setFocus() land here, so QApplication::focusWidget() returns this
    // control and type() sends its keys to it.
    explicit KeyLog(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    // QTest sends a separate press for each held modifier before the main key; dropping those
    // presses leaves one logged entry per typed key, which is what type() counts.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!QList<int>{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta}.contains(e->key()))
            keys << e->key();
    }
};

// Stands in for the records behind both views: each Run appends its tag to ran in call order, and
// onRun lets a test make an action throw.
struct Navigator : KonLayoutView, KonKeysView {
    bool readOnly = false;
    QStringList ran;
    std::function<void()> onRun;
    bool ReadOnly() const override { return readOnly; }
    // This noun is spliced into the F1 help, e.g. "Add (Insert) a new Parcels".
    QString TableName() const override { return QStringLiteral("Parcels"); }
    void Run(const QString& tag) override
    {
        ran << tag;
        if (onRun)
            onRun();
    }
};

class KonKeysAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new QWidget;
        host->resize(640, 420);
        control = new KeyLog(host);
        control->setGeometry(60, 80, 200, 24);
        nav = new QWidget(host);
        layout = new KonLayout(nav);
        layout->setView(&records);
        // The keys are given the layout, and the tests expect its button states (disabled,
        // switched off) to decide whether a shortcut runs.
        keys = new KonKeys(layout, nav);
        keys->setView(&records);
        host->show();
        layout->Arrange();
        QApplication::setActiveWindow(host);
        wm.activate(host);
        wm.settle();
        control->setFocus();
    }
    // Control and nav are children of host, so this one delete frees them and whatever is parented
    // to nav.
    void TearDown() override { delete host; }

    // Types a key into the focused control; true when it reached the control.
    bool type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Counting before and after, rather than looking at the last key, still works when the
        // same key (Key_S) repeats across cases.
        const qsizetype before = control->keys.size();
        // Sent to whatever holds the focus, not always to control, so the host-focus test sees
        // keys landing on the host itself.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        return control->keys.size() > before;
    }

    // The Escape tests advance this clock to set the gap between two presses.
    lh::test::FixedClock clock;
    // The F1 help and the error messages are read back from here.
    lh::test::ScriptedPrompter prompts;
    // Declared after prompts because it is built from it, and members are initialised in
    // declaration order.
    lh::test::WindowManager wm{prompts};
    Navigator records;
    QWidget* host = nullptr;
    KeyLog* control = nullptr;
    QWidget* nav = nullptr;
    KonLayout* layout = nullptr;
    KonKeys* keys = nullptr;
};

TEST_F(KonKeysAlone, ShortcutsRunTheirButtonAndTakeTheKeyOtherKeysGoOn)
{
    ASSERT_EQ(QApplication::focusWidget(), control);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* runs; // "" for none: the key reaches the control
    };
    // Past the ten bound shortcuts, the cases check that modifiers must match exactly
    // (Ctrl-Shift-S, Ctrl-Alt-S, Ctrl-Shift-Alt-Comma) and that unbound keys such as Ctrl-N and
    // Return still reach the control.
    const Case cases[] = {
        {Qt::Key_I, ctrl, "Add"},
        {Qt::Key_S, ctrl, "Save"},
        {Qt::Key_U, ctrl, "Undo"},
        {Qt::Key_D, ctrl, "Delete"},
        {Qt::Key_F, ctrl, "Find"},
        {Qt::Key_E, ctrl, "Exit"},
        {Qt::Key_Comma, ctrl, "Prev"},
        {Qt::Key_Period, ctrl, "Next"},
        {Qt::Key_Comma, ctrl | shift, "First"},
        {Qt::Key_Period, ctrl | shift, "Last"},
        {Qt::Key_S, ctrl | shift, ""},
        {Qt::Key_S, ctrl | alt, ""},
        {Qt::Key_Comma, ctrl | shift | alt, ""},
        {Qt::Key_S, Qt::NoModifier, ""},
        {Qt::Key_N, ctrl, ""},
        {Qt::Key_Return, Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        records.ran.clear();
        const bool reached = type(c.key, c.mods);
        const QString runs = QString::fromLatin1(c.runs);
        // Each case must run exactly its one tag, or nothing when runs is "", and the key's code
        // and modifier bits are streamed so a failure names its case.
        EXPECT_EQ(records.ran, runs.isEmpty() ? QStringList() : QStringList{runs}) << c.key << " " << int(c.mods);
        EXPECT_EQ(reached, runs.isEmpty()) << c.key << " " << int(c.mods);
    }
}

// Each shortcut is still taken away from the control, yet runs nothing; the moves at the end show
// that read-only does not block them.
TEST_F(KonKeysAlone, AShortcutOfADisabledOrSwitchedOffButtonIsTakenAndRunsNothing)
{
    layout->SetButtonEnabled(layout->Button("Save"), false);
    EXPECT_FALSE(type(Qt::Key_S, Qt::ControlModifier));
    layout->Options().DeleteButton = false;
    // Options changes only take effect on the next Arrange.
    layout->Arrange();
    EXPECT_FALSE(type(Qt::Key_D, Qt::ControlModifier));
    records.readOnly = true;
    layout->Arrange();
    EXPECT_FALSE(type(Qt::Key_I, Qt::ControlModifier));
    EXPECT_TRUE(records.ran.isEmpty()) << records.ran.join(' ').toStdString();
    EXPECT_FALSE(type(Qt::Key_Period, Qt::ControlModifier)); // the moves are not switched off
    EXPECT_EQ(records.ran, QStringList{"Next"});
}

TEST_F(KonKeysAlone, TwoEscapesWithinHalfASecondExit)
{
    struct Case {
        int gapMs;
        bool exits;
    };
    // The gaps straddle the limit: 499 ms pairs and 500 ms does not, so a pair needs a gap
    // strictly under 500 ms.
    for (const Case c : {Case{400, true}, Case{499, true}, Case{500, false}, Case{3'600'000, false}}) {
        // Ten seconds before each case pushes the previous case's last Escape out of reach, so it
        // cannot pair with this case's first.
        clock.advanceMs(10'000);
        records.ran.clear();
        EXPECT_TRUE(type(Qt::Key_Escape)); // Escape goes on to the control
        clock.advanceMs(c.gapMs);
        type(Qt::Key_Escape);
        EXPECT_EQ(records.ran, c.exits ? QStringList{"Exit"} : QStringList()) << c.gapMs;
    }

    // the Exit button disabled, or ExitButton off: never
    clock.advanceMs(10'000);
    records.ran.clear();
    // Exit is enabled again before the option is turned off, so each of the two conditions is
    // tried on its own.
    layout->SetButtonEnabled(layout->Button("Exit"), false);
    type(Qt::Key_Escape);
    type(Qt::Key_Escape);
    layout->SetButtonEnabled(layout->Button("Exit"), true);
    layout->Options().ExitButton = false;
    type(Qt::Key_Escape);
    type(Qt::Key_Escape);
    EXPECT_TRUE(records.ran.isEmpty());
}

// With the host itself focused, each key must be handled once, not twice, even though host and
// navigator both see it.
TEST_F(KonKeysAlone, AKeyOnAHostThatHoldsTheFocusItselfIsTakenOnce)
{
    host->setFocusPolicy(Qt::StrongFocus);
    host->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), host);
    type(Qt::Key_Escape); // one Escape is no pair
    EXPECT_TRUE(records.ran.isEmpty());
    type(Qt::Key_F1);
    EXPECT_EQ(prompts.asked.size(), 1);
    // Only 200 ms pass after the first Escape, so the next one pairs with it even though F1 came
    // between.
    clock.advanceMs(200);
    type(Qt::Key_Escape);
    EXPECT_EQ(records.ran, QStringList{"Exit"});
}

TEST_F(KonKeysAlone, KeysOfAnotherWindowAreNotTheNavigators)
{
    QWidget other;
    auto* box = new KeyLog(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(records.ran.isEmpty());
    EXPECT_EQ(box->keys, QList<int>{Qt::Key_S});
}

TEST_F(KonKeysAlone, F1ShowsTheShortcutsNamedAfterTheRecords)
{
    // F1 shows the help and still passes the key on to the control.
    EXPECT_TRUE(type(Qt::Key_F1));
    ASSERT_NE(prompts.lastMessage(), nullptr);
    EXPECT_EQ(prompts.lastMessage()->title, "HELP");
    // The help's lines are split on carriage returns; 13 lines, with the Ctrl-I line at index 2
    // and the double-Escape line last.
    const QStringList lines = prompts.lastMessage()->text.split('\r');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[2], "Ctrl-I\t\tAdd (Insert) a new Parcels");
    EXPECT_EQ(lines[12], "ESC+ESC\tTwice within 1/2 second will Exit the screen");
}

TEST_F(KonKeysAlone, AnErrorOfTheActionIsShownAndTheKeyGoesOn)
{
    // Both an lh::Error and a plain std::exception are thrown; in both cases the key still reaches
    // the control.
    records.onRun = [] { throw lh::Error(3000, "Test", "engine trouble"); };
    EXPECT_TRUE(type(Qt::Key_S, Qt::ControlModifier));
    records.onRun = [] { throw std::runtime_error("host trouble"); };
    EXPECT_TRUE(type(Qt::Key_Period, Qt::ControlModifier));
    // Each shown once by the handler guard, at the key handler.
    const QStringList shown = prompts.messages();
    ASSERT_EQ(shown.size(), 2);
    // A std::exception has no error number of its own and is shown as -1.
    const char* const expected[][2] = {{"Error #\t\t3000", "engine trouble"}, {"Error #\t\t-1", "host trouble"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(shown[i].contains(expected[i][0])) << shown[i].toStdString();
        EXPECT_TRUE(shown[i].contains(expected[i][1])) << shown[i].toStdString();
        EXPECT_TRUE(shown[i].contains("Location:\t\tSub 'ParentForm_KeyDown' of User Control 'KON'")) << shown[i].toStdString();
    }
}

TEST_F(KonKeysAlone, TheModifiersHeldAtAToolbarClickAreKept)
{
    auto* exit = layout->Toolbar()->findChild<QToolButton*>("btnExit");
    // A click records the modifiers held at that moment, and the second click replaces all three
    // flags rather than adding to them.
    QTest::mouseClick(exit, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(keys->Control() && keys->Alt());
    EXPECT_FALSE(keys->Shift());
    QTest::mouseClick(exit, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(keys->Shift());
    EXPECT_FALSE(keys->Control() || keys->Alt());
}

} // namespace
