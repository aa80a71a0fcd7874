// The property sheet itself: row construction and layout in twips, scrolling,
// the name column, field values per type, the Changed order, focus, keys and
// the Fields collection.

#include "sheet_support.h"

#include "controls/gridwell/editors/kofieldeditor.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kosimplecheck.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using sheettest::Sheet;

namespace {

// Tests for the koPropertyControl property sheet. They cover: row widget naming and twip geometry;
// scrolling and hidden rows; name column width and row height; per-type value writing; the
// field-then-sheet Changed order; key filtering and arrow navigation; focus highlighting and
// descriptions; the koSimpleCheck control; the Fields and DropDownValues collections; and saving
// and loading designer settings. rowNumber reads the number that a row's widget names end with,
// and tw gives a widget's geometry in twips. Each test builds its own Sheet, adds fields through
// Fields().Add, and checks widgets, reports and message boxes through the Sheet helpers.
int rowNumber(const QWidget* w, const char* prefix)
{
    // The prefix length is skipped and the rest is read as an int. For example, "FieldName12" with
    // prefix "FieldName" gives 12; a non-numeric rest gives 0.
    return w->objectName().mid(int(qstrlen(prefix))).toInt();
}

QRectF tw(const QWidget* w) { return gw::twipGeometry(w); }

} // namespace

TEST(SheetRows, NamesGeometryAndNumbering)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* a = fs.Add(QStringLiteral("Owner"), ftText);
    Field* b = fs.Add(QStringLiteral("Rate"), ftNumeric);
    Field* c = fs.Add(QStringLiteral("Due"), ftDate);
    ASSERT_TRUE(a && b && c);

    // The base number is read from the first row rather than assumed. Every widget of a row shares
    // the row's number, and each Add raises it by one.
    const int n = rowNumber(a->FieldNameControl(), "FieldName");
    EXPECT_EQ(a->ValueTextBox()->objectName(), QStringLiteral("TextBox%1").arg(n));
    EXPECT_EQ(b->FieldNameControl()->objectName(), QStringLiteral("FieldName%1").arg(n + 1));
    EXPECT_EQ(b->ValueNumeric()->objectName(), QStringLiteral("Numeric%1").arg(n + 1));
    EXPECT_EQ(c->ValueDate()->objectName(), QStringLiteral("DTPicker%1").arg(n + 2));

    // Rows overlap by 15 twips; editors overlap the name column by 25.
    EXPECT_EQ(tw(a->FieldNameControl()), QRectF(0, 0, 750, 315));
    // The row pitch is 300, which is the 315 row height minus the 15-twip overlap, so rows start
    // at 0, 300 and 600.
    EXPECT_EQ(tw(b->FieldNameControl()).top(), 300);
    EXPECT_EQ(tw(c->FieldNameControl()).top(), 600);
    // The editor starts at 725, which is the 750 name width minus the 25-twip overlap.
    EXPECT_EQ(tw(a->ValueTextBox()), QRectF(725, 0, 3290, 315));
    EXPECT_EQ(tw(c->ValueDate()).width(), 3300);
    // The name box shows the name with a leading space, while Name() returns it without one.
    EXPECT_EQ(a->FieldNameControl()->text(), QStringLiteral(" Owner"));
    EXPECT_EQ(a->Name(), QStringLiteral("Owner"));
    EXPECT_FALSE(a->FieldNameControl()->focusPolicy() & Qt::TabFocus);

    // Clearing does not restart the numbering, and the rows' widgets go.
    fs.Clear();
    // Widget counts are checked only after flushDeletes, which the Remove test shows is when
    // removed rows' widgets actually disappear.
    sheettest::flushDeletes();
    EXPECT_EQ(s.sheet->findChildren<QLineEdit*>().size(), 0);
    Field* d = fs.Add(QStringLiteral("Again"), ftText);
    // Numbering goes on from n+3 even after Clear, but the first new row is placed at the top
    // again.
    EXPECT_EQ(rowNumber(d->FieldNameControl(), "FieldName"), n + 3);
    EXPECT_EQ(tw(d->FieldNameControl()).top(), 0);
}

