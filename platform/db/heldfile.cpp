/*
 * Keeps one open file descriptor per HeldFile and takes byte-range locks on it as
 * open-file-description locks. These belong to the descriptor, not the process, so two HeldFiles
 * in one process conflict as two workstations would. Opens never follow a symbolic link at the
 * path, and create() succeeds only where no file exists. hold() pairs a lock with a check that the
 * path still names the locked file, and removeName() unlinks only after the same check. A move
 * hands the descriptor over and leaves the source closed, so only one object ever closes it.
 */
#include "platform/db/heldfile.h"
#include "platform/db/lockwait_p.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::db {

namespace {

// O_NONBLOCK keeps an open of a FIFO or device from waiting; O_NOFOLLOW makes the open fail when
// the path is a symbolic link.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

FileFacts factsOf(const struct stat& st)
{
    FileFacts f;
    f.regular = S_ISREG(st.st_mode);
    f.size = qint64(st.st_size);
    f.links = quint64(st.st_nlink);
    f.device = quint64(st.st_dev);
    f.inode = quint64(st.st_ino);
    f.mode = unsigned(st.st_mode & 07777);
    f.group = unsigned(st.st_gid);
    return f;
}

// Open-file-description locks require l_pid 0. A length of 0 covers from start to the end of the
// file and any growth past it.
struct flock rangeLock(short type, HeldFile::Range range)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(range.start);
    fl.l_len = off_t(range.length);
    fl.l_pid = 0;
    return fl;
}

int accessFlags(HeldFile::Access access) { return access == HeldFile::Access::ReadWrite ? O_RDWR : O_RDONLY; }

} // namespace

std::optional<FileFacts> fileFactsAt(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return factsOf(st);
}

HeldFile::~HeldFile() { close(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_))
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        path_ = std::move(other.path_);
    }
    return *this;
}

HeldFile HeldFile::open(const QString& path, Access access)
{
    HeldFile f;
    f.path_ = path;
    f.fd_ = ::open(QFile::encodeName(path).constData(), accessFlags(access) | kOpenFlags);
    f.error_ = f.fd_ < 0 ? errno : 0;
    return f;
}

HeldFile HeldFile::create(const QString& path, Access access, unsigned mode, std::optional<unsigned> group)
{
    HeldFile f;
    f.path_ = path;
    // Only read and write bits are kept, so 0775 becomes 0664. fchmod then sets them exactly,
    // since open() applied the umask.
    const mode_t bits = mode_t(mode & 0666);
    f.fd_ = ::open(QFile::encodeName(path).constData(), accessFlags(access) | O_CREAT | O_EXCL | kOpenFlags, bits);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ >= 0) {
        // The bits asked for, not the creator's umask; the group where the
        // creator may set it (else the file keeps the creator's).
        (void)::fchmod(f.fd_, bits);
        if (group && gid_t(*group) != ::getegid())
            (void)::fchown(f.fd_, uid_t(-1), gid_t(*group));
    }
    return f;
}

std::optional<FileFacts> HeldFile::facts() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return factsOf(st);
}

bool HeldFile::lock(Lock type, Range range, int waitMs)
{
    if (fd_ < 0)
        return false;
    struct flock fl = rangeLock(type == Lock::Exclusive ? F_WRLCK : F_RDLCK, range);
    // Waiting forever retries only after a signal; any other failure returns false.
    if (waitMs == kWaitForever) {
        int rc;
        do
            rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
        while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    // A bounded wait, as the data layer waits for another workstation's lock.
    LockWait wait(waitMs);
    // Retries while the range is held elsewhere or a signal interrupts, until LockWait says the
    // time is up; any other error fails at once.
    for (;;) {
        struct flock attempt = fl;
        if (::fcntl(fd_, F_OFD_SETLK, &attempt) == 0)
            return true;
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

// Asks as for a write lock, so a lock another description holds over the range, shared or
// exclusive, is reported. Locks of this descriptor do not conflict with it. Without a descriptor,
// or when the query fails, the caller's whenUnknown is returned.
bool HeldFile::heldElsewhere(Range range, bool whenUnknown) const
{
    if (fd_ < 0)
        return whenUnknown;
    struct flock fl = rangeLock(F_WRLCK, range);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
        return whenUnknown;
    return fl.l_type != F_UNLCK;
}

// Compares device and inode of the open file with what the path names now. The result is false
// when the path is gone, is a link, or names another file after a rename or replacement.
bool HeldFile::isAtItsName() const
{
    struct stat mine {};
    struct stat there {};
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::lstat(QFile::encodeName(path_).constData(), &there) == 0 &&
           S_ISREG(there.st_mode) && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

// A lock taken on a file no longer at its name is dropped at once, so success means the locked
// file is the one others reach by the path.
bool HeldFile::hold(Lock type, Range range, int waitMs)
{
    if (!lock(type, range, waitMs))
        return false;
    if (isAtItsName())
        return true;
    unlock(range);
    return false;
}

bool HeldFile::removeName()
{
    return isAtItsName() && ::unlink(QFile::encodeName(path_).constData()) == 0;
}

void HeldFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Marked closed so that the destructor and a second close do nothing; closing the descriptor
    // releases the locks it held.
    fd_ = -1;
}

} // namespace lh::db
