// The Code 128 bar code: decoded by zbarimg from pictures and from a printed
// PDF, and measured module by module against the symbol patterns.

#include "plugins/quillpress/kobarcode.h"
#include "testsupport/errors.h"
#include "plugins/quillpress/printerplacement.h"

#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using lh::test::ScratchDir;

QString outputOf(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString decode(const QString& png)
{
    QString out = outputOf(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// A white picture one unit per pixel with the text's bar code drawn at
// `module` pixels per module, 20 modules of quiet zone on either side.
QImage render(const QString& text, int module)
{
    const int modules = 11 * int(text.size()) + 35;
    QImage img((modules + 40) * module, 60 * module, QImage::Format_RGB32);
    img.fill(Qt::white);
    quillpress::Printer printer(&img);
    printer.setScaleWidth(img.width());
    printer.setScaleHeight(img.height());
    koBarCode bc(printer);
    bc.setBarWidth(module);
    bc.setBarHeight(40 * module);
    bc.PrintBC(text, 20 * module, 10 * module);
    printer.EndDoc();
    return img;
}

using lh::test::errorNumber;

TEST(koBarCode, ZbarReadsParcelNumbersAndEveryPrintableCharacter)
{
    ScratchDir dir;
    QStringList texts = {QStringLiteral("01-001-004.0-012.00"), QStringLiteral("00-000-000.0-000.00"),
                         QStringLiteral("A"), QStringLiteral("Levyhall 2006")};
    // Characters 32 to 126 in pieces short enough for the check sum.
    QString all;
    for (int c = 33; c <= 126; ++c)
        all += QChar(c);
    for (int i = 0; i < all.size(); i += 24)
        texts << all.mid(i, 24);
    texts << QStringLiteral("a b c");
    for (const QString& text : texts) {
        const QString png = dir.path(QStringLiteral("bc.png"));
        ASSERT_TRUE(render(text, 3).save(png));
        EXPECT_EQ(decode(png), text);
    }
}

// Widths of the black and white runs across the middle row of a picture
// drawn at one pixel per module, from the first bar to the last.
QList<int> runs(const QImage& img)
{
    const int y = img.height() / 2;
    QList<int> out;
    bool black = false;
    int length = 0;
    bool started = false;
    for (int x = 0; x < img.width(); ++x) {
        const bool b = qGray(img.pixel(x, y)) < 128;
        if (!started) {
            if (!b)
                continue;
            started = true;
            black = true;
        }
        if (b == black) {
            ++length;
        } else {
            out << length;
            black = b;
            length = 1;
        }
    }
    if (black)
        out << length; // the last outputOf before the quiet zone is the final bar
    return out;
}

QList<int> expected(const QStringList& patterns)
{
    QList<int> out;
    for (const QString& p : patterns)
        for (QChar c : p)
            out << c.digitValue();
    return out;
}

TEST(koBarCode, SymbolsCheckValueAndStopAreDrawnModuleByModule)
{
    // Start B, the data, the check value (sum of value x position from 104,
    // modulo 103) and the stop symbol, in the standard's widths.
    struct Case { QString text; QStringList patterns; };
    const Case cases[] = {
        {QStringLiteral("A"), {"211214", "111323", "131123", "2331112"}},        // 33, check 34
        {QString(), {"211214", "222122", "2331112"}},                            // check 1
        {QStringLiteral("00"), {"211214", "123122", "123122", "211331", "2331112"}}, // 16 16, check 152 mod 103 = 49
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs(render(c.text, 1)), expected(c.patterns)) << c.text.toStdString();
}

TEST(koBarCode, WidthAndPositionRules)
{
    QImage img(800, 1050, QImage::Format_RGB32);
    img.fill(Qt::white);
    quillpress::Printer printer(&img);
    PrinterModule pm(printer);
    pm.PrinterSetup();
    koBarCode bc(printer);
    EXPECT_DOUBLE_EQ(bc.BarWidth(), 10.0 / 1200);
    EXPECT_DOUBLE_EQ(bc.BarHeight(), 0.25);
    bc.setBarWidth(0.012);
    EXPECT_NEAR(bc.GetBCWidth(QStringLiteral("00-000-000.0-000.00")), 2.928, 1e-9);
    EXPECT_NEAR(bc.GetBCWidth(QString()), 35 * 0.012, 1e-9);

    // Drawn from the given X and Y, ending at the right end and bottom edge.
    bc.PrintBC(QStringLiteral("00-000-000.0-000.00"), 1.0, 2.0);
    EXPECT_NEAR(printer.CurrentX(), 1.0 + 2.928, 1e-9);
    EXPECT_NEAR(printer.CurrentY(), 2.25, 1e-9);

    // -100: the printer's current position.
    pm.SetX(3.0);
    pm.SetY(5.0);
    bc.PrintBC(QStringLiteral("A"), -100, -100);
    EXPECT_NEAR(printer.CurrentX(), 3.0 + 46 * 0.012, 1e-9);
    EXPECT_NEAR(printer.CurrentY(), 5.25, 1e-9);
    printer.EndDoc();
    // Bars at 100 pixels per unit: ink starts at the given places.
    EXPECT_LT(qGray(img.pixel(101, 210)), 128);
    EXPECT_EQ(qGray(img.pixel(99, 210)), 255);
    EXPECT_EQ(qGray(img.pixel(101, 199)), 255);
    EXPECT_LT(qGray(img.pixel(301, 510)), 128);
    EXPECT_EQ(qGray(img.pixel(301, 499)), 255);
}

TEST(koBarCode, TextsOutsideCodeSetBAreRefusedBeforeDrawing)
{
    QImage img(400, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    quillpress::Printer printer(&img);
    printer.setScaleWidth(400);
    printer.setScaleHeight(100);
    koBarCode bc(printer);
    bc.setBarWidth(1);
    bc.setBarHeight(50);
    const QString tooLong(40, QLatin1Char('~'));
    struct Case { QString text; long error; };
    const Case cases[] = {{QStringLiteral("01\t02"), 5},
                          {QStringLiteral("Ren\u00e9"), 5},
                          {QString(QChar(0x80)), 5},
                          {QStringLiteral("01\x7f"), 5},
                          {tooLong, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(errorNumber([&] { bc.PrintBC(c.text, 10, 10); }), c.error);
        EXPECT_EQ(printer.CurrentX(), 0);
    }
    EXPECT_EQ(errorNumber([&] { bc.SendBCChar(107); }), 9);
    printer.EndDoc();
    for (int x = 0; x < img.width(); ++x)
        ASSERT_EQ(qGray(img.pixel(x, 30)), 255) << x;
    // Twenty-five characters of the highest value stay within the check sum.
    EXPECT_EQ(errorNumber([&] { bc.PrintBC(QString(25, QChar(126)), 10, 10); }), 0);
}

TEST(koBarCode, PrintedOnABillPageItScans)
{
    ScratchDir dir;
    const QString pdf = dir.path(QStringLiteral("bill.pdf"));
    {
        QPrinter qprinter(QPrinter::HighResolution);
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(pdf);
        quillpress::Printer printer(&qprinter);
        PrinterModule pm(printer);
        pm.PrinterSetup();
        koBarCode bc(printer);
        bc.setBarWidth(0.012);
        bc.setBarHeight(0.25);
        const QString parid = QStringLiteral("01-001-004.0-012.00");
        bc.PrintBC(parid, 1.6 - bc.GetBCWidth(parid) / 2, 1.0);
        printer.EndDoc();
    }
    outputOf(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, dir.path(QStringLiteral("page"))});
    EXPECT_EQ(decode(dir.path(QStringLiteral("page.png"))), QStringLiteral("01-001-004.0-012.00"));
}

} // namespace
