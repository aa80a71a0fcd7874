// The combo row's editor: the value told by item number, by key text or by
// the line's text, and the Change that every choice and every entry raises.

#include "controls/gridwell/editors/kocombofield.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

void fill(koComboField& ed, const QList<std::pair<QString, QString>>& items)
{
    for (const auto& [key, text] : items)
        ed.AddItem(text, qRound(key.toDouble()), key);
}

} // namespace

TEST(ComboEditor, ValueByItemNumber)
{
    struct Case {
        const char* write;
        const char* read;   // Value afterwards
        int changes;        // Change raised by the write
    };
    const Case cases[] = {
        {"20", "20", 1},
        {"20 Main St", "20", 1}, // only the leading number counts
        {"-5", "-5", 1},
        {"abc", "0", 1},         // no number: the line numbered 0
        {"99", "0", 0},          // no match: the earlier choice stays
        {"10", "10", 1},
    };
    koComboField ed;
    fill(ed, {{"10", "Ten"}, {"20", "Twenty"}, {"-5", "Minus five"}, {"0", "Zero"}, {"30", "Thirty"},
              {"20", "Twenty again"}});
    EXPECT_EQ(ed.Value(), ""); // nothing chosen yet
    EXPECT_EQ(ed.ComboControl()->currentIndex(), -1);
    ed.setValue("30");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        QSignalSpy change(&ed, &koComboField::Change);
        ed.setValue(QString::fromLatin1(c.write));
        EXPECT_EQ(ed.Value(), QString::fromLatin1(c.read));
        EXPECT_EQ(change.count(), c.changes);
        EXPECT_EQ(ed.storedValue(), c.changes ? QString::fromLatin1(c.read) : QString::fromLatin1(c.write));
    }
    // Two lines numbered 20: the first one is chosen.
    ed.setValue("20");
    EXPECT_EQ(ed.ComboControl()->currentText(), "Twenty");
    // Choosing the line already chosen still counts as a choice.
    QSignalSpy again(&ed, &koComboField::Change);
    ed.setValue("20");
    EXPECT_EQ(again.count(), 1);
}

TEST(ComboEditor, TextKeysReadBackTheirOwnKey)
{
    koComboField ed;
    ed.AddItem("Residential", 0, "A1");
    ed.AddItem("Commercial", 0, "B2");
    ed.AddItem("Exempt", 7, "7");
    ed.setValue("B2");
    EXPECT_EQ(ed.ComboControl()->currentText(), "Commercial");
    EXPECT_EQ(ed.Value(), "B2");
    ed.setValue("a1");
    EXPECT_EQ(ed.Value(), "A1");
    ed.setValue("7");
    EXPECT_EQ(ed.Value(), "7");
    ed.setValue("Z9"); // neither a key nor a number of a numeric line
    EXPECT_EQ(ed.Value(), "7");
}

TEST(ComboEditor, ValueByTextIgnoresCase)
{
    koComboField ed;
    ed.setUseItemData(false);
    ed.AddItem("North Ward", 1);
    ed.AddItem("South Ward", 2);
    EXPECT_EQ(ed.Value(), "");
    ed.setValue("south ward");
    EXPECT_EQ(ed.Value(), "South Ward");
    EXPECT_EQ(ed.storedValue(), "South Ward");
    ed.setValue("East Ward");
    EXPECT_EQ(ed.Value(), "South Ward");
    EXPECT_EQ(ed.storedValue(), "East Ward");
}

TEST(ComboEditor, EnteringRaisesChangeThenHasFocusAndAChoiceByKeyIsReported)
{
    QWidget win;
    auto* before = new QLineEdit(&win);
    auto* ed = new koComboField(&win);
    ed->Move(0, 450, 3000, 330);
    ed->ComboControl()->addItem("One", 1);
    ed->ComboControl()->addItem("Two", 2);
    win.show();
    win.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    before->setFocus();

    QStringList heard;
    QObject::connect(ed, &koComboField::Change, [&] { heard << "Change " + ed->Value(); });
    QObject::connect(ed, &koComboField::HasFocus, [&] { heard << "HasFocus"; });
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(heard, (QStringList{"Change ", "HasFocus"}));

    heard.clear();
    QTest::keyClick(ed->ComboControl(), Qt::Key_Down);
    EXPECT_EQ(heard, QStringList{"Change 1"});
    EXPECT_EQ(ed->Value(), "1");
}

TEST(ComboEditor, EnabledIsStoredAndTheListFollowsOnlyWhenSet)
{
    koComboField ed;
    EXPECT_FALSE(ed.Enabled());
    EXPECT_TRUE(ed.ComboControl()->isEnabled());
    EXPECT_TRUE(ed.UseItemData());
    EXPECT_EQ(ed.Style(), 2);
    ed.setEnabled(false);
    EXPECT_FALSE(ed.ComboControl()->isEnabled());
}
