// The record navigator's surface: property guards and the property bag, the
// layout of its parts on a shown host form, the toolbar pictures and the
// fitting of the host around its controls.

#include "levyhall/navigation/kon.h"

#include "platform/ui/twips.h"
#include "testsupport/errors.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/formsutil.h"
#include "testsupport/printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Each test gets its own 800 by 600 host with the navigator as its child. Both are built in SetUp
// and torn down together, so no state carries over between tests.
class KonLayoutTest : public ::testing::Test {
protected:
    // The host is created first so the navigator can be parented to it at construction. Tests that
    // read positions on the host depend on that parent.
    void SetUp() override
    {
        host = new QWidget;
        host->setObjectName("frmHost");
        host->resize(800, 600);
        // The host owns the navigator through the Qt parent chain, so TearDown frees both with one
        // delete.
        kon = new KON(host);
    }
    // Deleting the host also deletes the navigator, its child. The kon pointer is left dangling
    // but is not used after TearDown.
    void TearDown() override { delete host; }
    // The host is shown before Paint so that the layout pass runs against a visible host.
    // ArrangementAlongTheHostsEdges shows that a hidden host keeps its old arrangement.
    void show()
    {
        host->show();
        kon->Paint();
    }
    // Where a part of the navigator lies on the host form, in pixels.
    QRect onHost(QWidget* w) const { return QRect(w->mapTo(host, QPoint(0, 0)), w->size()); }
    // The key order here fixes the order of the result. Every expected list in these tests must
    // follow it: First through Exit.
    QStringList visibleButtons()
    {
        QStringList out;
        for (const char* k : {"First", "Prev", "Next", "Last", "Add", "Save", "Copy", "Undo", "Delete", "Find", "View", "Print", "Exit"})
            if (kon->ButtonVisible(k))
                out << k;
        return out;
    }

    lh::test::ScriptedPrompter prompts;
    QWidget* host = nullptr;
    KON* kon = nullptr;
};

// Each case below is expected to raise, and afterwards the property must still hold its default.
TEST_F(KonLayoutTest, GuardedPropertiesRaiseAndKeepTheirValues)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        long error;
    };
    // These are calls made in user mode, each paired with the error number it must raise. Reading
    // HideatDesignTime, Response or StatusMessage raises too, not only writing them. DataMode is
    // refused at -1 and at 256.
    const QList<Case> runTime = {
        {"Version", [&] { kon->SetVersion("9"); }, 382},
        {"Shift", [&] { kon->SetShift(true); }, 382},
        {"Control", [&] { kon->SetControl(true); }, 382},
        {"Alt", [&] { kon->SetAlt(true); }, 382},
        {"ActionComplete", [&] { kon->SetActionComplete(true); }, 382},
        {"HideatDesignTime set", [&] { kon->SetHideatDesignTime(false); }, 382},
        {"HideatDesignTime read", [&] { kon->HideatDesignTime(); }, 393},
        {"Response read", [&] { kon->Response(); }, 393},
        {"StatusMessage read", [&] { kon->StatusMessage(); }, 393},
        {"DataMode 256", [&] { kon->SetDataMode(256); }, 6},
        {"DataMode -1", [&] { kon->SetDataMode(-1); }, 6},
    };
    // errorNumber runs the callable and yields the number it raised. The case name is streamed so
    // a failure says which property broke.
    for (const Case& c : runTime)
        EXPECT_EQ(lh::test::errorNumber(c.act), c.error) << c.what;
    // The refused writes leave the flags false, DataMode at 1 and Version at the build's
    // LH_VERSION.
    EXPECT_FALSE(kon->Shift() || kon->Control() || kon->Alt() || kon->ActionComplete());
    EXPECT_EQ(kon->DataMode(), 1);
    EXPECT_EQ(kon->Version(), QString(LH_VERSION));

    // The reply is stored upper-cased, so "cancel" reads back as "CANCEL".
    kon->SetReply("cancel");
    EXPECT_EQ(kon->Reply(), "CANCEL");

    // by name, as the hint helpers write it: panel 1 of the status bar
    kon->setProperty("StatusMessage", "Saving...");
    // Setting it through setProperty by name reaches panel 1 of the status bar.
    EXPECT_EQ(tv::statusPanelText(kon->StatusBarWidget(), 1), "Saving...");

    // Once out of user mode, StatusMessage reads back empty instead of raising. Its setters raise
    // a different number from the one seen at run time. The reply stored earlier is kept.
    kon->SetUserMode(false); // in the designer
    EXPECT_EQ(kon->StatusMessage(), "");
    EXPECT_EQ(lh::test::errorNumber([&] { kon->SetStatusMessage("x"); }), 387);
    EXPECT_EQ(lh::test::errorNumber([&] { kon->SetReply("NO"); }), 387);
    EXPECT_EQ(lh::test::errorNumber([&] { kon->SetShift(true); }), 387);
    EXPECT_EQ(kon->Reply(), "CANCEL");
}

