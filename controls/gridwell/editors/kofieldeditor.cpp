/*
 * Implements the property bag and the surface shared by the value editors. The bag keeps
 * name/value pairs in a list that is searched linearly without regard to case; a write whose value
 * equals a valid default is dropped. The editor base converts twips to pixels for its place and
 * size. It calls layoutInner on each resize, and at once when hidden. It paints a one-pixel border
 * when BorderStyle is 1. Setters that can fail catch their exception and report it under a
 * location text, and setters announce themselves through PropertyChanged.
 */
#include "controls/gridwell/editors/kofieldeditor.h"

#include "controls/gridwell/editors/editorsupport.h"
#include "platform/ui/twips.h"
#include "platform/runtime/error.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

// --- koPropertyBag ---------------------------------------------------------

int koPropertyBag::find(const QString& name) const
{
    // Case is ignored, so "VALUE" finds an entry written as "Value"; writes replace rather than
    // add, so at most one entry exists per name.
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void koPropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    // An invalid default (the parameter's own {}) never holds a write back; a value equal to a
    // valid default returns before any lookup.
    if (defaultValue.isValid() && value == defaultValue)
        return;
    const int i = find(name);
    // Replacing in place keeps the entry's first position and first spelling, so keys() stays in
    // first-written order.
    if (i >= 0)
        entries_[i].second = value;
    else
        entries_.append({name, value});
}

QVariant koPropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    const int i = find(name);
    // A stored entry is returned as it is, even when it holds an invalid QVariant.
    return i >= 0 ? entries_[i].second : defaultValue;
}

bool koPropertyBag::contains(const QString& name) const
{
    return find(name) >= 0;
}

QStringList koPropertyBag::keys() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

// --- koFieldEditor ---------------------------------------------------------

koFieldEditor::koFieldEditor(const char* className, QWidget* parent)
    : QWidget(parent), className_(QString::fromLatin1(className))
{
    setObjectName(className_);
    applySurfaceColor();
}

koFieldEditor::~koFieldEditor() = default;

QString koFieldEditor::where(const char* kind, const char* procedure) const
{
    // For example, kind "Property" and procedure "Value" on a koComboField give "Property 'Value'
    // of User Control 'koComboField'".
    return QStringLiteral("%1 '%2' of User Control '%3'")
        .arg(QLatin1String(kind), QLatin1String(procedure), className_);
}

void koFieldEditor::report(const char* kind, const char* procedure) const
{
    gw::editors::reportError(where(kind, procedure));
}

void koFieldEditor::markChanged(const char* name)
{
    emit PropertyChanged(QString::fromLatin1(name));
}

bool koFieldEditor::entersByUser(Qt::FocusReason reason)
{
    // Any other reason counts as entering, including Tab, Backtab, a mouse click and
    // OtherFocusReason from SetFocus.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool koFieldEditor::focusInside() const
{
    // The window's own focus child: it is kept while a dialog has the
    // window inactive, and the focus goes back to it afterwards.
    const QWidget* f = window()->focusWidget();
    return f && (f == this || isAncestorOf(f));
}

int koFieldEditor::px(double twips)
{
    // Twips are rounded to the nearest whole number before conversion; halves go away from zero,
    // so 22.5 becomes 23.
    return lh::twipsToPixels(int(std::lround(twips)));
}

double koFieldEditor::tw(int pixels)
{
    return lh::pixelsToTwips(pixels);
}

QFont koFieldEditor::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void koFieldEditor::applySurfaceColor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, lh::oleColorToQColor(surfaceBackColor_));
    setPalette(pal);
    // BackStyle 0 leaves the surface unfilled, so the parent shows through; any other value fills
    // it with the Window colour set above.
    setAutoFillBackground(surfaceBackStyle_ != 0);
    update();
}

lh::OleColor koFieldEditor::BackColor() const { return surfaceBackColor_; }

void koFieldEditor::setBackColor(lh::OleColor c)
{
    try {
        surfaceBackColor_ = c;
        applySurfaceColor();
        markChanged("BackColor");
    } catch (...) {
        report("Property", "BackColor");
    }
}

