/*
 * Implements the memo row's editor. The text lives only in memo_, and once a value is set the box
 * shows the "(Text)" placeholder. browse runs the modal memo window, titled with the field name,
 * and takes whatever it holds as the new value, emitting Change. The event filter turns Up and
 * Down in the box into focus moves and F4 into browse; any other press goes to passKeyPress, then
 * to the base class. WriteProperties writes no Value, and ReadProperties clears the box.
 */
#include "controls/gridwell/editors/komemofield.h"

#include "controls/gridwell/frmmemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {
const QString kPlaceholder = QStringLiteral("(Text)");

// Synthesises a key press on whichever widget has the focus; it does nothing when none has it.
void sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (QWidget* w = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

koMemoField::koMemoField(QWidget* parent)
    : koBrowseFieldEditor("koMemoField", QString(), parent)
{
    // browse refuses to open the window while enabled_ is false.
    enabled_ = true;
    // The button was given no caption, so it shows a standard icon instead.
    btnBrowse_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnBrowse_->setIconSize(QSize(16, 16));
}

void koMemoField::setValue(const QString& value)
{
    try {
        memo_ = value;
        // The placeholder is shown for any value, even an empty one.
        text1_->setText(kPlaceholder);
        // Unlike browse, setting the value from code emits no Change.
        markChanged("Value");
    } catch (...) {
        report("Property", "Value");
    }
}

void koMemoField::browse()
{
    try {
        if (!enabled_)
            return;
        frmMemo window;
        window.setTitle(QStringLiteral("Field: ") + fieldName_);
        window.setValue(memo_);
        const QPointer<koMemoField> alive(this);
        // Modal: control returns only when the window closes.
        window.exec();
        if (!alive)
            return; // the row went while the window was open
        // No cancel: whatever the window holds is the new text.
        const QString text = window.value();
        memo_ = text;
        text1_->setText(kPlaceholder);
        // Emitted even when the text came back unchanged.
        emit Change();
    } catch (...) {
        report("Sub", "btnBrowse_Click");
    }
}

bool koMemoField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        try {
            switch (ke->key()) {
            case Qt::Key_Up:
                // Sent to the focused box itself, so the focus moves back one step.
                sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
                return true;
            case Qt::Key_Down:
                // Onto the row's own button, which opens the window.
                sendKey(Qt::Key_Tab);
                return true;
            case Qt::Key_F4:
                // F4 opens the window only without Shift, Ctrl or Alt; with them it is still
                // swallowed.
                if ((ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
                    browse();
                return true;
            default:
                break;
            }
        } catch (...) {
            report("Sub", "Text1_KeyDown");
            // A failure swallows the key.
            return true;
        }
        if (passKeyPress(ke, true))
            return true;
    }
    return koBrowseFieldEditor::eventFilter(watched, event);
}

void koMemoField::WriteProperties(koPropertyBag& bag) const
{
    try {
        // Value is not among what is written.
        writeSurfaceAndBox(bag, true);
        bag.WriteProperty(QStringLiteral("Title"), title_, QString());
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koMemoField::ReadProperties(const koPropertyBag& bag)
{
    try {
        surfaceBackColor_ = bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysButtonFace).toUInt();
        setForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt());
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
        text1_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        surfaceBackStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        // Applied only after BackColor and BackStyle are both read.
        applySurfaceColor();
        surfaceBorderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        text1_->clear(); // the memo text is never kept
        title_ = bag.ReadProperty(QStringLiteral("Title"), QString()).toString();
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        update();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