// values() holds what was stored, while writes() records every name written in order, defaults
// included.
TEST_F(KonLayoutTest, PropertyBagKeepsOnlyWhatDiffersFromTheDefaults)
{
    lh::MapPropertyBag empty;
    kon->WriteProperties(empty);
    // A default navigator stores only Version, yet it still writes all its names: Enabled first,
    // DataCtl third and Version last.
    EXPECT_EQ(empty.values().keys(), QStringList({"Version"})); // the one entry written with no value
    EXPECT_EQ(empty.writes().first(), "Enabled");
    EXPECT_EQ(empty.writes().at(2), "DataCtl");
    EXPECT_EQ(empty.writes().last(), "Version");

    kon->SetAllowDeletionOfLastRecord(true);
    kon->SetCaption("Tax Types");
    kon->SetDataMode(2);
    kon->SetToolbarOffsetX(120.5f);
    QPixmap logo(16, 16);
    logo.fill(Qt::red);
    kon->SetLogo(logo);
    lh::MapPropertyBag bag;
    kon->WriteProperties(bag);
    // The count is six: the five properties changed above plus Version.
    EXPECT_EQ(bag.values().size(), 6);

    // A second navigator reading the bag gets back each changed value, and the logo comes back
    // pixel by pixel.
    KON other;
    other.ReadProperties(bag);
    EXPECT_TRUE(other.AllowDeletionOfLastRecord());
    EXPECT_EQ(other.Caption(), "Tax Types");
    EXPECT_EQ(other.DataMode(), 2);
    EXPECT_FLOAT_EQ(other.ToolbarOffsetX(), 120.5f);
    EXPECT_EQ(other.Logo().toImage().pixelColor(3, 3), QColor(Qt::red));

    // An empty bag gives the defaults checked below.
    KON fresh;
    fresh.ReadProperties(lh::MapPropertyBag());
    EXPECT_EQ(fresh.TableName(), "Record");
    EXPECT_EQ(fresh.IDField(), "ID");
    EXPECT_EQ(fresh.AppTitle(), "KONAVIGATE");
    EXPECT_EQ(fresh.LabelStartColor(), 0xFFFFu);
    EXPECT_EQ(fresh.LabelEndColor(), 0xFF0000u);
    EXPECT_EQ(fresh.LabelTextColor(), 0u);
    EXPECT_EQ(fresh.LogoAppearance(), 1);
    EXPECT_EQ(fresh.ToolbarStyle(), 1);
    EXPECT_TRUE(fresh.RememberLastRecord() && fresh.AllowDupKeyFieldEntries() && fresh.ExitButton());
    EXPECT_FALSE(fresh.ViewButton() || fresh.PrintButton() || fresh.CopyRecordButton() || fresh.ReadOnly());
}

