/*
 * Opens a file by its path or by its name in a duplicated folder descriptor, keeping the
 * descriptor, the failed open's errno and the name that reaches it. Locks are open file
 * description locks on byte ranges, taken at once, waited on forever, or retried within a LockWait
 * bound. hold() locks first and only then compares the descriptor's device and inode with what
 * lies at the name, letting the lock go if the file was removed or replaced meanwhile.
 * removeName() makes the same check before unlinking, and close() releases both descriptors.
 */
#include "platform/runtime/heldfile.h"

#include "platform/runtime/lockwait.h"

#include <QFile>

#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh {

namespace {

// O_NOFOLLOW makes a link at the name fail with ELOOP; O_NONBLOCK keeps the open from waiting on a
// FIFO.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

struct flock rangeLock(short type, HeldFile::Range range)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(range.start);
    fl.l_len = off_t(range.length);
    // Open file description locks need l_pid 0, or fcntl rejects them with EINVAL; a zero l_len
    // covers the file to its end and beyond.
    fl.l_pid = 0;
    return fl;
}

int accessFlags(HeldFile::Access access) { return access == HeldFile::Access::ReadWrite ? O_RDWR : O_RDONLY; }

} // namespace

HeldFile::~HeldFile() { close(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), folder_(std::exchange(other.folder_, -1)),
      path_(std::move(other.path_)), name_(std::move(other.name_))
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        // Closing first frees this object's own descriptors before it takes over the other's.
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        folder_ = std::exchange(other.folder_, -1);
        path_ = std::move(other.path_);
        name_ = std::move(other.name_);
    }
    return *this;
}

HeldFile HeldFile::at(int folder, const QString& path, const QString& name, int flags, const Readers* readers)
{
    HeldFile f;
    f.path_ = path;
    f.name_ = name;
    if (folder != AT_FDCWD) {
        // The folder is duplicated so this object owns a descriptor that close() can close; a name
        // holding "/" is refused with EINVAL, since it must be one entry of that folder.
        f.folder_ = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
        if (f.folder_ < 0 || name.contains(u'/')) {
            f.error_ = f.folder_ < 0 ? EBADF : EINVAL;
            return f;
        }
    }
    // Made new, nobody else may read it before its readers' bits are given.
    f.fd_ = ::openat(folder, QFile::encodeName(name).constData(), flags, 0600);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ >= 0 && readers)
        (void)GiveReaders(f.fd_, *readers);
    return f;
}

HeldFile HeldFile::open(const QString& path, Access access)
{
    return at(AT_FDCWD, path, path, accessFlags(access) | kOpenFlags, nullptr);
}

HeldFile HeldFile::create(const QString& path, Access access, const Readers& readers)
{
    return at(AT_FDCWD, path, path, accessFlags(access) | O_CREAT | O_EXCL | kOpenFlags, &readers);
}

HeldFile HeldFile::openIn(const FolderHandle& folder, const QString& name, Access access)
{
    return at(folder.handle(), folder.pathOf(name), name, accessFlags(access) | kOpenFlags, nullptr);
}

HeldFile HeldFile::createIn(const FolderHandle& folder, const QString& name, Access access, const Readers& readers)
{
    return at(folder.handle(), folder.pathOf(name), name, accessFlags(access) | O_CREAT | O_EXCL | kOpenFlags, &readers);
}

std::optional<FileFacts> HeldFile::facts() const { return fileFactsOf(fd_); }

bool HeldFile::lock(Lock type, Range range, int waitMs)
{
    if (fd_ < 0)
        return false;
    struct flock fl = rangeLock(type == Lock::Exclusive ? F_WRLCK : F_RDLCK, range);
    // A wait interrupted by a signal is retried rather than reported as a failure.
    if (waitMs == kWaitForever) {
        int rc;
        do
            rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
        while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    // A bounded wait, as the data layer waits for another workstation's lock.
    LockWait wait(waitMs);
    for (;;) {
        struct flock attempt = fl;
        if (::fcntl(fd_, F_OFD_SETLK, &attempt) == 0)
            return true;
        // EAGAIN or EACCES means another holder's conflicting lock, and EINTR an interrupted call;
        // any other error ends the attempts at once.
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || !wait.again())
            return false;
    }
}

void HeldFile::unlock(Range range)
{
    if (fd_ < 0)
        return;
    struct flock fl = rangeLock(F_UNLCK, range);
    (void)::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool HeldFile::heldElsewhere(Range range, bool whenUnknown) const
{
    if (fd_ < 0)
        return whenUnknown;
    struct flock fl = rangeLock(F_WRLCK, range);
    // F_OFD_GETLK sets l_type to F_UNLCK when a write lock could be placed, so a probing write
    // lock reveals shared and exclusive holders alike.
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
        return whenUnknown;
    return fl.l_type != F_UNLCK;
}

bool HeldFile::isAtItsName() const
{
    struct stat mine {};
    struct stat there {};
    // AT_SYMLINK_NOFOLLOW with S_ISREG makes a link or non-file at the name count as a different
    // file.
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 &&
           ::fstatat(folder_ >= 0 ? folder_ : AT_FDCWD, QFile::encodeName(name_).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(there.st_mode) && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool HeldFile::hold(Lock type, Range range, int waitMs)
{
    if (!lock(type, range, waitMs))
        return false;
    if (isAtItsName())
        return true;
    // The lock is let go so a file gone from its name is not left locked.
    unlock(range);
    return false;
}

bool HeldFile::removeName()
{
    return isAtItsName() && ::unlinkat(folder_ >= 0 ? folder_ : AT_FDCWD, QFile::encodeName(name_).constData(), 0) == 0;
}

// The folder descriptor stays open until close() or the destructor.
int HeldFile::release() { return std::exchange(fd_, -1); }

void HeldFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
}

} // namespace lh
