#include "platform/ui/escapekey.h"

#include "platform/ui/tabstops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace lh {

namespace {

// Watches the window itself: a key reaches it when the focused control
// passed it on (or when the window has the focus), so Escape a control keeps
// never gets here.
class EscapeKey : public QObject {
public:
    EscapeKey(QWidget* window, QAbstractButton* button) : QObject(window), window_(window), button_(button)
    {
        setObjectName(QStringLiteral("EscapeKey"));
        window->installEventFilter(this);
        // A control disabled while it holds the focus hands it down the Tab
        // order (Qt's way); landing on the window's Cancel or Exit, the
        // clerk's next Enter or Space would leave the window and drop its
        // work. The focus goes to the window's first Tab stop instead.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (!clicks_ || !button_ || now != button_ || !old || old->isEnabled() || old->window() != window_)
                return;
            if (QWidget* first = FirstTabStop(window_); first && first != button_)
                first->setFocus(Qt::TabFocusReason);
        });
    }
    QAbstractButton* button() const { return clicks_ ? button_.data() : nullptr; }

    // Clicks `button` on Escape; without one, closes the window.
    void setButton(QAbstractButton* button)
    {
        button_ = button;
        clicks_ = button != nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (key->isAutoRepeat())
            return true; // a held Escape acts once
        if (!clicks_)
            window_->close();
        else if (button_ && button_->isVisible() && button_->isEnabled())
            button_->click();
        return true;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QAbstractButton> button_;
    bool clicks_ = true;
};

EscapeKey* escapeKeyOf(QWidget* window)
{
    if (auto* k = window->findChild<EscapeKey*>(QStringLiteral("EscapeKey"), Qt::FindDirectChildrenOnly))
        return k;
    return new EscapeKey(window, nullptr);
}

} // namespace

void EscapeClicks(QWidget* window, QAbstractButton* button)
{
    if (window && button)
        escapeKeyOf(window)->setButton(button);
}

QAbstractButton* EscapeButtonOf(QWidget* window)
{
    if (!window)
        return nullptr;
    auto* k = window->findChild<EscapeKey*>(QStringLiteral("EscapeKey"), Qt::FindDirectChildrenOnly);
    return k ? k->button() : nullptr;
}

void EscapeCloses(QWidget* window)
{
    if (window)
        escapeKeyOf(window)->setButton(nullptr);
}

} // namespace lh
