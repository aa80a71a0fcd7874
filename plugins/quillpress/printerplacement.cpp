/*
 * Printer draws on any QPaintDevice in user units: ScaleWidth units span the device's full width
 * and ScaleHeight its full height, and toDevice converts them to pixels. It keeps a current X and
 * Y that Print and FillBox advance, and a font of name, size and weight that is built anew on each
 * use. Its QPainter is begun on the first drawing and ended by EndDoc or the destructor.
 * PrinterModule places text through that current position, and its PrinterSetup sets a scale of 8
 * by 10.5 units.
 */
#include "plugins/quillpress/printerplacement.h"

#include "platform/runtime/error.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPrinter>
#include <QRectF>

namespace quillpress {

namespace {

const QString kSource = QStringLiteral("Printer");
constexpr double kTwipsPerInch = 1440.0;

// Maps the two face names the bill layout asks for onto Liberation Sans and Liberation Mono; any
// other name is used as given.
QString installedFace(const QString& name)
{
    if (name.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (name.compare(QStringLiteral("Lucida Console"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return name;
}

} // namespace

Printer::Printer(QPaintDevice* device) : device_(device)
{
    if (!device_)
        throw lh::Error::objectNotSet(kSource);
    // The scale starts in twips: an 816-pixel-wide device at 96 dots per inch is 8.5 inches, so
    // the width starts at 12240.
    scaleWidth_ = device_->width() / double(device_->logicalDpiX()) * kTwipsPerInch;
    scaleHeight_ = device_->height() / double(device_->logicalDpiY()) * kTwipsPerInch;
}

Printer::~Printer()
{
    if (painter_ && painter_->isActive())
        painter_->end();
}

void Printer::setScaleWidth(double w)
{
    // A zero scale would make units per pixel zero, and toDevice would then divide by it.
    if (w == 0)
        throw lh::Error::invalidProcedureCall(kSource);
    scaleWidth_ = w;
}

void Printer::setScaleHeight(double h)
{
    if (h == 0)
        throw lh::Error::invalidProcedureCall(kSource);
    scaleHeight_ = h;
}

double Printer::unitsPerPixelX() const
{
    // After PrinterSetup on a 2400-pixel-wide device this is 8 / 2400, so X 1.6 lands at pixel
    // 480.
    return scaleWidth_ / device_->width();
}

double Printer::unitsPerPixelY() const
{
    return scaleHeight_ / device_->height();
}

QPointF Printer::toDevice(double x, double y) const
{
    return {x / unitsPerPixelX(), y / unitsPerPixelY()};
}

void Printer::setFont(const QString& name, double points, bool bold)
{
    fontName_ = name;
    fontSize_ = points;
    fontBold_ = bold;
}

void Printer::setFontName(const QString& name) { fontName_ = name; }
void Printer::setFontSize(double points) { fontSize_ = points; }
void Printer::setFontBold(bool bold) { fontBold_ = bold; }

QFont Printer::font() const
{
    QFont f(installedFace(fontName_));
    f.setPointSizeF(fontSize_);
    f.setBold(fontBold_);
    return f;
}

double Printer::TextWidth(const QString& text) const
{
    return QFontMetricsF(font(), device_).horizontalAdvance(text) * unitsPerPixelX();
}

// The text is ignored: the height is the current font's line spacing, in units.
double Printer::TextHeight(const QString& /*text*/) const
{
    return QFontMetricsF(font(), device_).lineSpacing() * unitsPerPixelY();
}

QPainter& Printer::painter()
{
    // Created and begun only when something is drawn; after EndDoc drops it, a fresh one is made
    // and begun here, and a failed begin raises 482.
    if (!painter_)
        painter_ = std::make_unique<QPainter>();
    if (!painter_->isActive()) {
        if (!painter_->begin(device_))
            throw lh::Error(482, kSource, QStringLiteral("Printer error"));
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

void Printer::Print(const QString& text)
{
    // Measured before the empty check, so an empty text moves nothing, and a drawn one leaves
    // current X at its right end for the next Print on the line; current Y stays.
    const double width = TextWidth(text);
    if (!text.isEmpty()) {
        QPainter& p = painter();
        const QFont f = font();
        p.setFont(f);
        p.setPen(Qt::black);
        const QPointF at = toDevice(currentX_, currentY_);
        // drawText places the baseline, so the ascent is added to put the text's top at current Y.
        p.drawText(QPointF(at.x(), at.y() + QFontMetricsF(f, device_).ascent()), text);
    }
    currentX_ += width;
}

void Printer::FillBox(double x1, double y1, double x2, double y2, const QColor& color)
{
    QPainter& p = painter();
    p.fillRect(QRectF(toDevice(x1, y1), toDevice(x2, y2)).normalized(), color);
    // The current position ends at the box's second corner, which SendBCChar relies on for its
    // next X.
    currentX_ = x2;
    currentY_ = y2;
}

void Printer::PaintPicture(const QImage& picture, double x, double y, double width, double height)
{
    if (picture.isNull())
        throw lh::Error::invalidProcedureCall(kSource);
    painter().drawImage(QRectF(toDevice(x, y), toDevice(x + width, y + height)), picture);
}

QString Printer::DeviceName() const
{
    // Only a QPrinter has a name; an image or other device gives an empty one.
    if (auto* printer = dynamic_cast<QPrinter*>(device_))
        return printer->printerName();
    return QString();
}

void Printer::NewPage()
{
    painter(); // a page begun before anything was drawn on it is a page of the document
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(device_))
        paged->newPage();
    currentX_ = 0;
    currentY_ = 0;
}

void Printer::EndDoc()
{
    // The painter is dropped after ending, so the next drawing begins a new one on the device.
    if (painter_ && painter_->isActive())
        if (!painter_->end())
            throw lh::Error(482, kSource, QStringLiteral("Printer error"));
    painter_.reset();
    currentX_ = 0;
    currentY_ = 0;
}

} // namespace quillpress

// ---- PrinterModule ------------------------------------------------------------

void PrinterModule::PrintAt(const QString& text, double X, double Y)
{
    // -1 for either keeps the current value.
    if (X != -1)
        printer_.setCurrentX(X);
    if (Y != -1)
        printer_.setCurrentY(Y);
    printer_.Print(text);
}

void PrinterModule::SetX(double X)
{
    printer_.setCurrentX(X);
}

void PrinterModule::SetY(double Y)
{
    printer_.setCurrentY(Y);
}

void PrinterModule::PrintCentered(const QString& text, double X)
{
    // X is the centre: the text starts half its width to the left.
    printer_.setCurrentX(X - printer_.TextWidth(text) / 2);
    printer_.Print(text);
}

void PrinterModule::PrintRight(const QString& text, double X, double Y)
{
    // The start is set directly: a start that happens to be -1 is a place,
    // not "keep the current X".
    const double end = X == -1 ? rightMargin_ : X;
    printer_.setCurrentX(end - printer_.TextWidth(text));
    if (Y != -1)
        printer_.setCurrentY(Y);
    printer_.Print(text);
}

double PrinterModule::GetY() const
{
    return printer_.CurrentY();
}

void PrinterModule::MoveDown(double distance)
{
    printer_.setCurrentY(printer_.CurrentY() + distance);
}

void PrinterModule::MoveUp(double distance)
{
    printer_.setCurrentY(printer_.CurrentY() - distance);
}

void PrinterModule::PrinterSetup()
{
    // Sets 8 units across and 10.5 down whatever the device's pixels; PrintRight without an X ends
    // at rightMargin_.
    printer_.setScaleWidth(8);
    printer_.setScaleHeight(10.5);
    rightMargin_ = 8;
    QCoreApplication::processEvents();
}
