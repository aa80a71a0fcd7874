// What the five field editors share: placement in twips, refused sizes
// reported under the member's name, initial state, colours on the right
// part, and the design-time properties.

#include "controls/gridwell/editors/kocombofield.h"
#include "controls/gridwell/editors/kofileselectorfield.h"
#include "controls/gridwell/editors/kofolderselectorfield.h"
#include "controls/gridwell/editors/komemofield.h"
#include "controls/gridwell/editors/koslidervalue.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <functional>
#include <memory>

namespace {

// One row per editor kind: the class name className must return, a factory, the Enabled value it
// starts with, and how to reach the part that takes the text colour.
struct Kind {
    const char* name;
    std::function<koFieldEditor*()> make;
    bool enabledAtStart;
    // The inner part that shows text, for the colour check (null: none takes it).
    std::function<QWidget*(koFieldEditor*)> textPart;
};

const std::vector<Kind>& kinds()
{
    // Built once; each factory returns a new, unparented editor that the test then owns.
    static const std::vector<Kind> k = {
        {"koSliderValue", [] { return new koSliderValue; }, false, nullptr},
        {"koFileSelectorField", [] { return new koFileSelectorField; }, false,
         [](koFieldEditor* e) -> QWidget* { return static_cast<koFileSelectorField*>(e)->pathBox(); }},
        {"koFolderSelectorField", [] { return new koFolderSelectorField; }, true,
         [](koFieldEditor* e) -> QWidget* { return static_cast<koFolderSelectorField*>(e)->pathBox(); }},
        {"koComboField", [] { return new koComboField; }, false, nullptr},
        {"koMemoField", [] { return new koMemoField; }, true,
         [](koFieldEditor* e) -> QWidget* { return static_cast<koMemoField*>(e)->textBox(); }},
    };
    return k;
}

} // namespace

TEST(FieldEditorSurface, PlacementInTwipsAndRefusedSizes)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        QWidget container;
        std::unique_ptr<koFieldEditor> ed(k.make());
        EXPECT_EQ(ed->className(), k.name);
        ed->setContainer(&container);
        EXPECT_EQ(ed->Container(), &container);
        ed->setTop(300);
        ed->setLeft(1500);
        ed->setHeight(315);
        ed->setWidth(3000);
        // Twips to pixels at 15 per pixel: left 1500 is 100, top 300 is 20, width 3000 is 200 and
        // height 315 is 21. Width and Left read back in twips.
        EXPECT_EQ(ed->geometry(), QRect(100, 20, 200, 21));
        EXPECT_EQ(ed->Width(), 3000);
        EXPECT_EQ(ed->Left(), 1500);

        // Left, Top and Height only: the width stays.
        ed->Move(150, 600, std::nullopt, 450);
        EXPECT_EQ(ed->geometry(), QRect(10, 40, 200, 30));
        // Width 1500 becomes 100 pixels, and the omitted height keeps 30.
        ed->Move(0, 0, 1500);
        EXPECT_EQ(ed->geometry(), QRect(0, 0, 100, 30));

        // A negative width is refused, reported under the member, and kept.
        lh::test::ScriptedPrompter prompter;
        // Refused: Width stays 1500, and one message names both the member and the class.
        ed->setWidth(-15);
        EXPECT_EQ(ed->Width(), 1500);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages().first().contains(
            QStringLiteral("Property 'Width' of User Control '%1'").arg(k.name)));
        // A null container is refused too: the old one stays and a second message is shown.
        ed->setContainer(nullptr);
        EXPECT_EQ(ed->Container(), &container);
        EXPECT_EQ(prompter.messages().size(), 2);
        ed->setParent(nullptr);
    }
}

TEST(FieldEditorSurface, InitialEnabledAndUsableParts)
{
    // Enabled starts true only for the folder and memo editors, yet every direct child part starts
    // enabled either way. Turning Enabled off disables each of them.
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<koFieldEditor> ed(k.make());
        EXPECT_EQ(ed->Enabled(), k.enabledAtStart);
        for (QWidget* part : ed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(part->isEnabled()) << part->objectName().toStdString();
        ed->setEnabled(false);
        EXPECT_FALSE(ed->Enabled());
        for (QWidget* part : ed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(part->isEnabled()) << part->objectName().toStdString();
    }
}

TEST(FieldEditorSurface, ForeColorGoesToTheTextPartOrIsOnlyKept)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<koFieldEditor> ed(k.make());
        QList<QColor> before;
        for (QWidget* part : ed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            before << part->palette().color(QPalette::Text);
        // The low byte is red: 0x000000FF reads back unchanged and paints as QColor(255, 0, 0) on
        // the text part.
        ed->setForeColor(0x000000FFu); // red
        EXPECT_EQ(ed->ForeColor(), 0x000000FFu);
        if (k.textPart) {
            EXPECT_EQ(k.textPart(ed.get())->palette().color(QPalette::Text), QColor(255, 0, 0));
        } else {
            // Kinds with no text part keep the colour, and no direct child's text colour changes.
            QList<QColor> after;
            for (QWidget* part : ed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                after << part->palette().color(QPalette::Text);
            EXPECT_EQ(after, before);
        }
        // A system colour is kept as set and painted from the palette.
        ed->setForeColor(lh::kSysHighlight);
        EXPECT_EQ(ed->ForeColor(), lh::kSysHighlight);
        if (k.textPart) {
            EXPECT_EQ(k.textPart(ed.get())->palette().color(QPalette::Text),
                      QApplication::palette().color(QPalette::Highlight));
        }
    }
}

TEST(FieldEditorSurface, DesignPropertiesLeaveOutDefaultsAndComeBack)
{
    koFileSelectorField a;
    koPropertyBag fresh;
    a.WriteProperties(fresh);
    // An editor with every property at its default writes no keys.
    EXPECT_TRUE(fresh.keys().isEmpty()) << fresh.keys().join(",").toStdString();

    a.setTitle("Pick the roll");
    a.setInitDir("/data/levy");
    a.setEnabled(true);
    a.setValue("/data/levy/roll.csv");
    koPropertyBag bag;
    a.WriteProperties(bag);
    // Only changed properties are written, in this order. Filter, left at its default, is absent.
    EXPECT_EQ(bag.keys(), (QStringList{"Enabled", "Value", "Title", "InitDir"}));

    koFileSelectorField b;
    // Read into a fresh editor: Filter, absent from the bag, keeps its default.
    b.ReadProperties(bag);
    EXPECT_EQ(b.Title(), "Pick the roll");
    EXPECT_EQ(b.InitDir(), "/data/levy");
    EXPECT_EQ(b.Filter(), "All Files (*.*)|*.*");
    EXPECT_TRUE(b.Enabled());
    // The shown text only: the full path waits for Value.
    EXPECT_EQ(b.pathBox()->text(), a.pathBox()->text());
    // Value comes back empty although it was written; reading restores only the shown path.
    EXPECT_EQ(b.Value(), "");

    koSliderValue s;
    s.setMax(40);
    s.setMin(5);
    s.setIntValue(12);
    s.setBackColor(0x00FF0000u); // kept only: nothing on screen follows it
    koPropertyBag sb;
    s.WriteProperties(sb);
    koSliderValue t;
    // Min, Max, the value and BackColor all survive the round trip through the bag.
    t.ReadProperties(sb);
    EXPECT_EQ(t.Max(), 40);
    EXPECT_EQ(t.Min(), 5);
    EXPECT_EQ(t.IntValue(), 12);
    EXPECT_EQ(t.BackColor(), 0x00FF0000u);
}
