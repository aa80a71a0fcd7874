// The wait timer and BrennaFunctions::Wait.
#include "toolvane/brennafunctions.h"
#include "toolvane/waittimer.h"
#include "testsupport/fixedclock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(Wait, ReturnsAfterTheTimeWithEventsRunning)
{
    BrennaFunctions bf;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer real;
    real.start();
    bf.Wait(250);
    EXPECT_GE(real.elapsed(), 250);
    EXPECT_LT(real.elapsed(), 2000);
    EXPECT_GE(ticks, 3);
}

TEST(Wait, NothingOrLessReturnsAtOnceWithoutEvents)
{
    BrennaFunctions bf;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    bf.Wait(0);
    bf.Wait(-5);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Wait, EndsAcrossMidnight)
{
    // Wall clock just before midnight; the monotonic clock moves 100 ms every
    // few real milliseconds. The wait ends after its own 1000 ms.
    lh::test::FixedClock clock(lh::naive(QDate(2026, 12, 31), QTime(23, 59, 59, 900)));
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] { clock.advanceMs(100); });
    mover.start(2);
    const qint64 start = clock.monotonicMs();
    QElapsedTimer real;
    real.start();
    tv::koTimer().Wait(1000);
    EXPECT_GE(clock.monotonicMs() - start, 1000);
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_EQ(clock.now().date(), QDate(2027, 1, 1));
}

TEST(Wait, StartWaitSignalsOnceAfterTheWait)
{
    tv::koTimer timer;
    QSignalSpy done(&timer, &tv::koTimer::WaitDone);
    QElapsedTimer real;
    real.start();
    timer.StartWait(60);
    EXPECT_GE(real.elapsed(), 60);
    EXPECT_EQ(done.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
}

TEST(Wait, EnsureFormVisableMovesAWindowBack)
{
    QWidget w;
    w.resize(200, 100);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    w.move(10, screen.height() + 300);
    QWidget* form = &w;
    tv::koTimer().EnsureFormVisable(form);
    EXPECT_EQ(w.frameGeometry().top(), screen.height() - w.frameGeometry().height());
    EXPECT_EQ(w.pos().x(), 10);

    // No window given and none active: nothing happens. (Whatever an
    // earlier test of this program left active is not.)
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QWidget* none = nullptr;
    tv::koTimer().EnsureFormVisable(none);
    EXPECT_EQ(none, nullptr);

    // No window given: the active one is moved and handed back.
    QWidget active;
    active.resize(200, 100);
    active.show();
    QApplication::setActiveWindow(&active);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    active.move(20, screen.height() + 50);
    QWidget* chosen = nullptr;
    tv::koTimer().EnsureFormVisable(chosen);
    EXPECT_EQ(chosen, &active);
    EXPECT_EQ(active.frameGeometry().top(), screen.height() - active.frameGeometry().height());
}

} // namespace
