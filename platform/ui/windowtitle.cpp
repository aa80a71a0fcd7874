#include "platform/ui/windowtitle.h"

#include <QFont>
#include <QFontMetrics>
#include <QSize>
#include <QStyle>
#include <QWidget>

namespace lh {

int TitleBarWidth(const QWidget* window, const QString& title)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics fm(font);
    // A square for the icon and one for each button, and a margin each side.
    const int square = qMax(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), fm.height() + 8);
    QString shown = title;
    shown.remove(QStringLiteral("[*]"));
    return fm.horizontalAdvance(shown) + 5 * square;
}

int TitleBarWidth(const QWidget* window) { return TitleBarWidth(window, window->windowTitle()); }

void WidenForTitle(QWidget* window)
{
    // A window never resized opens at its size hint.
    const QSize opening = window->testAttribute(Qt::WA_Resized) || window->isVisible()
                              ? window->size()
                              : window->sizeHint().expandedTo(window->minimumSize());
    const int need = TitleBarWidth(window);
    if (opening.width() < need)
        window->resize(need, opening.height());
}

} // namespace lh