// Labels are on and tooltips off by default. The strip height with labels is taken as the
// baseline.
TEST_F(KonLayoutTest, CaptionsTooltipsAndStripHeight)
{
    kon->SetTableName("Parcels");
    show();
    EXPECT_EQ(kon->Button("Delete")->text(), "Delete");
    const int withLabels = kon->TwipsGeometry("picToolBar").height();
    EXPECT_EQ(kon->ButtonToolTip("First"), "");

    // With labels off, the button text is emptied and the strip loses height. The tooltips then
    // carry the table name, e.g. "Parcels" in "View All Parcels(s)".
    kon->SetButtonLabels(false);
    kon->SetToolTips(true);
    EXPECT_EQ(kon->Button("Delete")->text(), "");
    EXPECT_LT(kon->TwipsGeometry("picToolBar").height(), withLabels); // the strip loses the labels' row
    EXPECT_EQ(kon->ButtonToolTip("First"), "Move to the first Parcels in Database");
    EXPECT_EQ(kon->ButtonToolTip("Next"), "Move to the next Parcels in the Database");
    EXPECT_EQ(kon->ButtonToolTip("View"), "View All Parcels(s)");
    EXPECT_EQ(kon->ButtonToolTip("Exit"), "Exit out of this screen");
}

// endsAfter accepts a strip width from the button's right edge up to 60 twips beyond it, which is
// 4 pixels at 15 twips each.
TEST_F(KonLayoutTest, ButtonVisibilityAndStripWidth)
{
    // The strip ends just after its last shown button (within a few pixels).
    auto endsAfter = [this](const char* last) {
        const QRect b = kon->ButtonTwips(last);
        const int strip = kon->TwipsGeometry("picToolBar").width();
        return strip >= b.left() + b.width() && strip <= b.left() + b.width() + 4 * 15;
    };
    show();
    // Copy, View and Print are hidden by default.
    EXPECT_EQ(visibleButtons(), QStringList({"First", "Prev", "Next", "Last", "Add", "Save", "Undo", "Delete", "Find", "Exit"}));
    EXPECT_TRUE(endsAfter("Exit"));

    // Hiding Exit narrows the strip so it ends after Find. Switching it back on does not show it
    // again.
    kon->SetExitButton(false);
    EXPECT_TRUE(endsAfter("Find"));
    kon->SetExitButton(true);
    EXPECT_FALSE(kon->ButtonVisible("Exit")); // never shown again by the layout

    kon->SetViewButton(true);
    kon->SetPrintButton(true);
    kon->SetCopyRecordButton(true);
    // Read-only hides Add, Save, Copy, Undo and Delete, leaving the moves, Find, View and Print.
    // Exit is still hidden from above.
    kon->SetReadOnly(true);
    EXPECT_EQ(visibleButtons(), QStringList({"First", "Prev", "Next", "Last", "Find", "View", "Print"}));
    kon->SetReadOnly(false);
    EXPECT_EQ(visibleButtons(), QStringList({"First", "Prev", "Next", "Last", "Add", "Save", "Copy", "Undo", "Delete", "Find", "View", "Print"}));

    kon->SetMoveButtons(false);
    kon->SetAddButton(false);
    kon->SetSaveButton(false);
    kon->SetCopyRecordButton(false);
    kon->SetUndoButton(false);
    kon->SetDeleteButton(false);
    kon->SetFindButton(false);
    kon->SetViewButton(false);
    // The width is taken while only Print shows. Hiding Print as well leaves that width unchanged,
    // so an empty strip does not shrink.
    const int width = kon->TwipsGeometry("picToolBar").width();
    EXPECT_EQ(visibleButtons(), QStringList({"Print"}));
    EXPECT_TRUE(endsAfter("Print"));
    kon->SetPrintButton(false);
    EXPECT_TRUE(visibleButtons().isEmpty());
    EXPECT_EQ(kon->TwipsGeometry("picToolBar").width(), width);
    // Turning MoveButtons off also disables the record scroll bar.
    EXPECT_FALSE(kon->ScrollBar()->isEnabled()); // MoveButtons off
}

