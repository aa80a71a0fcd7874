/*
 * Implements the slider row's editor. txtNum_ and slider1_ mirror one whole number kept in value_.
 * When the slider's value changes, Slider1_Change writes the box and value_ and emits Change; a
 * drag also runs Slider1_Scroll, which emits Scroll after its Change. Typing in the box pushes the
 * box's leading number into the slider. setIntValue keeps values set from outside within the
 * slider's range. The event filter remembers which child the user last focused so SetFocus can
 * return there; it also handles keys in the box and emits Click when the slider is released. Max
 * and Min are stored only in the slider.
 */
#include "controls/gridwell/editors/koslidervalue.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "controls/gridwell/gridwelllib.h"
#include "toolvane/brennafunctions.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <limits>

namespace {

// layoutInner starts the slider at kNumWidth + 20 and gives it the rest of the width.
constexpr double kNumWidth = 615; // the number box's width, twips

// Sends a keystroke to the widget that has the focus, as if typed.
void sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (QWidget* w = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

koSliderValue::koSliderValue(QWidget* parent)
    : koFieldEditor("koSliderValue", parent)
{
    surfaceBackStyle_ = 1;
    txtNum_ = new QLineEdit(this);
    txtNum_->setObjectName(QStringLiteral("txtNum"));
    slider1_ = new QSlider(Qt::Horizontal, this);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setRange(0, 100);
    slider1_->setFocusPolicy(Qt::StrongFocus);
    // The box comes before the slider in the tab order, which txtNum_KeyDown relies on when it
    // sends two Tabs.
    setTabOrder(txtNum_, slider1_);
    txtNum_->setText(QStringLiteral("0"));
    // The first SetFocus, before the user has focused either child, goes to the slider.
    remembered_ = slider1_;

    txtNum_->installEventFilter(this);
    slider1_->installEventFilter(this);
    // valueChanged fires for any move of the value; sliderMoved fires only while dragging.
    connect(slider1_, &QSlider::valueChanged, this, &koSliderValue::Slider1_Change);
    connect(slider1_, &QSlider::sliderMoved, this, &koSliderValue::Slider1_Scroll);
    // textChanged also fires on setText from code, so every write to the box passes through
    // txtNum_Change.
    connect(txtNum_, &QLineEdit::textChanged, this, &koSliderValue::txtNum_Change);
    resize(px(3735), px(315));
    layoutInner();
}

QString koSliderValue::Value() const
{
    // Built from value_, not read from the slider or the box.
    return QString::number(value_);
}

void koSliderValue::setValue(const QString& value)
{
    try {
        // Goes through setIntValue so the range check applies.
        setIntValue(gw::editors::wholeNumber(value));
    } catch (...) {
        report("Property", "Value");
    }
}

void koSliderValue::setIntValue(int v)
{
    try {
        value_ = v;
        // When the position moves, this runs Slider1_Change through valueChanged; the comparison
        // afterwards only catches clamping. With range 0–100 and v = 150, the slider stands at
        // 100, so value_ becomes 100, the box shows "100" and Change is emitted.
        slider1_->setValue(v);
        const int pos = slider1_->value();
        if (pos != v) {
            // The slider keeps to its range: box and value follow where it
            // stands, and the host hears of the value it really has.
            value_ = pos;
            txtNum_->setText(QString::number(pos));
            emit Change();
        } else {
            txtNum_->setText(QString::number(v));
        }
        markChanged("Value");
    } catch (...) {
        report("Property", "Value");
    }
}

int koSliderValue::Max() const { return slider1_->maximum(); }

void koSliderValue::setMax(int v)
{
    try {
        // Qt lowers the minimum to a new maximum below it.
        slider1_->setMaximum(v);
        markChanged("Max");
    } catch (...) {
        report("Property", "Max");
    }
}

int koSliderValue::Min() const { return slider1_->minimum(); }

void koSliderValue::setMin(int v)
{
    try {
        // Keeps the maximum above the minimum. With max 10, setMin(10) makes the range 10–11.
        if (slider1_->maximum() <= v) {
            // INT_MAX cannot have a maximum one above it, so this throws; report catches it and
            // the minimum stays as it was.
            if (v == std::numeric_limits<int>::max())
                throw lh::Error::overflow(className());
            slider1_->setMaximum(v + 1);
        }
        slider1_->setMinimum(v);
        markChanged("Min");
    } catch (...) {
        report("Property", "Min");
    }
}

void koSliderValue::setEnabled(bool on)
{
    try {
        // Stored, and applied to both children; the widget itself is not disabled.
        enabled_ = on;
        txtNum_->setEnabled(on);
        slider1_->setEnabled(on);
        markChanged("Enabled");
    } catch (...) {
        report("Property", "Enabled");
    }
}

QFont koSliderValue::Font() const { return txtNum_->font(); }

void koSliderValue::setFont(const QFont& f)
{
    // Only the box has a font; the slider keeps its own.
    txtNum_->setFont(f);
    markChanged("Font");
}

void koSliderValue::setBackColor(lh::OleColor c)
{
    // Back colour, back style and border style are only stored and reported as changed; nothing is
    // drawn with them.
    backColor_ = c;
    markChanged("BackColor");
}

void koSliderValue::setBackStyle(int s)
{
    backStyle_ = s;
    markChanged("BackStyle");
}

void koSliderValue::setBorderStyle(int s)
{
    borderStyle_ = s;
    markChanged("BorderStyle");
}

void koSliderValue::SetFocus()
{
    try {
        // When the focus is already inside the row, it stays where it is.
        if (focusInside())
            return;
        // remembered_ becomes null if its widget is destroyed, and the box is used instead.
        QWidget* target = remembered_ ? remembered_.data() : static_cast<QWidget*>(txtNum_);
        target->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        report("Sub", "SetFocus");
    }
}

void koSliderValue::Slider1_Change(int position)
{
    try {
        // Setting the box first runs txtNum_Change, whose setValue on the same position does
        // nothing more.
        txtNum_->setText(QString::number(position));
        value_ = position;
        emit Change();
    } catch (...) {
        report("Sub", "Slider1_Change");
    }
}

void koSliderValue::Slider1_Scroll(int position)
{
    try {
        txtNum_->setText(QString::number(position));
        value_ = position;
        emit Change();
        // Comes after the Change for the same position.
        emit Scroll();
    } catch (...) {
        report("Sub", "Slider1_Scroll");
    }
}

void koSliderValue::txtNum_Change()
{
    try {
        txtNum_->update();
        // The slider says nothing when it already stands there, which ends
        // the exchange between the two.
        slider1_->setValue(gw::editors::wholeNumber(txtNum_->text()));
    } catch (...) {
        report("Sub", "txtNum_Change");
    }
}

bool koSliderValue::txtNum_KeyDown(QKeyEvent* e)
{
    try {
        if (e->key() == Qt::Key_Up) {
            // Sent to the box itself, so the focus moves back out of the row.
            sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
            return true;
        }
        if (e->key() == Qt::Key_Down) {
            // Twice: past the row's own slider to what follows the row.
            sendKey(Qt::Key_Tab);
            sendKey(Qt::Key_Tab);
            return true;
        }
    } catch (...) {
        report("Sub", "txtNum_KeyDown");
        // A failure swallows the key.
        return true;
    }
    return false;
}

bool koSliderValue::txtNum_KeyPress(QKeyEvent* e)
{
    try {
        // A paste with an empty clipboard is swallowed; a non-empty one goes on to the line edit.
        if (e->matches(QKeySequence::Paste) && QGuiApplication::clipboard()->text().isEmpty())
            return true; // nothing to paste: the selection stays
        const QString t = e->text();
        // Ctrl or Meta combinations such as Ctrl+V go to the line edit unfiltered.
        if (t.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            return false; // not a character: editing keys, clipboard shortcuts
        const QChar c = t.at(0);
        if (c.unicode() < 32)
            return false; // Tab, Backspace and other control characters
        if (c >= u'0' && c <= u'9')
            return false;
        // Steps by one within the slider's range. A box showing "10" with max 10 stays "10" on
        // '+', and "x" reads as 0, so '+' gives 1. qint64 keeps n + 1 from overflowing before the
        // clamp.
        if (c == u'+' || c == u'-') {
            qint64 n = gw::editors::wholeNumber(txtNum_->text());
            if (c == u'+') {
                n += 1;
                if (n > slider1_->maximum())
                    n = slider1_->maximum();
            } else {
                n -= 1;
                if (n < slider1_->minimum())
                    n = slider1_->minimum();
            }
            // setText runs txtNum_Change, which moves the slider to the new number.
            txtNum_->setText(QString::number(n));
        }
        // Every other printable character, such as letters or '.', is swallowed.
        return true;
    } catch (...) {
        report("Sub", "txtNum_KeyPress");
        return true;
    }
}

bool koSliderValue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtNum_ || watched == slider1_) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            auto* fe = static_cast<QFocusEvent*>(event);
            // Only the focus changes that entersByUser accepts update remembered_ and emit
            // HasFocus.
            if (entersByUser(fe->reason())) {
                remembered_ = static_cast<QWidget*>(watched);
                emit HasFocus();
            }
            break;
        }
        case QEvent::KeyPress:
            if (watched == txtNum_) {
                auto* ke = static_cast<QKeyEvent*>(event);
                // Focus moves are tried before character filtering.
                if (txtNum_KeyDown(ke) || txtNum_KeyPress(ke))
                    return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == slider1_)
                emit Click();
            break;
        default:
            break;
        }
    }
    return koFieldEditor::eventFilter(watched, event);
}

