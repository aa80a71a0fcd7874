#pragma once
// The clerk's presses in a test program: the code that runs while the
// application handles an input event (a click, a key, a shortcut), also
// what that handling sends on (a focus moved, a dialog's own clicks), but
// not what a timer or a queued call runs meanwhile (a modal check's poll,
// the test's own steps inside a dialog's event loop). The GUI test
// programs' application object marks them (test_main.cpp).
//
// A write of the shared file begun inside a press must run under the one
// runner, RunDataStep (levyhall/shell/rules/datahelpers.h): the write watch
// every scratch database installs (scratchdb.h) fails the test on one that
// does not, naming its statement (with LH_WATCH_TRACE=1 in the
// environment, also the calls it came through).

namespace lh::test {

// Whether a press is being handled on this thread.
bool InPress();

// While it lives, what runs is (`press` true) or is not part of a press.
class PressScope {
public:
    explicit PressScope(bool press);
    ~PressScope();
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;

private:
    int saved_;
};

} // namespace lh::test
