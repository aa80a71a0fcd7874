#include "platform/ui/tabstops.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace lh {

namespace {

const char* const kReadOnly = "lhReadOnlyBox";

// The ground of a box made read-only: the window's colour. A box's focus
// colours (the yellow of the box with the focus) are painted by whoever
// made the box, through its palette; each such change comes here after
// it, is remembered as the colour the box takes once editable again, and
// is painted over while the box is read-only.
class ReadOnlyLook : public QObject {
public:
    explicit ReadOnlyLook(QWidget* box) : QObject(box), box_(box), editable_(box->palette().color(QPalette::Base))
    {
        setObjectName(QStringLiteral("lhReadOnlyLook"));
        box->installEventFilter(this);
    }
    void apply()
    {
        painting_ = true;
        QPalette p = box_->palette();
        p.setColor(QPalette::Base, IsReadOnlyBox(box_) ? p.color(QPalette::Window) : editable_);
        box_->setPalette(p);
        painting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::PaletteChange && !painting_) {
            editable_ = box_->palette().color(QPalette::Base);
            if (IsReadOnlyBox(box_))
                apply();
        }
        return false;
    }

private:
    QWidget* box_;
    QColor editable_;
    bool painting_ = false;
};

} // namespace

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
    auto* look = box->findChild<ReadOnlyLook*>(QStringLiteral("lhReadOnlyLook"), Qt::FindDirectChildrenOnly);
    if (!look && !readOnly)
        return; // never read-only: its colours are its own
    if (!look)
        look = new ReadOnlyLook(box);
    box->setProperty(kReadOnly, readOnly);
    look->apply();
}

bool IsReadOnlyBox(const QWidget* box) { return box && box->property(kReadOnly).toBool(); }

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