TEST_F(KonLayoutTest, ArrangementAlongTheHostsEdges)
{
    kon->SetCaption("Parcels");
    kon->SetQuickFindDropDown(true);
    show();
    // What the clerk sees on the host: the navigator covers it; the record
    // row (label, then the scroll bar to the right edge) sits on the status
    // bar along the bottom edge; the banner runs from under the toolbar down
    // to the record row; the quick-find frame stands in the right half.
    const int innerW = host->width() * 15, innerH = host->height() * 15;
    const QRect self = kon->TwipsGeometry("KON");
    EXPECT_EQ(self, QRect(0, 0, innerW, innerH));
    const QRect label = kon->TwipsGeometry("lblRecordNumber");
    const QRect scroll = kon->TwipsGeometry("HScroll1");
    const QRect status = onHost(kon->StatusBarWidget());
    // QRect::bottom is inclusive, hence the +1 when comparing against the host height or the
    // status bar's top.
    EXPECT_EQ(status.bottom() + 1, host->height());
    EXPECT_EQ(onHost(kon->ScrollBar()).bottom() + 1, status.top());
    EXPECT_EQ(label.top(), scroll.top());
    EXPECT_EQ(scroll.left(), label.left() + label.width());
    EXPECT_EQ(scroll.left() + scroll.width(), innerW);
    const QRect banner = kon->TwipsGeometry("picLogo");
    // The banner starts where the toolbar strip ends and runs down to the record row.
    EXPECT_EQ(banner.top(), kon->TwipsGeometry("picToolBar").height());
    EXPECT_EQ(banner.top() + banner.height(), scroll.top());
    EXPECT_TRUE(kon->Banner()->isVisible());
    const QRect frame = kon->TwipsGeometry("fmeQuickFind");
    EXPECT_GT(frame.top(), banner.top());
    EXPECT_GT(frame.left(), innerW / 2);
    // The frame must lie in the right half and fit within the host's frame width.
    EXPECT_LE(frame.left() + frame.width(), host->frameGeometry().width() * 15);
    EXPECT_TRUE(kon->QuickFindFrame()->isVisible());

    // Each Paint draws the banner again, and an empty caption hides it.
    const int draws = kon->BannerPainter()->DrawCount();
    kon->Paint();
    EXPECT_GT(kon->BannerPainter()->DrawCount(), draws);
    kon->SetCaption("");
    EXPECT_FALSE(kon->Banner()->isVisible());

    // a hidden host keeps the arrangement
    host->hide();
    // Changing the toolbar position while the host is hidden leaves the navigator's rectangle as
    // it was.
    kon->SetToolBarPosition(2);
    EXPECT_EQ(kon->TwipsGeometry("KON"), self);

    // At the bottom the navigator is a band along the bottom edge: the
    // toolbar, then the record row.
    host->show();
    // Once shown and painted at position 2, the navigator shrinks to a band along the bottom. The
    // record row starts below the toolbar.
    kon->Paint();
    const QRect band = kon->TwipsGeometry("KON");
    const int h = band.height();
    EXPECT_EQ(band, QRect(0, innerH - h, innerW, h));
    EXPECT_LT(h, innerH / 2);
    EXPECT_EQ(kon->TwipsGeometry("HScroll1").top(), kon->TwipsGeometry("picToolBar").height());
    kon->SetShowStatusBar(false);
    kon->Paint();
    // The band height stays the same with the status bar hidden.
    EXPECT_EQ(kon->TwipsGeometry("KON").height(), h); // the hidden bar still counts

    // With position 3 and an X offset of 300 twips, the toolbar starts 300 twips in and the band
    // keeps its height.
    kon->SetToolBarPosition(3);
    kon->SetToolbarOffsetX(300);
    EXPECT_EQ(kon->TwipsGeometry("KON").height(), h);
    EXPECT_EQ(kon->TwipsGeometry("picToolBar").left(), 300);
}

