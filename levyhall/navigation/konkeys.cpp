/*
 * Turns key presses on the navigator's host form into toolbar actions. The constructor filters the
 * layout's button widgets. Once the layout binds a host form, either at once or later through
 * HostBound, the keys install themselves as an application-wide event filter. eventFilter picks
 * out each key press where it is first delivered inside the host window. hostKeyDown maps it to a
 * virtual-key code and a shift state, and PreviewKeys runs the matching button's tag through
 * view_. When the layout is destroyed, the QPointer reads null, the application filter is removed
 * and no key is taken from then on.
 */
#include "levyhall/navigation/konkeys.h"

#include "levyhall/navigation/clogo.h"
#include "levyhall/navigation/konlayout.h"
#include "platform/runtime/clock.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/handlerguard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QToolButton>

namespace {

// Virtual-key codes of the keys the navigator knows; 0x100 and up for any
// other key.
qint32 virtualKey(int qtKey)
{
    // Letters and digits return the Qt key itself. F1..F24 map onto 112..135, so F1 gives 112,
    // which PreviewKeys reads as the help key.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 'A'..'Z' share their codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    // Comma and Less share 188, and Period and Greater share 190. Ctrl+Shift+, therefore arrives
    // as 188 whichever of the two keys Qt reports while Shift is held.
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Space: return 32;
    // Unlisted keys land at 0x100 plus their low byte, above every code PreviewKeys compares with.
    default: return 0x0100 + (qtKey & 0xFF); // outside every shortcut
    }
}

quint8 shiftState(Qt::KeyboardModifiers m)
{
    // Example: Ctrl+Shift gives 1|2 = 3, which PreviewKeys reads as First/Last. Ctrl+Alt gives 6,
    // which matches no shortcut.
    return quint8(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0));
}

} // namespace

KonKeys::KonKeys(KonLayout* layout, QObject* parent) : QObject(parent), layout_(layout)
{
    for (QToolButton* w : layout_->ButtonWidgets())
        w->installEventFilter(this);
    if (layout_->Host())
        watchHost(layout_->Host());
    // A layout that binds its host after this point announces it through HostBound, which starts
    // the watching then.
    connect(layout_, &KonLayout::HostBound, this, &KonKeys::watchHost);
    // The layout may go first (its navigator widget's children are deleted
    // in the order they were made): from then on no event reaches the keys.
    connect(layout_, &QObject::destroyed, this, &KonKeys::stopWatching);
}

KonKeys::~KonKeys()
{
    stopWatching();
}

void KonKeys::stopWatching()
{
    // The destructor can run after the application object is gone, and removing the filter is
    // skipped in that case.
    if (qApp && watching_)
        qApp->removeEventFilter(this);
    watching_ = false;
}

// The host form's keys are seen before its controls see them: every key of
// the program passes here, and those of the host form are taken once.
void KonKeys::watchHost(QWidget*)
{
    // watching_ keeps the application filter installed at most once, however often HostBound
    // fires.
    if (watching_ || !layout_)
        return;
    watching_ = true;
    qApp->installEventFilter(this);
}

void KonKeys::SetModifiers(bool shift, bool control, bool alt)
{
    shift_ = shift;
    control_ = control;
    alt_ = alt;
}

QString KonKeys::HelpText() const
{
    const QString cr = QStringLiteral("\r");
    const QString tab = QStringLiteral("\t");
    QStringList lines{
        QStringLiteral("Key Shortcuts for the Brenna Software Data Browser"),
        QString(),
        QStringLiteral("Ctrl-I") + tab + tab + QStringLiteral("Add (Insert) a new record"),
        QStringLiteral("Ctrl-S") + tab + tab + QStringLiteral("Save the current record"),
        QStringLiteral("Ctrl-U") + tab + tab + QStringLiteral("Undo any changes to the current record"),
        QStringLiteral("Ctrl-D") + tab + tab + QStringLiteral("Delete Current record"),
        QStringLiteral("Ctrl-F") + tab + tab + QStringLiteral("Activate the Find Screen"),
        QStringLiteral("Ctrl-<") + tab + tab + QStringLiteral("Move to the Previous record"),
        QStringLiteral("Ctrl->") + tab + tab + QStringLiteral("Move to the Next record"),
        QStringLiteral("Shift+Ctrl-<") + tab + QStringLiteral("Move to First record"),
        QStringLiteral("Shift+Ctrl->") + tab + QStringLiteral("Move to Last record"),
        QStringLiteral("Ctrl-E") + tab + tab + QStringLiteral("Exit the screen"),
        QStringLiteral("ESC+ESC") + tab + QStringLiteral("Twice within 1/2 second will Exit the screen"),
    };
    // The lines are joined with carriage returns for the message box.
    QString text = lines.join(cr);
    // One pass: the table name put in is not searched again.
    text.replace(QStringLiteral("record"), view_->TableName(), Qt::CaseSensitive);
    return text;
}

