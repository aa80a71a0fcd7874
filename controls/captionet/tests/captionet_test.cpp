// The caption label and its property page, drawn and driven offscreen.

#include "controls/captionet/captionetlib.h"
#include "controls/captionet/kolabel.h"
#include "controls/captionet/kolabelpp.h"
#include "controls/captionet/translatecolor.h"
#include "platform/runtime/error.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/brennafunctions.h"
#include "testsupport/printers.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

// Declared inside the Qt namespace so that googletest finds it by argument lookup and prints a
// failed QColor as its #rrggbb name.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }
QT_END_NAMESPACE

namespace {

using captionet::FromQColor;
using captionet::TranslateColor;

// Colour values put red in the low byte, so kBlue draws as QColor(0, 0, 255) and kYellow as
// QColor(255, 255, 0).
constexpr quint32 kBlue = 0x00FF0000;  // 0x00BBGGRR
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kYellow = 0x0000FFFF;

// A host form with one label on it, big enough to tell the alignments apart.
struct Host {
    QWidget form;
    koLabel* label;
    explicit Host(QSize size = QSize(240, 60))
    {
        // The form is 20 pixels wider and taller, leaving a 10-pixel margin around the label.
        form.resize(size.width() + 20, size.height() + 20);
        label = new koLabel(&form);
        label->setObjectName(QStringLiteral("koLabel1"));
        label->setGeometry(QRect(QPoint(10, 10), size));
        QFont f = form.font();
        // A fixed pixel size keeps text size independent of screen resolution, which the position
        // thresholds below rely on.
        f.setPixelSize(16);
        label->SetFont(f);
    }
    // grab renders the label, border included, into an image of its own size.
    QImage image() { return label->grab().toImage(); }
};

// The box around the pixels of one colour.
QRect boxOf(const QImage& img, const QColor& c)
{
    // Stays empty when no pixel matches; otherwise it grows to the union of every pixel within 60
    // of c on each channel.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) < 60 && qAbs(p.green() - c.green()) < 60 && qAbs(p.blue() - c.blue()) < 60)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

TEST(TranslateColor, SystemCodesComeFromThePaletteOthersPassThrough)
{
    const QPalette p = QGuiApplication::palette();
    // Each system code here is expected to give the colour of a palette role; the codes looped
    // over below, like plain colours, come back unchanged.
    EXPECT_EQ(TranslateColor(0x8000000F), FromQColor(p.color(QPalette::Button)));
    EXPECT_EQ(TranslateColor(0x80000010), FromQColor(p.color(QPalette::Dark)));
    EXPECT_EQ(TranslateColor(0x80000011), FromQColor(p.color(QPalette::Disabled, QPalette::Text)));
    EXPECT_EQ(TranslateColor(0x80000012), FromQColor(p.color(QPalette::ButtonText)));
    EXPECT_EQ(TranslateColor(0x80000005), FromQColor(p.color(QPalette::Base)));
    for (quint32 same : {0x80000015u, 0x80000018u, 0x000000FFu, 0x00FFFFFFu, 0u})
        EXPECT_EQ(TranslateColor(same), same) << std::hex << same;
    // Every code of the range gives a real colour.
    for (quint32 n = 0; n <= 20; ++n)
        EXPECT_TRUE(captionet::SystemColor(int(n)).isValid()) << n;
}

TEST(koLabel, AlignmentsAndColoursOnThePixels)
{
    struct Case {
        int horz, vert;
        quint32 flags;
        const char* where; // expected text position: l/c/r then t/m/b
    } cases[] = {
        {0, 0, 0x20, "lt"}, {1, 0, 0x22, "rt"}, {2, 0, 0x21, "ct"}, {2, 1, 0x25, "cm"},
        {1, 2, 0x2A, "rb"}, {0, 2, 0x28, "lb"}, {7, 9, 0x20, "lt"}, // unknown values: left, top
    };
    for (const Case& c : cases) {
        Host h;
        h.label->SetCaption(QStringLiteral("WWWW"));
        h.label->SetBackColor(kBlue);
        h.label->SetForeColor(kYellow);
        h.label->SetHorzAlignment(c.horz);
        h.label->SetVertAlignment(c.vert);
        h.label->DrawCaption();
        EXPECT_EQ(h.label->DrawTextFlags(), c.flags) << c.where;

        const QImage img = h.image();
        // With no border the back colour must reach both opposite corners.
        EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 255)) << c.where;
        EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), QColor(0, 0, 255)) << c.where;
        const QRect text = boxOf(img, QColor(255, 255, 0));
        ASSERT_FALSE(text.isEmpty()) << c.where;
        const int w = img.width(), hgt = img.height();
        switch (c.where[0]) {
        // Left and right text must lie within 6 pixels of its edge; centred text may be off by at
        // most 4 pixels.
        case 'l': EXPECT_LT(text.left(), 6) << c.where; break;
        case 'r': EXPECT_GT(text.right(), w - 7) << c.where; break;
        case 'c': EXPECT_NEAR(text.center().x(), w / 2, 4) << c.where; break;
        }
        switch (c.where[1]) {
        case 't': EXPECT_LT(text.top(), 8) << c.where; break;
        case 'b': EXPECT_GT(text.bottom(), hgt - 9) << c.where; break;
        case 'm': EXPECT_NEAR(text.center().y(), hgt / 2, 4) << c.where; break;
        }
    }
}

