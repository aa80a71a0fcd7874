#pragma once
// Layout checks of the screens' tests: which captions (labels, buttons,
// check boxes, group boxes, tabs) do not fit where they are shown.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QWidget>

namespace lh::test {

// The captions of the window that are shown narrower than they need, or
// that stick out of the window, as "objectName: text". The record
// navigator (KON1) places its own parts and is left out.
inline QStringList ClippedCaptions(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        bool navigator = false;
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            navigator = navigator || p->objectName() == QLatin1String("KON1");
        if (navigator)
            continue;
        QString caption;
        int needed = 0;
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap() && l->pixmap().isNull()) {
            caption = l->text();
            needed = l->minimumSizeHint().width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty() && !qobject_cast<QTabBar*>(w->parentWidget())) {
            caption = b->text();
            needed = b->minimumSizeHint().width();
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            caption = g->title();
            needed = g->fontMetrics().horizontalAdvance(g->title()) + 8;
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->tabRect(i).width() < t->fontMetrics().horizontalAdvance(t->tabText(i)))
                    out << w->objectName() + QStringLiteral(": ") + t->tabText(i);
            continue;
        } else {
            continue;
        }
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (w->width() < needed || !window->rect().contains(inWindow))
            out << w->objectName() + QStringLiteral(": ") + caption;
    }
    return out;
}

} // namespace lh::test
