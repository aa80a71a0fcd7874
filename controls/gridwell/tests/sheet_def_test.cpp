// Definition text and definition files: the line grammar, the messages, and
// a definition with one field of every type driven through its editors.

#include "sheet_support.h"

#include "controls/gridwell/editors/kocombofield.h"
#include "controls/gridwell/editors/kofileselectorfield.h"
#include "controls/gridwell/editors/kofolderselectorfield.h"
#include "controls/gridwell/editors/komemofield.h"
#include "controls/gridwell/editors/koslidervalue.h"
#include "controls/gridwell/frmmemo.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kosimplecheck.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

using sheettest::Sheet;

namespace {

// Joins the given lines with CRLF and no trailing break, the only line end the definition reader
// splits on; {"A","B"} becomes "A\r\nB".
QString lines(std::initializer_list<const char*> ls)
{
    QStringList out;
    for (const char* l : ls)
        out << QString::fromUtf8(l);
    return out.join(QStringLiteral("\r\n"));
}

// Lists each item of a combo field's list as "text|data", with the data read from Qt::UserRole;
// the field's editor must be a koComboField.
QStringList comboTextsAndData(Field* f)
{
    QStringList out;
    QComboBox* cb = qobject_cast<koComboField*>(f->EditorWidget())->ComboControl();
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i) + QLatin1Char('|') + cb->itemData(i, Qt::UserRole).toString();
    return out;
}

// The message boxed when an end line is reached while the field still lacks a name or a type.
const QString kNoName = QStringLiteral("No FieldName or Type Defined!");

} // namespace

TEST(SheetDef, LineGrammar)
{
    Sheet s;
    // Keywords match in any case and with blanks inside ("ADD FIELD", "END FIELD"), but a setting
    // line is a keyword directly followed by "=", so "TYPE = NUMERIC" is not one.
    s.sheet->ReadDef(lines({
        "FIELDNAMEWIDTH=1200",
        "ROWHEIGHT=330",
        "addfield Owner",
        "TYPE=text",
        "SIZE=10.5",
        "VALUE=a=b",
        "ENDFIELD",
        "ADD FIELD  Second",
        "TYPE = NUMERIC", // not a key line: no type, so the end fails
        "END FIELD",
        "TYPE=NUMERIC",
        "SIZE=11.5",
        "ENABLED=no",
        "END FIELD",
        "ENDFIELD", // outside a field: ignored
        "ADDFIELD First",
        "TYPE=TEXT",
        "ADDFIELD Ignored", // still inside First: not a key, not an end
        "ENABLED=true",
        "ENDFIELD",
        "ADDFIELD",
        "TYPE=TEXT",
        "ENDFIELD",
        "ADDFIELD Open", // dropped at the end of the text
        "TYPE=TEXT",
    }));
    Fields& fs = s.sheet->Fields();
    // The three are Owner, Second and First. The nameless field's end fails, and Open never
    // reaches an end. A failed end leaves Second open, so the lines after it still set Second.
    ASSERT_EQ(fs.Count(), 3);
    EXPECT_EQ(s.sheet->FieldNameWidth(), 1200);
    EXPECT_EQ(s.sheet->RowHeight(), 330);
    EXPECT_EQ(fs.Item(1)->Name(), QStringLiteral("Owner"));
    // SIZE rounds a half to the even neighbour: 10.5 gives 10 here, while 11.5 gives 12 for
    // Second.
    EXPECT_EQ(fs.Item(1)->Size(), 10);
    // The setting is cut at its next "=", so "VALUE=a=b" gives "a".
    EXPECT_EQ(fs.Item(1)->Value(), QVariant(QStringLiteral("a")));
    // Owner has no ENABLED line, so it keeps the enabled default.
    EXPECT_TRUE(fs.Item(1)->Enabled());
    EXPECT_EQ(fs.Item(2)->Name(), QStringLiteral("Second"));
    EXPECT_EQ(fs.Item(2)->FieldType(), ftNumeric);
    EXPECT_EQ(fs.Item(2)->Size(), 12);
    // NUMERIC, 11.5 and no were all read after the failed END FIELD, while Second was still open.
    EXPECT_FALSE(fs.Item(2)->Enabled());
    EXPECT_EQ(fs.Item(3)->Name(), QStringLiteral("First"));
    // ENABLED=true lands on First because the inner ADDFIELD line is read neither as a setting nor
    // as an end.
    EXPECT_TRUE(fs.Item(3)->Enabled());
    // One box comes from Second's first end, reached before any valid TYPE line. The other comes
    // from the ADDFIELD line with no name.
    EXPECT_EQ(s.boxes(), (QStringList{kNoName, kNoName}));
    // Each of these boxes is a critical, OK-only message titled with the control's name.
    EXPECT_EQ(s.prompter.lastMessage()->style, lh::vbOKOnly | lh::vbCritical);
    EXPECT_EQ(s.prompter.lastMessage()->title, QStringLiteral("koPropertyControl"));
}

