#include "platform/ui/tabstops.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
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

} // namespace lh