TEST(SheetRows, NarrowSheetLeavesTheEditorHidden)
{
    Sheet s(3000, 900); // narrower than name column + scroll bar + 40
    Field* f = s.sheet->Fields().Add(QStringLiteral("Owner"), ftText, 0, QStringLiteral("x"));
    ASSERT_TRUE(f);
    // Adding the field into a sheet this narrow gives one AddTextBox report, yet the field still
    // gets its editor, left hidden.
    EXPECT_EQ(s.reports(QStringLiteral("Function 'AddTextBox' of User Control 'koPropertyControl'")), 1);
    ASSERT_TRUE(f->ValueTextBox());
    EXPECT_TRUE(f->ValueTextBox()->isHidden());
    // The later full layout clamps the width at 0.
    s.sheet->Refresh(true);
    EXPECT_EQ(tw(f->ValueTextBox()).width(), 0);
}

TEST(SheetLayout, ScrollRangeHiddenRowsAndFirstRow)
{
    Sheet s(1575);
    Fields& fs = s.sheet->Fields();
    for (int i = 0; i < 10; ++i)
        fs.Add(QStringLiteral("F%1").arg(i), ftText);
    s.sheet->Refresh(true);
    QScrollBar* bar = s.child<QScrollBar>(QStringLiteral("VScroll1"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(s.sheet->laidOutRows(), 10);
    // 10 rows at a 300 pitch give an inner height of 3000.
    EXPECT_EQ(s.sheet->innerHeight(), 3000);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->maximum(), 6);
    bar->setValue(6);
    // A bar value of 6 shifts the inner area up by 6 × 300 = 1800.
    EXPECT_EQ(s.sheet->innerTop(), -1800);
    EXPECT_EQ(s.sheet->FirstRow(), 6);

    // FirstRow moves the rows but leaves the bar where it is.
    s.sheet->setFirstRow(2);
    EXPECT_EQ(s.sheet->innerTop(), -600);
    EXPECT_EQ(bar->value(), 6);

    // A hidden row takes no space at the next full layout.
    fs.Item(2)->setVisible(false);
    s.sheet->Refresh(true);
    // With row 2 hidden, nine rows are laid out and row 3 moves up to 300. The scroll maximum
    // drops by one.
    EXPECT_EQ(s.sheet->laidOutRows(), 9);
    EXPECT_EQ(tw(fs.Item(3)->FieldNameControl()).top(), 300);
    EXPECT_EQ(bar->maximum(), 5);

    // An empty sheet disables the bar.
    fs.Clear();
    EXPECT_EQ(s.sheet->laidOutRows(), 0);
    EXPECT_EQ(s.sheet->innerHeight(), 0);
    EXPECT_FALSE(bar->isEnabled());
}

TEST(SheetLayout, NameColumnWidthAndRowHeight)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* a = fs.Add(QStringLiteral("Short"), ftText);
    Field* b = fs.Add(QStringLiteral("A much longer name"), ftText);

    // Scroll bar 255 + width may equal the sheet's width, not exceed it.
    s.sheet->setFieldNameWidth(4335 - 255 + 1);
    EXPECT_EQ(s.sheet->FieldNameWidth(), 750);
    s.sheet->setFieldNameWidth(4335 - 255);
    EXPECT_EQ(s.sheet->FieldNameWidth(), 4080);
    EXPECT_EQ(tw(a->ValueTextBox()).width(), 0);

    const QFontMetrics fm(s.sheet->font());
    s.sheet->AutoSizeFieldNameWidths();
    // The expected width is the longest name's pixel advance, converted to twips and multiplied by
    // 1.2.
    const double expected = lh::pixelsToTwips(fm.horizontalAdvance(b->Name())) * 1.2;
    EXPECT_DOUBLE_EQ(s.sheet->FieldNameWidth(), expected);
    EXPECT_DOUBLE_EQ(tw(b->FieldNameControl()).width(), expected);

    // A row height of 15 twips or less is refused; a good one waits for the
    // next full layout, and editors keep their height.
    s.sheet->setRowHeight(15);
    EXPECT_EQ(s.sheet->RowHeight(), 315);
    EXPECT_EQ(s.reports(QStringLiteral("Property 'RowHeight' of User Control 'koPropertyControl'")), 1);
    s.sheet->setRowHeight(405);
    EXPECT_EQ(tw(b->FieldNameControl()).height(), 315);
    s.sheet->Refresh(true);
    EXPECT_EQ(tw(b->FieldNameControl()), QRectF(0, 390, expected, 405));
    EXPECT_EQ(tw(b->ValueTextBox()).height(), 315);

    s.sheet->setFieldNameBackColor(0x0000FF00);
    EXPECT_EQ(a->FieldNameControl()->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST(SheetValues, WritingValuesPerType)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* num = fs.Add(QStringLiteral("Num"), ftNumeric);
    Field* txt = fs.Add(QStringLiteral("Txt"), ftText);
    Field* chk = fs.Add(QStringLiteral("Chk"), ftCheckBox);

    EXPECT_EQ(num->ValueNumeric()->text(), QStringLiteral("0")); // added without a value
    const struct {
        const char* in;
        const char* shown;
    } numeric[] = {{"12abc", "12"}, {"abc", "0"}, {"3.50", "3.5"}, {" -4", "-4"}};
    for (const auto& c : numeric) {
        num->setValue(QString::fromLatin1(c.in));
        EXPECT_EQ(num->ValueNumeric()->text(), QLatin1String(c.shown)) << c.in;
        EXPECT_EQ(num->Value().toDouble(), QString::fromLatin1(c.shown).toDouble()) << c.in;
    }

    txt->setValue(QStringLiteral("before"));
    txt->setValue(true); // a Boolean is stored, the box left alone
    EXPECT_EQ(txt->ValueTextBox()->text(), QStringLiteral("before"));
    EXPECT_EQ(txt->Value(), QVariant(true));
    // An int is both shown and stored as its text, "42".
    txt->setValue(42);
    EXPECT_EQ(txt->ValueTextBox()->text(), QStringLiteral("42"));
    EXPECT_EQ(txt->Value(), QVariant(QStringLiteral("42")));
    txt->setValue(QVariant::fromValue(-9L)); // every number type shows (long once left the box alone)
    EXPECT_EQ(txt->ValueTextBox()->text(), QStringLiteral("-9"));

    const struct {
        const char* in;
        int ticked;
    } checks[] = {{" true ", 1}, {"0", 0}, {"yes", 0}, {"TRUE", 1}, {"-1", 1}, {"", 0}};
    for (const auto& c : checks) {
        chk->setValue(QString::fromLatin1(c.in));
        EXPECT_EQ(chk->ValueCheckBox()->Value(), c.ticked) << c.in;
        EXPECT_EQ(gw::val(gw::textOf(chk->Value())) != 0, c.ticked == 1) << c.in;
    }

    // The type is set once.
    txt->setFieldType(ftNumeric);
    EXPECT_EQ(txt->FieldType(), ftText);
    EXPECT_TRUE(s.boxes().contains(QStringLiteral("Field:Txt\r\nCan't Change Field Type once it has already been set!")));
    EXPECT_EQ(s.prompter.lastMessage()->title, QStringLiteral("Gridwell"));
}

TEST(SheetValues, DateFieldLimitsAndNonDates)
{
    Sheet s;
    Field* d = s.sheet->Fields().Add(QStringLiteral("Due"), ftDate);
    // The date is read month first, so "12/1/2026" is 1 December.
    d->setValue(QStringLiteral("12/1/2026"));
    EXPECT_EQ(d->ValueDate()->date(), QDate(2026, 12, 1));
    d->setValue(QStringLiteral("not a date")); // stored, picker unchanged
    EXPECT_EQ(d->ValueDate()->date(), QDate(2026, 12, 1));
    EXPECT_EQ(d->Value(), QVariant(QStringLiteral("not a date")));
    d->setMax(QStringLiteral("11/15/2026"));
    EXPECT_EQ(d->ValueDate()->maximumDate(), QDate(2026, 11, 15));
    // An unparsable Min is stored as given.
    d->setMin(QStringLiteral("nonsense"));
    EXPECT_EQ(d->Min(), QVariant(QStringLiteral("nonsense")));
}

TEST(SheetEvents, EditsRaiseFieldThenSheetChanged)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* txt = fs.Add(QStringLiteral("Owner"), ftText);
    Field* num = fs.Add(QStringLiteral("Amount"), ftNumeric);
    Field* chk = fs.Add(QStringLiteral("Paid"), ftCheckBox);
    QStringList heard;
    for (Field* f : fs)
        QObject::connect(f, &Field::Changed, [&heard, f](const QVariant& v) {
            heard << QStringLiteral("field %1=%2").arg(f->Name(), gw::textOf(v));
        });
    QObject::connect(s.sheet, &koPropertyControl::Changed,
                     [&heard](Field* f) { heard << QStringLiteral("sheet %1").arg(f->Name()); });

    txt->ValueTextBox()->setFocus();
    // Each keystroke raises the field's Changed with the text so far, and then the sheet's
    // Changed.
    QTest::keyClicks(txt->ValueTextBox(), QStringLiteral("Al"));
    EXPECT_EQ(heard, (QStringList{"field Owner=A", "sheet Owner", "field Owner=Al", "sheet Owner"}));

    heard.clear();
    num->ValueNumeric()->setFocus();
    // selectAll makes the typed 7 replace the initial 0. The value is stored as a double.
    num->ValueNumeric()->selectAll();
    QTest::keyClicks(num->ValueNumeric(), QStringLiteral("7"));
    EXPECT_EQ(heard, (QStringList{"field Amount=7", "sheet Amount"}));
    EXPECT_EQ(num->Value().typeId(), QMetaType::Double);

    heard.clear();
    // A click on the surface beside the box also toggles it, and the value is stored as the int 1.
    QTest::mouseClick(chk->ValueCheckBox(), Qt::LeftButton, {}, QPoint(2, 2)); // beside the box
    EXPECT_EQ(heard, (QStringList{"field Paid=1", "sheet Paid"}));
    EXPECT_EQ(chk->Value(), QVariant(1));

    // Not raised while a designer shows the sheet.
    heard.clear();
    // With userMode off, the field still raises Changed but the sheet does not.
    s.sheet->userMode = false;
    txt->setValue(QStringLiteral("x"));
    EXPECT_EQ(heard, (QStringList{"field Owner=x"}));
}

