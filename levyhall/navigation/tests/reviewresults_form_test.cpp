// The text results viewer driven offscreen.

#include "levyhall/navigation/frmreviewresults.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "toolvane/formsutil.h"

#include <gtest/gtest.h>

namespace {

// Runs `check` once the window is showing, then presses Escape in its box;
// fails when Display does not return.
void displayAndCheck(frmReviewResults& f, const std::function<void()>& check)
{
    // checked proves the check ran inside Display's loop; stuck is set only by the guard.
    bool checked = false, stuck = false;
    // A zero-delay timer fires only once Display's event loop runs, i.e. after the window is up.
    QTimer::singleShot(0, &f, [&] {
        EXPECT_TRUE(f.isVisible());
        check();
        checked = true;
        // Escape in the box is what the test expects to end Display.
        QTest::keyClick(f.Text1, Qt::Key_Escape);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // After 5 s the guard marks stuck and hides the form, so a Display that ignores Escape is
    // reported as a failure.
    QObject::connect(&guard, &QTimer::timeout, &f, [&] {
        stuck = true;
        f.hide();
    });
    guard.start(5000);
    f.Display();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(stuck) << "Escape did not end Display";
    EXPECT_FALSE(f.isVisible());
}

TEST(ReviewResultsForm, DisplayWithoutResultsShowsAnEmptyBox)
{
    frmReviewResults f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Review Results"));
    displayAndCheck(f, [&] { EXPECT_TRUE(f.Text1->toPlainText().isEmpty()); });
}

TEST(ReviewResultsForm, LongTextScrollsBothWaysWithoutWrapping)
{
    frmReviewResults f;
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("%1 %2").arg(i, 4).arg(QString(300, QLatin1Char('x')));
    f.setResults(lines.join(QLatin1Char('\n')));
    f.setTitle(QStringLiteral("Import Results"));
    f.setStatus(QStringLiteral("200 rows read"));
    displayAndCheck(f, [&] {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import Results"));
        EXPECT_EQ(tv::statusPanelText(f.StatusBar1, 1), QStringLiteral("200 rows read"));
        EXPECT_EQ(f.Text1->document()->blockCount(), 200);
        EXPECT_EQ(f.Text1->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_GT(f.Text1->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(f.Text1->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(f.Text1->font().fixedPitch());
        // The box fills the window above the status bar.
        EXPECT_EQ(f.Text1->width(), f.width());
        // The box and the status bar together take the whole window height.
        EXPECT_EQ(f.Text1->height() + f.StatusBar1->height(), f.height());
    });
}

// Text typed during the first Display is not kept; the second Display shows the stored results
// again, under the new title.
TEST(ReviewResultsForm, SecondDisplayShowsTheStoredTextAgain)
{
    frmReviewResults f;
    f.setResults(QStringLiteral("line one\nline two"));
    displayAndCheck(f, [&] {
        // The clerk may type into the box; nothing keeps it.
        QTest::keyClicks(f.Text1, QStringLiteral("typed"));
        EXPECT_NE(f.Text1->toPlainText(), QStringLiteral("line one\nline two"));
    });
    f.setTitle(QStringLiteral("Again"));
    displayAndCheck(f, [&] {
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("line one\nline two"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Again"));
    });
}

} // namespace

TEST(ReviewResultsForm, SetUpByPropertyName)
{
    // Callers reach the set-up by name, as the main window does with its screens.
    frmReviewResults f;
    // setProperty returns true only for a declared Qt property, so these checks prove the three
    // names are real properties and not dynamic ones.
    EXPECT_TRUE(f.setProperty("Title", QStringLiteral("Import Results")));
    EXPECT_TRUE(f.setProperty("Results", QStringLiteral("3 parcels")));
    EXPECT_TRUE(f.setProperty("Status", QStringLiteral("Done")));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Import Results"));
    EXPECT_EQ(f.getResults(), QStringLiteral("3 parcels"));
    EXPECT_EQ(f.getStatus(), QStringLiteral("Done"));
}
