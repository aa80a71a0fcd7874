#pragma once
// The every-screen checks of the GUI test programs: how Tab walks a window
// and which of its texts do not fit their room, on a window shown at its
// opening size. Each module's test program keeps a table of its screens and
// of the dialogs they open (how to open each one the clerk's way) and runs
// both checks over it:
//
//   const lh::test::ScreenCase kCases[] = {
//       {"frmDashBoard", [](const lh::test::WindowCheck& check) { ... show it; check(window); }},
//       {"frmServicesAccept", openAccept, "keys"}, // Tab order pending other work
//   };
//   class FundsScreens : public lh::test::EveryScreen { void SetUp() override { ... } };
//   LH_EVERY_SCREEN_TESTS(FundsScreens, kCases)
//
// A dialog opens fresh: opened again after the clerk typed into it and
// closed it (Cancel, or its accepting button), the focus is where it was at
// the first opening and Tab walks it the same way.
//
// The screen: the window, frame and all, opens within the available area of
// an office monitor of 1024 x 768.
//
// Tab order: from the control that has the focus when the window opens,
// Tab visits the enabled, editable controls in reading order (top to
// bottom, left to right, a group box or panel read whole where it stands)
// and comes back; read-only boxes are no stops. Texts: every label, button,
// check box, group box title, combo box, box text, column header and cell of
// the columns shown first (those in sight whole), and the window title fit
// their room (font metrics against the room the style gives the text).

#include "platform/ui/windowtitle.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

class QAbstractButton;
class QWidget;

namespace lh::test {

// A control's name in a report: its object name (else its class) and its text.
QString ControlName(const QWidget* w);

// The controls Tab should visit, in reading order.
QList<QWidget*> TabStopsInReadingOrder(QWidget* window);

// Empty when Tab, pressed from the first focus, visits TabStopsInReadingOrder
// (from the first focus on, round to it again); else what is wrong.
QString TabOrderProblem(QWidget* window);

// Empty when one Tab from the first focus goes to the next control in
// reading order; else where it went.
QString OneTabProblem(QWidget* window);

// The control that has the focus in the window, as the Tab order knows it
// (a box inside a spin box or a combo box is the box around it); "(nothing)"
// when nothing of the window has it.
QString FocusName(QWidget* window);
// Its place among TabStopsInReadingOrder (-1: nothing of the window has it).
int FocusStop(QWidget* window);

// What a clerk does with a dialog before closing it: types into the box
// that has the focus, Tabs on twice and types again.
void TypeInto(QWidget* window);

// The button that closes a dialog the clerk's way: its Cancel (or Exit,
// Close) button, or the button that accepts what was typed (OK, Accept,
// Save, Select, else the default button). nullptr when it has none shown.
QAbstractButton* CancelButton(QWidget* window);
QAbstractButton* AcceptButton(QWidget* window);

// One line for each text of the window that does not fit its room.
QStringList CutTexts(QWidget* window);

// Empty when the window, frame and all, lies within its screen's available
// area, and none of its grids scrolls sideways while the screen has room for
// a wider window; else what stands beyond.
QString BeyondTheScreen(QWidget* window);

// Whether a window stands only while work runs and closes by itself (a
// progress window: a report laid out, a file read). No check means it: it
// comes before the window a click opens when the work takes a while, and
// goes by itself.
bool IsWorkInProgress(const QWidget* w);

// While it lives, calls `check` on the next modal window shown that it
// means (from inside that window's event loop, once it is laid out), then
// rejects or hides it, so that a case opens a dialog as the clerk does:
//
//   lh::test::ModalCheck modal(check);
//   click(button);
//   EXPECT_TRUE(modal.ran());
//
// It means the window `means` takes; by default any modal window that is no
// work in progress (IsWorkInProgress). A modal window it does not mean is
// left alone and looked past, whatever comes first and however long it
// stands; a window gone before its check ran is looked for again.
class ModalCheck {
public:
    using Means = std::function<bool(const QWidget*)>;
    explicit ModalCheck(std::function<void(QWidget*)> check, Means means = {});
    ~ModalCheck();
    ModalCheck(const ModalCheck&) = delete;
    ModalCheck& operator=(const ModalCheck&) = delete;
    bool ran() const { return *ran_; }
    // The window of class T (a QObject class with Q_OBJECT), for `means`.
    template <class T>
    static Means Of()
    {
        return [](const QWidget* w) { return qobject_cast<const T*>(w) != nullptr; };
    }

private:
    std::shared_ptr<bool> ran_;
    QObject* poll_;
};

using WindowCheck = std::function<void(QWidget*)>;

struct ScreenCase {
    ScreenCase(std::string name, std::function<void(const WindowCheck&)> open, std::string tabPending = {},
               bool oneTab = false)
        : name(std::move(name)), open(std::move(open)), tabPending(std::move(tabPending)), oneTab(oneTab)
    {
    }
    // The second opening does not press the dialog's accepting button, for
    // the reason given (it starts work the test cannot stand in for).
    ScreenCase notAccepted(std::string why) const
    {
        ScreenCase c = *this;
        c.noAccept = std::move(why);
        return c;
    }