TEST(koLabel, NewLabelShowsItsNameOnButtonFace)
{
    Host h;
    // InitProperties takes the objectName set by Host, "koLabel1", as the caption.
    h.label->InitProperties();
    EXPECT_EQ(h.label->Caption(), "koLabel1");
    EXPECT_EQ(h.label->BackColor(), 0x8000000Fu);
    EXPECT_EQ(h.label->ForeColor(), 0x80000012u);
    EXPECT_EQ(h.label->BorderStyle(), 0);
    EXPECT_EQ(h.label->DrawTextFlags(), 0x20u);
    EXPECT_FALSE(h.label->Enabled());
    h.label->DrawCaption();
    const QPalette p = QGuiApplication::palette();
    const QImage img = h.image();
    // The default back and fore codes are expected to show as the palette's Button and ButtonText
    // colours.
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), p.color(QPalette::Button));
    const QRect text = boxOf(img, p.color(QPalette::ButtonText));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.left(), 6);
    EXPECT_LT(text.top(), 8);
}

TEST(koLabel, ChangesDrawOnceAfterTheTimerTick)
{
    Host h;
    h.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.form));
    // Showing the form paints the label once and arms the timer; the wait holds until that first
    // draw is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.label->DrawCount() == 1 && !h.label->RedrawArmed(); }));

    // Three changes in a row arm one timer and draw nothing yet.
    h.label->SetCaption(QStringLiteral("Parcel"));
    h.label->SetHorzAlignment(2);
    h.label->SetBackColor(kRed);
    EXPECT_TRUE(h.label->RedrawArmed());
    EXPECT_EQ(h.label->DrawCount(), 1);
    EXPECT_NE(h.label->Surface().pixelColor(0, 0), QColor(255, 0, 0)); // not yet drawn
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.label->RedrawArmed(); }));
    // Waiting several more intervals proves that the three changes cost exactly one draw, taking
    // the count from 1 to 2.
    QTest::qWait(3 * koLabel::RedrawIntervalMs);
    EXPECT_EQ(h.label->DrawCount(), 2);
    EXPECT_EQ(h.label->Surface().pixelColor(0, 0), QColor(255, 0, 0));

    // Enabled is not drawn; Refresh does nothing.
    h.label->SetEnabled(true);
    h.label->Refresh();
    EXPECT_FALSE(h.label->RedrawArmed());
    // A border takes room from the surface, whose resize redraws it inside.
    h.label->SetBorderStyle(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.label->DrawCount() == 3; }));
    EXPECT_EQ(h.label->Surface().size(), h.label->contentsRect().size());
    // DrawCaption does not wait.
    h.label->DrawCaption();
    EXPECT_EQ(h.label->DrawCount(), 4);
}

