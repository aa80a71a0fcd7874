// The record navigator's window alone: its parts on a bare host form at
// several sizes, as the clerk sees them (what lies where, what shows), with
// no records behind it.

#include "levyhall/navigation/konlayout.h"
#include "testsupport/printers.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The toolbar's left-to-right order; shown() walks it, so its result can be compared with the
// expected lists as ordered lists.
const char* const kKeys[] = {"First", "Prev", "Next", "Last", "Add", "Save", "Copy",
                             "Undo", "Delete", "Find", "View", "Print", "Exit"};

struct Records : KonLayoutView {
    bool readOnly = false;
    bool adding = false;
    bool ReadOnly() const override { return readOnly; }
    QString TableName() const override { return QStringLiteral("Parcels"); }
    // The scroll-bar test flips this to see that Arrange leaves the bar alone while a record is
    // being added.
    bool AddingRecord() const override { return adding; }
};

class KonLayoutAlone : public ::testing::Test {
protected:
    void SetUp() override { make(QSize(800, 600)); }
    void TearDown() override { delete host; }
    // Deletes any earlier host so the size loop starts each size on a fresh form; nav and the
    // layout are children of host and go with it. The layout is not arranged until show().
    void make(const QSize& size)
    {
        delete host;
        host = new QWidget;
        host->resize(size);
        nav = new QWidget(host);
        layout = new KonLayout(nav);
        layout->setView(&records);
    }
    // Arrange runs after show because a hidden host is left alone, as the resize test checks.
    void show()
    {
        host->show();
        layout->Arrange();
    }
    // A part's place on the host form, pixels.
    QRect on(const QWidget* part) const { return QRect(part->mapTo(host, QPoint(0, 0)), part->size()); }
    // Looks a part up by object name under nav; returns null when none has that name.
    QWidget* part(const char* name) const { return nav->findChild<QWidget*>(QString::fromLatin1(name)); }
    QStringList shown() const
    {
        QStringList out;
        for (const char* k : kKeys)
            if (layout->ButtonVisible(QString::fromLatin1(k)))
                out << QString::fromLatin1(k);
        return out;
    }
    QToolButton* buttonWidget(const QString& key) const
    {
        // Toolbar buttons are named "btn" plus their key, e.g. "btnNext".
        return layout->Toolbar()->findChild<QToolButton*>(QStringLiteral("btn") + key);
    }

    Records records;
    QWidget* host = nullptr;
    QWidget* nav = nullptr;
    KonLayout* layout = nullptr;
};

TEST_F(KonLayoutAlone, ThePartsLineTheHostsEdgesAtEverySize)
{
    for (const QSize size : {QSize(800, 600), QSize(420, 300), QSize(1280, 960)}) {
        make(size);
        // Caption and quick find are switched on before show, so banner and frame exist at every
        // size.
        layout->Options().Caption = QStringLiteral("Parcels");
        layout->Options().QuickFindDropDown = true;
        show();
        const QRect all = host->rect();
        const QRect strip = on(part("picToolBar")), label = on(part("lblRecordNumber"));
        const QRect scroll = on(layout->ScrollBar()), status = on(layout->StatusBar());
        const QRect banner = on(layout->Banner()), frame = on(layout->QuickFindFrame());
        // Builds the failure note lazily, naming the size, e.g. "420x300".
        const auto at = [&] { return ::testing::Message() << size.width() << "x" << size.height(); };

        EXPECT_EQ(on(nav), all) << at(); // the navigator covers the form
        EXPECT_EQ(strip.topLeft(), QPoint(0, 0)) << at();
        // the status bar along the bottom edge, full width, the record row directly above it
        EXPECT_TRUE(layout->StatusBar()->isVisible()) << at();
        EXPECT_EQ(status.bottom(), all.bottom()) << at();
        EXPECT_EQ(status.width(), all.width()) << at();
        // QRect's bottom() is inclusive, so bottom + 1 equalling the next top means touching with
        // no gap and no overlap.
        EXPECT_EQ(scroll.bottom() + 1, status.top()) << at();
        EXPECT_EQ(label.top(), scroll.top()) << at();
        EXPECT_EQ(label.left(), 0) << at();
        EXPECT_EQ(label.right() + 1, scroll.left()) << at();
        EXPECT_EQ(scroll.right(), all.right()) << at();
        // the banner down the left edge from under the strip to the record row
        EXPECT_TRUE(layout->Banner()->isVisible()) << at();
        EXPECT_EQ(banner.left(), 0) << at();
        EXPECT_EQ(banner.top(), strip.bottom() + 1) << at();
        EXPECT_EQ(banner.bottom() + 1, scroll.top()) << at();
        // the quick find near the right edge, inside the form
        EXPECT_TRUE(layout->QuickFindFrame()->isVisible()) << at();
        // Inside the form but within 10 px of its right edge.
        EXPECT_LT(frame.right(), all.right()) << at();
        EXPECT_GT(frame.right(), all.right() - 10) << at();
    }

    // no caption, no banner; no quick find, no frame
    layout->Options().Caption.clear();
    layout->Options().QuickFindDropDown = false;
    layout->Arrange();
    EXPECT_FALSE(layout->Banner()->isVisible());
    EXPECT_FALSE(layout->QuickFindFrame()->isVisible());
}

