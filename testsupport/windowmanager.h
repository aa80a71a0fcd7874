#pragma once
// A stand-in for the desktop's window manager in offscreen GUI tests.
//
// Offscreen, nothing activates a window again when a box or dialog over it
// closes. Under a real window manager the window beneath becomes active at
// once, and a screen that acts on activation runs that handler again. While
// a WindowManager lives it does the same: after every question the scripted
// prompter answers (a box, an input box, a file dialog) and after every
// window of the program that hides (a dialog, a screen), the window then on
// top (the visible window shown or activated last) gets a WindowActivate
// event. The event comes from the event loop, as the window system's would,
// so it arrives after the call that showed the box has gone on.
//
//   lh::test::ScriptedPrompter prompts;
//   lh::test::WindowManager wm(prompts);
//   menu.show();
//   wm.activate(&menu); // as the clerk clicking into the window
//   wm.settle();        // runs the activations and whatever they cause
//   EXPECT_EQ(prompts.messages().size(), 1);

#include "testsupport/scriptedprompter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lh::test {

class WindowManager : public QObject {
public:
    // Re-activates after the prompter's answers and after hidden windows.
    explicit WindowManager(ScriptedPrompter& prompts);
    // Re-activates after hidden windows only.
    WindowManager();
    ~WindowManager() override;

    // Activates the window from the event loop (the clerk clicking into it,
    // or switching back from another program).
    void activate(QWidget* window);
    // Runs the event loop until no activation is pending, or until
    // `maxActivations` were delivered (an endless round of activations and
    // boxes stops there). Returns the number delivered.
    int settle(int maxActivations = 50);

    // Activations delivered so far, to one window or to all.
    int activations(const QWidget* window = nullptr) const;
    // The window a closing box or dialog gives the activation to.
    QWidget* topWindow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void raise(QWidget* w);
    void schedule(QWidget* w);

    ScriptedPrompter* prompts_ = nullptr;
    QList<QPointer<QWidget>> stack_; // bottom first
    QList<QPointer<QWidget>> pending_;
    QList<QPointer<QWidget>> delivered_;
    const QEvent* synthetic_ = nullptr; // the activation being delivered
};

} // namespace lh::test