TEST(koLabel, CaptionWithALineBreakStaysOnOneLine)
{
    // Measures how tall the yellow caption is drawn on a blue label.
    auto textHeight = [](const QString& caption) {
        Host h;
        h.label->SetBackColor(kBlue);
        h.label->SetForeColor(kYellow);
        h.label->SetCaption(caption);
        h.label->DrawCaption();
        return boxOf(h.image(), QColor(255, 255, 0)).height();
    };
    const int one = textHeight(QStringLiteral("WWW WWW"));
    EXPECT_GT(one, 0);
    // The single-line flag keeps a caption with CR LF no taller than one with a space.
    EXPECT_LE(textHeight(QStringLiteral("WWW\r\nWWW")), one);
}

TEST(koLabel, UnsitedLabelShowsNotAvailableInTheLastRectangle)
{
    Host h;
    h.label->SetBackColor(kBlue);
    h.label->SetForeColor(kYellow);
    h.label->SetCaption(QString());
    h.label->DrawCaption();
    const QRect last = h.label->DrawRect();
    // The first sited draw records the label's 240 by 60 size as its rectangle.
    EXPECT_EQ(last, QRect(0, 0, 240, 60));

    // Unparented, the label draws into its last rectangle without filling it again: the corner
    // stays blue despite the red back colour, and the yellow text is centred at 120, 30.
    h.label->setParent(nullptr); // the host's size can no longer be read
    h.label->SetBackColor(kRed);
    h.label->DrawCaption();
    EXPECT_EQ(h.label->DrawRect(), last);
    const QImage s = h.label->Surface();
    EXPECT_EQ(s.pixelColor(0, 0), QColor(0, 0, 255)); // not filled again
    const QRect text = boxOf(s, QColor(255, 255, 0));
    EXPECT_NEAR(text.center().x(), 120, 4);
    EXPECT_NEAR(text.center().y(), 30, 4);
    // Once unparented the label is no longer owned by the form, so it is deleted here.
    delete h.label;

    // Before any draw there is no rectangle: nothing shows.
    koLabel lone;
    lone.resize(100, 20);
    lone.SetBackColor(kBlue);
    lone.DrawCaption();
    EXPECT_TRUE(lone.DrawRect().isEmpty());
    EXPECT_EQ(lone.DrawCount(), 0);

    // Shown unsited, its one "N/A" draw settles: the paint that follows does
    // not arm the timer again, tick after tick.
    lone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lone));
    QTest::qWait(100);
    EXPECT_FALSE(lone.RedrawArmed());
}

