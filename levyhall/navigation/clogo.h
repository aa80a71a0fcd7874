#pragma once
// cLogo paints the record navigator's caption banner: a tall strip filled
// with a gradient from StartColor at the bottom edge towards EndColor at the
// top, with the caption written upwards along the left edge in the
// surface's font and text colour.
//
// The surface is a LogoPictureBox: a widget that keeps the last picture
// drawn into it (as a picture box with a persistent image does) and shows it
// on every paint. Colours are the system's 32-bit colour values
// (platform/ui/olecolor.h); each colour is translated into its red, green
// and blue parts when it is set, so a system colour is painted as it was
// at that moment.
//
// Every member reports its own errors through the utility object's
// DisplayError and then ends.

#include "platform/ui/olecolor.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

// The banner's drawing surface.
class LogoPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit LogoPictureBox(QWidget* parent = nullptr);

    // The picture drawn so far; Draw() paints into it.
    QPixmap& Image() { return image_; }
    const QPixmap& Image() const { return image_; }
    // The text colour (the navigator's LabelTextColor).
    lh::OleColor ForeColor() const { return foreColor_; }
    void SetForeColor(lh::OleColor c) { foreColor_ = c; }
    // Shows the picture drawn into Image().
    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap image_;
    lh::OleColor foreColor_ = 0;
};

class BrennaFunctions;

// The utility object of the navigator's module, created on first use (the
// finder's and the keys' helpers). Errors of the navigator and the banner are
// reported by the one guard (toolvane/handlerguard.h), not through it.
BrennaFunctions& NavigatorUtility();

class cLogo {
public:
    cLogo();

    QString Caption() const;
    void SetCaption(const QString& text);
    void SetDrawingObject(LogoPictureBox* surface);
    LogoPictureBox* DrawingObject() const { return surface_.data(); }
    lh::OleColor StartColor() const;
    void SetStartColor(lh::OleColor c);
    lh::OleColor EndColor() const { return endColor_; }
    void SetEndColor(lh::OleColor c);

    // Paints the whole banner onto the surface.
    void Draw();

    // How many times Draw() painted (tests count the draws a set causes).
    int DrawCount() const { return draws_; }
    // The translated parts of the two colours.
    QColor StartRGB() const { return QColor(start_[0], start_[1], start_[2]); }
    QColor EndRGB() const { return QColor(end_[0], end_[1], end_[2]); }

    // The font height in pixels for a point size on a device of `dpiY`
    // logical pixels per inch: the size rounded (halves to even), scaled.
    static int FontPixelHeight(double pointSize, int dpiY);

private:
    static void translate(lh::OleColor c, int parts[3]);

    QString caption_;
    QPointer<LogoPictureBox> surface_;
    lh::OleColor startColor_ = 0;
    lh::OleColor endColor_ = 0;
    int start_[3] = {0, 0, 0};
    int end_[3] = {0, 0, 0};
    int draws_ = 0;
};