void koSliderValue::layoutInner()
{
    const double W = tw(width());
    const double H = tw(height());
    try {
        // Failures here are ignored on their own, so the box is still laid out when the slider
        // fails.
        slider1_->setGeometry(px(kNumWidth + 20), px(15), px(W - (kNumWidth + 20)), px(H - 15));
    } catch (...) {
    }
    try {
        // The box's height follows the surface's font, then it is centred.
        const QFontMetrics fm(QWidget::font());
        // The taller of the font's line and the box's minimum, capped at the editor's own height.
        const int h = qMin(height(), qMax(fm.height(), txtNum_->minimumSizeHint().height()));
        txtNum_->resize(px(kNumWidth), h);
        gw::bf().ObjectAlign(txtNum_, this, 0, 1, 0, 0);
    } catch (...) {
    }
}

void koSliderValue::WriteProperties(koPropertyBag& bag) const
{
    try {
        // Each property is written with the default shown, so Max is written against 10 and Min
        // against 0.
        bag.WriteProperty(QStringLiteral("BackColor"), backColor_, 0u);
        bag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, 0u);
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
        bag.WriteProperty(QStringLiteral("Font"), txtNum_->font(), ambientFont());
        bag.WriteProperty(QStringLiteral("BackStyle"), backStyle_, 0);
        bag.WriteProperty(QStringLiteral("BorderStyle"), borderStyle_, 0);
        bag.WriteProperty(QStringLiteral("Value"), value_, 0);
        bag.WriteProperty(QStringLiteral("ContainerHwnd"), ContainerHwnd(), 0);
        bag.WriteProperty(QStringLiteral("Max"), slider1_->maximum(), 10);
        bag.WriteProperty(QStringLiteral("Min"), slider1_->minimum(), 0);
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koSliderValue::ReadProperties(const koPropertyBag& bag)
{
    try {
        backColor_ = bag.ReadProperty(QStringLiteral("BackColor"), 0u).toUInt();
        foreColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), 0u).toUInt();
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        txtNum_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        backStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 0).toInt();
        borderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        // value_ is restored without touching the box or the slider.
        value_ = bag.ReadProperty(QStringLiteral("Value"), 0).toInt();
        setContainerHwnd(bag.ReadProperty(QStringLiteral("ContainerHwnd"), 0).toInt());
        // Straight into the slider, maximum first, without Min's check.
        const QSignalBlocker block(slider1_);
        slider1_->setMaximum(bag.ReadProperty(QStringLiteral("Max"), 10).toInt());
        slider1_->setMinimum(bag.ReadProperty(QStringLiteral("Min"), 0).toInt());
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