TEST(koLabel, StoredPropertiesWithTheirDefaults)
{
    // The bag records every write in order, and the test expects it to keep only values that
    // differ from the default given on writing.
    lh::MapPropertyBag bag;
    {
        Host h;
        h.label->InitProperties();
        h.label->WriteProperties(bag);
    }
    // A new label differs from the read defaults in its caption and border.
    EXPECT_EQ(bag.writes(), (QStringList{"Enabled", "Font", "HorzAlignment", "VertAlignment", "Caption", "BackColor",
                                         "ForeColor", "BorderStyle", "Appearance"}));
    // A new label's border 0 differs from the write default of 1, so it is stored.
    EXPECT_EQ(bag.values().keys(), (QStringList{"BorderStyle", "Caption", "Font"}));
    EXPECT_EQ(bag.ReadProperty("BorderStyle").toInt(), 0);

    {
        Host h;
        h.label->ReadProperties(bag);
        EXPECT_EQ(h.label->BorderStyle(), 0);
        EXPECT_EQ(h.label->Appearance(), 1);
        EXPECT_EQ(h.label->Caption(), "koLabel1");
        // Reading properties arms a redraw instead of drawing at once.
        EXPECT_TRUE(h.label->RedrawArmed());
        h.label->SetBorderStyle(1);
        h.label->SetHorzAlignment(2);
        h.label->SetVertAlignment(1);
        h.label->SetBackColor(kBlue);
        // A system colour code is stored as given and turned into a colour only when drawn.
        h.label->SetForeColor(0x80000008);
        h.label->SetEnabled(true);
        // A fresh bag, so the second write is not mixed with the first.
        bag = lh::MapPropertyBag();
        h.label->WriteProperties(bag);
    }
    // Border 1 equals the write default and is not stored; reading the bag back still gives 1.
    EXPECT_FALSE(bag.contains("BorderStyle")); // 1 is the default
    {
        Host h;
        h.label->ReadProperties(bag);
        EXPECT_EQ(h.label->BorderStyle(), 1);
        EXPECT_EQ(h.label->HorzAlignment(), 2);
        EXPECT_EQ(h.label->VertAlignment(), 1);
        // Horz 2 and vert 1 give 0x20 | 0x1 | 0x4 = 0x25.
        EXPECT_EQ(h.label->DrawTextFlags(), 0x25u);
        EXPECT_EQ(h.label->BackColor(), kBlue);
        EXPECT_EQ(h.label->ForeColor(), 0x80000008u); // kept as set, not translated
        EXPECT_TRUE(h.label->Enabled());
    }
}

TEST(koLabel, RefusedBorderIsReportedAndTheOldValueStays)
{
    // Captures the prompts raised by DisplayError instead of showing them.
    lh::test::ScriptedPrompter prompts;
    Host h;
    h.label->SetBorderStyle(1);
    // 5 is a 16-bit number the border does not know and is reported as error 380; 70000 does not
    // fit in 16 bits and is reported as Overflow. Both setters leave their old values.
    h.label->SetBorderStyle(5);
    h.label->SetAppearance(70000);
    EXPECT_EQ(h.label->BorderStyle(), 1);
    EXPECT_EQ(h.label->Appearance(), 1);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.asked[0].title.endsWith("] Program Error"));
    EXPECT_TRUE(prompts.asked[0].text.contains("Property 'BorderStyle' of User Control 'koLabel'"));
    EXPECT_TRUE(prompts.asked[0].text.contains("380"));
    EXPECT_TRUE(prompts.asked[1].text.contains("Property 'Appearance' of User Control 'koLabel'"));
    EXPECT_TRUE(prompts.asked[1].text.contains("Overflow"));

    // The same errors are also appended to the library's error log file.
    QFile log(captionet::LibraryFunctions().ErrorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Property 'Appearance' of User Control 'koLabel'"));
}