TEST_F(KonLayoutAlone, AResizedHostIsFollowedAndAHiddenOneLeftAlone)
{
    show();
    // The resize is followed without an explicit Arrange; 599 and 499 are the inclusive right and
    // bottom of 600x500.
    host->resize(600, 500);
    EXPECT_EQ(on(layout->ScrollBar()).right(), 599);
    EXPECT_EQ(on(layout->StatusBar()).bottom(), 499);

    host->hide();
    const QRect before = on(layout->ScrollBar());
    // While hidden, even a position change plus an explicit Arrange must leave the row where it
    // was.
    layout->Options().ToolBarPosition = 2;
    host->resize(700, 550);
    layout->Arrange();
    EXPECT_EQ(on(layout->ScrollBar()), before);
}

TEST_F(KonLayoutAlone, ALongerRecordLabelPushesTheScrollBarRight)
{
    show();
    layout->SetRecordLabel(QStringLiteral("1 of 3"));
    const QRect shortRow = on(layout->ScrollBar());
    // The label widens to fit its text, and the scroll bar's left edge moves with it while its
    // right edge stays at the form's edge.
    layout->SetRecordLabel(QStringLiteral("12,345 of 67,890"));
    const QRect longRow = on(layout->ScrollBar());
    EXPECT_GT(longRow.left(), shortRow.left());
    EXPECT_EQ(longRow.right(), host->rect().right());
    EXPECT_EQ(on(part("lblRecordNumber")).right() + 1, longRow.left());
}

TEST_F(KonLayoutAlone, WithTheToolbarAtTheBottomTheNavigatorIsABandAlongTheBottomEdge)
{
    // 2 is the position this test's name calls the bottom; the navigator then becomes a band under
    // a quarter of the form's height.
    layout->Options().ToolBarPosition = 2;
    show();
    const QRect band = on(nav);
    EXPECT_EQ(band.bottom(), host->rect().bottom());
    EXPECT_EQ(band.width(), host->width());
    EXPECT_LT(band.height(), host->height() / 4);
    const QRect strip = on(part("picToolBar")), scroll = on(layout->ScrollBar()), status = on(layout->StatusBar());
    EXPECT_EQ(strip.top(), band.top());
    EXPECT_EQ(scroll.top(), strip.bottom() + 1);
    EXPECT_EQ(scroll.bottom() + 1, status.top());
    EXPECT_EQ(status.bottom(), band.bottom());
}

TEST_F(KonLayoutAlone, TheRecordRowSitsAtTheFootOfTheParentControl)
{
    auto* body = new QWidget(host);
    body->setObjectName(QStringLiteral("pnlBody"));
    body->setGeometry(0, 0, 500, 300);
    // Given in upper case while the object is "pnlBody": the test expects the name to match
    // regardless of case.
    layout->Options().ParentControl = QStringLiteral("PNLBODY");
    show();
    // The navigator takes the body's 500x300, so the scroll bar ends at x 499 and the status bar
    // at y 299.
    EXPECT_EQ(on(nav).height(), 300);
    const QRect scroll = on(layout->ScrollBar());
    EXPECT_EQ(scroll.right(), 499);
    EXPECT_EQ(scroll.bottom() + 1, on(layout->StatusBar()).top());
    EXPECT_EQ(on(layout->StatusBar()).bottom(), 299);
}

