// The district selector driven as the clerk drives it: the "..." button
// folds and unfolds the list, ticks are clicks on the items' check boxes.

#include "levyhall/funds/districtselector.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/ui/twips.h"
#include "testsupport/itemclicks.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Two districts configured as the office writes them: "01" North, "5" South.
class DistrictSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current district table is kept so TearDown can put it back, because SetSiteConfig
        // changes it for every later test in the process.
        saved_ = SiteConfig().Districts();
        auto d = std::make_shared<cDistricts>();
        d->Add(QStringLiteral("01"), QStringLiteral("North"));
        d->Add(QStringLiteral("5"), QStringLiteral("South"));
        SiteConfig().setDistricts(d);
    }
    void TearDown() override { SiteConfig().setDistricts(saved_); }

    // A control as a host form loads it: properties read, then shown.
    std::unique_ptr<ucDistrictSelector> load(const QVariantMap& props = {})
    {
        // Properties are read before show(), and the wait for exposure lets later QTest mouse
        // clicks reach a visible widget.
        auto c = std::make_unique<ucDistrictSelector>();
        c->ReadProperties(lh::MapPropertyBag(props));
        c->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(c.get()));
        return c;
    }

    // These look up children by object name, so renaming a child inside the control makes them
    // return null and the tests crash.
    static QListWidget* list(ucDistrictSelector& c) { return c.findChild<QListWidget*>("List1"); }
    static QPushButton* button(ucDistrictSelector& c) { return c.findChild<QPushButton*>("btnBuild"); }
    static QLabel* caption(ucDistrictSelector& c) { return c.findChild<QLabel*>("lblCaption"); }

    // A mouse click on the check box of a list item.
    static void clickCheck(ucDistrictSelector& c, int row)
    {
        // The click lands on the item's check box, so the control's own click handling runs rather
        // than a direct setCheckState.
        lh::test::clickItemCheck(list(c), list(c)->model()->index(row, 0));
    }

    // One entry per list row, where row 0 is "All Districts" and the rest follow the configured
    // order.
    static std::vector<bool> ticks(ucDistrictSelector& c)
    {
        std::vector<bool> out;
        for (int i = 0; i < list(c)->count(); ++i)
            out.push_back(list(c)->item(i)->checkState() == Qt::Checked);
        return out;
    }

    std::shared_ptr<cDistricts> saved_;
};

// District "5" is shown as "05 - South" with item data 5, while the All row carries -1; the folded
// height is 315 twips.
TEST_F(DistrictSelectorTest, LoadingFillsTheListFromTheSiteConfigurationAndTicksNothing)
{
    auto c = load();
    QListWidget* l = list(*c);
    ASSERT_EQ(l->count(), 3);
    const QStringList texts{"All Districts", "01 - North", "05 - South"};
    const QList<int> data{-1, 1, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l->item(i)->text(), texts[i]);
        EXPECT_EQ(l->item(i)->data(Qt::UserRole).toInt(), data[i]);
    }
    EXPECT_EQ(ticks(*c), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(c->SelectedItems(), QString());
    EXPECT_EQ(c->Caption(), "Mixed");
    EXPECT_EQ(c->ViewState(), 0);
    EXPECT_EQ(button(*c)->text(), "...");
    EXPECT_EQ(c->height(), lh::twipsToPixels(315));
    EXPECT_TRUE(c->Enabled());
    EXPECT_EQ(c->ListBox(), l);
}

TEST_F(DistrictSelectorTest, ListWithoutDistrictsAndInTheDesigner)
{
    // An empty district table still yields the All row alone.
    SiteConfig().setDistricts(std::make_shared<cDistricts>());
    auto c = load();
    ASSERT_EQ(list(*c)->count(), 1);
    EXPECT_EQ(list(*c)->item(0)->text(), "All Districts");

    // In a form designer reading the properties leaves the list alone.
    ucDistrictSelector design;
    // With user mode off, ReadProperties still takes the caption but leaves the list unfilled, so
    // count stays 0.
    design.SetUserMode(false);
    design.ReadProperties(lh::MapPropertyBag({{"Caption", "Districts"}}));
    EXPECT_EQ(design.ListBox()->count(), 0);
    EXPECT_EQ(design.Caption(), "Districts");
}

