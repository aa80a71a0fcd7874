#include "platform/ui/desktopkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

namespace lh {

namespace {

// A command button: a push button or a tool button (not a check box or an
// option button, which Qt also counts as buttons).
QAbstractButton* commandButton(QObject* o)
{
    if (auto* b = qobject_cast<QPushButton*>(o))
        return b;
    if (auto* b = qobject_cast<QToolButton*>(o))
        return b;
    return nullptr;
}

bool isEnter(const QKeyEvent* k)
{
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    return (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class DesktopKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Nothing here throws; a click handler that does is reported by the
        // application object, as for a click by the mouse.
        switch (event->type()) {
        case QEvent::Polish:
            // Every multi-line box gives Tab back to its window.
            if (auto* t = qobject_cast<QTextEdit*>(watched))
                t->setTabChangesFocus(true);
            else if (auto* t = qobject_cast<QPlainTextEdit*>(watched))
                t->setTabChangesFocus(true);
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            QAbstractButton* b = commandButton(watched);
            if (!b || !isEnter(k) || !b->hasFocus())
                break;
            // The key is the button's: neither the window's default button
            // nor the window itself sees it.
            if (!k->isAutoRepeat() && b->isEnabled())
                b->click();
            return true;
        }
        default:
            break;
        }
        return false;
    }
};

// Draws a focused command button with its focus shown, as after a Tab: the
// desktop styles show it only once the keyboard moved the focus in that
// window, so a button the screen gave the focus to (or a clicked one) would
// look like any other.
class FocusShownStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto draw = [&](const QStyleOption* o) { QProxyStyle::drawControl(element, o, painter, widget); };
        if (element == CE_PushButton)
            drawShown<QStyleOptionButton>(option, draw);
        else
            draw(option);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto draw = [&](const QStyleOptionComplex* o) { QProxyStyle::drawComplexControl(control, o, painter, widget); };
        if (control == CC_ToolButton)
            drawShown<QStyleOptionToolButton>(option, draw);
        else
            draw(option);
    }

private:
    // Draws the option as it is, or (focused) a copy marked as after a Tab.
    template <class Option, class Base, class Draw>
    static void drawShown(const Base* option, const Draw& draw)
    {
        const auto* o = qstyleoption_cast<const Option*>(option);
        if (!o || !(o->state & State_HasFocus)) {
            draw(option);
            return;
        }
        Option shown(*o);
        shown.state |= State_KeyboardFocusChange;
        draw(&shown);
    }
};

} // namespace

void installDesktopKeys()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    static QPointer<QObject> installed;
    if (installed && installed->parent() == app)
        return;
    installed = new DesktopKeys(app);
    app->installEventFilter(installed);
    // The style the application chose, with the focus shown.
    QApplication::setStyle(new FocusShownStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace lh