TEST(SheetKeys, NumericFilterSizeLimitAndArrows)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* txt = fs.Add(QStringLiteral("Code"), ftText, 3);
    Field* num = fs.Add(QStringLiteral("Amount"), ftNumeric);
    Field* chk = fs.Add(QStringLiteral("Flag"), ftCheckBox);
    QLineEdit* box = num->ValueNumeric();
    box->setFocus();
    box->setText(QStringLiteral("3.5"));
    box->setCursorPosition(1);
    // "3.5" has its cursor after the 3, so a '-' that is not at the start, a second '.', and an
    // 'x' are all refused. A '-' at position 0 is then accepted, giving "-3.5". "2" makes "-3.52",
    // and two Backspaces leave "-3.".
    QTest::keyClicks(box, QStringLiteral("-.x"));
    EXPECT_EQ(box->text(), QStringLiteral("3.5"));
    box->setCursorPosition(0);
    QTest::keyClicks(box, QStringLiteral("-"));
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("2"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("-3."));

    // Size limits typing and pasting, never a value written by code.
    QLineEdit* code = txt->ValueTextBox();
    code->setFocus();
    // Size 3 cuts typing at "ABC". A value written by setValue is kept at full length, and Delete
    // still edits it.
    QTest::keyClicks(code, QStringLiteral("ABCDE"));
    EXPECT_EQ(code->text(), QStringLiteral("ABC"));
    txt->setValue(QStringLiteral("LONGER TEXT"));
    EXPECT_EQ(code->text(), QStringLiteral("LONGER TEXT"));
    code->setCursorPosition(0);
    QTest::keyClick(code, Qt::Key_Delete);
    EXPECT_EQ(code->text(), QStringLiteral("ONGER TEXT"));

    // Down and Up move between the rows' editors.
    code->setFocus();
    // Down and Up move focus to the neighbouring row's editor. processEvents lets any queued focus
    // change land before the check. For a check box, focus goes to the inner QCheckBox.
    QTest::keyClick(code, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), chk->ValueCheckBox()->checkBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST(SheetFocus, ScrollsIntoViewHighlightsAndDescribes)
{
    Sheet s(1575); // five rows visible
    QLabel label(&s.window);
    s.sheet->setDescriptionLabel(&label);
    Fields& fs = s.sheet->Fields();
    for (int i = 0; i < 10; ++i)
        fs.Add(QStringLiteral("F%1").arg(i), ftText, 0, QString(), QStringLiteral("about %1").arg(i));
    s.sheet->Refresh(true);

    Field* last = fs.Item(10);
    // Focusing row 10 scrolls it into view. The label and the name box's tool tip show its
    // description, and its name box takes the highlight colour.
    last->SetFocus();
    QCoreApplication::processEvents();
    // Row 10 spans 2700..3015; the outer box is 1575 high.
    EXPECT_EQ(s.sheet->FirstRow(), 5);
    EXPECT_EQ(label.text(), QStringLiteral("about 9"));
    EXPECT_EQ(last->FieldNameControl()->palette().color(QPalette::Base), lh::oleColorToQColor(lh::kSysHighlight));
    EXPECT_EQ(last->FieldNameControl()->toolTip(), QStringLiteral("about 9"));

    // Focusing row 1 scrolls back to the top and returns row 10's name box to the window colour.
    fs.Item(1)->SetFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.sheet->FirstRow(), 0);
    EXPECT_EQ(last->FieldNameControl()->palette().color(QPalette::Base), lh::oleColorToQColor(lh::kSysWindow));

    // Every kind of editor takes its row along when it gets the focus.
    Field* date = fs.Add(QStringLiteral("Due"), ftDate, 0, QString(), QStringLiteral("due date"));
    Field* chk = fs.Add(QStringLiteral("Paid"), ftCheckBox, 0, QString(), QStringLiteral("paid?"));
    for (Field* f : {date, chk}) {
        // A check-box row is focused through its inner QCheckBox, and a date row through the
        // picker itself.
        QWidget* e = f == chk ? static_cast<QWidget*>(f->ValueCheckBox()->checkBox()) : f->ValueDate();
        e->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(label.text(), f->Description());
        EXPECT_EQ(f->FieldNameControl()->palette().color(QPalette::Base), lh::oleColorToQColor(lh::kSysHighlight));
    }

    // A click on a name box lands the focus in the row's editor.
    QTest::mouseClick(fs.Item(3)->FieldNameControl(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), fs.Item(3)->ValueTextBox());
}

