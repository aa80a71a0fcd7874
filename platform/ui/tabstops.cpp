#include "platform/ui/tabstops.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace lh {

void SetReadOnlyBox(QWidget* box, bool readOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->setReadOnly(readOnly);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(box))
        e->setReadOnly(readOnly);
    else if (auto* e = qobject_cast<QTextEdit*>(box))
        e->setReadOnly(readOnly);
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(box))
        e->setReadOnly(readOnly);
    box->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

void SetTabOrder(std::initializer_list<QWidget*> chain)
{
    QWidget* before = nullptr;
    for (QWidget* w : chain) {
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

QWidget* FirstTabStop(QWidget* window)
{
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window) && !w->focusProxy() &&
            w->window() == window)
            return w;
    return nullptr;
}

namespace {

// Puts the focus on the window's first Tab stop as it shows, before the
// window becomes active and gives the focus to the control it remembers.
class FirstFocusOnShow : public QObject {
public:
    explicit FirstFocusOnShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && !event->spontaneous()) {
            auto* window = static_cast<QWidget*>(watched);
            if (QWidget* first = FirstTabStop(window))
                first->setFocus(Qt::TabFocusReason);
        }
        return false;
    }
};

} // namespace

void OpenWithFirstFocus(QWidget* window) { new FirstFocusOnShow(window); }

} // namespace lh
