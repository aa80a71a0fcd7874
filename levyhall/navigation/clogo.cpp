/*
 * Paints a gradient banner with an upward caption into a pixmap that a LogoPictureBox keeps and
 * shows on each paint. cLogo holds the caption, a QPointer to the surface (so a destroyed widget
 * reads as null) and two colours, each stored as set and as red, green and blue parts. Setting a
 * different colour while a surface is attached redraws at once; setting the caption or the surface
 * does not. The constructor, both colour setters and Draw run inside trapped, so their errors go
 * to the handler guard under the member's name.
 */
#include "levyhall/navigation/clogo.h"

#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/handlerguard.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <functional>

BrennaFunctions& NavigatorUtility()
{
    static BrennaFunctions bf;
    return bf;
}

namespace {

// Runs a member's body under the handler guard: an error is reported under
// the member's place and ends the member.
void trapped(const char* location, const std::function<void()>& body)
{
    RunGuarded(QString::fromLatin1(location), QStringLiteral("cLogo"), body);
}

// Used both for the gradient's colour steps and for a font's point size, so both round 2.5 to 2
// and 3.5 to 4.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode rounds halves to even
}

} // namespace

// ---- LogoPictureBox ---------------------------------------------------------

LogoPictureBox::LogoPictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LogoPictureBox::paintEvent(QPaintEvent*)
{
    // Before the first Draw there is nothing to show; afterwards the pixmap is drawn at its own
    // size from the top-left corner.
    if (image_.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, image_);
}

// ---- cLogo --------------------------------------------------------------------

cLogo::cLogo()
{
    trapped("Sub 'Class_Initialize' of Class Module 'cLogo'", [this] {
        // startColor_ already starts at 0, so this call stops at the equality check and start_
        // keeps its zeroed parts; no surface is set yet, so neither call draws.
        SetStartColor(0);
        SetEndColor(lh::kSysButtonFace);
    });
}

QString cLogo::Caption() const
{
    return caption_;
}

void cLogo::SetCaption(const QString& text)
{
    caption_ = text;
}

void cLogo::SetDrawingObject(LogoPictureBox* surface)
{
    surface_ = surface;
}

lh::OleColor cLogo::StartColor() const
{
    return startColor_;
}

void cLogo::translate(lh::OleColor c, int parts[3])
{
    const QColor q = lh::oleColorToQColor(c);
    // A colour that does not give a valid QColor is painted as black.
    if (!q.isValid()) {
        parts[0] = parts[1] = parts[2] = 0;
        return;
    }
    parts[0] = q.red();
    parts[1] = q.green();
    parts[2] = q.blue();
}

void cLogo::SetStartColor(lh::OleColor c)
{
    trapped("Property 'StartColor' of Class Module 'cLogo'", [&] {
        // Setting the value already held does nothing: no new parts, no redraw, and DrawCount
        // stays put.
        if (c == startColor_)
            return;
        startColor_ = c;
        translate(c, start_);
        if (surface_)
            Draw();
    });
}

void cLogo::SetEndColor(lh::OleColor c)
{
    trapped("Property 'EndColor' of Class Module 'cLogo'", [&] {
        if (c == endColor_)
            return;
        endColor_ = c;
        translate(c, end_);
        if (surface_)
            Draw();
    });
}

int cLogo::FontPixelHeight(double pointSize, int dpiY)
{
    // MulDiv(size, dpi, 72), rounded to the nearest pixel.
    const qint64 n = qint64(roundHalfEven(pointSize)) * dpiY;
    // Adding 36, half of 72, before the integer division rounds to the nearest pixel: 10 pt at 96
    // dpi gives (960 + 36) / 72 = 13, and 8.5 pt is first rounded to 8 and gives (768 + 36) / 72 =
    // 11.
    return int((n + 36) / 72);
}

void cLogo::Draw()
{
    trapped("Sub 'Draw' of Class Module 'cLogo'", [this] {
        LogoPictureBox* box = surface_.data();
        // With no surface, or one already destroyed, the guard reports the object-not-set error;
        // nothing is painted and draws_ is not counted.
        if (!box)
            throw lh::Error::objectNotSet(QStringLiteral("cLogo"));
        const int W = box->width();
        const int H = box->height();
        QPixmap& img = box->Image();
        // A new pixmap is made only when the size changed; otherwise the old picture is painted
        // over. A zero width or height still gets a 1-pixel pixmap.
        if (img.size() != QSize(W, H) || img.isNull()) {
            img = QPixmap(qMax(W, 1), qMax(H, 1));
            img.fill(Qt::transparent);
        }
        ++draws_;
        QPainter p(&img);
        if (H > 0) {
            // Bands from the bottom edge up; each band's colour is worked
            // out from the start colour so that rounding never accumulates.
            const int step = qMax(H / 255, 1);
            int cur[3] = {start_[0], start_[1], start_[2]};
            int bottom = H;
            // Each band is filled with cur before cur is worked out for index i, so the two bottom
            // bands both use the start colour and each band uses the colour of the index below it.
            // Example: H = 100 gives step 1; H = 510 gives step 2.
            for (int i = H; i >= 0; i -= step) {
                const int top = bottom - step;
                p.fillRect(QRect(0, top, W, bottom - top), QColor(cur[0], cur[1], cur[2]));
                bottom = top;
                for (int c = 0; c < 3; ++c)
                    cur[c] = start_[c] + roundHalfEven(double(H - i) * double(end_[c] - start_[c]) / double(H));
            }
        }
        if (!caption_.isEmpty()) {
            const QFont sf = box->font();
            QFont f(sf.family());
            // A point size of 0 or less, as for a font set in pixels, counts as 8 points; the
            // pixel size is at least 1.
            f.setPixelSize(qMax(1, FontPixelHeight(sf.pointSizeF() > 0 ? sf.pointSizeF() : 8.0, box->logicalDpiY())));
            f.setWeight(sf.bold() ? QFont::Bold : QFont::Normal);
            f.setItalic(sf.italic());
            f.setUnderline(sf.underline());
            f.setStrikeOut(sf.strikeOut());
            f.setStyleStrategy(QFont::PreferAntialias);
            p.setFont(f);
            p.setPen(lh::oleColorToQColor(box->ForeColor()));
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // The text runs upwards from 5 pixels above the bottom edge,
            // its letters to the right of the left edge.
            p.translate(0, H - 5);
            p.rotate(-90);
            // After the -90 degree turn, local y runs to the right, so a baseline at the ascent
            // puts the tops of the letters on the left edge.
            p.drawText(QPoint(0, QFontMetrics(f).ascent()), caption_);
        }
        p.end();
        box->Refresh();
    });
}