// The banner shows its look after each change of it (the host's size, the
// caption, the colours, the font), drawn afresh only then: a pass that
// changed none of it (a new record label's) keeps the picture it has.
TEST_F(KonLayoutTest, TheBannerShowsEachChangeOfItsLookAndIsKeptOtherwise)
{
    kon->SetCaption("Parcels");
    show();
    // The banner as a fresh surface of the same size draws it.
    const auto drawnAfresh = [&] {
        // A reference image is drawn outside the navigator from the banner's size, font and fore
        // colour and the navigator's colours and caption.
        LogoPictureBox fresh;
        fresh.resize(kon->Banner()->size());
        fresh.setFont(kon->Banner()->font());
        fresh.SetForeColor(kon->Banner()->ForeColor());
        cLogo logo;
        logo.SetDrawingObject(&fresh);
        logo.SetStartColor(kon->LabelStartColor());
        logo.SetEndColor(kon->LabelEndColor());
        logo.SetCaption(kon->Caption());
        logo.Draw();
        return fresh.Image().toImage();
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the host resized", [&] { host->resize(900, 700); }},
        {"the caption", [&] { kon->SetCaption("Payments"); }},
        {"the start colour", [&] { kon->SetLabelStartColor(0x00FF00); }},
        {"the end colour", [&] { kon->SetLabelEndColor(0x0000FF); }},
        {"the text colour", [&] { kon->SetLabelTextColor(0xFFFFFF); }},
        {"the banner's font", [&] {
             QFont f = kon->Banner()->font();
             f.setBold(true);
             kon->Banner()->setFont(f);
             // Changing the font alone starts no pass. Re-setting ToolTips to its current value
             // forces one, which picks the new font up.
             kon->SetToolTips(kon->ToolTips()); // a layout pass
         }},
    };
    // After each change the banner must match a fresh drawing pixel for pixel.
    for (const auto& c : changes) {
        c.change();
        EXPECT_EQ(kon->Banner()->Image().toImage(), drawnAfresh()) << c.what;
    }
    // Three passes that alter nothing must leave the draw count unchanged and the picture still
    // matching.
    const int draws = kon->BannerPainter()->DrawCount();
    for (int i = 0; i < 3; ++i)
        kon->SetToolTips(kon->ToolTips()); // layout passes that change nothing of it
    EXPECT_EQ(kon->BannerPainter()->DrawCount(), draws);
    EXPECT_EQ(kon->Banner()->Image().toImage(), drawnAfresh());
}

TEST_F(KonLayoutTest, DesignModeShowsOnlyTheIcon)
{
    kon->SetUserMode(false);
    show();
    // In design mode the navigator is only the icon, 480 by 480 twips, which is 32 pixels square
    // at 15 twips each.
    EXPECT_EQ(kon->TwipsGeometry("KON"), QRect(0, 0, 480, 480));
    EXPECT_TRUE(kon->findChild<QWidget*>("picKON")->isVisible());
}

// Deactivating the host hides the status bar and activating shows it again, unless ShowStatusBar
// is off.
TEST_F(KonLayoutTest, TheStatusBarFollowsTheHostsActivation)
{
    show();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(host, &deactivate);
    EXPECT_FALSE(kon->StatusBarWidget()->isVisible());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(host, &activate);
    EXPECT_TRUE(kon->StatusBarWidget()->isVisible());
    QApplication::sendEvent(host, &deactivate);
    kon->SetShowStatusBar(false);
    QApplication::sendEvent(host, &activate);
    EXPECT_FALSE(kon->StatusBarWidget()->isVisible());

    // Turning the time and date off hides panels 2 and 3, checked relative to the status bar
    // itself.
    kon->SetShowTimeDateInStatusBar(false);
    EXPECT_FALSE(tv::statusPanel(kon->StatusBarWidget(), 2)->isVisibleTo(kon->StatusBarWidget()));
    EXPECT_FALSE(tv::statusPanel(kon->StatusBarWidget(), 3)->isVisibleTo(kon->StatusBarWidget()));
}

// Two children carry the same name in different case. The name is matched without regard to case
// and stored upper-cased.
TEST_F(KonLayoutTest, ParentControlGivesTheHeightWhateverItsCase)
{
    auto* first = new QWidget(host);
    first->setObjectName("pnlBody");
    first->setGeometry(0, 0, 500, 300);
    auto* second = new QWidget(host);
    second->setObjectName("PNLBODY");
    second->setGeometry(0, 0, 400, 200);
    kon->SetParentControl("PnlBody");
    EXPECT_EQ(kon->ParentControl(), "PNLBODY");
    show();
    // The navigator takes the first control's height and the record row
    // sits on the status bar at its foot, the scroll bar to its right edge.
    EXPECT_EQ(kon->TwipsGeometry("KON").height(), 300 * 15);
    const QRect scroll = kon->TwipsGeometry("HScroll1");
    const QRect status = onHost(kon->StatusBarWidget());
    EXPECT_EQ(status.bottom() + 1, 300);
    EXPECT_EQ(onHost(kon->ScrollBar()).bottom() + 1, status.top());
    EXPECT_EQ(scroll.left() + scroll.width(), 500 * 15);
}

