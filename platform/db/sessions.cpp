#include "platform/db/sessions.h"

#include "platform/db/errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <cerrno>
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
// write lock over the range.
bool rangeHeld(int fd, off_t start, off_t len)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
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

} // namespace

QString lockFilePath(const QString& databasePath)
{
    const QFileInfo fi(databasePath);
    const QString name = fi.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = fi.path();
    return (dir == QLatin1String(".") && !databasePath.startsWith(QLatin1String("./")) ? QString() : dir + QLatin1Char('/'))
        + base + QStringLiteral(".ldb");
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
    const QByteArray lp = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(lp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QStringList out = heldMachines(fd, -1);
    ::close(fd);
    return out;
}

bool isDatabaseInUse(const QString& databasePath)
{
    const QByteArray lp = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(lp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = rangeHeld(fd, kGateOffset, 1);
    ::close(fd);
    return held;
}

QStringList lockFileEntries(const QString& databasePath)
{
    QFile f(lockFilePath(databasePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    QStringList out;
    for (qsizetype i = 0; i + kSlotSize <= all.size(); i += kSlotSize)
        out << entryName(all.mid(i, kSlotSize));
    return out;
}

Session::Session(const QString& databasePath, Mode mode)
    : dbPath_(databasePath), lockPath_(lockFilePath(databasePath))
{
    const QByteArray lp = QFile::encodeName(lockPath_);
    for (int attempt = 0; attempt < 20; ++attempt) {
        fd_ = ::open(lp.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            raise(ErrCannotOpen, kSource, databasePath);
        const short gateType = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
        if (!lockRange(fd_, gateType, kGateOffset, 1)) {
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
        if (::fstat(fd_, &a) == 0 && ::stat(lp.constData(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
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
    // Nobody else on the gate: the lock file goes, as the engine's did.
    if (lockRange(fd_, F_WRLCK, kGateOffset, 1) && !rangeHeld(fd_, 0, off_t(kMaxSlots) * kSlotSize))
        ::unlink(QFile::encodeName(lockPath_).constData());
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

} // namespace lh::db
