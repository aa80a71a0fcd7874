#pragma once
// koTimer: waits a given time while the caller's user interface keeps
// running, and puts a window back on the screen. BrennaFunctions::Wait
// makes one for each call.
//
// The wait is measured on the monotonic clock (lh::appClock().monotonicMs()),
// so it ends after the given time also across midnight or a change of the
// wall clock, and it sleeps in the event loop between checks rather than
// spinning.

#include <QObject>

class QWidget;

namespace tv {

class koTimer : public QObject {
    Q_OBJECT
public:
    explicit koTimer(QObject* parent = nullptr) : QObject(parent) {}

    // Waits like Wait, then emits WaitDone once.
    void StartWait(qint32 mSeconds);
    // Returns after mSeconds milliseconds, window events running meanwhile
    // (so the caller's handlers may run, and may start a Wait of their own).
    // 0 or less returns at once without processing events.
    void Wait(float mSeconds);
    // Moves a window back onto its screen: when it is at least as wide as the
    // screen and its left edge lies beyond the screen's width, its left edge
    // becomes the screen's width less its width; when its top edge lies below
    // the screen's height, its top edge becomes the screen's height less its
    // height. With no window, the active window is used and handed back.
    void EnsureFormVisable(QWidget*& oForm);

signals:
    void WaitDone();
};

} // namespace tv