TEST(SheetCheckBox, SurfaceTogglesAndDisabledIgnoresClicks)
{
    Sheet s;
    Field* f = s.sheet->Fields().Add(QStringLiteral("Paid"), ftCheckBox);
    koSimpleCheck* chk = f->ValueCheckBox();
    int clicks = 0;
    QObject::connect(chk, &koSimpleCheck::Click, [&clicks] { ++clicks; });
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(chk->Value(), 1);
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(chk->Value(), 0);
    chk->setValue(2);
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(chk->Value(), 1);
    // Three mouse clicks and the setValue(2) call give four Click signals, so a value set in code
    // also raises Click. From 2, a click goes to 1.
    EXPECT_EQ(clicks, 4);
    // The box stays centred.
    const QRect box = chk->checkBox()->geometry();
    // The inner box stays centred within one pixel.
    EXPECT_LE(std::abs(box.center().x() - chk->rect().center().x()), 1);

    // Disabling the field makes clicks on both the surface and the inner box do nothing, and also
    // disables the name box.
    f->setEnabled(false);
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(chk->checkBox(), Qt::LeftButton);
    EXPECT_EQ(chk->Value(), 1);
    EXPECT_FALSE(f->FieldNameControl()->isEnabled());
    chk->setValue(0); // code still sets the state
    EXPECT_EQ(chk->Value(), 0);
}

