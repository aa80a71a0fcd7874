// The one guard of an event handler (RunHandler, RunGuarded): what escapes a
// handler is shown once through the error report and the click goes on; a
// box-open flag keeps a ticking timer from raising a second box.

#include "toolvane/handlerguard.h"

#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "toolvane/formsutil.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

struct Case {
    const char* name;
    std::function<void()> work;
    QStringList shown; // in the box's text; empty: no box
};

TEST(HandlerGuard, WhatEscapesAHandlerIsShownOnceAndTheClickGoesOn)
{
    lh::test::ScriptedPrompter prompter;
    QWidget form;
    form.setObjectName(QStringLiteral("frmProbe"));
    auto* button = new QPushButton(QStringLiteral("Go"), &form);
    form.show();

    const QString location = QStringLiteral("Sub 'cmdGo_Click' of Form 'frmProbe'");
    const Case cases[] = {
        {"ends normally", [] {}, {}},
        {"lh::Error",
         [] { throw lh::Error(3021, QStringLiteral("DAO.Recordset"), QStringLiteral("No current record.")); },
         {QStringLiteral("Error #\t\t3021"), QStringLiteral("No current record."), QStringLiteral("DAO.Recordset")}},
        {"other exception", [] { throw std::runtime_error("disk gone"); },
         {QStringLiteral("Error #\t\t-1"), QStringLiteral("disk gone"), QStringLiteral("Source:\t\tfrmProbe")}},
        {"anything thrown", [] { throw 7; },
         {QStringLiteral("Error #\t\t-1"), QStringLiteral("Unexpected error"), QStringLiteral("Source:\t\tfrmProbe")}},
        {"an error with the mouse busy",
         [] {
             tv::MouseBusy();
             throw lh::Error(5, QStringLiteral("frmProbe"), QStringLiteral("Invalid procedure call"));
         },
         {QStringLiteral("Invalid procedure call")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.asked.clear();
        bool ended = true, after = false;
        QMetaObject::Connection first = QObject::connect(
            button, &QPushButton::clicked, &form, [&] { ended = RunHandler(&form, QStringLiteral("cmdGo_Click"), c.work); });
        // A second handler of the same click still runs: nothing escaped the first.
        QMetaObject::Connection second = QObject::connect(button, &QPushButton::clicked, &form, [&] { after = true; });
        QTest::mouseClick(button, Qt::LeftButton);
        QObject::disconnect(first);
        QObject::disconnect(second);

        EXPECT_TRUE(after);
        EXPECT_EQ(ended, c.shown.isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(prompter.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(prompter.asked.size(), 1);
        const lh::test::Asked& box = prompter.asked.first();
        EXPECT_EQ(box.title, "[" + lh::defaultTitle() + "] Program Error"); // the program's own title
        EXPECT_TRUE(box.text.contains(QStringLiteral("Location:\t\t") + location)) << box.text.toStdString();
        for (const QString& part : c.shown)
            EXPECT_TRUE(box.text.contains(part)) << part.toStdString() << "\n" << box.text.toStdString();
    }
}

// A screen's timer keeps ticking while the error box of another of its
// handlers is open (a modal box runs the event loop), and its work would
// fail the same way. With the flag, the ticks under the box wait: one
// failure, one box; the flag is down again once the box is.
TEST(HandlerGuard, TicksUnderAnOpenBoxRaiseNoSecondBox)
{
    lh::test::ScriptedPrompter prompter;
    QWidget form;
    form.setObjectName(QStringLiteral("frmProbe"));
    bool boxOpen = false, broken = false;
    int failed = 0, waited = 0;
    auto work = [&] {
        if (broken) {
            ++failed;
            throw lh::Error(3044, QStringLiteral("DAO.Database"), QStringLiteral("Not a valid path."));
        }
    };
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        if (boxOpen) {
            ++waited;
            return;
        }
        if (!RunHandler(&form, QStringLiteral("Timer1_Timer"), work, &boxOpen))
            timer.stop();
    });
    bool openInBox = false;
    prompter.onMessage = [&](const lh::MessageRequest&) {
        openInBox = boxOpen;
        // The clerk reads the box while the timer goes on ticking.
        EXPECT_TRUE(QTest::qWaitFor([&] { return waited >= 3; }, 10000));
        timer.stop();
        return int(lh::vbOK);
    };
    timer.start();
    broken = true;
    RunHandler(&form, QStringLiteral("grdRemittals_Change"), work, &boxOpen);

    EXPECT_TRUE(openInBox);
    EXPECT_FALSE(boxOpen);
    EXPECT_GE(waited, 3);
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("Sub 'grdRemittals_Change' of Form 'frmProbe'")));
}

} // namespace
