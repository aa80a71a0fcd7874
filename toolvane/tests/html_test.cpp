// The HTML message box and the text viewer, driven through their widgets.

#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"
#include "toolvane/htmlmsgbox.h"

#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

using tv::frmHTMLmsgbox;

namespace {

// The visible buttons of the box, from left to right.
QList<QPushButton*> visibleButtons(QWidget* box)
{
    // Only visible buttons named btnChoices count, so each button set is read as just the buttons
    // it shows, and hidden buttons of the same name are skipped.
    QList<QPushButton*> out;
    for (QPushButton* b : box->findChildren<QPushButton*>("btnChoices")) {
        if (b->isVisible())
            out << b;
    }
    // The order findChildren returns need not match the screen, so sorting on x gives the
    // left-to-right order the cases list their captions in.
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return out;
}

// Captions keep their mnemonic ampersands, which is why the cases compare against "&Ok" and not
// "Ok".
QStringList captions(const QList<QPushButton*>& buttons)
{
    QStringList out;
    for (QPushButton* b : buttons)
        out << b->text();
    return out;
}

// Shows the box through HTML_MSGBOX and lets `act` work on it while it is
// open; a box still open after `act` is ended so the test cannot hang. The
// box is waited for however long it takes to come up (the watch ends with
// the call).
long runBox(BrennaFunctions& bf, const QString& message, long args, const std::function<void(frmHTMLmsgbox*)>& act,
            const QString& title = QString())
{
    // acted records that act has run; if a later tick still finds a modal box, act left it open,
    // so the test fails and done(0) closes the box to let HTML_MSGBOX return.
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The box is modal and created inside HTML_MSGBOX, so it is found as the active modal
        // widget; ticks before it appears return early.
        auto* box = qobject_cast<frmHTMLmsgbox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!acted) {
            acted = true;
            act(box);
            return;
        }
        ADD_FAILURE() << "the box stayed open";
        box->done(0);
    });
    poll.start();
    // HTML_MSGBOX blocks in the box's own event loop, and that loop is what lets the poll timer
    // fire while the box is open; poll stops when it goes out of scope at the end of this
    // function.
    const long answer = bf.HTML_MSGBOX(message, args, title);
    EXPECT_TRUE(acted);
    return answer;
}

} // namespace

