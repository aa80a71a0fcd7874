#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qtprompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/screencheck.h"
#include "testsupport/scriptedprompter.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace lh;

TEST(Prompter, ButtonSetsAndDefaults)
{
    struct Case { int style; QList<int> buttons; int def; int cancel; };
    const Case cases[] = {
        {vbOKOnly, {vbOK}, vbOK, vbOK},
        {vbOKCancel | vbQuestion, {vbOK, vbCancel}, vbOK, vbCancel},
        {vbAbortRetryIgnore | vbCritical, {vbAbort, vbRetry, vbIgnore}, vbAbort, vbAbort},
        {vbYesNoCancel | vbDefaultButton2, {vbYes, vbNo, vbCancel}, vbNo, vbCancel},
        {vbYesNo | vbDefaultButton2, {vbYes, vbNo}, vbNo, vbNo},
        {vbRetryCancel | vbDefaultButton2, {vbRetry, vbCancel}, vbCancel, vbCancel},
        {vbYesNoCancel | vbDefaultButton3, {vbYes, vbNo, vbCancel}, vbCancel, vbCancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buttonsOf(c.style), c.buttons) << c.style;
        EXPECT_EQ(defaultButtonOf(c.style), c.def) << c.style;
        EXPECT_EQ(cancelButtonOf(c.style), c.cancel) << c.style;
    }
}

TEST(Prompter, ScriptedAnswersAndRecordsWithApplicationTitle)
{
    test::ScriptedPrompter p;
    setDefaultTitle("Levyhall");
    p.answer(vbNo);
    EXPECT_EQ(MsgBox("Delete?", vbYesNo | vbQuestion), vbNo);
    EXPECT_EQ(MsgBox("Again?", vbYesNo | vbDefaultButton2, "Confirm"), vbNo); // unanswered: default
    EXPECT_EQ(p.unanswered, 1);
    ASSERT_EQ(p.asked.size(), 2);
    EXPECT_EQ(p.asked[0].title, "Levyhall");
    EXPECT_EQ(p.asked[1].title, "Confirm");
    EXPECT_FALSE(prompter().inputBox("Receipt number?").has_value());
    setDefaultTitle(QString());
}

TEST(Prompter, QtBoxReturnsTheClickedButton)
{
    setPrompter(nullptr); // the real Qt boxes
    lh::test::ModalCheck retry(
        [](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), "Title");
            EXPECT_EQ(box->buttons().size(), 3);
            box->button(QMessageBox::Retry)->click();
        },
        lh::test::ModalCheck::Of<QMessageBox>());
    EXPECT_EQ(prompter().msgBox("Disk busy", vbAbortRetryIgnore | vbCritical, "Title"), vbRetry);
    EXPECT_TRUE(retry.ran());
}

// What a box quotes is shown as it stands: a county file's cell or another
// workstation's name holding a tag is never a live link or markup. Asked
// the way the clerk meets it, in a message box and in an input box.
TEST(Prompter, QtBoxesShowTheirTextAsPlainCharacters)
{
    setPrompter(nullptr);
    const QString quoted = QStringLiteral("Line 3, column 'Owner 1': <a href=\"http://example.invalid\">Click here</a> <b>now</b>");
    auto plainLabels = [&](QWidget* box) {
        QStringList seen;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text() == quoted)
                seen << (l->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("rich"));
        return seen;
    };
    QStringList fromMessage, fromInput;
    {
        lh::test::ModalCheck message([&](QWidget* box) { fromMessage = plainLabels(box); });
        prompter().msgBox(quoted, vbOKOnly | vbExclamation, "Cannot read the file");
    }
    {
        lh::test::ModalCheck input([&](QWidget* box) { fromInput = plainLabels(box); });
        prompter().inputBox(quoted, "Receipt", QString());
    }
    EXPECT_EQ(fromMessage, QStringList{QStringLiteral("plain")});
    EXPECT_EQ(fromInput, QStringList{QStringLiteral("plain")});
}

