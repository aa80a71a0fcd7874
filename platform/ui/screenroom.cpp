#include "platform/ui/screenroom.h"

#include <QEvent>
#include <QFontMetrics>
#include <QObject>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace lh {

namespace {

// The desktop's frame around a window: the one it has once shown, else a
// title bar as high as the title's square (see windowtitle.h) and borders.
QMargins frameOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry(), client = window->geometry();
    if (window->isVisible() && frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    QFont font = window->font();
    font.setBold(true);
    const int bar = qMax(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), QFontMetrics(font).height() + 8);
    const int border = 4;
    return {border, bar + border, border, border};
}

class FitOnShow : public QObject {
public:
    explicit FitOnShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && !event->spontaneous())
            fit(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void fit(QWidget* window)
    {
        const QRect room = ScreenRoom(window);
        if (!room.isValid())
            return;
        const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
        if (size != window->size())
            window->resize(size);
        // Where it is placed (centred over the window below it), its frame
        // stays clear of the area's far edges (a window's position is its
        // frame's corner).
        const QRect area = window->screen()->availableGeometry();
        const QMargins frame = frameOf(window);
        const QRect outer(window->pos(), QSize(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()));
        QPoint shift;
        if (outer.right() > area.right())
            shift.rx() = area.right() - outer.right();
        if (outer.bottom() > area.bottom())
            shift.ry() = area.bottom() - outer.bottom();
        if (!shift.isNull())
            window->move(window->pos() + shift);
    }
};

} // namespace

QRect ScreenRoom(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(frameOf(window));
}

void OpenWithinScreen(QWidget* window) { new FitOnShow(window); }

} // namespace lh