TEST_F(KonLayoutTest, LogoOfNothingLeavesTheIconBoxZeroWide)
{
    // An empty logo leaves the icon box 0 wide and 15 twips (one pixel) high.
    kon->SetLogo(QPixmap());
    EXPECT_EQ(kon->TwipsGeometry("picIcon").size(), QSize(0, 15));
}

TEST_F(KonLayoutTest, LoadToolbarTakesTheFolderPictures)
{
    // Empty, blank or missing folders return false and leave the current pictures in place.
    EXPECT_FALSE(kon->LoadToolbar(""));
    EXPECT_FALSE(kon->LoadToolbar("   "));
    lh::test::ScratchDir dir;
    EXPECT_FALSE(kon->LoadToolbar(dir.path("missing")));
    EXPECT_FALSE(kon->Button("First")->icon().isNull()); // unchanged

    // An existing folder with no bitmaps returns true and clears every button picture.
    EXPECT_TRUE(kon->LoadToolbar(dir.path()));
    EXPECT_TRUE(kon->Button("First")->icon().isNull()); // no bitmaps: no pictures

    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    img.setPixel(5, 5, qRgb(255, 0, 0));
    // Endings are matched without regard to case (_n, _D, _N), and Exit.bmp, with no ending, is
    // skipped. The folder path is trimmed before use.
    ASSERT_TRUE(img.save(dir.path("First_n.bmp"), "BMP"));
    ASSERT_TRUE(img.save(dir.path("First_D.BMP"), "BMP"));
    ASSERT_TRUE(img.save(dir.path("Delete_N.BMP"), "BMP"));
    ASSERT_TRUE(img.save(dir.path("Exit.bmp"), "BMP")); // no ending: skipped
    EXPECT_TRUE(kon->LoadToolbar(" " + dir.path() + " "));
    EXPECT_FALSE(kon->Button("First")->icon().isNull());
    EXPECT_FALSE(kon->Button("Delete")->icon().isNull());
    EXPECT_TRUE(kon->Button("Exit")->icon().isNull());
    const QImage shown = kon->Button("First")->icon().pixmap(32, 32).toImage();
    // The silver backdrop, 0xC0 in each channel, becomes transparent in the shown icon.
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0); // silver is transparent
}

TEST_F(KonLayoutTest, SizeFormToControlsClampsAndAddsTheNavigatorsRows)
{
    auto* box = new QWidget(host);
    box->setGeometry(10, 10, 100, 50); // 1650 x 900 twips: below 3000
    show();
    // The box reaches 110 by 60 pixels, which is 1650 by 900 twips. Both are raised to 3000, so
    // the width is 3000 + 120. The height adds 255 and 870, then the extra 60.
    kon->SizeFormToControls(120, 60);
    const QSize outer = tv::outerRect(host).size();
    EXPECT_EQ(outer.width(), lh::twipsToPixels(3000 + 120));
    EXPECT_EQ(outer.height(), lh::twipsToPixels(3000 + 255 + 870 + 60));

    // At 2000 pixels the box is 30000 twips wide and is cut to 20000. With no extra margin, the
    // shown menu bar puts 275 where the 60 stood.
    box->setGeometry(0, 0, 2000, 100); // 30000 twips wide: 20000 at most
    auto* menu = new QMenuBar(host);
    menu->addMenu("&File");
    menu->show();
    kon->SizeFormToControls(0, 0);
    const QSize outer2 = tv::outerRect(host).size();
    EXPECT_EQ(outer2.width(), lh::twipsToPixels(20000));
    EXPECT_EQ(outer2.height(), lh::twipsToPixels(3000 + 255 + 870 + 275));
}

} // namespace
