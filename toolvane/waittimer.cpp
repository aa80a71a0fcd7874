#include "toolvane/waittimer.h"

#include "platform/runtime/clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace tv {

namespace {
// The longest sleep between two clock readings: short enough that a clock
// that moves without real time passing (a test clock) is noticed promptly.
constexpr qint64 kSliceMs = 50;
} // namespace

void koTimer::Wait(float mSeconds)
{
    if (!(mSeconds > 0))
        return;
    const qint64 target = qint64(std::ceil(double(mSeconds)));
    const qint64 start = lh::appClock().monotonicMs();
    for (;;) {
        // The clock counts whole milliseconds: one more than the target
        // guarantees the full time has passed.
        const qint64 remaining = target + 1 - (lh::appClock().monotonicMs() - start);
        if (remaining <= 0)
            break;
        QEventLoop loop;
        QTimer::singleShot(std::min(remaining, kSliceMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void koTimer::StartWait(qint32 mSeconds)
{
    Wait(float(mSeconds));
    emit WaitDone();
}

void koTimer::EnsureFormVisable(QWidget*& oForm)
{
    if (!oForm)
        oForm = QApplication::activeWindow();
    if (!oForm)
        return;
    QScreen* screen = oForm->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QRect f = oForm->frameGeometry();
    QPoint pos = oForm->pos();
    if (f.width() >= s.width() && f.left() > s.width())
        pos.setX(s.width() - f.width());
    if (f.top() > s.height())
        pos.setY(s.height() - f.height());
    if (pos != oForm->pos())
        oForm->move(pos);
}

} // namespace tv
