#pragma once
// A file the program holds by a lock: the one file lock of the program.
// The lock file and the work marks beside the database (platform/db
// sessions.h), the run record beside it, the lock of a backup's working
// folder, a settings file's writers' lock, the error log while an entry is
// appended, the one-instance lock: every one is a HeldFile.
//
// Such a file is opened as it lies at its name: never through a symbolic
// link, never as a terminal, never blocking on a pipe. Its locks are open
// file description locks, so two holders in one process count as two, and
// however a holder ends (killed, a power cut) its system lets the lock go.
// Whoever removes such a file removes it while holding it, so a holder
// proves, once it has its lock, that the file it locked is still the one at
// the name (hold(), isAtItsName()): otherwise it holds a file that has gone
// and opens the name again. What the file holds (slots, a record, nothing)
// is its user's own: it reads and writes it through handle().
//
//   lh::HeldFile f = lh::HeldFile::create(path, HeldFile::Access::ReadWrite,
//                                         lh::readersOf(lh::MadeFile::RunRecord, database));
//   if (!f.isOpen() && f.error() == EEXIST)
//       f = lh::HeldFile::open(path, HeldFile::Access::ReadWrite);
//   if (f.isOpen() && f.hold(HeldFile::Lock::Exclusive))
//       ::pwrite(f.handle(), ...);               // the payload is the caller's

#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace lh {

// A range of a held file's bytes; a length of 0 runs to the end of the
// file and beyond.
struct HeldRange {
    qint64 start = 0;
    qint64 length = 0;
};

class HeldFile {
public:
    enum class Access { Read, ReadWrite };
    enum class Lock { Shared, Exclusive };
    using Range = HeldRange;
    // How long a lock is waited for, in milliseconds.
    static constexpr int kNoWait = 0;
    static constexpr int kWaitForever = -1;

    HeldFile() = default;
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens the file lying at `path`; not open (error() says why: ENOENT,
    // ELOOP for a link, ...) when it cannot be.
    static HeldFile open(const QString& path, Access access);
    // Makes the file new at `path` (exclusive creation: EEXIST when anything
    // lies there, a link included) for its readers (madefiles.h: their bits
    // whatever the umask, their group where the creator may give it).
    static HeldFile create(const QString& path, Access access, const Readers& readers);
    // The same for the entry `name` of an open folder (folderhandle.h): the
    // file is reached, proved at its name and removed through that folder,
    // never by a path.
    static HeldFile openIn(const FolderHandle& folder, const QString& name, Access access);
    static HeldFile createIn(const FolderHandle& folder, const QString& name, Access access, const Readers& readers);

    bool isOpen() const { return fd_ >= 0; }
    // The system's error number of the open or create that failed.
    int error() const { return error_; }
    QString path() const { return path_; }
    // The open file's descriptor, for reading and writing what it holds.
    int handle() const { return fd_; }
    // What the open file is; nullopt when it is not open.
    std::optional<FileFacts> facts() const;

    // Takes a lock over the range, waiting up to `waitMs` for a holder of a
    // conflicting one (kNoWait, kWaitForever). False when it is not taken.
    bool lock(Lock type, Range range = {}, int waitMs = kNoWait);
    void unlock(Range range = {});
    // Whether another holder has a lock over any byte of the range
    // (`whenUnknown` when that cannot be told).
    bool heldElsewhere(Range range = {}, bool whenUnknown = false) const;
    // Whether the open file is the one lying at its name now: not removed,
    // not replaced by another file or a link.
    bool isAtItsName() const;
    // The idiom: takes the lock, then proves the locked file is the one at
    // its name. False when the lock is not taken, or (the lock let go again)
    // when the file has gone from its name meanwhile.
    bool hold(Lock type, Range range = {}, int waitMs = kNoWait);
    // Removes the file's name, only while the file lying there is this one.
    bool removeName();
    void close();
    // Gives up the open file without closing it: the caller owns the
    // descriptor from here on (a file made here and then written through a
    // QFile). -1 when it is not open.
    int release();

private:
    static HeldFile at(int folder, const QString& path, const QString& name, int flags, const Readers* readers);
    int fd_ = -1;
    int error_ = 0;
    int folder_ = -1; // the open folder it lies in (a descriptor of its own), or -1: by its path
    QString path_;    // its path, for messages
    QString name_;    // what reaches it: its name in folder_, or its path
};

} // namespace lh