// A wait the clerk is shown (the runner's, at a file another workstation
// holds): a window over the active one saying what is waited for, with
// Cancel, while the work is tried again; done once it goes through,
// cancelled by the clerk, or given up when the time runs out.
TEST(Prompter, QtWaitShowsWhatItWaitsForAndTriesAgain)
{
    setPrompter(nullptr);
    const WaitRequest request{QStringLiteral("Another workstation is writing to the database file just now. Waiting for it "
                                             "to finish, to go on with posting the payment..."),
                              QStringLiteral("Database File in Use"), 20, 60000};
    // What stands on the screen while it tries: the window, its words and
    // the busy pointer, seen from inside the tries (the window is left to
    // end by itself).
    QStringList shown;
    int tries = 0;
    EXPECT_EQ(prompter().waitBox(request,
                                 [&] {
                                     if (QWidget* w = QApplication::activeModalWidget(); w && shown.isEmpty()) {
                                         shown << w->windowTitle() << w->findChild<QLabel*>(QStringLiteral("lblWait"))->text();
                                         EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
                                     }
                                     return ++tries == 3;
                                 }),
              vbOK);
    EXPECT_EQ(shown, (QStringList{request.title, request.text}));
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        lh::test::ModalCheck cancel([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
        EXPECT_EQ(prompter().waitBox(request, [] { return false; }), vbCancel);
    }
    WaitRequest shortly = request;
    shortly.forMs = 100;
    EXPECT_EQ(prompter().waitBox(shortly, [] { return false; }), vbIgnore);
    // What a try raises goes on to the caller, the window closed.
    EXPECT_THROW(prompter().waitBox(request, []() -> bool { throw Error(3218, QStringLiteral("Test"), QStringLiteral("held")); }),
                 Error);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The program breaks its texts' lines and paragraphs with CR LF or a lone CR
// ("\r\r" between paragraphs): the desktop's wait and message boxes show
// them as line breaks, never as blanks run into one line.
TEST(Prompter, QtBoxesShowTheTextsLineBreaks)
{
    setPrompter(nullptr);
    const QString text = QStringLiteral("Another workstation is writing.\r\rWaiting for it to finish...\r\nCancel leaves everything as it was.");
    const QString shown = QStringLiteral("Another workstation is writing.\n\nWaiting for it to finish...\nCancel leaves everything as it was.");
    QString inWait, inMessage;
    {
        lh::test::ModalCheck wait([&](QWidget* w) {
            inWait = w->findChild<QLabel*>(QStringLiteral("lblWait"))->text();
            w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        EXPECT_EQ(prompter().waitBox({text, QStringLiteral("Database File in Use"), 20, 60000}, [] { return false; }), vbCancel);
    }
    {
        lh::test::ModalCheck message([&](QWidget* box) {
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->text().startsWith(QStringLiteral("Another")))
                    inMessage = l->text();
        });
        MsgBox(text, vbOKOnly | vbExclamation, QStringLiteral("Title"));
    }
    EXPECT_EQ(inWait, shown);
    EXPECT_EQ(inMessage, shown);
}

// A message taller than the screen has room for (what was typed over a long
// box of notes): the box stands whole on the screen, buttons too, and its
// text scrolls within it, every line there to be scrolled to. A short one is
// as it always was.
TEST(Prompter, AMessageTallerThanTheScreenScrollsWithinIt)
{
    setPrompter(nullptr);
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Called the owner about the bill, line %1.").arg(i);
    const QString tall = QStringLiteral("Nothing was saved.\r\n\r\n") + lines.join(QStringLiteral("\r\n"));
    QString beyond = QStringLiteral("not shown");
    QString scrolled;
    {
        lh::test::ModalCheck message([&](QWidget* box) {
            beyond = lh::test::BeyondTheScreen(box);
            auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("scrMessage"));
            ASSERT_TRUE(scroll);
            auto* text = qobject_cast<QLabel*>(scroll->widget());
            ASSERT_TRUE(text);
            scrolled = text->text();
            auto* ok = static_cast<QMessageBox*>(box)->button(QMessageBox::Ok);
            ASSERT_TRUE(ok && ok->isVisible());
            EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size())));
        });
        MsgBox(tall, vbOKOnly | vbExclamation, QStringLiteral("Parcel"));
    }
    EXPECT_EQ(beyond, QString());
    EXPECT_EQ(scrolled, QString(tall).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    bool scrolls = true;
    {
        lh::test::ModalCheck message([&](QWidget* box) { scrolls = box->findChild<QScrollArea*>(QStringLiteral("scrMessage")) != nullptr; });
        MsgBox(QStringLiteral("Short."), vbOKOnly, QStringLiteral("Parcel"));
    }
    EXPECT_FALSE(scrolls);
}

// A plug-in's boxes stand above every other window (its caller's screen
// waits for it and takes no input); the program's own do not.
TEST(Prompter, BoxesKeptAboveStandOverOtherProgramsWindows)
{
    setPrompter(nullptr);
    for (const bool above : {false, true}) {
        KeepBoxesAbove(above);
        bool onTop = !above;
        lh::test::ModalCheck box([&](QWidget* w) { onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); });
        MsgBox(QStringLiteral("The bill was printed."), vbOKOnly | vbInformation, QStringLiteral("Print Bills"));
        EXPECT_TRUE(box.ran());
        EXPECT_EQ(onTop, above);
    }
    KeepBoxesAbove(false);
}

TEST(Clock, FixedClockMovesBothClocks)
{
    test::FixedClock c(naive(QDate(2026, 12, 31), QTime(23, 59, 59)));
    const qint64 m = appClock().monotonicMs();
    c.advanceMs(2000);
    EXPECT_EQ(appClock().now(), naive(QDate(2027, 1, 1), QTime(0, 0, 1)));
    EXPECT_EQ(appClock().monotonicMs() - m, 2000);
}

TEST(GuardedApplication, AnEscapedExceptionIsReportedAndTheProgramGoesOn)
{
    QProcess probe;
    probe.start(lh::test::binDir() + QStringLiteral("/guarded_probe"), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(lines[0].startsWith("reported 3218 Could not update; currently locked. | Event ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("reported 440 the drawer is stuck | Event ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "finished");
}
