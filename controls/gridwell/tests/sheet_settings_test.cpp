// Field values kept as one entry of the settings store.

#include "sheet_support.h"

#include "controls/gridwell/kosimplecheck.h"
#include "platform/settings/keptsettings.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

using sheettest::Sheet;

namespace {
// The places the tests keep a sheet's values at: the declared place of a
// sheet's values, under a window's name and a sheet's.
const lh::SettingAt kSheetValues = lh::kept::SheetValues.of(QStringLiteral("Sheet"), QStringLiteral("Values"));
// Section "S", key "k": the place whose stored text is checked directly further down.
const lh::SettingAt kPlaceK = lh::kept::SheetValues.of(QStringLiteral("S"), QStringLiteral("k"));
// A section of one blank counts as missing and is refused.
const lh::SettingAt kNoSection = lh::kept::SheetValues.of(QStringLiteral(" "), QStringLiteral("k"));
// An empty key is refused in the same way.
const lh::SettingAt kNoKey = lh::kept::SheetValues.of(QStringLiteral("S"), QString());
// Values are stored under the name "Gridwell". The entry is later written under "gridwell" and
// still read, so the case of the app name does not matter.
const lh::SettingsApp& kApp = lh::kept::Gridwell;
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

    s.sheet->SaveValuesToRegistry(kApp, kSheetValues);
    // The stored text is one "name=value" line per field, joined by CRLF. A line break inside a
    // value becomes %CRLF%, a value holding "=" is kept whole, and a checked box is saved as 1.
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("Gridwell"), QStringLiteral("Sheet"), QStringLiteral("Values")),
              QStringLiteral("Owner=Smith\r\nNotes=first line%CRLF%second line\r\nFormula=a=b\r\nAmount=12.5\r\nPaid=1"));

    // Every value is overwritten first, so the checks below can pass only through the restore.
    for (Field* f : fs)
        f->setValue(QStringLiteral("0"));
    s.sheet->GetValuesFromRegistry(kApp, kSheetValues);
    EXPECT_EQ(fs.Item(QStringLiteral("Owner"))->Value(), QVariant(QStringLiteral("Smith")));
    // Each %CRLF% turns back into a real line break.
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
    // Names match in any case ("b" sets B), and unknown names are skipped. A repeated name keeps
    // its last value. A line is split at its first "=", and a line with no "=" gives its whole
    // text as both name and value.
    lh::test::storeSetting(QStringLiteral("gridwell"), QStringLiteral("Sheet"), QStringLiteral("Values"),
                    QStringLiteral("b=one%CRLF%two\r\nUnknown=1\r\nC=first\r\nC=second\r\nx=y=z\r\nWhole"));
    s.sheet->GetValuesFromRegistry(kApp, kSheetValues);
    // A does not appear in the stored text, so it keeps its value.
    EXPECT_EQ(fs.Item(QStringLiteral("A"))->Value(), QVariant(QStringLiteral("keep")));
    EXPECT_EQ(fs.Item(QStringLiteral("B"))->Value(), QVariant(QStringLiteral("one\r\ntwo")));
    EXPECT_EQ(fs.Item(QStringLiteral("C"))->Value(), QVariant(QStringLiteral("second")));
    // "x=y=z" names a field "x", which does not exist, so the field "x=y" keeps its value.
    EXPECT_EQ(fs.Item(QStringLiteral("x=y"))->Value(), QVariant(QStringLiteral("kept")));
    EXPECT_EQ(fs.Item(QStringLiteral("Whole"))->Value(), QVariant(QStringLiteral("Whole")));
}

TEST(SheetSettings, PlaceMustBeGivenAndAnEmptySheetSavesEmptyText)
{
    Sheet s;
    s.sheet->SaveValuesToRegistry(kApp, kNoSection);
    s.sheet->GetValuesFromRegistry(kApp, kNoKey);
    // Both refusals are boxed, in the order of the calls.
    EXPECT_EQ(s.boxes(), (QStringList{"Section is not optional!", "Setting is not optional!"}));
    EXPECT_EQ(s.prompter.lastMessage()->style, lh::vbOKOnly | lh::vbCritical);

    lh::test::storeSetting(QStringLiteral("Gridwell"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("old"));
    s.sheet->SaveValuesToRegistry(kApp, kPlaceK);
    // Saving a sheet with no fields replaces the old entry with empty text, and the "none" default
    // shows the entry is still present.
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("Gridwell"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")), QString());
    s.sheet->GetValuesFromRegistry(kApp, kPlaceK);
    // Reading the empty text adds no fields.
    EXPECT_EQ(s.sheet->Fields().Count(), 0);
}
