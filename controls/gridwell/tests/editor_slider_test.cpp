// The slider row's editor: number box and slider kept together, the box's
// key filter, the range rules and where the focus goes.

#include "controls/gridwell/editors/koslidervalue.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <limits>

namespace {

// A window with a box before and after the editor, shown and active, so
// focus moves as it does on a real sheet.
struct SliderHost {
    QWidget win;
    QLineEdit* before = new QLineEdit(&win);
    koSliderValue* ed = new koSliderValue(&win);
    QLineEdit* after = new QLineEdit(&win);
    SliderHost()
    {
        before->setGeometry(0, 0, 200, 22);
        ed->Move(0, 450, 3735, 315);
        after->setGeometry(0, 60, 200, 22);
        win.resize(300, 100);
        win.show();
        win.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&win));
    }
};

} // namespace

TEST(SliderEditor, ValueMovesSliderAndBoxAndRaisesChange)
{
    koSliderValue ed;
    QSignalSpy change(&ed, &koSliderValue::Change);
    ed.setIntValue(25);
    EXPECT_EQ(ed.slider()->value(), 25);
    EXPECT_EQ(ed.numberBox()->text(), "25");
    EXPECT_EQ(ed.Value(), "25");
    EXPECT_EQ(change.count(), 1);

    // Beyond the range the slider stops at its end, and so do box and value.
    ed.setIntValue(100);
    change.clear();
    ed.setIntValue(150);
    EXPECT_EQ(ed.slider()->value(), 100);
    EXPECT_EQ(ed.numberBox()->text(), "100");
    EXPECT_EQ(ed.IntValue(), 100);
    EXPECT_GE(change.count(), 1);

    // From the field as text: the leading number, halves to even.
    ed.setValue(QStringLiteral("12.5 units"));
    EXPECT_EQ(ed.IntValue(), 12);
    EXPECT_EQ(ed.slider()->value(), 12);
}

TEST(SliderEditor, NumberBoxKeyFilter)
{
    struct Case {
        const char* start; // box text before the key
        char key;
        const char* expected;
    };
    const Case cases[] = {
        {"100", '+', "100"}, // the maximum stays
        {"0", '-', "0"},     // the minimum stays
        {"", '+', "1"},
        {"41", '+', "42"},
        {"41", '-', "40"},
        {"4", 'x', "4"},
        {"4", ' ', "4"},
        {"4", '7', "47"},
    };
    SliderHost h;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + '" + c.key + "'");
        h.ed->numberBox()->setFocus();
        h.ed->numberBox()->setText(QString::fromLatin1(c.start));
        h.ed->numberBox()->end(false);
        QTest::keyClick(h.ed->numberBox(), c.key);
        EXPECT_EQ(h.ed->numberBox()->text(), QString::fromLatin1(c.expected));
    }
    // A typed number moves the slider; typed digits are not held to the range.
    EXPECT_EQ(h.ed->slider()->value(), 47);
}

TEST(SliderEditor, PasteTakesTheLeadingNumberAndAnEmptyClipboardLeavesTheSelection)
{
    SliderHost h;
    QLineEdit* box = h.ed->numberBox();
    box->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("12abc"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(h.ed->slider()->value(), 12);
    EXPECT_EQ(h.ed->IntValue(), 12);

    QGuiApplication::clipboard()->clear();
    h.ed->setIntValue(34);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "34");
    EXPECT_EQ(box->selectedText(), "34");
}

TEST(SliderEditor, RangeRules)
{
    koSliderValue ed;
    EXPECT_EQ(ed.Min(), 0);
    EXPECT_EQ(ed.Max(), 100);
    ed.setMax(10);
    ed.setMin(50);
    EXPECT_EQ(ed.Min(), 50);
    EXPECT_EQ(ed.Max(), 51);

    // The maximum cannot go past the largest whole number: reported, minimum kept.
    lh::test::ScriptedPrompter prompter;
    ed.setMin(std::numeric_limits<int>::max());
    EXPECT_EQ(ed.Min(), 50);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains("Property 'Min' of User Control 'koSliderValue'"))
        << prompter.messages().first().toStdString();
    EXPECT_TRUE(prompter.messages().first().contains("Overflow"));
}

TEST(SliderEditor, DraggingRaisesChangeThenScrollWithTheNewValue)
{
    koSliderValue ed;
    QStringList heard;
    QObject::connect(&ed, &koSliderValue::Change, [&] { heard << "Change " + ed.Value(); });
    QObject::connect(&ed, &koSliderValue::Scroll, [&] { heard << "Scroll " + ed.Value(); });
    ed.slider()->setSliderDown(true);
    ed.slider()->setSliderPosition(40);
    ed.slider()->setSliderDown(false);
    // The box follows the slider and moves it again, so the host may hear a
    // Change more than once; Scroll comes last, right after a Change.
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.last(), "Scroll 40");
    EXPECT_EQ(heard[heard.size() - 2], "Change 40");
    EXPECT_EQ(heard.count("Scroll 40"), 1);
    for (const QString& s : heard)
        EXPECT_TRUE(s.endsWith(" 40")) << s.toStdString();
    EXPECT_EQ(ed.numberBox()->text(), "40");
}

TEST(SliderEditor, FocusGoesToTheRememberedPartAndArrowsLeaveTheRow)
{
    SliderHost h;
    QSignalSpy focus(h.ed, &koSliderValue::HasFocus);
    h.after->setFocus();
    h.ed->SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), h.ed->slider());

    QTest::mouseClick(h.ed->numberBox(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), h.ed->numberBox());
    h.after->setFocus();
    h.ed->SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), h.ed->numberBox());
    EXPECT_GE(focus.count(), 2);

    // Down passes the row's own slider; Up goes back before the row.
    QTest::keyClick(h.ed->numberBox(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), h.after);
    h.ed->numberBox()->setFocus();
    QTest::keyClick(h.ed->numberBox(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), h.before);
}