lh::OleColor koFieldEditor::ForeColor() const { return foreColor_; }

void koFieldEditor::setForeColor(lh::OleColor c)
{
    foreColor_ = c;
    markChanged("ForeColor");
}

bool koFieldEditor::Enabled() const { return enabled_; }

void koFieldEditor::setEnabled(bool on)
{
    enabled_ = on;
    markChanged("Enabled");
}

QFont koFieldEditor::Font() const { return QWidget::font(); }

void koFieldEditor::setFont(const QFont& f)
{
    QWidget::setFont(f);
    markChanged("Font");
}

int koFieldEditor::BackStyle() const { return surfaceBackStyle_; }

void koFieldEditor::setBackStyle(int style)
{
    try {
        surfaceBackStyle_ = style;
        applySurfaceColor();
        markChanged("BackStyle");
    } catch (...) {
        report("Property", "BackStyle");
    }
}

int koFieldEditor::BorderStyle() const { return surfaceBorderStyle_; }

void koFieldEditor::setBorderStyle(int style)
{
    surfaceBorderStyle_ = style;
    update();
    markChanged("BorderStyle");
}

int koFieldEditor::ScaleMode() const { return scaleMode_; }

void koFieldEditor::setScaleMode(int mode)
{
    scaleMode_ = mode;
    markChanged("ScaleMode");
    layoutInner();
}

void koFieldEditor::setContainerHwnd(int h)
{
    containerHwnd_ = h;
    markChanged("ContainerHwnd");
}

void koFieldEditor::setContainer(QWidget* container)
{
    try {
        // A null container throws, the catch below reports it, and the editor keeps its current
        // parent.
        if (!container)
            throw lh::Error::objectNotSet(className_);
        // setParent hides the widget, so whether it was shown is read first and restored
        // afterwards.
        const bool shown = !isHidden();
        setParent(container);
        if (shown)
            show();
    } catch (...) {
        report("Property", "Container");
    }
}

double koFieldEditor::Top() const { return tw(y()); }
double koFieldEditor::Left() const { return tw(x()); }
double koFieldEditor::Height() const { return tw(height()); }
double koFieldEditor::Width() const { return tw(width()); }

void koFieldEditor::setTop(double twips)
{
    move(x(), px(twips));
}

void koFieldEditor::setLeft(double twips)
{
    move(px(twips), y());
}

void koFieldEditor::setHeight(double twips)
{
    try {
        // Zero is accepted; only a negative height is refused.
        if (twips < 0)
            throw lh::Error::invalidProcedureCall(className_);
        resize(width(), px(twips));
        relayoutHidden();
    } catch (...) {
        report("Property", "Height");
    }
}

void koFieldEditor::setWidth(double twips)
{
    try {
        if (twips < 0)
            throw lh::Error::invalidProcedureCall(className_);
        resize(px(twips), height());
        relayoutHidden();
    } catch (...) {
        report("Property", "Width");
    }
}

void koFieldEditor::Move(double left, double top, std::optional<double> width, std::optional<double> height)
{
    try {
        if ((width && *width < 0) || (height && *height < 0))
            throw lh::Error::invalidProcedureCall(className_);
        // Left and top are always set. A width or height not given keeps the current pixel size as
        // it is, without a round trip through twips.
        setGeometry(px(left), px(top), width ? px(*width) : this->width(),
                    height ? px(*height) : this->height());
        relayoutHidden();
    } catch (...) {
        report("Sub", "Move");
    }
}

void koFieldEditor::relayoutHidden()
{
    // A hidden widget gets its resize event only when shown; the inner
    // controls follow at once all the same.
    if (!isVisible())
        layoutInner();
}

void koFieldEditor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The base handler runs first, and then the inner controls are placed for the new size on
    // every resize of a shown editor.
    layoutInner();
}

void koFieldEditor::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    // Only style 1 draws a border; 0 and any other value draw none.
    if (surfaceBorderStyle_ == 1) {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // The rectangle is shrunk by one pixel on the right and bottom because drawRect with a
        // one-pixel pen covers one pixel past them, which would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