TEST(SheetCheckBox, SettingsTellTheContainerAndTheSiteIsInTwips)
{
    QWidget host, other;
    // The control is created on the heap with host as its parent, which deletes it.
    koSimpleCheck& chk = *new koSimpleCheck(&host);
    QStringList told;
    QObject::connect(&chk, &koSimpleCheck::PropertyChanged, [&told](const QString& name) { told << name; });
    chk.setBackColor(0xFF);
    chk.setForeColor(0x80000008);
    chk.setEnabled(true);
    chk.setFont(QFont(QStringLiteral("Sans"), 12));
    chk.setBackStyle(0);
    chk.setBorderStyle(1);
    chk.setValue(1);
    chk.setWidth(900);
    chk.setTop(300);
    // Every setter raises PropertyChanged except setWidth and setTop, so size and position changes
    // are not reported this way.
    EXPECT_EQ(told, (QStringList{"BackColor", "ForeColor", "Enabled", "Font", "BackStyle", "BorderStyle", "Value"}));

    chk.setLeft(725);
    chk.setHeight(315);
    EXPECT_EQ(chk.Top(), 300);
    EXPECT_EQ(chk.Left(), 720); // whole pixels: 725 twips is 48 px
    EXPECT_EQ(chk.Height(), 315);
    EXPECT_EQ(chk.Width(), 900);
    chk.setWidth(-15); // refused quietly
    EXPECT_EQ(chk.Width(), 900);
    // Moving the control to another container keeps its Top.
    chk.setContainer(&other);
    EXPECT_EQ(chk.Container(), &other);
    EXPECT_EQ(chk.Top(), 300);
}

