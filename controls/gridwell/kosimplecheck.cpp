/*
 * Wraps one two-state QCheckBox in a widget area that keeps designer settings in fields and offers
 * its geometry in twips. A left click on the area toggles the value through setValue. Every state
 * change of the box raises Click through the stateChanged connection. Key presses and focus on the
 * box pass through eventFilter, and key presses on the area pass through keyPressEvent; both share
 * handleKey, so Up and Down call sendTab whichever widget has the focus. WriteProperties and
 * ReadProperties move the settings through a koPropertyBag against fixed defaults, and most
 * members report errors with a location naming this control.
 */
#include "controls/gridwell/kosimplecheck.h"

#include "controls/gridwell/editors/kofieldeditor.h"
#include "controls/gridwell/gridwelllib.h"
#include "platform/ui/twips.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <cmath>

namespace {
// Builds the location passed to gw::reportError from the procedure kind and name, the "User
// Control" kind and this class's name.
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "User Control", "koSimpleCheck"); }

using gw::sendTab;
} // namespace

koSimpleCheck::koSimpleCheck(QWidget* parent) : QWidget(parent)
{
    // The area takes the focus from a click only; Tab goes to the box.
    setFocusPolicy(Qt::ClickFocus);
    check1_ = new QCheckBox(this);
    check1_->setObjectName(QStringLiteral("Check1"));
    // The box starts two-state; only setValue(2) turns the third state on, and nothing here turns
    // it off again.
    check1_->setTristate(false);
    // The box is 200 twips square, converted to pixels; resizeEvent centres it by this size.
    check1_->resize(lh::twipsToPixels(200), lh::twipsToPixels(200));
    // Lets eventFilter see the box's focus and key events before the box handles them.
    check1_->installEventFilter(this);
    // Applies the default colour and sets the auto-fill from backStyle_, which is 1 by default.
    setBackColor(backColor_);
    // Click follows any real state change, whether it comes from the user, setValue or
    // ReadProperties; setting the current state again changes nothing and raises no Click.
    connect(check1_, &QCheckBox::stateChanged, this, [this] { emit Click(); });
}