// Numbers are padded to two digits in the line ("0" to "00", "5" to "05") but never cut ("123"
// stays). A non-numeric number keeps its text in the line and gives the value 0.
TEST_F(DistrictSelectorTest, DistrictNumbersBecomeLinesAndWholeNumbers)
{
    struct Case { QString number; QString line; int value; };
    const Case cases[] = {
        {"05", "05 - X", 5}, {"5", "05 - X", 5}, {"12", "12 - X", 12},
        {"123", "123 - X", 123}, {"0", "00 - X", 0}, {"A7", "A7 - X", 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ucDistrictSelector::DistrictLine(k.number, "X"), k.line) << k.number.toStdString();
        EXPECT_EQ(ucDistrictSelector::DistrictValue(k.number), k.value) << k.number.toStdString();
    }
}

// Ticking a district unticks All, and the text lists districts in list order, so ticking 5 and
// then 1 gives "1,5". Unticking the last district ticks All again, and clicking a ticked All
// leaves it ticked.
TEST_F(DistrictSelectorTest, ClerkTicksFollowTheRulesOfAllDistricts)
{
    // Each step is a click on a row; after it, the ticks and the text.
    struct Step { int row; std::vector<bool> ticks; QString text; };
    struct Case { const char* name; std::vector<Step> steps; };
    const std::vector<Case> cases = {
        {"district after All, then another: list order",
         {{2, {false, false, true}, "5"}, {1, {false, true, true}, "1,5"}}},
        {"unticking down to none gives All back",
         {{2, {false, false, true}, "5"}, {1, {false, true, true}, "1,5"},
          {2, {false, true, false}, "1"}, {1, {true, false, false}, "ALL"}}},
        {"ticking All clears the districts",
         {{1, {false, true, false}, "1"}, {2, {false, true, true}, "1,5"}, {0, {true, false, false}, "ALL"}}},
        {"All cannot be unticked directly", {{0, {true, false, false}, "ALL"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case builds a fresh control so its steps do not depend on the ticks left by the
        // previous case.
        auto c = load();
        // The start is All alone ticked, so the first district click in each case also shows All
        // being cleared.
        c->SetSelectedItems("ALL");
        c->SetViewState(1);
        for (const auto& s : k.steps) {
            clickCheck(*c, s.row);
            EXPECT_EQ(ticks(*c), s.ticks) << "after row " << s.row;
            EXPECT_EQ(c->SelectedItems(), s.text) << "after row " << s.row;
        }
    }
}

TEST_F(DistrictSelectorTest, AssigningASelection)
{
    auto c = load();
    // Surrounding spaces are trimmed from the stored text, and any district selection captions as
    // "One or More".
    c->SetSelectedItems(" 1,5 ");
    EXPECT_EQ(c->SelectedItems(), "1,5");
    EXPECT_EQ(caption(*c)->text(), "One or More");
    EXPECT_EQ(ticks(*c), (std::vector<bool>{false, true, true}));

    // The ticks follow the new text alone.
    c->SetSelectedItems("5");
    EXPECT_EQ(ticks(*c), (std::vector<bool>{false, false, true}));

    c->SetSelectedItems("all");
    // Only the upper-cased text is compared, so the check holds whatever case the control keeps
    // for "all".
    EXPECT_EQ(c->SelectedItems().toUpper(), "ALL");
    EXPECT_EQ(caption(*c)->text(), "ALL");
    EXPECT_EQ(ticks(*c), (std::vector<bool>{true, false, false}));

    // Values matching no district tick nothing and the text is kept.
    c->SetSelectedItems("7,09");
    EXPECT_EQ(c->SelectedItems(), "7,09");
    EXPECT_EQ(ticks(*c), (std::vector<bool>{false, false, false}));
    c->SetSelectedItems("1");
    EXPECT_EQ(c->SelectedItems(), "1");
    EXPECT_EQ(ticks(*c), (std::vector<bool>{false, true, false}));
}

TEST_F(DistrictSelectorTest, FoldingRaisesChangeOnlyWhenTheSelectionChanged)
{
    auto c = load();
    c->SetSelectedItems("ALL");
    QSignalSpy changes(c.get(), &ucDistrictSelector::Change);
    QStringList captionsAtChange;
    // The caption is captured inside the handler, which proves the caption is already updated when
    // Change fires.
    QObject::connect(c.get(), &ucDistrictSelector::Change, [&] { captionsAtChange << caption(*c)->text(); });

    // The first click unfolds to 3600 twips with an "X" button, and the second folds back without
    // raising Change.
    QTest::mouseClick(button(*c), Qt::LeftButton);
    EXPECT_EQ(c->ViewState(), 1);
    EXPECT_EQ(button(*c)->text(), "X");
    EXPECT_EQ(c->height(), lh::twipsToPixels(3600));
    QTest::mouseClick(button(*c), Qt::LeftButton);
    EXPECT_EQ(c->ViewState(), 0);
    EXPECT_EQ(button(*c)->text(), "...");
    EXPECT_EQ(caption(*c)->text(), "All Districts");
    EXPECT_EQ(changes.count(), 0);

    // A change undone before folding is no change.
    QTest::mouseClick(button(*c), Qt::LeftButton);
    // Ticking and unticking row 1 returns to ALL, so folding finds the selection equal to the one
    // held when it unfolded and stays silent.
    clickCheck(*c, 1);
    clickCheck(*c, 1);
    QTest::mouseClick(button(*c), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);

    QTest::mouseClick(button(*c), Qt::LeftButton);
    // Ticking district 5 alters the selection, but Change waits for the fold, when the caption
    // already reads "One or More".
    clickCheck(*c, 2);
    EXPECT_EQ(changes.count(), 0); // ticks alone raise nothing
    QTest::mouseClick(button(*c), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(captionsAtChange, QStringList{"One or More"});
    EXPECT_EQ(c->SelectedItems(), "5");
}

TEST_F(DistrictSelectorTest, StoredPropertiesRoundTripAndLetsMarkThemChanged)
{
    // The stored ViewState of 1 is not applied on load, because a loaded control starts folded.
    auto c = load({{"Caption", "Districts"}, {"Enabled", false}, {"ViewState", 1}});
    EXPECT_EQ(c->Caption(), "Districts");
    EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(c->ViewState(), 0); // a loaded control starts folded

    // Each PropertyChanged carries the property name as its first argument, and the names are
    // collected from that argument in emission order.
    QSignalSpy changed(c.get(), &ucDistrictSelector::PropertyChanged);
    c->SetCaption("Towns");
    c->SetEnabled(true);
    // Setting view state 7 only stores the value, so the height stays at the folded 315 twips.
    c->SetViewState(7); // only stored
    EXPECT_EQ(c->ViewState(), 7);
    EXPECT_EQ(c->height(), lh::twipsToPixels(315));
    QStringList names;
    for (const auto& args : changed)
        names << args.at(0).toString();
    EXPECT_EQ(names, (QStringList{"Caption", "Enabled", "ViewState"}));

    // View state is reset to 0 first. Then only Caption differs from what the bag keeps, since
    // Enabled true and ViewState 0 are not written.
    c->SetViewState(0);
    lh::MapPropertyBag bag;
    c->WriteProperties(bag);
    EXPECT_EQ(bag.values(), (QVariantMap{{"Caption", "Towns"}}));
    lh::MapPropertyBag defaults;
    // A control left at its defaults writes an empty bag.
    ucDistrictSelector().WriteProperties(defaults);
    EXPECT_TRUE(defaults.values().isEmpty());
}

} // namespace
