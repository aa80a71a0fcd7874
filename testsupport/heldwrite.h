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

} // namespace lh::test
