#pragma once
// Another workstation in the middle of a change: a second process (python3's
// own sqlite3, a separate build of the engine) holding a write transaction
// on the database file until it is let go, as a long Post of another
// workstation or a backup holds it. A money action meanwhile meets a locked
// file (error 3218 once the connection's busy timeout has passed).
//
//   lh::test::HeldWrite other(sdb.path());
//   ASSERT_TRUE(other.held());
//   prompts.onMessage = other.answerLockedFile(lh::vbRetry, &boxes); // lets go, then Retry
//   ...                                                               // the clerk's action
//
// The destructor lets go too.

#include "platform/ui/prompter.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <functional>

namespace lh::test {

class HeldWrite {
public:
    explicit HeldWrite(const QString& path);
    ~HeldWrite();
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    // Whether the other process holds the file now.
    bool held() const { return held_; }
    // It ends its transaction and leaves (waits until it has).
    void release();

    // For ScriptedPrompter::onMessage: the runner's box of a locked file
    // (Retry, Cancel: RunDataStep) is counted in `boxes` and answered
    // `button`; before a Retry the other workstation lets go, as a clerk
    // would wait for it. Other boxes go on to the prompter's lists.
    std::function<int(const lh::MessageRequest&)> answerLockedFile(int button, int* boxes);

private:
    QProcess proc_;
    bool held_ = false;
};

// Another workstation reading the file one read after another, as a
// county's reports and exports do: a second process (python3's own sqlite3)
// holding a read transaction of `readMs` (2 s by default), then the next,
// 10 ms apart, until it is gone. A write meets it at its COMMIT, and lands
// once the read going on ends when it keeps its place meanwhile (a new read
// waits behind its pending lock); a write that gives its place up lets the
// next read go first. Each read notes the file's change counter as it
// begins, so a read that went first (it found the file as the read going on
// found it) is told from one that began once the write had landed, whatever
// the clock.
//
//   lh::test::BusyReader reader(sdb.path());
//   const int before = reader.nextRead();         // a read has just begun
//   ...                                            // the write
//   EXPECT_EQ(reader.wentFirst(before), 0);        // reads begun before it landed
class BusyReader {
public:
    explicit BusyReader(const QString& path, int readMs = 2000);
    ~BusyReader();
    BusyReader(const BusyReader&) = delete;
    BusyReader& operator=(const BusyReader&) = delete;

    // Waits for its next read to begin; how many it has begun then.
    int nextRead();
    // How many reads it has begun so far.
    int begun();
    // The reads begun after the first `since` that found the file unchanged
    // since the `since`-th began: reads that went before a write meanwhile.
    // (The file is never opened here: a descriptor of it closed in the
    // process that writes would let go of the engine's locks there.)
    int wentFirst(int since);

private:
    void readLines();
    QProcess proc_;
    QList<quint32> counters_; // each read's, in order
};

} // namespace lh::test