TEST(SheetFields, KeysPositionsRemoveAndClear)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* rate = fs.Add(QStringLiteral("Rate"), ftText);
    ASSERT_TRUE(rate);
    // A new field has Size 0 and an empty string as its value.
    EXPECT_EQ(rate->Size(), 0);
    EXPECT_EQ(rate->Value(), QVariant(QString()));
    // Names are compared without regard to case. A duplicate gets null and an OK-only message box,
    // and nothing is added.
    EXPECT_EQ(fs.Add(QStringLiteral("RATE"), ftText), nullptr);
    EXPECT_EQ(s.boxes().last(), QStringLiteral("Field: RATE already exists in Fields Collection!"));
    EXPECT_EQ(s.prompter.lastMessage()->style, lh::vbOKOnly);
    EXPECT_EQ(fs.Count(), 1);
    // A text row has two line edits: the name box and the editor.
    EXPECT_EQ(s.sheet->findChildren<QLineEdit*>().size(), 2); // one row: name box and editor
    EXPECT_EQ(fs.Item(QStringLiteral("rate")), rate);
    EXPECT_EQ(fs.Item(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(s.reports(QStringLiteral("Property 'Item' of Class Module 'Fields'")), 0);
    // Positions start at 1. Item(0) and Item(2) each add a report, while an unknown name only
    // returns null.
    EXPECT_EQ(fs.Item(0), nullptr);
    EXPECT_EQ(fs.Item(2), nullptr);
    EXPECT_EQ(s.reports(QStringLiteral("Property 'Item' of Class Module 'Fields'")), 2);

    Field* b = fs.Add(QStringLiteral("B"), ftText);
    Field* c = fs.Add(QStringLiteral("C"), ftText);
    QLineEdit* bName = b->FieldNameControl();
    const QRectF cPlace = tw(c->FieldNameControl());
    // Removing position 2 moves C up to 2, and iteration follows the new order.
    fs.Remove(2);
    EXPECT_EQ(fs.Item(2), c);
    QList<Field*> order;
    for (Field* f : fs)
        order << f;
    EXPECT_EQ(order, (QList<Field*>{rate, c}));
    EXPECT_EQ(tw(c->FieldNameControl()), cPlace); // stays until the next layout
    QPointer<QLineEdit> gone(bName);
    sheettest::flushDeletes();
    EXPECT_TRUE(gone.isNull());
    // Removing a missing name adds a report.
    fs.Remove(QStringLiteral("missing"));
    EXPECT_EQ(s.reports(QStringLiteral("Sub 'Remove' of Class Module 'Fields'")), 1);

    // SetFocus on an empty sheet: the collection's report, then the sheet's.
    fs.Clear();
    s.sheet->SetFocus();
    EXPECT_EQ(s.reports(QStringLiteral("Property 'Item' of Class Module 'Fields'")), 3);
    EXPECT_EQ(s.reports(QStringLiteral("Sub 'SetFocus' of User Control 'koPropertyControl'")), 1);
}

TEST(SheetFields, RebuildingManyTimesKeepsTheWidgetCountFlat)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    auto rebuild = [&fs] {
        fs.Clear();
        for (const char* name : {"PARID", "LOCATION", "OWNER", "Source"})
            fs.Add(QLatin1String(name), ftText, 50, QStringLiteral("value"), QString());
    };
    rebuild();
    sheettest::flushDeletes();
    // The baseline is taken after one rebuild and a flush. 1000 more rebuilds must end at the same
    // object count, which shows each Clear's rows are freed.
    const auto before = s.sheet->findChildren<QObject*>().size();
    for (int i = 0; i < 1000; ++i) {
        rebuild();
        if (i % 100 == 0)
            sheettest::flushDeletes();
    }
    sheettest::flushDeletes();
    EXPECT_EQ(s.sheet->findChildren<QObject*>().size(), before);
    EXPECT_EQ(fs.Count(), 4);
}