TEST(koLabel, ClicksRaiseClickAndDblClick)
{
    Host h;
    h.form.show();
    int clicks = 0, doubles = 0;
    QObject::connect(h.label, &koLabel::Click, h.label, [&] { ++clicks; });
    QObject::connect(h.label, &koLabel::DblClick, h.label, [&] { ++doubles; });
    // (5, 5) lies inside the label, so the click reaches it.
    QTest::mouseClick(h.label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(h.label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubles, 1);
}

// ---- property page -------------------------------------------------------------

struct Page {
    koLabelPP page;
    // The page's widgets are found by the object names its constructor sets.
    QLineEdit* text() { return page.findChild<QLineEdit*>("txtCaption"); }
    QRadioButton* h(int i) { return page.findChild<QRadioButton*>(QStringLiteral("optHAlignment%1").arg(i)); }
    QRadioButton* v(int i) { return page.findChild<QRadioButton*>(QStringLiteral("optVAlignment%1").arg(i)); }
    // Joins the captions of the checked horizontal options, giving "" when none is checked.
    QString hChosen()
    {
        QString s;
        for (int i = 0; i < 3; ++i)
            if (h(i)->isChecked())
                s += h(i)->text();
        return s;
    }
};

TEST(koLabelPP, ShowsTheFirstLabelsAlignmentsInOptionOrder)
{
    struct Case {
        int horz;
        const char* shown;
    } cases[] = {{0, "Left"}, {1, "Right"}, {2, "Center"}, {5, ""}};
    Page p;
    EXPECT_EQ(p.page.Caption(), "koLabel");
    for (const Case& c : cases) {
        koLabel a, b;
        a.SetCaption(QStringLiteral("Owner"));
        a.SetHorzAlignment(c.horz);
        a.SetVertAlignment(2);
        b.SetHorzAlignment(0);
        // Only the first control, a, is shown; b's alignment 0 must not show.
        p.page.SetSelectedControls({&a, &b});
        p.page.SelectionChanged();
        EXPECT_EQ(p.hChosen(), c.shown) << c.horz;
        EXPECT_EQ(p.text()->text(), "Owner");
        EXPECT_TRUE(p.v(2)->isChecked());
        // Filling the page programmatically never sets Changed.
        EXPECT_FALSE(p.page.Changed());
    }
}

TEST(koLabelPP, ApplyWritesCaptionAndChosenAlignmentsToTheFirstOnly)
{
    Page p;
    p.page.show();
    koLabel a, b;
    a.SetCaption(QStringLiteral("Old"));
    a.SetHorzAlignment(7); // no option stands for it
    a.SetVertAlignment(0);
    b.SetCaption(QStringLiteral("Other"));
    p.page.SetSelectedControls({&a, &b});
    p.page.SelectionChanged();
    // 7 matches no option, so no horizontal option is checked.
    EXPECT_EQ(p.hChosen(), "");

    // Applying with no horizontal option leaves 7, but writes the caption.
    QStringList written;
    QObject::connect(&a, &koLabel::PropertyChanged, &a, [&](const QString& n) { written << n; });
    p.page.ApplyChanges();
    EXPECT_EQ(a.HorzAlignment(), 7);
    // With no horizontal option checked, only Caption and VertAlignment are written; both are
    // expected to report a change although they are written with the values they already had.
    EXPECT_EQ(written, (QStringList{"Caption", "VertAlignment"}));

    p.text()->selectAll();
    // Typed keys fire textEdited, which sets Changed.
    QTest::keyClicks(p.text(), "Owner Name");
    EXPECT_TRUE(p.page.Changed());
    // Option 1 is Center, written as value 2, which with Middle gives flags 0x25.
    QTest::mouseClick(p.h(1), Qt::LeftButton); // Center
    QTest::mouseClick(p.v(1), Qt::LeftButton); // Middle
    p.page.ApplyChanges();
    EXPECT_FALSE(p.page.Changed());
    EXPECT_EQ(a.Caption(), "Owner Name");
    EXPECT_EQ(a.HorzAlignment(), 2);
    EXPECT_EQ(a.VertAlignment(), 1);
    EXPECT_EQ(a.DrawTextFlags(), 0x25u);
    EXPECT_TRUE(a.RedrawArmed());
    // ApplyChanges writes to the first control only; b keeps its values.
    EXPECT_EQ(b.Caption(), "Other");
    EXPECT_EQ(b.HorzAlignment(), 0);

    // Option 2 is Right, written as value 1.
    QTest::mouseClick(p.h(2), Qt::LeftButton); // Right
    p.page.ApplyChanges();
    EXPECT_EQ(a.HorzAlignment(), 1);
}

TEST(koLabelPP, AControlWithoutThePropertiesFailsTheRequest)
{
    Page p;
    QObject plain;
    // A plain QObject has none of the label's properties, so the read of Caption fails with 438.
    p.page.SetSelectedControls({&plain});
    try {
        p.page.SelectionChanged();
        ADD_FAILURE() << "read a missing property";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 438);
    }
    // Writing Caption to the plain object fails too, since setProperty only adds a dynamic
    // property and returns false.
    EXPECT_THROW(p.page.ApplyChanges(), lh::Error);
    // An empty selection fails in first() before any property is touched.
    p.page.SetSelectedControls({});
    EXPECT_THROW(p.page.SelectionChanged(), lh::Error);
}

} // namespace