int koSimpleCheck::Value() const
{
    switch (check1_->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void koSimpleCheck::setValue(int v)
{
    try {
        // Values outside 0..2 throw, and the catch below reports them, so the box keeps its state.
        if (v < 0 || v > 2)
            throw lh::Error::invalidProcedureCall(QStringLiteral("koSimpleCheck"));
        if (v == 2)
            check1_->setTristate(true);
        // 2 maps to PartiallyChecked, which the box accepts only because tristate was switched on
        // just above.
        check1_->setCheckState(v == 1 ? Qt::Checked : (v == 2 ? Qt::PartiallyChecked : Qt::Unchecked));
        // Raised on every accepted set, even when the state is unchanged.
        emit PropertyChanged(QStringLiteral("Value"));
    } catch (...) {
        gw::reportError(loc("Property", "Value"));
    }
}

void koSimpleCheck::setEnabled(bool on)
{
    enabled_ = on;
    // usable_ gates the area's toggle in mousePressEvent, while enabled_ is only the reported and
    // persisted flag.
    usable_ = on;
    check1_->setEnabled(on);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void koSimpleCheck::setBackColor(lh::OleColor c)
{
    backColor_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, lh::oleColorToQColor(c));
    setPalette(pal);
    // The palette colour is painted only while the back style is 1; any other style leaves the
    // area unfilled.
    setAutoFillBackground(backStyle_ == 1);
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void koSimpleCheck::setForeColor(lh::OleColor c)
{
    foreColor_ = c;
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void koSimpleCheck::setFont(const QFont& f)
{
    // Calls the base class directly, so this hiding override does not call itself.
    QWidget::setFont(f);
    emit PropertyChanged(QStringLiteral("Font"));
}

void koSimpleCheck::setBackStyle(int s)
{
    backStyle_ = s;
    setAutoFillBackground(s == 1);
    emit PropertyChanged(QStringLiteral("BackStyle"));
}

void koSimpleCheck::setBorderStyle(int s)
{
    borderStyle_ = s;
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void koSimpleCheck::setContainer(QWidget* container)
{
    try {
        // setParent hides the widget, so the position and the shown state are taken first and
        // restored after the move into the new container.
        const QPoint at = pos();
        const bool shown = !isHidden();
        setParent(container);
        move(at);
        setVisible(shown);
    } catch (...) {
        gw::reportError(loc("Property", "Container"));
    }
}

double koSimpleCheck::Top() const { return lh::pixelsToTwips(y()); }
// Setters round twips to whole numbers before converting: 100.6 becomes 101 twips.
void koSimpleCheck::setTop(double twips) { move(x(), lh::twipsToPixels(int(std::lround(twips)))); }
double koSimpleCheck::Left() const { return lh::pixelsToTwips(x()); }
void koSimpleCheck::setLeft(double twips) { move(lh::twipsToPixels(int(std::lround(twips))), y()); }
double koSimpleCheck::Height() const { return lh::pixelsToTwips(height()); }
// A negative height becomes 0, unlike setWidth, which ignores a negative width.
void koSimpleCheck::setHeight(double twips) { resize(width(), std::max(0, lh::twipsToPixels(int(std::lround(twips))))); }
double koSimpleCheck::Width() const { return lh::pixelsToTwips(width()); }

void koSimpleCheck::setWidth(double twips)
{
    // Errors are ignored here: a negative width leaves the editor as it was.
    if (twips >= 0)
        resize(lh::twipsToPixels(int(std::lround(twips))), height());
}

void koSimpleCheck::Move(double left, double top, double width, double height)
{
    try {
        QRect g = geometry();
        // Move truncates rather than rounds: a left of 100.9 is taken as 100 twips.
        g.moveTo(lh::twipsToPixels(int(left)), lh::twipsToPixels(int(top)));
        // The default of -1 for width and height keeps the current size.
        if (width >= 0)
            g.setWidth(lh::twipsToPixels(int(width)));
        if (height >= 0)
            g.setHeight(lh::twipsToPixels(int(height)));
        setGeometry(g);
    } catch (...) {
        gw::reportError(loc("Sub", "Move"));
    }
}

void koSimpleCheck::SetFocus()
{
    // The box's FocusIn goes through eventFilter, which raises HasFocus.
    check1_->setFocus(Qt::OtherFocusReason);
}

void koSimpleCheck::resizeEvent(QResizeEvent*)
{
    // The box sits centred in the area.
    const QSize s = check1_->size();
    // Integer centring: an area 100 pixels wide with a box 13 wide puts the box at x = 43; an area
    // smaller than the box gives a negative offset.
    check1_->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void koSimpleCheck::mousePressEvent(QMouseEvent* e)
{
    try {
        // Right and middle clicks, and clicks while usable_ is false, do nothing.
        if (e->button() != Qt::LeftButton || !usable_)
            return;
        // Anything but 1 becomes 1, so a greyed box (2) turns ticked, not cleared.
        setValue(Value() == 1 ? 0 : 1);
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_Click"));
    }
}

void koSimpleCheck::focusInEvent(QFocusEvent*)
{
    try {
        // HasFocus is raised here, then again by eventFilter when the box takes the focus, so a
        // click on the area raises it twice.
        emit HasFocus();
        check1_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_GotFocus"));
    }
}

bool koSimpleCheck::handleKey(QKeyEvent* e)
{
    // Shift is allowed; only Ctrl or Alt stop Up and Down from moving rows.
    if (e->key() == Qt::Key_Up && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        sendTab(true);
        return true;
    }
    if (e->key() == Qt::Key_Down && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        sendTab(false);
        return true;
    }
    return false;
}

void koSimpleCheck::keyPressEvent(QKeyEvent* e)
{
    try {
        if (handleKey(e))
            return;
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_KeyDown"));
        return;
    }
    // Keys that handleKey leaves alone get the default QWidget handling.
    QWidget::keyPressEvent(e);
}

bool koSimpleCheck::eventFilter(QObject* watched, QEvent* e)
{
    // Events of any other watched object pass through untouched.
    if (watched != check1_)
        return false;
    try {
        if (e->type() == QEvent::FocusIn)
            emit HasFocus();
        else if (e->type() == QEvent::KeyPress)
            return handleKey(static_cast<QKeyEvent*>(e));
    } catch (...) {
        gw::reportError(loc("Sub", e->type() == QEvent::FocusIn ? "Check1_GotFocus" : "Check1_KeyDown"));
    }
    return false;
}

void koSimpleCheck::WriteProperties(koPropertyBag& bag) const
{
    try {
        // The ambient font, taken from the parent or else the application, is the default that
        // Font is compared with.
        const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
        bag.WriteProperty(QStringLiteral("BackColor"), uint(backColor_), uint(lh::kSysButtonFace));
        bag.WriteProperty(QStringLiteral("ForeColor"), uint(foreColor_), uint(0));
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
        bag.WriteProperty(QStringLiteral("Font"), font(), ambient);
        bag.WriteProperty(QStringLiteral("BackStyle"), backStyle_, 1);
        bag.WriteProperty(QStringLiteral("BorderStyle"), borderStyle_, 0);
        bag.WriteProperty(QStringLiteral("Value"), Value(), 0);
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_WriteProperties"));
    }
}

void koSimpleCheck::ReadProperties(const koPropertyBag& bag)
{
    try {
        const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
        // BackStyle is read first, so setBackColor on the next line sets the auto-fill from the
        // stored style.
        backStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        setBackColor(bag.ReadProperty(QStringLiteral("BackColor"), uint(lh::kSysButtonFace)).toUInt());
        foreColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), uint(0)).toUInt();
        // Only the flag is restored: neither usable_ nor the box's enabled state changes on
        // reading.
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        // The base setter skips the PropertyChanged that setFont raises.
        QWidget::setFont(bag.ReadProperty(QStringLiteral("Font"), ambient).value<QFont>());
        borderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        // Value is applied last through setValue, so a stored 2 turns tristate on, an out-of-range
        // value is reported there, and a change raises Click.
        setValue(bag.ReadProperty(QStringLiteral("Value"), 0).toInt());
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_ReadProperties"));
    }
}