TEST(HtmlMsgBox, DefaultArgumentsGiveOneDefaultOkButton)
{
    BrennaFunctions bf;
    const long answer = runBox(bf, "<b>Saved</b>", tv::koOKOnly, [](frmHTMLmsgbox* box) {
        const auto buttons = visibleButtons(box);
        EXPECT_EQ(captions(buttons), QStringList({"&Ok"}));
        EXPECT_TRUE(buttons.at(0)->isDefault());
        EXPECT_EQ(tv::controlIndex(buttons.at(0)), 0);
        EXPECT_FALSE(box->findChild<QCheckBox*>("chkDontshow")->isVisible());
        EXPECT_EQ(box->windowTitle(), lh::defaultTitle());
        auto* wb1 = box->findChild<QTextBrowser*>("wb1");
        EXPECT_EQ(wb1->toPlainText(), "Saved");
        EXPECT_FALSE(wb1->openLinks());
        QTest::keyClick(box, Qt::Key_Escape); // no cancel button: nothing
        QCloseEvent ev;                       // the close box is disabled
        QCoreApplication::sendEvent(box->windowHandle(), &ev);
        EXPECT_TRUE(box->isVisible());
        // Return presses the default Ok button and ends the box with koOK.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(answer, tv::koOK);
}

TEST(HtmlMsgBox, ButtonSetsAndAnswers)
{
    struct Case {
        long args;
        QStringList captions;     // left to right
        int press;                // position from the left; -1 = Escape, -2 = Return
        long answer;
    };
    // Flags add together: koDefaultButton2 makes Return pick No, and koDefaultButton3 on a
    // two-button set falls back to the first button, Yes. Escape gives Cancel, or Ignore for
    // Abort/Retry/Ignore, and Retry is expected to answer 0.
    const QList<Case> cases = {
        {tv::koYesNoCancel + tv::koDefaultButton2, {"&Yes", "&No", "&Cancel"}, -2, tv::koNo},
        {tv::koYesNoCancel, {"&Yes", "&No", "&Cancel"}, -1, tv::koCancel},
        {tv::koOKCancel, {"&Ok", "&Cancel"}, 1, tv::koCancel},
        {tv::koYesNo + tv::koDefaultButton3, {"&Yes", "&No"}, -2, tv::koYes}, // no third: the first
        {tv::koAcceptance, {"&Accept", "&Don't Accept"}, 1, tv::koDontAccept},
        {tv::koContinueAbort, {"&Continue", "&Abort"}, 0, tv::koContinue},
        {tv::koRetryCancel, {"&Retry", "&Cancel"}, 0, 0},
        {tv::koAbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, 2, tv::koIgnore},
        {tv::koAbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}, -1, tv::koIgnore},
        {0, {"&Ok"}, 0, tv::koOK},
        {tv::koShowDisableMSGCheckBox, {"&Ok"}, 0, tv::koOK}, // no button flag: still an Ok button
    };
    BrennaFunctions bf;
    for (const Case& c : cases) {
        const long answer = runBox(bf, "<p>Question?</p>", c.args, [&](frmHTMLmsgbox* box) {
            const auto buttons = visibleButtons(box);
            EXPECT_EQ(captions(buttons), c.captions) << c.args;
            if (c.press == -1)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (c.press == -2)
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(buttons.at(c.press), Qt::LeftButton);
        });
        EXPECT_EQ(answer, c.answer) << c.args << " pressing " << c.press;
    }
}

TEST(HtmlMsgBox, DontShowAgainIsAddedToTheAnswer)
{
    BrennaFunctions bf;
    // Yes and No buttons, the don't-show check box and a maximized window are asked for together
    // by adding their flags.
    const long args = tv::koYesNo + tv::koShowDisableMSGCheckBox + tv::koShowFullScreen;
    const long ticked = runBox(bf, "Again?", args, [](frmHTMLmsgbox* box) {
        EXPECT_TRUE(box->windowState() & Qt::WindowMaximized);
        auto* chk = box->findChild<QCheckBox*>("chkDontshow");
        ASSERT_TRUE(chk->isVisible());
        EXPECT_EQ(chk->text(), "Do not show me this message in the future.");
        QTest::mouseClick(chk, Qt::LeftButton);
        QTest::mouseClick(visibleButtons(box).at(0), Qt::LeftButton);
    }, "Question");
    // The ticked check box is added onto the Yes answer, so this result differs from the plain
    // koYes of the second run below.
    EXPECT_EQ(ticked, 1040);

    // Each box starts with the check box unticked, so the same press now gives plain koYes, and
    // the passed title becomes the window title.
    const long plain = runBox(bf, "Again?", args, [](frmHTMLmsgbox* box) {
        EXPECT_EQ(box->windowTitle(), "Title2");
        QTest::mouseClick(visibleButtons(box).at(0), Qt::LeftButton);
    }, "Title2");
    EXPECT_EQ(plain, tv::koYes);
}

TEST(HtmlMsgBox, FileMessageIsShownAndNoTemporaryFileIsWritten)
{
    // TMPDIR points at an empty scratch folder for both calls and is put back afterwards, so any
    // temporary page either call wrote would leave that folder non-empty.
    lh::test::ScratchDir tmp;
    lh::test::ScratchDir pages;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    // A message that names an existing file shows that file's page; the plain text holds the
    // heading but no tags, so the page is rendered as HTML, not shown as source.
    const QString page = pages.write("notice.htm", "<html><body><h1>Office closed</h1>"
                                                   "<a href=\"http://example.invalid/\">more</a></body></html>");
    BrennaFunctions bf;
    const long answer = runBox(bf, page, tv::koOKOnly, [](frmHTMLmsgbox* box) {
        auto* wb1 = box->findChild<QTextBrowser*>("wb1");
        EXPECT_TRUE(wb1->toPlainText().contains("Office closed"));
        EXPECT_FALSE(wb1->toPlainText().contains("<h1>"));
        QTest::mouseClick(visibleButtons(box).at(0), Qt::LeftButton);
    });
    // Literal markup is shown as well, so the empty-folder check covers both a file path and typed
    // HTML.
    runBox(bf, "<i>typed text</i>", tv::koOKOnly, [](frmHTMLmsgbox* box) {
        EXPECT_EQ(box->findChild<QTextBrowser*>("wb1")->toPlainText(), "typed text");
        QTest::mouseClick(visibleButtons(box).at(0), Qt::LeftButton);
    });
    qputenv("TMPDIR", oldTmp);
    EXPECT_EQ(answer, tv::koOK);
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST(HtmlView, EveryCallOpensItsOwnWindowAndReturnsAtOnce)
{
    BrennaFunctions bf;
    // View returns without waiting, so both windows are open at once; the third argument true
    // maximizes the second, and a number is shown as its text.
    bf.View(QVariant(QStringLiteral("first\nline two")), "One");
    bf.View(QVariant(12.5), "Two", true);
    QList<QWidget*> views;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "frmView" && w->isVisible())
            views << w;
    }
    ASSERT_EQ(views.size(), 2);
    // Sorting by title ("One" before "Two") fixes which window is which for the checks below.
    std::sort(views.begin(), views.end(), [](QWidget* a, QWidget* b) { return a->windowTitle() < b->windowTitle(); });
    EXPECT_EQ(views.at(0)->findChild<QPlainTextEdit*>("Text1")->toPlainText(), "first\nline two");
    EXPECT_EQ(views.at(1)->findChild<QPlainTextEdit*>("Text1")->toPlainText(), "12.5");
    EXPECT_TRUE(views.at(1)->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(views.at(0)->isModal());
    for (QWidget* w : views)
        w->close(); // deletes itself, once the deferred deletions run:
    // now, so that no closed window stays the active one for later tests
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the deferred deletions have run, no frmView window may remain among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "frmView");

    // A Null value opens no window; View throws an lh::Error, expected to be number 94.
    try {
        bf.View(lh::Null());
        FAIL() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 94);
    }
}
