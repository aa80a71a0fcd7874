// A file held by a lock beside the database: its lock, the proof that the
// locked file is the one at its name, a bounded wait for another holder.
// (Its users' own tests: sessions_test.cpp, the run record's and the
// backup's working folders' in the upkeep tests.)

#include "platform/runtime/heldfile.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <future>

using lh::HeldFile;

namespace {

// A bound no wait in these tests comes near, on any machine.
constexpr int kLongWaitMs = 10 * 60 * 1000;

TEST(HeldFileTest, AHolderProvesItsFileIsStillAtItsName)
{
    lh::test::ScratchDir dir;
    const QString path = dir.path(QStringLiteral("Levy.db-runs"));
    HeldFile first = HeldFile::create(path, HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::RunRecord));
    ASSERT_TRUE(first.isOpen());
    EXPECT_FALSE(HeldFile::create(path, HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::RunRecord)).isOpen());
    HeldFile second = HeldFile::open(path, HeldFile::Access::ReadWrite);
    ASSERT_TRUE(second.isOpen());

    // Two holders in one process are two: the second waits its whole bound
    // (however late it is let go on; never less), then gives up.
    ASSERT_TRUE(first.hold(HeldFile::Lock::Exclusive));
    EXPECT_TRUE(second.heldElsewhere());
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(second.lock(HeldFile::Lock::Shared, {}, 200));
    EXPECT_GE(waited.elapsed(), 200) << "the bounded wait did not wait";
    EXPECT_FALSE(first.heldElsewhere());

    // A holder that lets go while the second waits: the second takes it.
    {
        std::promise<void> waiting;
        auto taking = std::async(std::launch::async, [&] {
            waiting.set_value();
            return second.lock(HeldFile::Lock::Shared, {}, kLongWaitMs);
        });
        waiting.get_future().wait();
        QThread::msleep(100);
        first.unlock();
        EXPECT_TRUE(taking.get()) << "not taken once it was let go";
        second.unlock();
        ASSERT_TRUE(first.hold(HeldFile::Lock::Exclusive));
    }

    // The first removes its file and lets it go; a new file takes the name.
    EXPECT_TRUE(first.removeName());
    first.close();
    HeldFile third = HeldFile::create(path, HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::RunRecord));
    ASSERT_TRUE(third.isOpen());
    EXPECT_FALSE(second.removeName()) << "the file at the name is not the second's";
    EXPECT_FALSE(second.hold(HeldFile::Lock::Exclusive)) << "locked, but not the file at the name";
    EXPECT_FALSE(second.heldElsewhere()) << "let go again";
    EXPECT_TRUE(third.hold(HeldFile::Lock::Exclusive));
    EXPECT_TRUE(QFileInfo::exists(path));

    // Never through a link.
    const QString link = dir.path(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    const HeldFile linked = HeldFile::open(link, HeldFile::Access::Read);
    EXPECT_FALSE(linked.isOpen());
    EXPECT_EQ(linked.error(), ELOOP);
}

} // namespace