TEST(SheetDef, LoneLineFeedsWrongTypesAndTabs)
{
    Sheet s;
    // A lone LF does not end a line: the whole text is one line.
    s.sheet->ReadDef(QStringLiteral("ADDFIELD A\nTYPE=TEXT\nENDFIELD"));
    // With no CRLF the three keywords form a single line, which starts no field.
    EXPECT_EQ(s.sheet->Fields().Count(), 0);

    // The bogus TYPE is boxed and leaves A without a type, so A's first end fails. The later
    // TYPE=checkbox, whose case does not matter, then lets the second end add A.
    s.sheet->ReadDef(lines({"ADDFIELD A", "TYPE=Bogus", "ENDFIELD", "TYPE=checkbox", "ENDFIELD"}));
    ASSERT_EQ(s.sheet->Fields().Count(), 1);
    EXPECT_EQ(s.sheet->Fields().Item(1)->FieldType(), ftCheckBox);
    // The rejected type is shown upper-cased, followed by the list of accepted types.
    EXPECT_EQ(s.boxes().first(), QStringLiteral("FldType: BOGUS Not Valid \r\n\r\nMust be "
                                                 "TEXT,NUMERIC,CHECKBOX,COMBO,DATE,SLIDER,FILESELECTOR,FOLDERSELECTOR,MEMO"));
    EXPECT_EQ(s.prompter.asked.first().title, QStringLiteral("Invalid Field Type"));

    // A tab and blanks before a keyword: ReadDef keeps the blanks, the
    // cleaning of AddFieldByDefString removes the tab first.
    const QString indented = lines({"\t  ADDFIELD B", "\t  TYPE=TEXT", "\t  ENDFIELD"});
    s.sheet->ReadDef(indented);
    // The count is still 1, only A: the indented lines start with blanks and are not taken as
    // keywords.
    EXPECT_EQ(s.sheet->Fields().Count(), 1);
    // Leading empty lines and a trailing CRLF are tolerated, and B is read once the cleaning
    // strips the tab and the blanks.
    Field* b = s.sheet->AddFieldByDefString(QStringLiteral("\r\n\r\n") + indented + QStringLiteral("\r\n"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Name(), QStringLiteral("B"));
}

TEST(SheetDef, AddFieldByDefStringReturnsTheLastAndARefusedFieldIsSkippedOrEndsTheReading)
{
    // The source text carried by the error report; s.reports counts the reports that carry it.
    const QString readDef = QStringLiteral("Sub 'ReadDef' of User Control 'koPropertyControl'");
    Sheet s;
    // When the text holds several fields, the returned field is the last one added.
    Field* second = s.sheet->AddFieldByDefString(
        lines({"ADDFIELD One", "TYPE=TEXT", "ENDFIELD", "ADDFIELD Two", "TYPE=TEXT", "ENDFIELD"}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Name(), QStringLiteral("Two"));

    // A name in use that needs nothing further: the duplicate message, and
    // the reading goes on with the next field.
    s.sheet->ReadDef(lines({"ADDFIELD One", "TYPE=TEXT", "ENDFIELD", "ADDFIELD Three", "TYPE=COMBO", "ENDFIELD"}));
    EXPECT_EQ(s.boxes().last(), QStringLiteral("Field: One already exists in Fields Collection!"));
    // The fields are One, Two and Three: the duplicate One was skipped and Three was added after
    // it.
    ASSERT_EQ(s.sheet->Fields().Count(), 3);
    // A combo with no item block gets an empty list.
    EXPECT_TRUE(comboTextsAndData(s.sheet->Fields().Item(3)).isEmpty());
    // A skipped duplicate raises no error report.
    EXPECT_EQ(s.reports(readDef), 0);

    // A name in use with a setting left for it: the duplicate message, then
    // the error report, which ends the reading (Four is never read).
    const std::initializer_list<const char*> cases[] = {
        {"TYPE=TEXT", "ENABLED=no"},
        {"TYPE=COMBO", "ADDCOMBOITEMS", "x", "ENDCOMBOITEMS"},
        {"TYPE=SLIDER", "MAX=9"},
        {"TYPE=FILESELECTOR", "TITLE=Pick"},
    };
    // Running total, since each case must add exactly one report.
    int reports = 0;
    for (const auto& settings : cases) {
        // "ONE" collides with the existing "One", so name matching ignores case.
        QStringList text{QStringLiteral("ADDFIELD ONE")};
        for (const char* l : settings)
            text << QString::fromUtf8(l);
        text << QStringLiteral("ENDFIELD") << QStringLiteral("ADDFIELD Four") << QStringLiteral("TYPE=TEXT")
             << QStringLiteral("ENDFIELD");
        // The call returns null because the reading stops before Four. Each case prints its second
        // setting line so a failure names the case.
        EXPECT_EQ(s.sheet->AddFieldByDefString(text.join(QStringLiteral("\r\n"))), nullptr) << settings.begin()[1];
        const QStringList boxes = s.boxes();
        // The duplicate message is not the last box: in each case one more box follows it.
        ASSERT_GE(boxes.size(), 2);
        EXPECT_EQ(boxes[boxes.size() - 2], QStringLiteral("Field: ONE already exists in Fields Collection!"));
        EXPECT_EQ(s.reports(readDef), ++reports) << settings.begin()[1];
        // Four is never added, so the count stays at 3.
        EXPECT_EQ(s.sheet->Fields().Count(), 3) << settings.begin()[1];
        // The ENABLED=no meant for the refused ONE never reaches the existing One.
        EXPECT_TRUE(s.sheet->Fields().Item(1)->Enabled());
    }
}

TEST(SheetDef, ComboItemBlocks)
{
    Sheet s;
    // Items without "=" get negative data numbered -1, -2 and so on. The count goes on across
    // every field of the sheet: Colour gets -1 and -2, and the later blocks continue from -3.
    s.sheet->ReadDef(lines({
        "ADDFIELD Colour", "TYPE=COMBO", "VALUE=Green", "ADDCOMBOITEMS", "Red", "Green", "VALUE=Green",
        "ENDCOMBOITEMS", "ENDFIELD",
        "ADDFIELD Code", "TYPE=COMBO", "VALUE=A1", "ADDCOMBOITEMS", "A1 = Code=One", "12=Twelve", "ENDCOMBOITEMS",
        "ENDFIELD",
        // An item block inside a text field passes its items to the next combo.
        "ADDFIELD Note", "TYPE=TEXT", "ADDCOMBOITEMS", "Carried", "ENDCOMBOITEMS", "ENDFIELD",
        "ADDFIELD Later", "TYPE=COMBO", "ENDFIELD",
        // A block left open takes the end line as an item.
        "ADDFIELD Open", "TYPE=COMBO", "ADDCOMBOITEMS", "Only", "ENDFIELD",
    }));
    Fields& fs = s.sheet->Fields();
    ASSERT_EQ(fs.Count(), 5);
    Field* colour = fs.Item(QStringLiteral("Colour"));
    // The VALUE=Green line inside the block does not become an item.
    EXPECT_EQ(comboTextsAndData(colour), (QStringList{"Red|-1", "Green|-2"}));
    EXPECT_FALSE(qobject_cast<koComboField*>(colour->EditorWidget())->UseItemData());
    EXPECT_EQ(colour->Value().toString(), QStringLiteral("Green"));

    Field* code = fs.Item(QStringLiteral("Code"));
    // A keyed item is split at its first "=". The text loses the blank before "Code=One", a key
    // that is not a number gives data 0, and "12" gives 12.
    EXPECT_EQ(comboTextsAndData(code), (QStringList{"Code=One|0", "Twelve|12"}));
    // The key keeps its trailing blank.
    EXPECT_EQ(code->DropDownValues().Item(1)->Key, QStringLiteral("A1 "));

    // The block read inside the text field Note shows up in Later's list.
    EXPECT_EQ(comboTextsAndData(fs.Item(QStringLiteral("Later"))), (QStringList{"Carried|-3"}));
    // Open is still among the five fields, with ENDFIELD taken as one of its items.
    EXPECT_EQ(comboTextsAndData(fs.Item(QStringLiteral("Open"))), (QStringList{"Only|-4", "ENDFIELD|-5"}));
}

TEST(SheetDef, FieldSettingsByTypeKeepTheirCase)
{
    Sheet s;
    // Type names match in any case, while TITLE, INITDIR and FILTER keep the case they were given.
    s.sheet->ReadDef(lines({
        "ADDFIELD Level", "TYPE=SLIDER", "MIN=5", "MAX=40", "VALUE=6.5", "ENDFIELD",
        "ADDFIELD Due", "TYPE=date", "MIN=1/1/2026", "MAX=12/31/2026", "VALUE=3/4/2026", "ENDFIELD",
        "ADDFIELD Import", "TYPE=FileSelector", "TITLE=Pick The File", "INITDIR=/srv/Imports",
        "FILTER=Text Files (*.txt)|*.txt", "ENDFIELD",
        "ADDFIELD Folder", "TYPE=FOLDERSELECTOR", "TITLE=Where", "INITDIR=/srv/Out", "ENDFIELD",
    }));
    Fields& fs = s.sheet->Fields();
    ASSERT_EQ(fs.Count(), 4);
    auto* slider = qobject_cast<koSliderValue*>(fs.Item(1)->EditorWidget());
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->Min(), 5);
    EXPECT_EQ(slider->Max(), 40);
    // The value 6.5 rounds half to even, giving 6.
    EXPECT_EQ(slider->IntValue(), 6);
    // Date settings are read month first.
    EXPECT_EQ(fs.Item(2)->ValueDate()->date(), QDate(2026, 3, 4));
    EXPECT_EQ(fs.Item(2)->ValueDate()->minimumDate(), QDate(2026, 1, 1));
    EXPECT_EQ(fs.Item(2)->ValueDate()->maximumDate(), QDate(2026, 12, 31));
    EXPECT_EQ(fs.Item(3)->Title(), QStringLiteral("Pick The File"));
    EXPECT_EQ(fs.Item(3)->InitDir(), QStringLiteral("/srv/Imports"));
    EXPECT_EQ(fs.Item(3)->Filter(), QStringLiteral("Text Files (*.txt)|*.txt"));
    EXPECT_EQ(fs.Item(4)->InitDir(), QStringLiteral("/srv/Out"));
    EXPECT_EQ(fs.Item(1)->Title(), QString()); // no selector, reads empty

    fs.Item(1)->setValue(QStringLiteral("7.5"));
    // 7.5 rounds to 8, its even neighbour, just as 6.5 went to 6.
    EXPECT_EQ(slider->IntValue(), 8);
}

TEST(SheetDef, DefinitionFiles)
{
    Sheet s;
    lh::test::ScratchDir dir;
    // The header is the file's first line, and the body follows after a CRLF.
    const QByteArray body = "\r\nADDFIELD Owner\r\nTYPE=TEXT\r\nENDFIELD\r\n";
    // This header is lower case and still matches.
    const QString good = dir.write(QStringLiteral("good.def"), "property control definition file" + body);
    // This header has a trailing blank, which makes the format check fail.
    const QString blank = dir.write(QStringLiteral("blank.def"), "Property Control Definition File " + body);
    const QString missing = dir.path(QStringLiteral("Missing.def"));

    s.sheet->LoadDefFile(missing);
    s.sheet->LoadDefFile(blank);
    // The missing file and the mismatched header each box a message ending with the path, and
    // neither adds a field.
    EXPECT_EQ(s.boxes(), (QStringList{
                             QStringLiteral("Can't Open koProperty Control Definition file.\r\n\r\n") + missing,
                             QStringLiteral("Can't Open koProperty Control Definition file.\r\n\r\nFile Format Does not Match!\r\n\r\n") + blank,
                         }));
    EXPECT_EQ(s.sheet->Fields().Count(), 0);
    s.sheet->LoadDefFile(good);
    ASSERT_EQ(s.sheet->Fields().Count(), 1);
    EXPECT_EQ(s.sheet->Fields().Item(1)->Name(), QStringLiteral("Owner"));
}

// One field of every type built from definition text; an edit in each
// editor raises the field's Changed and then the sheet's, with the new value.
TEST(SheetDef, EveryTypeReportsEditsInOrder)
{
    Sheet s(4000, 5000);
    lh::test::ScratchDir dir;
    // A real file for the scripted file dialog to hand back.
    const QString file = dir.write(QStringLiteral("levy.txt"), "x");
    s.sheet->ReadDef(lines({
        "ADDFIELD Text", "TYPE=TEXT", "ENDFIELD",
        "ADDFIELD Numeric", "TYPE=NUMERIC", "ENDFIELD",
        "ADDFIELD Check", "TYPE=CHECKBOX", "ENDFIELD",
        "ADDFIELD Combo", "TYPE=COMBO", "ADDCOMBOITEMS", "1=One", "2=Two", "ENDCOMBOITEMS", "ENDFIELD",
        "ADDFIELD Date", "TYPE=DATE", "VALUE=6/1/2026", "ENDFIELD",
        "ADDFIELD Slider", "TYPE=SLIDER", "MAX=10", "ENDFIELD",
        "ADDFIELD File", "TYPE=FILESELECTOR", "ENDFIELD",
        "ADDFIELD Folder", "TYPE=FOLDERSELECTOR", "ENDFIELD",
        "ADDFIELD Memo", "TYPE=MEMO", "ENDFIELD",
    }));
    Fields& fs = s.sheet->Fields();
    ASSERT_EQ(fs.Count(), 9);
    // Every type gets an editor widget, the selectors and the memo included.
    for (Field* f : fs)
        ASSERT_TRUE(f->EditorWidget()) << f->Name().toStdString();

    QStringList heard;
    // Each field's Changed is recorded as "name=value" and the sheet's as "sheet name", so heard
    // shows the order of the two signals.
    for (Field* f : fs)
        QObject::connect(f, &Field::Changed, [&heard, f](const QVariant& v) {
            heard << f->Name() + QLatin1Char('=') + gw::textOf(v);
        });
    QObject::connect(s.sheet, &koPropertyControl::Changed, [&heard](Field* f) { heard << QStringLiteral("sheet ") + f->Name(); });
    // Checks that the last two entries are the field's change followed by the sheet's, then clears
    // heard for the next editor.
    auto expectPair = [&heard](const QString& field, const QString& value) {
        ASSERT_GE(heard.size(), 2) << field.toStdString();
        EXPECT_EQ(heard.at(heard.size() - 2), field + QLatin1Char('=') + value);
        EXPECT_EQ(heard.last(), QStringLiteral("sheet ") + field);
        heard.clear();
    };

    QTest::keyClicks(fs.Item(1)->ValueTextBox(), QStringLiteral("z"));
    expectPair(QStringLiteral("Text"), QStringLiteral("z"));
    QTest::keyClicks(fs.Item(2)->ValueNumeric(), QStringLiteral("5"));
    expectPair(QStringLiteral("Numeric"), QStringLiteral("5"));
    fs.Item(3)->ValueCheckBox()->checkBox()->click();
    // Checking the box reports 1.
    expectPair(QStringLiteral("Check"), QStringLiteral("1"));

    QComboBox* cb = qobject_cast<koComboField*>(fs.Item(4)->EditorWidget())->ComboControl();
    cb->setFocus();
    // Cleared so that only what the key press raises is checked.
    heard.clear();
    QTest::keyClick(cb, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_FALSE(heard.isEmpty());
    // The value after Down is not fixed here; it only has to match what was reported and be
    // non-empty.
    expectPair(QStringLiteral("Combo"), fs.Item(4)->Value().toString());
    EXPECT_FALSE(fs.Item(4)->Value().toString().isEmpty());

    QDateEdit* dp = fs.Item(5)->ValueDate();
    dp->setFocus();
    dp->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(dp, Qt::Key_Up);
    // Up on the day section moves the date one day forward, and the reported value is
    // month/day/year text.
    expectPair(QStringLiteral("Date"), QStringLiteral("6/2/2026"));

    QSlider* slider = qobject_cast<koSliderValue*>(fs.Item(6)->EditorWidget())->slider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCoreApplication::processEvents();
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.last(), QStringLiteral("sheet Slider"));
    // With MAX=10 and no MIN, Right moves the slider one step, to 1.
    EXPECT_EQ(fs.Item(6)->Value(), QVariant(1));
    heard.clear();

    // The scripted prompter answers the next file dialog with this path instead of showing a
    // dialog.
    s.prompter.answerFile(file);
    qobject_cast<koFileSelectorField*>(fs.Item(7)->EditorWidget())->browseButton()->click();
    QCoreApplication::processEvents();
    expectPair(QStringLiteral("File"), file);

    s.prompter.answerFile(dir.path());
    // The folder row's browse button is found as its first push button.
    fs.Item(8)->EditorWidget()->findChild<QPushButton*>()->click();
    QCoreApplication::processEvents();
    expectPair(QStringLiteral("Folder"), dir.path());

    {
        // ModalCheck runs the lambda when a frmMemo opens modally; the lambda sets the new text
        // and closes the window, and memo.ran() confirms the window opened.
        lh::test::ModalCheck memo(
            [](QWidget* w) {
                static_cast<frmMemo*>(w)->setValue(QStringLiteral("first\r\nsecond"));
                w->close();
            },
            lh::test::ModalCheck::Of<frmMemo>());
        fs.Item(9)->EditorWidget()->findChild<QPushButton*>()->click();
        EXPECT_TRUE(memo.ran());
    }
    QCoreApplication::processEvents();
    expectPair(QStringLiteral("Memo"), QStringLiteral("first\r\nsecond"));
}

// Tab walks through the file, folder and memo rows: each browse button
// opens its dialog once and then lets the focus go on.
TEST(SheetDef, TabMovesThroughDialogRowsWithoutATrap)
{
    Sheet s(4000, 5000);
    s.sheet->ReadDef(lines({
        "ADDFIELD Start", "TYPE=TEXT", "ENDFIELD",
        "ADDFIELD File", "TYPE=FILESELECTOR", "ENDFIELD",
        "ADDFIELD Folder", "TYPE=FOLDERSELECTOR", "ENDFIELD",
        "ADDFIELD Memo", "TYPE=MEMO", "ENDFIELD",
        "ADDFIELD End", "TYPE=TEXT", "ENDFIELD",
    }));
    Fields& fs = s.sheet->Fields();
    ASSERT_EQ(fs.Count(), 5);
    int memoWindows = 0;
    // Every 5 ms this closes any memo window that is the active modal widget and counts it, so the
    // memo row's dialog cannot stall the Tab loop.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&memoWindows] {
        if (auto* w = qobject_cast<frmMemo*>(QApplication::activeModalWidget())) {
            ++memoWindows;
            w->close();
        }
    });
    closer.start();
    s.window.activateWindow();
    fs.Item(1)->ValueTextBox()->setFocus();
    QCoreApplication::processEvents();
    // The walk is bounded at 12 steps, so a focus that never reaches End's text box fails the test
    // instead of looping.
    for (int i = 0; i < 12 && QApplication::focusWidget() != fs.Item(5)->ValueTextBox(); ++i) {
        if (!QApplication::focusWidget()) {
            // The desktop gives the window back after a dialog; that alone
            // opens nothing.
            s.window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
            continue;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), fs.Item(5)->ValueTextBox());
    int fileDialogs = 0;
    for (const auto& a : s.prompter.asked)
        if (a.kind == QLatin1String("file"))
            ++fileDialogs;
    EXPECT_EQ(fileDialogs, 2); // the file and the folder dialog, once each
    // Exactly one memo window opens over the whole walk.
    EXPECT_EQ(memoWindows, 1);
}

// A sheet given a font larger than the program's once its rows are made: a
// combo row's list drops down in the box's font, its lines as high as that
// font's, as the box shows its choice.
TEST(SheetDef, AComboRowsListDropsDownInTheSheetsFont)
{
    Sheet s(6000, 6000);
    QFont big = QApplication::font();
    big.setPointSizeF(16);
    s.sheet->ReadDef(lines({"ADDFIELD Colour", "TYPE=COMBO", "ADDCOMBOITEMS", "Red", "Green", "Blue", "ENDCOMBOITEMS",
                            "ENDFIELD"}));
    // The font is set after ReadDef, once the combo row already exists.
    s.sheet->setSheetFont(big);
    ASSERT_EQ(s.sheet->Fields().Count(), 1);
    QComboBox* box = qobject_cast<koComboField*>(s.sheet->Fields().Item(1)->EditorWidget())->ComboControl();
    ASSERT_EQ(box->font().pointSizeF(), 16);
    box->setFocus();
    // F4 opens the combo's list.
    QTest::keyClick(box, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
    QAbstractItemView* list = box->view();
    EXPECT_EQ(list->font().pointSizeF(), 16);
    // The first row must be at least as tall as one line of the 16-point font.
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).height(), QFontMetrics(big).height());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}
