// Field values kept as one entry of the settings store.

#include "sheet_support.h"

#include "controls/gridwell/kosimplecheck.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

using sheettest::Sheet;

namespace {
// The places the tests keep a sheet's values at, declared as a program would.
constexpr lh::Setting kSheetValues{"Sheet", "Values"};
constexpr lh::Setting kPlaceK{"S", "k"};
constexpr lh::Setting kNoSection{" ", "k"};
constexpr lh::Setting kNoKey{"S", ""};
} // namespace

TEST(SheetSettings, ValuesSurviveASaveAndRestore)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    fs.Add(QStringLiteral("Owner"), ftText, 0, QStringLiteral("Smith"));
    fs.Add(QStringLiteral("Notes"), ftText, 0, QStringLiteral("first line\r\nsecond line"));
    fs.Add(QStringLiteral("Formula"), ftText, 0, QStringLiteral("a=b"));
    fs.Add(QStringLiteral("Amount"), ftNumeric, 0, QStringLiteral("12.5"));
    fs.Add(QStringLiteral("Paid"), ftCheckBox, 0, QStringLiteral("True"));

    s.sheet->SaveValuesToRegistry(QStringLiteral(" Levyhall "), kSheetValues);
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("Levyhall"), QStringLiteral("Sheet"), QStringLiteral("Values")),
              QStringLiteral("Owner=Smith\r\nNotes=first line%CRLF%second line\r\nFormula=a=b\r\nAmount=12.5\r\nPaid=1"));

    for (Field* f : fs)
        f->setValue(QStringLiteral("0"));
    s.sheet->GetValuesFromRegistry(QStringLiteral("Levyhall"), kSheetValues);
    EXPECT_EQ(fs.Item(QStringLiteral("Owner"))->Value(), QVariant(QStringLiteral("Smith")));
    EXPECT_EQ(fs.Item(QStringLiteral("Notes"))->ValueTextBox()->text(), QStringLiteral("first line\r\nsecond line"));
    EXPECT_EQ(fs.Item(QStringLiteral("Formula"))->Value(), QVariant(QStringLiteral("a=b")));
    EXPECT_EQ(fs.Item(QStringLiteral("Amount"))->Value().toDouble(), 12.5);
    EXPECT_EQ(fs.Item(QStringLiteral("Paid"))->ValueCheckBox()->Value(), 1);
    EXPECT_TRUE(s.boxes().isEmpty());
}

TEST(SheetSettings, ReadingTheStoredText)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    fs.Add(QStringLiteral("A"), ftText, 0, QStringLiteral("keep"));
    fs.Add(QStringLiteral("B"), ftText);
    fs.Add(QStringLiteral("C"), ftText);
    fs.Add(QStringLiteral("x=y"), ftText, 0, QStringLiteral("kept"));
    fs.Add(QStringLiteral("Whole"), ftText);
    const QString app = QStringLiteral("Levyhall"), sec = QStringLiteral("Sheet"), key = QStringLiteral("Values");
    lh::test::storeSetting(app, sec, key,
                    QStringLiteral("b=one%CRLF%two\r\nUnknown=1\r\nC=first\r\nC=second\r\nx=y=z\r\nWhole"));
    s.sheet->GetValuesFromRegistry(app, kSheetValues);
    EXPECT_EQ(fs.Item(QStringLiteral("A"))->Value(), QVariant(QStringLiteral("keep")));
    EXPECT_EQ(fs.Item(QStringLiteral("B"))->Value(), QVariant(QStringLiteral("one\r\ntwo")));
    EXPECT_EQ(fs.Item(QStringLiteral("C"))->Value(), QVariant(QStringLiteral("second")));
    EXPECT_EQ(fs.Item(QStringLiteral("x=y"))->Value(), QVariant(QStringLiteral("kept")));
    EXPECT_EQ(fs.Item(QStringLiteral("Whole"))->Value(), QVariant(QStringLiteral("Whole")));
}

TEST(SheetSettings, PlaceMustBeGivenAndAnEmptySheetSavesEmptyText)
{
    Sheet s;
    s.sheet->SaveValuesToRegistry(QStringLiteral("  "), kPlaceK);
    s.sheet->SaveValuesToRegistry(QStringLiteral("App"), kNoSection);
    s.sheet->GetValuesFromRegistry(QStringLiteral("App"), kNoKey);
    EXPECT_EQ(s.boxes(), (QStringList{"AppName is not optional!", "Section is not optional!", "Setting is not optional!"}));
    EXPECT_EQ(s.prompter.lastMessage()->style, lh::vbOKOnly | lh::vbCritical);

    lh::test::storeSetting(QStringLiteral("App"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("old"));
    s.sheet->SaveValuesToRegistry(QStringLiteral("App"), kPlaceK);
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("App"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")), QString());
    s.sheet->GetValuesFromRegistry(QStringLiteral("App"), kPlaceK);
    EXPECT_EQ(s.sheet->Fields().Count(), 0);
}
