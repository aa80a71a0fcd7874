// The caption banner drawn into its picture box and checked on pixels.

#include "levyhall/navigation/clogo.h"

#include "testsupport/scriptedprompter.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QColor at(const LogoPictureBox& box, int x, int y)
{
    return box.Image().toImage().pixelColor(x, y);
}

TEST(cLogoTest, GradientBandsRunFromTheStartColourAtTheBottom)
{
    LogoPictureBox box;
    box.resize(18, 255);
    cLogo logo;
    logo.SetDrawingObject(&box);
    logo.SetStartColor(0x00FFFF); // yellow
    logo.SetEndColor(0xFF0000);   // blue
    logo.Draw();
    // band k lies on row 254 - k; band 0 and 1 are yellow, band k >= 1 has
    // red and green 256 - k and blue k - 1
    EXPECT_EQ(at(box, 5, 254), QColor(255, 255, 0));
    EXPECT_EQ(at(box, 5, 253), QColor(255, 255, 0));
    for (int k : {2, 100, 200}) {
        EXPECT_EQ(at(box, 5, 254 - k), QColor(256 - k, 256 - k, k - 1)) << k;
        EXPECT_EQ(at(box, 17, 254 - k), QColor(256 - k, 256 - k, k - 1)) << k;
    }
    EXPECT_EQ(at(box, 5, 0), QColor(2, 2, 253)); // band 254: the top row
}

TEST(cLogoTest, TallBannersGetBandsOfSeveralRows)
{
    LogoPictureBox box;
    box.resize(10, 600); // bands two rows high
    cLogo logo;
    logo.SetDrawingObject(&box);
    logo.SetStartColor(0x000000);
    logo.SetEndColor(0x0000FF); // red
    logo.Draw();
    EXPECT_EQ(at(box, 1, 599), at(box, 1, 598));
    EXPECT_EQ(at(box, 1, 597), at(box, 1, 596));
    // band 2 (rows 594..595): red = round(1 * 2 * 255 / 600)
    EXPECT_EQ(at(box, 1, 595).red(), 1);
    EXPECT_GT(at(box, 1, 0).red(), 250);
}

TEST(cLogoTest, ColourSetsDrawOnlyWhenTheyChangeAndASurfaceIsSet)
{
    cLogo logo;
    EXPECT_EQ(logo.EndColor(), lh::kSysButtonFace);
    EXPECT_EQ(logo.EndRGB(), lh::oleColorToQColor(lh::kSysButtonFace));
    logo.SetStartColor(0x0000FF);
    EXPECT_EQ(logo.StartRGB(), QColor(255, 0, 0));
    EXPECT_EQ(logo.DrawCount(), 0); // no surface yet

    LogoPictureBox box;
    box.resize(10, 50);
    logo.SetDrawingObject(&box);
    logo.SetStartColor(0x0000FF);
    EXPECT_EQ(logo.DrawCount(), 0); // same value
    logo.SetEndColor(0x00FF00);
    EXPECT_EQ(logo.DrawCount(), 1);
}

TEST(cLogoTest, CaptionIsWrittenUpwardsInTheTextColourOverTheGradient)
{
    LogoPictureBox box;
    box.resize(20, 200);
    QFont f("Arial");
    f.setPointSize(12);
    f.setBold(true);
    box.setFont(f);
    box.SetForeColor(0x000000);
    cLogo logo;
    logo.SetDrawingObject(&box);
    logo.SetStartColor(0xFFFFFF);
    logo.SetEndColor(0xFFFFFF);
    logo.Draw();
    int dark = 0;
    const QImage plain = box.Image().toImage();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 20; ++x)
            dark += plain.pixelColor(x, y).lightness() < 128;
    EXPECT_EQ(dark, 0); // no caption: the gradient only

    logo.SetCaption("Parcels");
    logo.Draw();
    const QImage img = box.Image().toImage();
    int top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 20; ++x)
            if (img.pixelColor(x, y).lightness() < 128) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_LE(bottom, 200 - 5);   // starts 5 pixels above the bottom edge
    EXPECT_GT(bottom - top, 30);  // runs up the strip, longer than it is wide
    EXPECT_EQ(img.pixelColor(19, 2), QColor(255, 255, 255)); // gradient between the letters
}

TEST(cLogoTest, FontHeightFromThePointSize)
{
    EXPECT_EQ(cLogo::FontPixelHeight(12, 96), 16);
    EXPECT_EQ(cLogo::FontPixelHeight(8.25, 96), 11); // taken as 8 points
    EXPECT_EQ(cLogo::FontPixelHeight(8.5, 96), 11);  // halves to even
}

TEST(cLogoTest, DrawWithoutASurfaceIsReported)
{
    lh::test::ScriptedPrompter prompts;
    cLogo logo;
    logo.SetCaption("x");
    logo.Draw();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.contains("Sub 'Draw' of Class Module 'cLogo'"));
    EXPECT_TRUE(prompts.asked[0].title.endsWith("] Program Error"));
}

TEST(cLogoTest, ABannerWithoutHeightPaintsNoGradient)
{
    LogoPictureBox box;
    box.resize(10, 0);
    cLogo logo;
    logo.SetDrawingObject(&box);
    logo.SetCaption("x");
    logo.Draw(); // no division by a zero height, nothing reported
    EXPECT_EQ(logo.DrawCount(), 1);
}

} // namespace
