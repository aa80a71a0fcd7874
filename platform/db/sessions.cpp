#include "platform/db/sessions.h"

#include "platform/db/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::db {

namespace {

constexpr int kSlotSize = 64;
constexpr int kNameBytes = 32;
constexpr int kMaxSlots = 255;
constexpr off_t kGateOffset = off_t(1) << 30; // far beyond the slots: never file content

const QString kSource = QStringLiteral("Data.Database");

QMutex g_nameMutex;
QString g_machineName;

bool lockRange(int fd, short type, off_t start, off_t len)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds a lock that conflicts with a
// write lock over the range (`unknown` when that cannot be told).
bool rangeHeld(int fd, off_t start, off_t len, bool unknown = false)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return unknown;
    return fl.l_type != F_UNLCK;
}

QByteArray slotBytes(const QString& machine)
{
    QByteArray out(kSlotSize, '\0');
    QByteArray m = machine.toLocal8Bit().left(kNameBytes - 1);
    std::copy(m.begin(), m.end(), out.begin());
    QByteArray user = qEnvironmentVariable("USER", QStringLiteral("Admin")).toLocal8Bit().left(kNameBytes - 1);
    std::copy(user.begin(), user.end(), out.begin() + kNameBytes);
    return out;
}

QString entryName(const QByteArray& slot)
{
    QByteArray name = slot.left(31);
    name.replace('\0', QByteArray());
    return QString::fromLocal8Bit(name).trimmed();
}

QStringList heldMachines(int fd, int exceptSlot)
{
    QStringList out;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return out;
    const int slotCount = int(st.st_size / kSlotSize);
    for (int i = 0; i < slotCount && i < kMaxSlots; ++i) {
        if (i == exceptSlot)
            continue;
        if (!rangeHeld(fd, off_t(i) * kSlotSize, kSlotSize))
            continue;
        QByteArray buf(kSlotSize, '\0');
        if (::pread(fd, buf.data(), kSlotSize, off_t(i) * kSlotSize) == kSlotSize)
            out << entryName(buf);
    }
    return out;
}


// The database file as it lies on disk: links resolved, so a database
// reached through a link has its lock file beside the real file.
QString realDatabasePath(const QString& databasePath)
{
    const QFileInfo fi(databasePath);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

bool hasLockFileName(const QString& path)
{
    return QFileInfo(path).fileName().endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive);
}

constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Whether the open file reads as a lock file: no more slots than there can
// be, every name and user field ends in a NUL (a slot's bytes 31 and 63),
// and it is not a database. A slot cut short by a crash still counts.
bool looksLikeLockFile(int fd, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_size > off_t(kMaxSlots) * kSlotSize)
        return false;
    QByteArray all(qsizetype(st.st_size), '\0');
    if (!all.isEmpty() && ::pread(fd, all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
        return false;
    if (all.startsWith(QByteArrayLiteral("SQLite format 3")))
        return false;
    for (qsizetype i = kNameBytes - 1; i < all.size(); i += kNameBytes)
        if (all.at(i) != '\0')
            return false;
    return true;
}

// Opens an existing lock file for reading: -1 when there is none, or when
// what lies there is a link, not a regular file, or not a lock file.
int openForReading(const QString& databasePath)
{
    const QString lock = lockFilePath(databasePath);
    if (lock.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | kOpenFlags);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !looksLikeLockFile(fd, st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

[[noreturn]] void refuseLockFile(const QString& lockPath, const QString& databasePath)
{
    throw dbError(ErrCannotOpen, kSource,
                  QStringLiteral("The database '%1' cannot be opened: '%2' lies where its lock file belongs and is "
                                 "not a lock file (a link, a folder or another kind of file). It was left as it is; "
                                 "move it away to open the database.")
                      .arg(databasePath, lockPath));
}

[[noreturn]] void cannotCreateLockFile(const QString& lockPath, const QString& databasePath, int err)
{
    throw dbError(ErrCannotOpen, kSource,
                  QStringLiteral("The database '%1' cannot be opened: its lock file '%2' cannot be opened for "
                                 "writing (%3).")
                      .arg(databasePath, lockPath, QString::fromLocal8Bit(std::strerror(err))));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates a file beside the database (never through a link) with the
// database file's read and write bits, not the creator's umask, and, where
// the creator may set it, its group: others who may read and write the
// database may use it. -1 (errno set) when it exists or cannot be made.
int createBeside(const QByteArray& path, const struct stat& dbStat, int access)
{
    const mode_t mode = dbStat.st_mode & 0666;
    const int fd = ::open(path.constData(), access | O_CREAT | O_EXCL | kOpenFlags, mode);
    if (fd >= 0) {
        (void)::fchmod(fd, mode);
        if (dbStat.st_gid != ::getegid())
            (void)::fchown(fd, uid_t(-1), dbStat.st_gid);
    }
    return fd;
}

} // namespace

QString lockFilePath(const QString& databasePath)
{
    const QString real = realDatabasePath(databasePath);
    if (hasLockFileName(real))
        return QString();
    const QFileInfo fi(real);
    const QString name = fi.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    return fi.path() + QLatin1Char('/') + base + QStringLiteral(".ldb");
}

void checkDatabaseName(const QString& databasePath)
{
    if (hasLockFileName(databasePath) || hasLockFileName(realDatabasePath(databasePath)))
        throw dbError(ErrInvalidPath, kSource,
                      QStringLiteral("'%1' cannot be used as a database: a name ending in \".ldb\" is the name of a "
                                     "database's lock file. Rename the database file.")
                          .arg(databasePath));
}

QString machineName()
{
    QMutexLocker lock(&g_nameMutex);
    if (!g_machineName.isEmpty())
        return g_machineName;
    const QString env = qEnvironmentVariable("LH_MACHINE_NAME");
    if (!env.isEmpty())
        return env;
    return QSysInfo::machineHostName();
}

void setMachineName(const QString& name)
{
    QMutexLocker lock(&g_nameMutex);
    g_machineName = name;
}

QStringList activeMachines(const QString& databasePath)
{
    const int fd = openForReading(databasePath);
    if (fd < 0)
        return {};
    QStringList out = heldMachines(fd, -1);
    ::close(fd);
    return out;
}

bool isDatabaseInUse(const QString& databasePath)
{
    const int fd = openForReading(databasePath);
    if (fd < 0)
        return false;
    const bool held = rangeHeld(fd, kGateOffset, 1);
    ::close(fd);
    return held;
}

QStringList lockFileEntries(const QString& databasePath)
{
    const int fd = openForReading(databasePath);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray all;
    if (::fstat(fd, &st) == 0) {
        all.resize(qsizetype(st.st_size));
        if (::pread(fd, all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
            all.clear();
    }
    ::close(fd);
    QStringList out;
    for (qsizetype i = 0; i + kSlotSize <= all.size(); i += kSlotSize)
        out << entryName(all.mid(i, kSlotSize));
    return out;
}

Session::Session(const QString& databasePath, Mode mode)
    : dbPath_(databasePath)
{
    checkDatabaseName(databasePath);
    lockPath_ = lockFilePath(databasePath);
    struct stat dbStat {};
    if (::stat(QFile::encodeName(databasePath).constData(), &dbStat) != 0)
        raise(ErrCannotOpen, kSource, databasePath);
    const QByteArray lp = QFile::encodeName(lockPath_);
    for (int attempt = 0; attempt < 20; ++attempt) {
        fd_ = createBeside(lp, dbStat, O_RDWR);
        if (fd_ < 0 && errno == EEXIST) {
            fd_ = ::open(lp.constData(), O_RDWR | kOpenFlags);
            if (fd_ < 0) {
                const int err = errno;
                if (err == ENOENT)
                    continue; // removed by the last one out meanwhile
                if (err == ELOOP)
                    refuseLockFile(lockPath_, databasePath);
                struct stat st {};
                if (::lstat(lp.constData(), &st) == 0 && !S_ISREG(st.st_mode))
                    refuseLockFile(lockPath_, databasePath);
                cannotCreateLockFile(lockPath_, databasePath, err);
            }
            struct stat st {};
            if (::fstat(fd_, &st) != 0 || sameFile(st, dbStat) || !looksLikeLockFile(fd_, st)) {
                ::close(fd_);
                fd_ = -1;
                refuseLockFile(lockPath_, databasePath);
            }
        } else if (fd_ < 0) {
            cannotCreateLockFile(lockPath_, databasePath, errno);
        }
        const short gateType = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
        if (!lockRange(fd_, gateType, kGateOffset, 1)) {
            if (!rangeHeld(fd_, 0, off_t(kMaxSlots) * kSlotSize)) {
                // The gate is held with no slot behind it: a session closing
                // (it takes the gate for a moment to learn whether it is the
                // last one out) or one opening exclusively that has not taken
                // its slot yet. Neither is a workstation holding the file:
                // look again.
                ::close(fd_);
                fd_ = -1;
                ::usleep(5000);
                continue;
            }
            const QStringList others = heldMachines(fd_, -1);
            ::close(fd_);
            fd_ = -1;
            if (mode == Mode::Shared)
                raise(ErrFileInUse, kSource, databasePath);
            QString who = others.isEmpty() ? QStringLiteral("another workstation")
                                           : QStringLiteral("machine '%1'").arg(others.join(QStringLiteral("', '")));
            throw dbError(ErrInUseElsewhere, kSource, errorText(ErrInUseElsewhere, who));
        }
        // The last connection to close removes the file; make sure ours is
        // still the one at the path, else start again with the new one.
        struct stat a {}, b {};
        if (::fstat(fd_, &a) == 0 && ::lstat(lp.constData(), &b) == 0 && sameFile(a, b))
            break;
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        raise(ErrCannotOpen, kSource, databasePath);

    for (int i = 0; i < kMaxSlots; ++i) {
        if (lockRange(fd_, F_WRLCK, off_t(i) * kSlotSize, kSlotSize)) {
            slot_ = i;
            break;
        }
    }
    if (slot_ < 0) {
        ::close(fd_);
        fd_ = -1;
        raise(ErrInUseElsewhere, kSource, QStringLiteral("too many workstations"));
    }
    const QByteArray bytes = slotBytes(machineName());
    if (::pwrite(fd_, bytes.constData(), kSlotSize, off_t(slot_) * kSlotSize) != kSlotSize) {
        release();
        raise(ErrCannotOpen, kSource, databasePath);
    }
}

Session::~Session()
{
    release();
}

void Session::release()
{
    if (fd_ < 0)
        return;
    if (slot_ >= 0) {
        const QByteArray zeros(kSlotSize, '\0');
        (void)::pwrite(fd_, zeros.constData(), kSlotSize, off_t(slot_) * kSlotSize);
        lockRange(fd_, F_UNLCK, off_t(slot_) * kSlotSize, kSlotSize);
    }
    // Nobody else on the gate: the lock file goes, as the engine's did;
    // only the file this session holds, never what may lie there now.
    if (lockRange(fd_, F_WRLCK, kGateOffset, 1) && !rangeHeld(fd_, 0, off_t(kMaxSlots) * kSlotSize)) {
        const QByteArray lp = QFile::encodeName(lockPath_);
        struct stat mine {}, there {};
        if (::fstat(fd_, &mine) == 0 && ::lstat(lp.constData(), &there) == 0 && S_ISREG(there.st_mode)
            && sameFile(mine, there))
            ::unlink(lp.constData());
    }
    ::close(fd_);
    fd_ = -1;
    slot_ = -1;
}

QStringList Session::machines() const
{
    if (fd_ < 0)
        return {};
    QStringList out;
    struct stat st {};
    ::fstat(fd_, &st);
    const int slotCount = int(st.st_size / kSlotSize);
    for (int i = 0; i < slotCount && i < kMaxSlots; ++i) {
        if (i != slot_ && !rangeHeld(fd_, off_t(i) * kSlotSize, kSlotSize))
            continue;
        QByteArray buf(kSlotSize, '\0');
        if (::pread(fd_, buf.data(), kSlotSize, off_t(i) * kSlotSize) == kSlotSize)
            out << entryName(buf);
    }
    return out;
}

bool Session::othersPresent() const
{
    if (fd_ < 0)
        return false;
    return !heldMachines(fd_, slot_).isEmpty();
}

// ---- WorkMark ----------------------------------------------------------------------------

WorkMark::WorkMark(const QString& databasePath, const QString& suffix)
{
    if (databasePath.isEmpty() || databasePath.startsWith(QLatin1Char(':')) ||
        databasePath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        alone_ = true; // a database no other connection can reach
        return;
    }
    const QString real = realDatabasePath(databasePath);
    struct stat dbStat {};
    if (::stat(QFile::encodeName(real).constData(), &dbStat) != 0)
        dbStat.st_mode = 0660;
    const QByteArray path = QFile::encodeName(real + suffix);
    fd_ = createBeside(path, dbStat, O_RDONLY);
    if (fd_ < 0 && errno == EEXIST)
        fd_ = ::open(path.constData(), O_RDONLY | kOpenFlags);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

WorkMark::~WorkMark()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WorkMark::hold(bool on)
{
    if (fd_ < 0 || on == held_)
        return;
    if (lockRange(fd_, on ? F_RDLCK : F_UNLCK, 0, 1))
        held_ = on;
}

bool WorkMark::othersHold() const
{
    if (alone_)
        return false;
    if (fd_ < 0)
        return true;
    return rangeHeld(fd_, 0, 1, true);
}

} // namespace lh::db