// A host that rebuilds the sheet from its Changed handler, while the sheet
// is laying out its rows (a narrower file row shortens its path again and
// reports the change): the layout goes on over the rows now there.
TEST(SheetFields, HostRebuildingDuringALayout)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        fs.Add(QLatin1String(name), ftText, 0, QStringLiteral("x"));
    // The long path cannot fit in the box, so narrowing the sheet shortens the displayed path
    // again and raises Changed for Path during the layout.
    fs.Add(QStringLiteral("Path"), ftFileSelector, 0,
           QStringLiteral("/a/rather/long/folder/name/that/will/not/fit/in/the/box/at/all/file.txt"));
    int rebuilds = 0;
    QObject::connect(s.sheet, &koPropertyControl::Changed, s.sheet, [&](Field* f) {
        // The handler rebuilds only once, and only for Path, so the rebuild cannot repeat itself.
        if (rebuilds > 0 || f->Name() != QLatin1String("Path"))
            return;
        ++rebuilds;
        fs.Clear();
        for (int i = 0; i < 40; ++i)
            fs.Add(QStringLiteral("Row%1").arg(i), ftText, 0, QStringLiteral("v"));
    });
    s.sheet->resize(s.sheet->width() - 60, s.sheet->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(rebuilds, 1);
    EXPECT_EQ(fs.Count(), 40);
    EXPECT_EQ(s.sheet->laidOutRows(), 40);
    // The layout continues over the 40 new rows: 40 × 300 twips.
    EXPECT_EQ(s.sheet->innerHeight(), 40 * 300);
    QLineEdit* last = fs.Item(40)->FieldNameControl();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->y(), lh::twipsToPixels(39 * 300));
    sheettest::flushDeletes();
}

TEST(SheetDropDown, KeysItemDataAndDuplicates)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* text = fs.Add(QStringLiteral("T"), ftText);
    // A text field's drop-down refuses an Add with null and stores nothing.
    EXPECT_EQ(text->DropDownValues().Add(QString(), QStringLiteral("Red")), nullptr);
    EXPECT_EQ(text->DropDownValues().Count(), 0);

    Field* combo = fs.Add(QStringLiteral("C"), ftCombo);
    ASSERT_TRUE(combo->EditorWidget());
    DropDownValues& list = combo->DropDownValues();
    QComboBox* cb = combo->EditorWidget()->findChild<QComboBox*>();
    ASSERT_TRUE(cb);
    // Entries added without a key get the automatic keys 1 and 2. UseComboItemData turns on once a
    // key is given.
    list.Add(QString(), QStringLiteral("Red"));
    list.Add(QString(), QStringLiteral("Green"));
    EXPECT_FALSE(list.UseComboItemData());
    list.Add(QStringLiteral("10"), QStringLiteral("Ten"));
    EXPECT_TRUE(list.UseComboItemData());
    const struct {
        const char* key;
        int itemData;
    } keys[] = {{"A1", 0}, {"7.5", 8}, {"6.5", 6}};
    for (const auto& k : keys)
        list.Add(QLatin1String(k.key), QLatin1String(k.key));
    ASSERT_EQ(cb->count(), 6);
    const int expected[] = {1, 2, 10, 0, 8, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cb->itemData(i, Qt::UserRole).toInt(), expected[i]) << i;
    EXPECT_EQ(cb->itemData(3, Qt::UserRole + 1).toString(), QStringLiteral("A1"));
    EXPECT_EQ(list.Item(1)->DisplayValue(), QStringLiteral("Red"));
    EXPECT_EQ(list[QStringLiteral("10")]->DisplayValue(), QStringLiteral("Ten"));

    // "1" is already the first automatic key; abc and ABC are one key.
    list.Add(QStringLiteral("abc"), QStringLiteral("x"));
    // "ABC" repeats "abc" regardless of case, and "2" repeats the second automatic key. Both are
    // refused, giving two reports and leaving seven entries.
    EXPECT_EQ(list.Add(QStringLiteral("ABC"), QStringLiteral("y")), nullptr);
    EXPECT_EQ(list.Add(QStringLiteral("2"), QStringLiteral("dup")), nullptr);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(cb->count(), 7);
    EXPECT_EQ(s.reports(QStringLiteral("Function 'Add' of Class Module 'DropDownValues'")), 2);
    EXPECT_EQ(list.Item(8), nullptr);

    // Removing by key also removes the line from the combo box.
    list.Remove(QStringLiteral("abc"));
    EXPECT_EQ(cb->count(), 6);
    // a removed key is free again, in any case, and the others still found
    EXPECT_NE(list.Add(QStringLiteral("ABC"), QStringLiteral("again")), nullptr);
    EXPECT_EQ(list[QStringLiteral("abc")]->DisplayValue(), QStringLiteral("again"));
    // Removing position 1 removes Red, which held the automatic key 1.
    list.Remove(1);
    EXPECT_EQ(list[QStringLiteral("1")], nullptr);
    EXPECT_EQ(list[QStringLiteral("a1")]->DisplayValue(), QStringLiteral("A1"));
    EXPECT_EQ(list.Add(QStringLiteral("a1"), QStringLiteral("dup")), nullptr);
}

