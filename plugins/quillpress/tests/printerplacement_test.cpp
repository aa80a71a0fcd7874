// Printer placement: the current-position rules on a picture, and where the
// texts land on a printed PDF page as pdftotext reads it.

#include "plugins/quillpress/printerplacement.h"

#include "testsupport/scratch.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using lh::test::ScratchDir;

// A white 800 by 1050 pixel picture with a Printer drawing on it and a PrinterModule over that
// Printer. Members are built in declaration order, so the image exists before the printer takes
// its address and the printer before the module. With the 8 by 10.5 scale checked below, one unit
// is 100 pixels on each axis.
struct Page {
    QImage img{800, 1050, QImage::Format_RGB32};
    quillpress::Printer printer{&img};
    PrinterModule pm{printer};
    Page()
    {
        img.fill(Qt::white);
        // Setup runs before any text is measured, so the scale and the right margin the tests
        // check are already in place.
        pm.PrinterSetup();
        printer.setFont(QStringLiteral("Arial"), 10);
    }
};

TEST(PrinterModule, SetupScalesThePrintableAreaTo8By10Point5)
{
    Page page;
    EXPECT_DOUBLE_EQ(page.printer.ScaleWidth(), 8);
    EXPECT_DOUBLE_EQ(page.printer.ScaleHeight(), 10.5);
    EXPECT_DOUBLE_EQ(page.pm.RightMargin(), 8);
    // The far corner, 8 by 10.5 units, maps to pixel 800 by 1050, so toDevice multiplies by 100 on
    // both axes.
    EXPECT_DOUBLE_EQ(page.printer.toDevice(8, 10.5).x(), 800);
    EXPECT_DOUBLE_EQ(page.printer.toDevice(8, 10.5).y(), 1050);
}

TEST(PrinterModule, PrintingMovesAlongTheLineOnly)
{
    Page page;
    auto& pr = page.printer;
    // Widths are in scale units for the font Page set, so the expected X positions below are sums
    // of them.
    const double ab = pr.TextWidth(QStringLiteral("AB"));
    const double cd = pr.TextWidth(QStringLiteral("CD"));
    ASSERT_GT(ab, 0);

    page.pm.PrintAt(QStringLiteral("AB"), 1, 2);
    page.pm.PrintAt(QStringLiteral("CD")); // -1, -1: where the last text ended
    // Each PrintAt leaves X where its text ended, here 1 + width("AB") + width("CD"), and Y stays
    // at 2.
    EXPECT_NEAR(pr.CurrentX(), 1 + ab + cd, 1e-9);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 2);

    page.pm.PrintAt(QStringLiteral("EF"), -1, 3); // X kept, Y set
    EXPECT_NEAR(pr.CurrentX(), 1 + ab + cd + pr.TextWidth(QStringLiteral("EF")), 1e-9);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 3);

    // PrintRight ends the text at the given X, so X lands on 6.85 whatever the text's width.
    page.pm.PrintRight(QStringLiteral("1234"), 6.85);
    EXPECT_NEAR(pr.CurrentX(), 6.85, 1e-9);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 3);
    // With -1 for X the text ends at the right margin: 8 after setup, then 7.5 once SetRightMargin
    // has changed it.
    page.pm.PrintRight(QStringLiteral("50"), -1, 4); // ends at the right margin
    EXPECT_NEAR(pr.CurrentX(), 8, 1e-9);
    page.pm.SetRightMargin(7.5);
    page.pm.PrintRight(QStringLiteral("50"));
    EXPECT_NEAR(pr.CurrentX(), 7.5, 1e-9);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 4);

    const double centre = pr.TextWidth(QStringLiteral("CENTRE"));
    // The text's middle sits at 4.25, so X ends half its width past that point. An empty text
    // leaves X at the centre itself.
    page.pm.PrintCentered(QStringLiteral("CENTRE"), 4.25);
    EXPECT_NEAR(pr.CurrentX(), 4.25 + centre / 2, 1e-9);
    page.pm.PrintCentered(QString(), 1.3);
    EXPECT_DOUBLE_EQ(pr.CurrentX(), 1.3);

    page.pm.MoveDown(0.5);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 4.5);
    // A negative amount moves up: 4.5 - 1 gives 3.5.
    page.pm.MoveDown(-1);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 3.5);
    page.pm.MoveUp(0.25);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 3.25);
    page.pm.SetX(2);
    page.pm.SetY(9);
    EXPECT_DOUBLE_EQ(pr.CurrentX(), 2);
    EXPECT_DOUBLE_EQ(page.pm.GetY(), 9);
}

