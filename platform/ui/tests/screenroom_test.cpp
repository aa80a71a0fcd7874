// A window opens within its screen's available area (the test programs'
// monitor is 1024 x 768): sized larger by its code, it shrinks to the room
// and stands inside it; one that fits keeps its size.

#include "platform/ui/screenroom.h"

#include <QCoreApplication>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void showNow(QWidget* w)
{
    w->show();
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
}

TEST(ScreenRoom, AWindowOpensWithinTheScreensAvailableArea)
{
    const struct {
        const char* what;
        QSize opening;
        QPoint at;
        bool shrinks;
    } cases[] = {
        {"larger than the screen", {2000, 1500}, {}, true},
        {"wider only", {1400, 300}, {}, true},
        {"placed past the right and bottom edges", {400, 300}, {900, 700}, false},
        {"fitting", {400, 300}, {}, false},
    };
    for (const auto& c : cases) {
        QDialog w;
        w.setWindowTitle(QStringLiteral("Post Payment"));
        w.resize(c.opening);
        if (!c.at.isNull())
            w.move(c.at);
        lh::OpenWithinScreen(&w);
        showNow(&w);
        const QRect area = w.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << c.what;
        EXPECT_TRUE(lh::ScreenRoom(&w).contains(w.geometry())) << c.what;
        if (!c.shrinks) {
            EXPECT_EQ(w.size(), c.opening) << c.what;
        }
        // Opened again it is as it was.
        const QSize first = w.size();
        w.hide();
        showNow(&w);
        EXPECT_EQ(w.size(), first) << c.what;
    }
}

TEST(ScreenRoom, AWindowKeepsItsLeastSize)
{
    // What cannot shrink further stays whole: a layout's least size wins.
    QDialog w;
    auto* inner = new QWidget(&w);
    inner->setMinimumSize(600, 400);
    (new QVBoxLayout(&w))->addWidget(inner);
    w.resize(3000, 3000);
    lh::OpenWithinScreen(&w);
    showNow(&w);
    EXPECT_GE(w.width(), 600);
    EXPECT_GE(w.height(), 400);
    EXPECT_LE(w.width(), w.screen()->availableGeometry().width());
}

} // namespace