    // The test's name: letters, digits and underscores.
    std::string name;
    // Opens the window the clerk's way at its opening size, calls the check
    // on it once and leaves it (hidden or deleted).
    std::function<void(const WindowCheck&)> open;
    // Not empty while the window's Tab order waits for another piece of work
    // (named here): the Tab check then expects a fault.
    std::string tabPending;
    // A passing state (an unfolded list that folds as the focus leaves it):
    // one Tab takes the focus from the first focus to the next control in
    // reading order.
    bool oneTab = false;
    // Not empty: the second opening closes by Cancel only (see notAccepted).
    std::string noAccept;
};

// A case's name in test output.
inline void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The registered screens (form names, `registered`) that have no case named
// after them in the table (a case "frmX" or "frmX_..."), other than `others`
// (another module's).
QStringList ScreensWithoutCase(const QStringList& registered, const ScreenCase* begin, const ScreenCase* end,
                               const QStringList& others = {});

// The fixture of a module's every-screen tests; SetUp prepares what its
// cases open on, TearDown deletes the windows they left.
class EveryScreen : public ::testing::TestWithParam<ScreenCase> {
public:
    // The fixture of the case running now, for the table's open functions.
    template <class Fixture>
    static Fixture& Current()
    {
        return static_cast<Fixture&>(*current_);
    }
    // Shows the window, activates it as the clerk clicking into it would and
    // runs what that causes.
    void showActivated(QWidget* window);
    // Checks the dialog `open` shows modally (a click, a menu command): the
    // window `means` takes, by default the first modal window that is no
    // work in progress (ModalCheck).
    void checkDialog(const WindowCheck& check, const std::function<void()>& open, ModalCheck::Means means = {});

    // Every box answered from the script, and the windows activated again
    // after boxes and dialogs, as on the desktop.
    ScriptedPrompter prompts;
    WindowManager wm{prompts};

protected:
    void SetUp() override { current_ = this; }
    void TearDown() override;
    void checkTabOrder();
    void checkTextsFit();
    // The window opens within the available area of an office monitor of
    // 1024 x 768 (the test programs' screen, testsupport/test_main.cpp).
    void checkFitsTheScreen();
    // A dialog opened, typed into and closed (by Cancel, then again by its
    // accepting button) opens again with the focus where it was at the first
    // opening, and Tab walks it as then. A window that is no dialog is not
    // opened again.
    void checkSecondOpening();
    // Each shown, enabled button that holds the focus and is disabled (as a
    // button disables itself while it works) hands the focus to no Cancel or
    // Exit button (the window's Escape button), where the clerk's next Enter
    // would leave the window.
    void checkDisabledFocus();

private:
    static inline EveryScreen* current_ = nullptr;
};

inline std::string ScreenCaseName(const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; }

} // namespace lh::test

#define LH_EVERY_SCREEN_TESTS(Fixture, cases)                                                            \
    TEST_P(Fixture, TabOrder) { checkTabOrder(); }                                                       \
    TEST_P(Fixture, TextsFit) { checkTextsFit(); }                                                       \
    TEST_P(Fixture, FitsTheScreen) { checkFitsTheScreen(); }                                             \
    TEST_P(Fixture, SecondOpening) { checkSecondOpening(); }                                             \
    TEST_P(Fixture, ADisabledButtonHandsNoFocusToExit) { checkDisabledFocus(); }                         \
    INSTANTIATE_TEST_SUITE_P(Every, Fixture, ::testing::ValuesIn(cases), ::lh::test::ScreenCaseName)