TEST_F(KonLayoutAlone, ButtonsShowSideBySideAsSwitchedAndTheStripEndsAfterTheLast)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        QStringList expected;
    };
    // The cases apply one after another without a reset: "read only" keeps the extra buttons from
    // "all on", and the next case has to clear readOnly itself.
    const QList<Case> cases = {
        {"defaults", [] {}, {"First", "Prev", "Next", "Last", "Add", "Save", "Undo", "Delete", "Find", "Exit"}},
        {"all on", [this] {
             auto& o = layout->Options();
             o.CopyRecordButton = o.ViewButton = o.PrintButton = true;
         }, {"First", "Prev", "Next", "Last", "Add", "Save", "Copy", "Undo", "Delete", "Find", "View", "Print", "Exit"}},
        {"read only", [this] { records.readOnly = true; }, {"First", "Prev", "Next", "Last", "Find", "View", "Print", "Exit"}},
        {"no moves, no find", [this] {
             records.readOnly = false;
             layout->Options().MoveButtons = layout->Options().FindButton = false;
         }, {"Add", "Save", "Copy", "Undo", "Delete", "View", "Print", "Exit"}},
        {"no exit", [this] { layout->Options().ExitButton = false; }, {"Add", "Save", "Copy", "Undo", "Delete", "View", "Print"}},
        {"exit again", [this] { layout->Options().ExitButton = true; }, {"Add", "Save", "Copy", "Undo", "Delete", "View", "Print"}},
    };
    show();
    for (const Case& c : cases) {
        c.set();
        layout->Arrange();
        EXPECT_EQ(shown(), c.expected) << c.what;
        // Starts at -1 so the first button must begin at x 0.
        int right = -1;
        for (const QString& key : c.expected) {
            const QRect b = on(buttonWidget(key));
            EXPECT_TRUE(buttonWidget(key)->isVisible()) << c.what << " " << key.toStdString();
            EXPECT_EQ(b.left(), right + 1) << c.what << " " << key.toStdString(); // no gap
            right = b.right();
        }
        const QRect strip = on(part("picToolBar"));
        EXPECT_GE(strip.right(), right) << c.what;
        // The strip may end up to 5 px past the last button, no more.
        EXPECT_LE(strip.right(), right + 5) << c.what;
        // The scroll bar is enabled exactly when the move buttons are on.
        EXPECT_EQ(layout->ScrollBar()->isEnabled(), layout->Options().MoveButtons) << c.what;
    }
}

TEST_F(KonLayoutAlone, CaptionsTooltipsAndClicks)
{
    show();
    EXPECT_EQ(layout->Button("Delete")->text(), "Delete");
    EXPECT_EQ(layout->ButtonToolTip("First"), "");
    const int tall = on(part("picToolBar")).height();
    // Without labels the button text is empty and the strip gets shorter; tooltips then name the
    // table.
    layout->Options().ButtonLabels = false;
    layout->Options().ToolTips = true;
    layout->Arrange();
    EXPECT_EQ(layout->Button("Delete")->text(), "");
    EXPECT_LT(on(part("picToolBar")).height(), tall);
    EXPECT_EQ(layout->ButtonToolTip("Delete"), "Delete/Remove this Parcels from the Database");

    QSignalSpy clicks(layout, &KonLayout::ButtonClicked);
    QTest::mouseClick(buttonWidget("Next"), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    // The clicked signal carries the QAction, whose data is the button's key.
    EXPECT_EQ(clicks[0][0].value<QAction*>()->data().toString(), "Next");
    layout->SetButtonEnabled(layout->Button("Next"), false);
    QTest::mouseClick(buttonWidget("Next"), Qt::LeftButton);
    // A disabled button's click emits nothing, so the count stays at 1.
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(KonLayoutAlone, WhileARecordIsAddedTheScrollBarKeepsItsState)
{
    show();
    // The bar is disabled by hand; Arrange keeps that while adding and enables it again once
    // adding ends.
    layout->ScrollBar()->setEnabled(false);
    records.adding = true;
    layout->Arrange();
    EXPECT_FALSE(layout->ScrollBar()->isEnabled());
    records.adding = false;
    layout->Arrange();
    EXPECT_TRUE(layout->ScrollBar()->isEnabled());
}

TEST_F(KonLayoutAlone, TheStatusBarFollowsTheHostsActivation)
{
    show();
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QApplication::sendEvent(host, &deactivate);
    EXPECT_FALSE(layout->StatusBar()->isVisible());
    QApplication::sendEvent(host, &activate);
    EXPECT_TRUE(layout->StatusBar()->isVisible());
    // Once the status bar is switched off, activation no longer shows it.
    layout->SetShowStatusBar(false);
    QApplication::sendEvent(host, &activate);
    EXPECT_FALSE(layout->StatusBar()->isVisible());
}

TEST_F(KonLayoutAlone, InTheDesignerTheNavigatorIsItsIcon)
{
    // Outside user mode the navigator shrinks to its 32x32 icon at the form's corner.
    layout->Options().UserMode = false;
    show();
    EXPECT_EQ(on(nav), QRect(0, 0, 32, 32));
    EXPECT_TRUE(part("picKON")->isVisible());
}

} // namespace
