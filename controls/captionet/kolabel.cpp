/*
 * Draws a one-line caption into an off-screen image and shows that image inside the frame.
 * Property setters store a value, emit PropertyChanged and arm the redraw timer. The timer's tick
 * calls drawNow, which sizes the image to the contents rectangle, fills it with the back colour
 * and draws the caption with the alignment in flags_, which CalcCaptionPosition derives from horz_
 * and vert_. paintEvent only copies the image, and arms the timer when nothing has been drawn yet
 * or the size no longer matches. Every setter and event body runs through trap, which reports
 * errors through the library's shared object instead of letting them leave the control.
 */
#include "controls/captionet/kolabel.h"

#include "controls/captionet/captionetlib.h"
#include "controls/captionet/translatecolor.h"
#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using captionet::ToQColor;
using captionet::TranslateColor;

namespace {
// The source named in each error this control raises or reports.
const QString kSource = QStringLiteral("Captionet");
}

// Derives the drawing flags, palette and frame from the fields' initial values, so a label shown
// before any property is set already has them.
koLabel::koLabel(QWidget* parent) : QFrame(parent)
{
    tmrRedraw_.setInterval(RedrawIntervalMs);
    connect(&tmrRedraw_, &QTimer::timeout, this, [this] { tmrRedraw_Timer(); });
    CalcCaptionPosition();
    applySurfaceColours();
    setSurfaceBorder(this, border_, appearance_);
}

koLabel::~koLabel() = default;

QSize koLabel::sizeHint() const
{
    return QSize(100, 20);
}

// Builds the location error reports show; for example propertyPlace("Font") gives Property 'Font'
// of User Control 'koLabel'.
QString koLabel::propertyPlace(const char* name)
{
    return QStringLiteral("Property '") + QLatin1String(name) + QStringLiteral("' of User Control 'koLabel'");
}

QString koLabel::subPlace(const char* name)
{
    return QStringLiteral("Sub '") + QLatin1String(name) + QStringLiteral("' of User Control 'koLabel'");
}

// Runs body and returns true. An lh::Error is shown with its location; any other std::exception
// becomes error 51 with its message; both return false. Exceptions not derived from std::exception
// are not caught here.
bool koLabel::trap(const QString& location, const std::function<void()>& body) const
{
    try {
        body();
        return true;
    } catch (const lh::Error& e) {
        captionet::LibraryFunctions().DisplayError(e, location);
    } catch (const std::exception& e) {
        captionet::LibraryFunctions().DisplayError(lh::Error(51, kSource, QString::fromLocal8Bit(e.what())), location);
    }
    return false;
}

// ---- properties --------------------------------------------------------------

void koLabel::SetEnabled(bool on)
{
    // Enabled is only stored and announced; drawNow does not read it, so no redraw is armed.
    trap(propertyPlace("Enabled"), [&] {
        enabled_ = on;
        emit PropertyChanged(QStringLiteral("Enabled"));
    });
}

QFont koLabel::Font() const
{
    return font();
}

void koLabel::SetFont(const QFont& f)
{
    // setFont also raises a FontChange, which changeEvent answers by arming the same timer;
    // armRedraw leaves a running timer alone, so the two still give one draw.
    trap(propertyPlace("Font"), [&] {
        setFont(f);
        emit PropertyChanged(QStringLiteral("Font"));
        armRedraw();
    });
}

qint32 koLabel::HorzAlignment() const
{
    return horz_;
}

void koLabel::SetHorzAlignment(qint32 v)
{
    // Any number is kept; CalcCaptionPosition treats every value other than AlignCenter and
    // AlignRight as left, and must run before the next draw.
    trap(propertyPlace("HorzAlignment"), [&] {
        horz_ = v;
        emit PropertyChanged(QStringLiteral("HorzAlignment"));
        CalcCaptionPosition();
        armRedraw();
    });
}

int koLabel::VertAlignment() const
{
    return vert_;
}

void koLabel::SetVertAlignment(int v)
{
    trap(propertyPlace("VertAlignment"), [&] {
        vert_ = v;
        emit PropertyChanged(QStringLiteral("VertAlignment"));
        CalcCaptionPosition();
        armRedraw();
    });
}