TEST(SheetDropDown, ComboValueFollowsHowEntriesWereAdded)
{
    Sheet s;
    Fields& fs = s.sheet->Fields();
    Field* keyed = fs.Add(QStringLiteral("Keyed"), ftCombo);
    keyed->DropDownValues().Add(QStringLiteral("12"), QStringLiteral("Twelve"));
    keyed->DropDownValues().Add(QStringLiteral("A1"), QStringLiteral("Code A1"));
    keyed->setValue(QStringLiteral("A1"));
    // When entries were added with keys, Value returns the chosen key.
    EXPECT_EQ(keyed->Value().toString(), QStringLiteral("A1"));
    keyed->setValue(QStringLiteral("12"));
    EXPECT_EQ(keyed->Value().toString(), QStringLiteral("12"));

    Field* plain = fs.Add(QStringLiteral("Plain"), ftCombo);
    plain->DropDownValues().Add(QString(), QStringLiteral("Red"));
    plain->DropDownValues().Add(QString(), QStringLiteral("Green"));
    QComboBox* cb = plain->EditorWidget()->findChild<QComboBox*>();
    cb->setCurrentIndex(1);
    // When entries were added without keys, Value returns the chosen line's text.
    EXPECT_EQ(plain->Value().toString(), QStringLiteral("Green"));
}

TEST(SheetDesignerSettings, DefaultsLeftOutAndValuesComeBack)
{
    Sheet s;
    koPropertyBag bag;
    // Settings still at their defaults are not written, so a fresh sheet writes nothing.
    s.sheet->WriteProperties(bag);
    EXPECT_TRUE(bag.keys().isEmpty());

    QStringList told;
    QObject::connect(s.sheet, &koPropertyControl::PropertyChanged, [&told](const QString& n) { told << n; });
    s.sheet->setEnabled(true);
    s.sheet->setFieldNameBackColor(0x00C0FFC0);
    s.sheet->setRowHeight(330);
    EXPECT_EQ(told, (QStringList{"Enabled", "FieldNameBackColor", "RowHeight"}));
    s.sheet->WriteProperties(bag);
    // The bag lists keys in the order the sheet writes them, not the order they were set.
    EXPECT_EQ(bag.keys(), (QStringList{"Enabled", "RowHeight", "FieldNameBackColor"}));

    Sheet t;
    t.sheet->ReadProperties(bag);
    EXPECT_TRUE(t.sheet->Enabled());
    EXPECT_EQ(t.sheet->RowHeight(), 330);
    EXPECT_EQ(t.sheet->FieldNameBackColor(), 0x00C0FFC0u);
    // FieldNameWidth was not saved, so it reads back as the 750 default.
    EXPECT_EQ(t.sheet->FieldNameWidth(), 750);

    koSimpleCheck check;
    koPropertyBag checkBag;
    check.setValue(1);
    check.WriteProperties(checkBag);
    // Only the changed Value is written for the check box.
    EXPECT_EQ(checkBag.keys(), (QStringList{"Value"}));
    koSimpleCheck again;
    again.ReadProperties(checkBag);
    EXPECT_EQ(again.Value(), 1);
}
