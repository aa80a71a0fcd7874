#pragma once
// The bill printer and the placement routines the bill layout prints with.
//
// quillpress::Printer stands in for the system printer: it paints on any
// paint device (a QPrinter, a QPdfWriter, a QImage) and keeps what printing
// code relies on: a current position (CurrentX, CurrentY) in the units of
// its scale, a current font, text width and height in that font, filled
// boxes and pictures. The scale maps the printable area (the device's paint
// area) to ScaleWidth x ScaleHeight units, origin at its top left, Y
// downwards; until a scale is set the units are twips (1440 per inch).
//
// PrinterModule places texts on it: at a position, centred on an X, or
// ending at an X. Printing never ends the line: CurrentY stays, CurrentX
// moves to the end of the text.
//
//   QPrinter qprinter(QPrinter::HighResolution);
//   quillpress::Printer printer(&qprinter);
//   PrinterModule pm(printer);
//   pm.PrinterSetup();                 // 8 x 10.5 units
//   printer.setFont(QStringLiteral("Arial"), 10, true);
//   pm.PrintCentered(QStringLiteral("TITLE"), 4.25);
//   pm.MoveDown(printer.TextHeight(QStringLiteral("H")));
//   printer.EndDoc();

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <memory>

class QPaintDevice;

namespace quillpress {

class Printer {
public:
    // `device` is not owned and must outlive the printer (or its EndDoc).
    explicit Printer(QPaintDevice* device);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // ---- position and scale (printer units) ----
    double CurrentX() const { return currentX_; }
    double CurrentY() const { return currentY_; }
    void setCurrentX(double x) { currentX_ = x; }
    void setCurrentY(double y) { currentY_ = y; }
    double ScaleWidth() const { return scaleWidth_; }
    double ScaleHeight() const { return scaleHeight_; }
    void setScaleWidth(double w);
    void setScaleHeight(double h);
    // Printer units to device pixels and back.
    QPointF toDevice(double x, double y) const;
    double unitsPerPixelX() const;
    double unitsPerPixelY() const;

    // ---- font ----
    // The printed font names are mapped to installed faces: Arial to
    // Liberation Sans, Lucida Console to Liberation Mono.
    void setFont(const QString& name, double points, bool bold = false);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    QString FontName() const { return fontName_; }
    double FontSize() const { return fontSize_; }
    bool FontBold() const { return fontBold_; }
    QFont font() const;

    // Width and height of a text in the current font, in printer units. The
    // height is the font's line spacing.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text = QStringLiteral("H")) const;

    // ---- drawing ----
    // Prints the text with its top at CurrentY from CurrentX, leaving
    // CurrentX at its end and CurrentY where it was.
    void Print(const QString& text);
    // A filled box from (x1, y1) to (x2, y2), in solid `color`; the current
    // position becomes (x2, y2).
    void FillBox(double x1, double y1, double x2, double y2, const QColor& color);
    // The picture stretched into the box at (x, y) of the given size.
    void PaintPicture(const QImage& picture, double x, double y, double width, double height);

    // ---- the job ----
    // The printer's name ("" for a device that is not a printer).
    QString DeviceName() const;
    void NewPage();
    // Ends the job: the painting is finished and the output complete.
    void EndDoc();

    QPainter& painter();
    QPaintDevice* device() const { return device_; }

private:
    QPaintDevice* device_;
    std::unique_ptr<QPainter> painter_;
    double currentX_ = 0;
    double currentY_ = 0;
    double scaleWidth_ = 0;
    double scaleHeight_ = 0;
    QString fontName_ = QStringLiteral("Arial");
    double fontSize_ = 10;
    bool fontBold_ = false;
};

} // namespace quillpress

// The placement routines of the bill printing plug-in over one printer.
class PrinterModule {
public:
    explicit PrinterModule(quillpress::Printer& printer) : printer_(printer) {}

    // X or Y of -1 keeps the current X or Y; then prints at the current position.
    void PrintAt(const QString& text, double X = -1, double Y = -1);
    void SetX(double X);
    void SetY(double Y);
    // Prints with the text's middle at X.
    void PrintCentered(const QString& text, double X);
    // Prints so that the text ends at X (-1: RightMargin), at Y (-1: current Y).
    void PrintRight(const QString& text, double X = -1, double Y = -1);
    double GetY() const;
    void MoveDown(double distance);
    void MoveUp(double distance);
    void SetRightMargin(double value) { rightMargin_ = value; }
    double RightMargin() const { return rightMargin_; }
    // Scales the printable area to 8 units across and 10.5 down, sets
    // RightMargin to 8 and lets pending window events run.
    void PrinterSetup();

    quillpress::Printer& printer() { return printer_; }

private:
    quillpress::Printer& printer_;
    double rightMargin_ = 8;
};