QString koLabel::Caption() const
{
    return caption_;
}

void koLabel::SetCaption(const QString& text)
{
    trap(propertyPlace("Caption"), [&] {
        caption_ = text;
        emit PropertyChanged(QStringLiteral("Caption"));
        armRedraw();
    });
}

quint32 koLabel::BackColor() const
{
    return backColor_;
}

void koLabel::SetBackColor(quint32 colour)
{
    // The palette changes at once, so a paint before the tick and any new surface use the new
    // colour; the caption's fill changes only at the next draw.
    trap(propertyPlace("BackColor"), [&] {
        backColor_ = colour;
        applySurfaceColours();
        emit PropertyChanged(QStringLiteral("BackColor"));
        armRedraw();
    });
}

quint32 koLabel::ForeColor() const
{
    return foreColor_;
}

void koLabel::SetForeColor(quint32 colour)
{
    trap(propertyPlace("ForeColor"), [&] {
        foreColor_ = colour;
        applySurfaceColours();
        emit PropertyChanged(QStringLiteral("ForeColor"));
        armRedraw();
    });
}

int koLabel::BorderStyle() const
{
    return border_;
}

int koLabel::Appearance() const
{
    return appearance_;
}

namespace {
// What the border takes: a 16-bit number of its value set.
int borderValue(qint64 v)
{
    // The 16-bit range is checked first, then the value set: 70000 gives the overflow, 2 gives
    // error 380, and only 0 and 1 pass.
    if (v < -32768 || v > 32767)
        throw lh::Error::overflow(kSource);
    if (v != 0 && v != 1)
        throw lh::Error(380, kSource, QStringLiteral("Invalid property value"));
    return int(v);
}
} // namespace

// No_Border wins over any appearance; otherwise Style3D gives a sunken two-pixel panel and any
// other value a plain one-pixel box. The frame width changes the contents rectangle that the
// surface follows.
void koLabel::setSurfaceBorder(QFrame* f, int border, int appearance)
{
    if (border == No_Border) {
        f->setFrameStyle(QFrame::NoFrame);
    } else if (appearance == Style3D) {
        f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        f->setLineWidth(2);
    } else {
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        f->setLineWidth(1);
    }
}

void koLabel::SetBorderStyle(qint64 v)
{
    trap(propertyPlace("BorderStyle"), [&] {
        // No redraw is armed here: a new frame width changes the contents rectangle, and the next
        // paint finds the surface out of size and arms it.
        border_ = borderValue(v);
        setSurfaceBorder(this, border_, appearance_);
        emit PropertyChanged(QStringLiteral("BorderStyle"));
    });
}

void koLabel::SetAppearance(qint64 v)
{
    trap(propertyPlace("Appearance"), [&] {
        // Appearance takes the same 0 or 1 as the border, through the same check.
        appearance_ = borderValue(v);
        setSurfaceBorder(this, border_, appearance_);
        emit PropertyChanged(QStringLiteral("Appearance"));
        armRedraw();
    });
}

// ---- drawing -----------------------------------------------------------------

void koLabel::applySurfaceColours()
{
    // Both colours go through TranslateColor; Window also fills each new surface in ensureSurface,
    // and WindowText is the caption's pen.
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(TranslateColor(backColor_)));
    p.setColor(QPalette::WindowText, ToQColor(TranslateColor(foreColor_)));
    setPalette(p);
}

void koLabel::CalcCaptionPosition()
{
    // Starts from DT_SINGLELINE and adds at most one horizontal and one vertical flag; for example
    // AlignRight with VA_Bottom gives DT_SINGLELINE | DT_RIGHT | DT_BOTTOM.
    trap(subPlace("CalcCaptionPosition"), [&] {
        quint32 f = DT_SINGLELINE;
        if (horz_ == AlignCenter)
            f |= DT_CENTER;
        else if (horz_ == AlignRight)
            f |= DT_RIGHT;
        if (vert_ == VA_Middle)
            f |= DT_VCENTER;
        else if (vert_ == VA_Bottom)
            f |= DT_BOTTOM;
        flags_ = f;
    });
}