bool KonKeys::PreviewKeys(qint32 KeyCode, quint8 Shift)
{
    if (!layout_)
        return false;
    // The lambda answers true even when the button is disabled, hidden or switched off, so such a
    // shortcut is still kept from the host's controls.
    auto press = [this](const char* key) {
        const QString k = QString::fromLatin1(key);
        QAction* a = layout_->Button(k);
        if (a && layout_->ButtonEnabled(k) && layout_->ButtonSwitchedOn(k))
            view_->Run(a->data().toString());
        return true;
    };
    switch (KeyCode) {
    case 27: {
        if (!layout_->Options().ExitButton)
            return false;
        const qint64 now = lh::appClock().monotonicMs();
        // The first Escape only stamps the time; a second within 500 ms runs Exit when its button
        // is enabled. The stamp moves on every Escape, so a third within 500 ms of the second runs
        // Exit again.
        if (hasEscape_ && now - lastEscapeMs_ < 500 && layout_->ButtonEnabled(QStringLiteral("Exit")))
            view_->Run(QStringLiteral("Exit"));
        hasEscape_ = true;
        lastEscapeMs_ = now;
        return false;
    }
    case 112:
        lh::MsgBox(HelpText(), lh::vbOKOnly | lh::vbInformation, QStringLiteral("HELP"));
        return false;
    default:
        break;
    }
    // The shift state is compared whole, so Ctrl+Alt+S (6) and Ctrl+Shift+S (3) are not Save.
    if (Shift == 2) {
        switch (KeyCode) {
        case 68: return press("Delete");
        case 69: return press("Exit");
        case 70: return press("Find");
        case 73: return press("Add");
        case 83: return press("Save");
        case 85: return press("Undo");
        case 188: return press("Prev");
        case 190: return press("Next");
        default: return false;
        }
    }
    if (Shift == 3) {
        if (KeyCode == 188)
            return press("First");
        if (KeyCode == 190)
            return press("Last");
    }
    return false;
}

bool KonKeys::hostKeyDown(QKeyEvent* ke)
{
    const qint32 vk = virtualKey(ke->key());
    // A lone Shift or Ctrl press returns before PreviewKeys and before the pause. Holding a
    // modifier therefore neither delays the form nor disturbs the Escape timing.
    if (vk == 16 || vk == 17)
        return false;
    bool taken = false;
    RunGuarded(QStringLiteral("Sub 'ParentForm_KeyDown' of User Control 'KON'"), QStringLiteral("Levyhall.KON"),
               [&] { taken = PreviewKeys(vk, shiftState(ke->modifiers())); });
    // The navigator's pause after every key of the host form.
    NavigatorUtility().Pause(50);
    return taken;
}

bool KonKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Once the layout is destroyed, every event passes on untouched.
    if (!layout_)
        return false;
    const QEvent::Type t = event->type();
    QWidget* host = layout_->Host();
    if (t == QEvent::KeyPress && host && watched->isWidgetType()) {
        // A key that a control leaves passes on to its parents: it is taken
        // once, where it is first delivered.
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // When focus is inside the host window, only the focused widget counts as first; otherwise
        // only the host itself does. Example: a key in a focused text box reaches this filter for
        // the box and again for each parent, and only the box's copy is taken.
        const bool first = (focus && focus->window() == host) ? w == focus : w == host;
        if (first && w->window() == host)
            return hostKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (t == QEvent::MouseButtonPress) {
        // A button is recognised by having the toolbar widget as its parent. The press still goes
        // on, so the button clicks with the modifiers already stored for its handlers.
        if (auto* b = qobject_cast<QToolButton*>(watched); b && b->parent() == layout_->Toolbar()) {
            const Qt::KeyboardModifiers m = static_cast<QMouseEvent*>(event)->modifiers();
            SetModifiers(m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
        }
    }
    return false;
}