TEST(PrinterModule, TextIsDrawnBelowTheCurrentYInItsFont)
{
    Page page;
    page.printer.setFont(QStringLiteral("Arial"), 24, true);
    const double h = page.printer.TextHeight(QStringLiteral("H"));
    EXPECT_GT(h, 0.2); // 24 points at 100 pixels a unit
    page.pm.PrintAt(QStringLiteral("HHHH"), 1, 2);
    // The document is ended before the pixels are scanned.
    page.printer.EndDoc();
    int top = -1, left = -1;
    // Finds the first row, from the top, that holds a pixel darker than mid-grey. If nothing was
    // drawn, top stays -1 and the checks below fail.
    for (int y = 0; y < page.img.height() && top < 0; ++y)
        for (int x = 0; x < page.img.width(); ++x)
            if (qGray(page.img.pixel(x, y)) < 128) {
                top = y;
                break;
            }
    for (int x = 0; x < page.img.width() && left < 0; ++x)
        for (int y = 0; y < page.img.height(); ++y)
            if (qGray(page.img.pixel(x, y)) < 128) {
                left = x;
                break;
            }
    // Y = 2 is pixel row 200. The ink starts at or below it and within one text height, so text
    // hangs below the current Y. X = 1 is column 100, and the 6 pixels allow for the glyph's side
    // bearing.
    EXPECT_GE(top, 200);
    EXPECT_LT(top, 200 + h * 100);
    EXPECT_GE(left, 100);
    EXPECT_LT(left, 106);
}

struct Word {
    double xMin, yMin, xMax, yMax;
};

// Maps each word pdftotext finds to its box in points. A repeated word keeps its last box. A
// failed run gives an empty map, and the callers' ASSERTs then stop the test.
QMap<QString, Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        R"RE(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)RE"));
    QMap<QString, Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(),
                                     m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

TEST(PrinterModule, PlacesTextsOnAPrintedPage)
{
    ScratchDir dir;
    const QString pdf = dir.path(QStringLiteral("page.pdf"));
    QRectF area;
    {
        // On a Letter page the paint rectangle, in points, is the area the setup scales to 8 by
        // 10.5 units.
        QPrinter qprinter(QPrinter::HighResolution);
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(pdf);
        qprinter.setPageSize(QPageSize(QPageSize::Letter));
        area = qprinter.pageLayout().paintRectPoints();
        // The printer and module live in this block so the PDF is finished before pdftotext reads
        // it.
        quillpress::Printer printer(&qprinter);
        PrinterModule pm(printer);
        pm.PrinterSetup();
        printer.setFont(QStringLiteral("Arial"), 10);
        pm.PrintAt(QStringLiteral("LEFTWORD"), 1, 1);
        pm.PrintCentered(QStringLiteral("CENTREWORD"), 4.25);
        pm.PrintRight(QStringLiteral("RIGHTWORD"), 6.85, 5);
        printer.setFont(QStringLiteral("Lucida Console"), 12);
        pm.PrintAt(QStringLiteral("01-001-004.0-012.00"), 0.5, 9.5);
        printer.EndDoc();
    }
    // Points per unit on each axis. For example, a printable width of 576 points would give ux =
    // 72.
    const double ux = area.width() / 8, uy = area.height() / 10.5;
    const auto words = pdfWords(pdf);
    ASSERT_TRUE(words.contains(QStringLiteral("LEFTWORD")));
    ASSERT_TRUE(words.contains(QStringLiteral("CENTREWORD")));
    ASSERT_TRUE(words.contains(QStringLiteral("RIGHTWORD")));
    ASSERT_TRUE(words.contains(QStringLiteral("01-001-004.0-012.00")));
    const Word l = words[QStringLiteral("LEFTWORD")];
    const Word c = words[QStringLiteral("CENTREWORD")];
    const Word r = words[QStringLiteral("RIGHTWORD")];
    const Word p = words[QStringLiteral("01-001-004.0-012.00")];
    // Allows for glyph bearings and the gap between a font's box and its ink.
    const double tol = 2.0; // points
    EXPECT_NEAR(l.xMin, area.left() + 1 * ux, tol);
    EXPECT_NEAR(l.yMin, area.top() + 1 * uy, tol);
    // For centred text, the middle of its box is at 4.25 units.
    EXPECT_NEAR((c.xMin + c.xMax) / 2, area.left() + 4.25 * ux, tol);
    EXPECT_NEAR(c.yMin, l.yMin, 0.5); // same line
    // For right-aligned text, the right edge of its box is at 6.85 units.
    EXPECT_NEAR(r.xMax, area.left() + 6.85 * ux, tol);
    EXPECT_NEAR(r.yMin, area.top() + 5 * uy, tol);
    EXPECT_NEAR(p.xMin, area.left() + 0.5 * ux, tol);
    EXPECT_NEAR(p.yMin, area.top() + 9.5 * uy, tol);

    // The printed font names are mapped to the installed faces.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(list.contains(QStringLiteral("LiberationSans"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("LiberationMono"))) << list.toStdString();
}

} // namespace
