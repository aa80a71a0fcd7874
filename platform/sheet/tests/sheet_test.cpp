/*
 * Tests the .xlsx writer from outside: each test builds a workbook in memory, saves it into a
 * scratch folder, and checks the file with other tools rather than with the writer's own code.
 * `unzip -t` checks the archive, `xmllint` checks that every XML part parses, and a Python dumper
 * turns each sheet into JSON for the assertions. That JSON holds the sheet name, cells keyed by A1
 * reference with value, format and fill, column widths and formats, and the filter range. Name
 * rules and a failed save are checked through the thrown lh::Error.
 */
#include "platform/sheet/sheet.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <limits>

#include <gtest/gtest.h>

using namespace lh::sheet;

namespace {

// The workbook as an outside reader sees it (python's zipfile and XML parser).
QJsonArray readBack(const QString& path)
{
    // The dumper prints one JSON object per sheet. If it fails, the exit-code check shows its
    // stderr, and the unparsable output gives an empty array, which the callers' size assertions
    // then catch.
    QProcess p;
    p.start("python3", {lh::test::sourceDir() + "/platform/sheet/tests/xlsxdump.py", path});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool unzipTestPasses(const QString& path)
{
    QProcess p;
    p.start("unzip", {"-t", "-q", path});
    p.waitForFinished(30000);
    // A crash of unzip counts as a failure, as well as a nonzero exit code.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(Sheet, WritesValuesFormatsFillsWidthsAndTheFilter)
{
    Workbook wb;
    Worksheet* ws = wb.addWorksheet("Data From Levyhall");
    ws->setValue(1, 1, "'Owner");
    ws->setValue(1, 2, "'Paid");
    ws->setValue(1, 3, "'Date");
    // Rows 2 to 25000 take the text format though only row 2 is filled, so column A's own format
    // is checked below as well.
    ws->setNumberFormat(2, 25000, 1, "Text");
    ws->setNumberFormat(2, 25000, 3, "mm/dd/yyyy");
    ws->setInteriorColor(1, 1, 1, 3, QColor(0, 255, 0));
    ws->setValue(2, 1, "0012 Long Owner Name");
    // 12345000 units are expected back as the number 1234.5, ten thousand units to one.
    ws->setValue(2, 2, QVariant::fromValue(lh::Currency::fromUnits(12345000)));
    ws->setValue(2, 3, QDateTime(QDate(2005, 1, 2), QTime(0, 0)));
    ws->setInteriorColor(2, 1, 2, 3, QColor(210, 210, 210));
    // Rows 1 to 2 and columns 1 to 3 become the reference A1:C2.
    ws->setAutoFilter(1, 1, 2, 3);
    ws->autoFitColumns();
    lh::test::ScratchDir dir;
    const QString path = dir.path("out.xlsx");
    wb.saveAs(path);

    ASSERT_TRUE(unzipTestPasses(path));
    const QJsonArray sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject s = sheets[0].toObject();
    EXPECT_EQ(s["name"].toString(), "Data From Levyhall");
    const QJsonObject cells = s["cells"].toObject();
    EXPECT_EQ(cells["A1"]["v"].toString(), "Owner");   // the apostrophe only marks text
    // Fills read back as ARGB hex: QColor(0, 255, 0) is opaque FF followed by 00 FF 00.
    EXPECT_EQ(cells["A1"]["fill"].toString(), "FF00FF00");
    EXPECT_EQ(cells["A2"]["v"].toString(), "0012 Long Owner Name");
    EXPECT_EQ(cells["A2"]["fmt"].toString(), "@");
    EXPECT_EQ(cells["A2"]["fill"].toString(), "FFD2D2D2");
    EXPECT_DOUBLE_EQ(cells["B2"]["v"].toDouble(), 1234.5);
    EXPECT_EQ(cells["C2"]["fmt"].toString(), "mm/dd/yyyy");
    EXPECT_DOUBLE_EQ(cells["C2"]["v"].toDouble(), 38354.0);   // 2 Jan 2005 as a serial date
    EXPECT_EQ(s["autofilter"].toString(), "A1:C2");
    // Column A fits its longest text and keeps the text format for empty cells.
    const QJsonObject colA = s["cols"].toObject()["1"].toObject();
    // "0012 Long Owner Name" has 20 characters, so the fitted width is at least 20.
    EXPECT_GE(colA["width"].toDouble(), 20.0);
    EXPECT_EQ(colA["fmt"].toString(), "@");
}

TEST(Sheet, ControlCharactersAndNoncharactersAreEscapedSoTheWorkbookOpens)
{
    // An owner name from an older file may hold anything a text can.
    Workbook wb;
    Worksheet* ws = wb.addWorksheet("Data");
    // Row 1 puts a control character and both noncharacters between letters; row 2 is a lone
    // noncharacter, so the whole cell becomes one escape.
    ws->setValue(1, 1, QStringLiteral("A") + QChar(0x01) + QStringLiteral("B") + QChar(0xFFFE) + QStringLiteral("C") + QChar(0xFFFF) +
                           QStringLiteral("D"));
    ws->setValue(2, 1, QString(QChar(0xFFFF)));
    lh::test::ScratchDir dir;
    const QString path = dir.path("out.xlsx");
    wb.saveAs(path);

    ASSERT_TRUE(unzipTestPasses(path));
    // Every part of the workbook is XML a parser takes.
    QProcess unzip;
    unzip.start("unzip", {"-q", path, "-d", dir.path("parts")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    QStringList parts;
    QDirIterator it(dir.path("parts"), {"*.xml", "*.rels"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        parts << it.next();
    // The shared strings part must exist, so the texts really pass through xmllint.
    ASSERT_TRUE(parts.contains(dir.path("parts/xl/sharedStrings.xml")));
    QProcess xmllint;
    xmllint.start("xmllint", QStringList{"--noout"} + parts);
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    const QJsonObject cells = readBack(path)[0].toObject()["cells"].toObject();
    // Values are compared as stored: each character XML cannot hold appears as its escape, which
    // the dumper leaves undecoded.
    EXPECT_EQ(cells["A1"]["v"].toString(), "A_x0001_B_xFFFE_C_xFFFF_D");
    EXPECT_EQ(cells["A2"]["v"].toString(), "_xFFFF_");
}

// A text that reads as an escape is kept as text, and a number no reader
// takes is written as the text naming it: a reader that decodes the escapes
// as the format says gets every cell back as it was set.
TEST(Sheet, ALiteralEscapeAndANumberNoReaderTakesReadBackAsTheyWere)
{
    // Each text holds something shaped like an escape (upper-case X, two digits, doubled
    // underscores). Decoding what is read must give the text back, so literal escapes have to
    // survive the writer.
    const QString texts[] = {QStringLiteral("_x0041_ stays"), QStringLiteral("_x0001_") + QChar(0x01),
                             QStringLiteral("a_x00e9_b_X0041_c_x12_"), QStringLiteral("__x005F__")};
    Workbook wb;
    Worksheet* ws = wb.addWorksheet("Data");
    int row = 0;
    for (const QString& t : texts)
        ws->setValue(++row, 1, t);
    ws->setValue(++row, 1, std::numeric_limits<double>::quiet_NaN());
    ws->setValue(++row, 1, std::numeric_limits<double>::infinity());
    ws->setValue(++row, 1, -std::numeric_limits<double>::infinity());
    ws->autoFitColumns();
    lh::test::ScratchDir dir;
    const QString path = dir.path("out.xlsx");
    wb.saveAs(path);
    ASSERT_TRUE(unzipTestPasses(path));

    // The format's rule: each _xHHHH_ is the character HHHH.
    auto decoded = [](QString raw) {
        static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
        QString out;
        qsizetype at = 0;
        // Text between matches is copied as it is, and each match becomes one UTF-16 unit. "_x12_"
        // never matches, and in "__x005F__" the match starts at the second character, so the outer
        // underscores stay.
        for (auto m = escape.globalMatch(raw); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            out += raw.mid(at, x.capturedStart() - at) + QChar(char16_t(x.captured(1).toUShort(nullptr, 16)));
            at = x.capturedEnd();
        }
        return out + raw.mid(at);
    };
    const QJsonArray sheets = readBack(path); // fails on a number cell no parser takes
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject cells = sheets[0].toObject()["cells"].toObject();
    row = 0;
    for (const QString& t : texts) {
        const QString cell = QStringLiteral("A%1").arg(++row);
        EXPECT_EQ(decoded(cells[cell]["v"].toString()), t) << cell.toStdString() << ": " << cells[cell]["v"].toString().toStdString();
    }
    // Rows 5 to 7 follow the four texts; the non-finite numbers come back as text.
    EXPECT_EQ(cells["A5"]["v"].toString(), "NaN");
    EXPECT_EQ(cells["A6"]["v"].toString(), "Infinity");
    EXPECT_EQ(cells["A7"]["v"].toString(), "-Infinity");
}

TEST(Sheet, SheetNamesFollowTheSpreadsheetsRules)
{
    Workbook wb;
    wb.addWorksheet("Data");
    // Of these seven names only 31 x's and "Second" are accepted, so with "Data" the workbook ends
    // with three sheets.
    struct Case { QString name; bool ok; } cases[] = {
        {"DATA", false},                        // same name in other letters
        {QString(32, 'x'), false},
        {QString(31, 'x'), true},
        {"a/b", false},
        {"'quoted'", false},
        {"", false},
        {"Second", true},
    };
    for (const Case& c : cases) {
        try {
            wb.addWorksheet(c.name);
            // Reaching this line means the name was accepted; a refusal must instead throw
            // lh::Error numbered 1004.
            EXPECT_TRUE(c.ok) << c.name.toStdString();
        } catch (const lh::Error& e) {
            EXPECT_FALSE(c.ok) << c.name.toStdString();
            EXPECT_EQ(e.number(), 1004);
        }
    }
    EXPECT_EQ(wb.worksheets().size(), 3);
    // Lookup ignores case: "second" finds "Second".
    EXPECT_EQ(wb.worksheet("second"), wb.worksheets().last());
    // Renaming a sheet to another sheet's name in other letters is refused as well.
    EXPECT_THROW(wb.worksheets().last()->setName("data"), lh::Error);
}

TEST(Sheet, AnUnwritablePathIsReportedNotIgnored)
{
    Workbook wb;
    wb.addWorksheet("Data")->setValue(1, 1, 1);
    lh::test::ScratchDir dir;
    // The missing folders make the save fail, and the failure must be thrown rather than passed
    // over.
    EXPECT_THROW(wb.saveAs(dir.path("no/such/folder/out.xlsx")), lh::Error);
}
