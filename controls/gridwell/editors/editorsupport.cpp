#include "controls/gridwell/editors/editorsupport.h"

#include "controls/gridwell/gridwelllib.h"
#include "platform/runtime/convert.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace gw::editors {

int wholeNumber(const QString& text)
{
    return lh::CLng(lh::Val(text));
}

void reportError(const QString& location)
{
    gw::reportError(location);
}

BrowseButtonWatcher::BrowseButtonWatcher(QAbstractButton* button, std::function<void()> open,
                                         std::function<void()> gotFocus)
    : QObject(button), button_(button), open_(std::move(open)), gotFocus_(std::move(gotFocus))
{
    button->installEventFilter(this);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { open_(); });
}

bool BrowseButtonWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_ || event->type() != QEvent::FocusIn)
        return false;
    switch (static_cast<QFocusEvent*>(event)->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // the window came back (the dialog closed): nothing opens
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Opened just after the focus has settled, not inside the focus
        // change: the dialog runs its own event loop, and the row may even
        // be gone when it closes. A focus that has moved on meanwhile (keys
        // typed ahead) opens nothing.
        QTimer::singleShot(0, this, [this] {
            if (!button_->hasFocus())
                return;
            const QPointer<BrowseButtonWatcher> alive(this);
            open_();
            if (alive)
                gotFocus_();
        });
        break;
    default:
        // By the mouse the click that follows opens the dialog: not inside
        // the press, which would leave the button held down behind it.
        gotFocus_();
        break;
    }
    return false;
}

} // namespace gw::editors