// Starting only an idle timer folds a burst of changes into one draw, RedrawIntervalMs after the
// first; restarting a running one would push the draw back.
void koLabel::armRedraw()
{
    if (!tmrRedraw_.isActive())
        tmrRedraw_.start();
}

void koLabel::tmrRedraw_Timer()
{
    // Stopped before the draw, so each arming gives exactly one tick.
    tmrRedraw_.stop();
    trap(subPlace("tmrRedraw_Timer"), [&] { drawNow(); });
}

void koLabel::DrawCaption()
{
    // Draws at once, without waiting for the timer.
    trap(subPlace("DrawCaption"), [&] { drawNow(); });
}

void koLabel::ensureSurface()
{
    // Does nothing while the size matches. On a new size the old picture is copied to the top left
    // of a fresh image filled with the Window colour, so it stays visible until the next draw; an
    // empty contents rectangle leaves a null surface.
    const QSize size = contentsRect().size();
    if (surface_.size() == size)
        return;
    QImage next;
    if (!size.isEmpty()) {
        next = QImage(size, QImage::Format_ARGB32_Premultiplied);
        next.fill(palette().color(QPalette::Window));
        if (!surface_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, surface_);
        }
    }
    surface_ = next;
}

void koLabel::drawNow()
{
    // Set before anything else, so the unsited path below also counts as an attempt for
    // paintEvent.
    attempted_ = true;
    ensureSurface();
    // The rectangle is the host's size for this label, in pixels (the host
    // measures in twips, 15 to a pixel, so the division is exact here).
    rect_.moveTopLeft(QPoint(0, 0));
    // draws_ is not counted on this path, and before any sited draw rect_ is empty, so only an
    // update is asked for.
    QWidget* host = parentWidget();
    if (!host) {
        // Not sited on a host: its size cannot be read. "N/A", centred in
        // the rectangle of the last draw, without filling.
        if (!surface_.isNull() && !rect_.isEmpty()) {
            QPainter p(&surface_);
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(rect_, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("N/A"));
        }
        update();
        return;
    }
    const int bottom = height();
    const int right = width();
    rect_ = QRect(0, 0, right, bottom);
    // draws_ counts each sited draw, including one that then finds a null surface and stops.
    ++draws_;
    if (surface_.isNull())
        return;

    // Maps the flags back to Qt alignment: centre is tested before right, middle before bottom,
    // and top is used when neither vertical flag is set.
    Qt::Alignment a = Qt::AlignLeft;
    if (flags_ & DT_CENTER)
        a = Qt::AlignHCenter;
    else if (flags_ & DT_RIGHT)
        a = Qt::AlignRight;
    if (flags_ & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (flags_ & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;

    QPainter p(&surface_);
    // The fill takes the translated back colour directly rather than the palette, then the caption
    // is drawn in the palette's WindowText.
    p.fillRect(rect_, ToQColor(TranslateColor(backColor_)));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect_, int(a) | Qt::TextSingleLine, caption_);
    p.end();
    // The paint this asks for finds the surface drawn and in size, so it only shows it and arms
    // nothing.
    update();
}

void koLabel::paintEvent(QPaintEvent*)
{
    // A paint that finds the surface missing or out of size arms the
    // redraw; the label's own updates after a draw only show the surface.
    // An unsited label counts as drawn after its "N/A" attempt, or its own
    // update would arm the timer again at every tick.
    const bool stale = !attempted_ || surface_.size() != contentsRect().size();
    // Resized before the copy, so a stale paint shows the old picture at the new size until the
    // tick redraws it.
    ensureSurface();
    QPainter p(this);
    if (!surface_.isNull()) {
        p.save();
        p.setClipRect(contentsRect());
        p.drawImage(contentsRect().topLeft(), surface_);
        p.restore();
    }
    // Called by hand because this paintEvent replaces QFrame's own, which would otherwise draw the
    // border.
    drawFrame(&p);
    if (stale)
        trap(subPlace("UserControl_Paint"), [&] { armRedraw(); });
}

void koLabel::resizeEvent(QResizeEvent* e)
{
    // Every resize arms the timer, after the base class has handled the event.
    QFrame::resizeEvent(e);
    trap(subPlace("UserControl_Resize"), [&] { armRedraw(); });
}

void koLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // A click counts only when the left button is released inside the label, so a press dragged
    // out and released elsewhere emits nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        trap(subPlace("UserControl_Click"), [&] { emit Click(); });
}

void koLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    QFrame::mouseDoubleClickEvent(e);
    // Unlike Click, a double click is not checked against the label's rectangle.
    if (e->button() == Qt::LeftButton)
        trap(subPlace("UserControl_DblClick"), [&] { emit DblClick(); });
}

void koLabel::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    // A font that comes from the host is drawn at the next tick too.
    if (e->type() == QEvent::FontChange)
        trap(subPlace("UserControl_AmbientChanged"), [&] { armRedraw(); });
}

// ---- property bag ------------------------------------------------------------

void koLabel::InitProperties()
{
    // The defaults of a new label: disabled, the parent's font or else the application's,
    // alignment 0 both ways, its object name as caption, the two default colours and border 0.
    // Appearance keeps its current value.
    trap(subPlace("UserControl_InitProperties"), [&] {
        enabled_ = false;
        SetFont(parentWidget() ? parentWidget()->font() : QApplication::font());
        horz_ = 0;
        vert_ = 0;
        CalcCaptionPosition();
        SetCaption(objectName());
        SetBackColor(0x8000000F);
        SetForeColor(0x80000012);
        SetBorderStyle(0);
    });
}

void koLabel::ReadProperties(const lh::PropertyBag& bag)
{
    trap(subPlace("UserControl_ReadProperties"), [&] {
        // Colours are stored as 64-bit numbers and cut back to 32 bits, so a default such as
        // 0x8000000F comes back unchanged.
        auto colour = [&](const char* key, quint32 def) {
            return quint32(bag.ReadProperty(QLatin1String(key), qint64(def)).toLongLong());
        };
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
        const QVariant f = bag.ReadProperty(QStringLiteral("Font"), ambient);
        // A stored value that cannot become a font falls back to the parent's or the application's
        // font.
        setFont(f.canConvert<QFont>() ? f.value<QFont>() : ambient);
        horz_ = bag.ReadProperty(QStringLiteral("HorzAlignment"), 0).toInt();
        vert_ = bag.ReadProperty(QStringLiteral("VertAlignment"), 0).toInt();
        SetCaption(bag.ReadProperty(QStringLiteral("Caption"), QString()).toString());
        backColor_ = colour("BackColor", 0x8000000F);
        foreColor_ = colour("ForeColor", 0x80000012);
        applySurfaceColours();
        CalcCaptionPosition();
        armRedraw();
        // Border and appearance both default to 1 here. The border is applied before Appearance is
        // read, so a bad Appearance throws out of trap with the new border already in effect.
        border_ = borderValue(bag.ReadProperty(QStringLiteral("BorderStyle"), 1).toLongLong());
        setSurfaceBorder(this, border_, appearance_);
        appearance_ = borderValue(bag.ReadProperty(QStringLiteral("Appearance"), 1).toLongLong());
        setSurfaceBorder(this, border_, appearance_);
    });
}

void koLabel::WriteProperties(lh::PropertyBag& bag) const
{
    trap(subPlace("UserControl_WriteProperties"), [&] {
        // Each value is paired with the default ReadProperties uses for it, except Font, which is
        // written without one.
        bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
        bag.WriteProperty(QStringLiteral("Font"), font());
        bag.WriteProperty(QStringLiteral("HorzAlignment"), horz_, 0);
        bag.WriteProperty(QStringLiteral("VertAlignment"), vert_, 0);
        bag.WriteProperty(QStringLiteral("Caption"), caption_, QString());
        bag.WriteProperty(QStringLiteral("BackColor"), qint64(backColor_), qint64(0x8000000F));
        bag.WriteProperty(QStringLiteral("ForeColor"), qint64(foreColor_), qint64(0x80000012));
        bag.WriteProperty(QStringLiteral("BorderStyle"), border_, 1);
        bag.WriteProperty(QStringLiteral("Appearance"), appearance_, 1);
    });
}
