#include "platform/db/sessions.h"

#include "platform/db/errors.h"
#include "platform/runtime/heldfile.h"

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
constexpr qint64 kGateOffset = qint64(1) << 30; // far beyond the slots: never file content
constexpr HeldFile::Range kGate{kGateOffset, 1};
constexpr HeldFile::Range kAllSlots{0, qint64(kMaxSlots) * kSlotSize};

const QString kSource = QStringLiteral("Data.Database");

QMutex g_nameMutex;
QString g_machineName;

HeldFile::Range slotRange(int slot) { return {qint64(slot) * kSlotSize, kSlotSize}; }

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

// The machine names of the slots whose locks are held (`mine`'s own slot
// counts as held when given).
QStringList heldMachines(const HeldFile& file, int exceptSlot, int mine = -1)
{
    QStringList out;
    const std::optional<FileFacts> facts = file.facts();
    if (!facts)
        return out;
    const int slotCount = int(facts->size / kSlotSize);
    for (int i = 0; i < slotCount && i < kMaxSlots; ++i) {
        if (i == exceptSlot)
            continue;
        if (i != mine && !file.heldElsewhere(slotRange(i)))
            continue;
        QByteArray buf(kSlotSize, '\0');
        if (::pread(file.handle(), buf.data(), kSlotSize, off_t(i) * kSlotSize) == kSlotSize)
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

// Whether the open file reads as a lock file the program made: whole slots
// (each written whole, at once), no more than there can be, and in every
// name and user field a name, then NULs only to the field's end (a cleared
// slot is NULs alone). A file of the clerk's at the lock file's name (a
// note, a copy of something) is no such file, and is left as it is.
bool looksLikeLockFile(const HeldFile& file)
{
    const std::optional<FileFacts> facts = file.facts();
    if (!facts || !facts->regular || facts->size > qint64(kMaxSlots) * kSlotSize || facts->size % kSlotSize != 0)
        return false;
    QByteArray all(qsizetype(facts->size), '\0');
    if (!all.isEmpty() && ::pread(file.handle(), all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
        return false;
    for (qsizetype field = 0; field < all.size(); field += kNameBytes) {
        const qsizetype nul = all.indexOf('\0', field);
        if (nul < 0 || nul >= field + kNameBytes)
            return false;
        for (qsizetype i = nul; i < field + kNameBytes; ++i)
            if (all.at(i) != '\0')
                return false;
    }
    return true;
}

// Opens an existing lock file for reading: not open when there is none, or
// when what lies there is a link, not a regular file, or not a lock file.
HeldFile openForReading(const QString& databasePath)
{
    const QString lock = lockFilePath(databasePath);
    if (lock.isEmpty())
        return {};
    HeldFile file = HeldFile::open(lock, HeldFile::Access::Read);
    if (file.isOpen() && !looksLikeLockFile(file))
        file.close();
    return file;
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

// The lock file's slot could not be written: a full disk (or the user's
// quota used up) is said as such, anything else with the system's words.
[[noreturn]] void cannotWriteLockFile(const QString& lockPath, const QString& databasePath, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        throw dbError(ErrDiskFull, kSource,
                      QStringLiteral("The database '%1' cannot be opened: the disk it lies on is full, and its lock file "
                                     "'%2' cannot be written. Make room on that disk, then open it again.")
                          .arg(databasePath, lockPath));
    throw dbError(ErrCannotOpen, kSource,
                  QStringLiteral("The database '%1' cannot be opened: its lock file '%2' cannot be written (%3).")
                      .arg(databasePath, lockPath, QString::fromLocal8Bit(std::strerror(err))));
}

// Creates a file beside the database (never through a link) with the
// database file's read and write bits, not the creator's umask, and, where
// the creator may set it, its group: others who may read and write the
// database may use it. Not open (error() EEXIST) when something lies there.
HeldFile createBeside(MadeFile what, const QString& path, const std::optional<FileFacts>& database, HeldFile::Access access)
{
    return HeldFile::create(path, access, readersOf(what, database));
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
    const HeldFile file = openForReading(databasePath);
    return file.isOpen() ? heldMachines(file, -1) : QStringList();
}

bool isDatabaseInUse(const QString& databasePath)
{
    const HeldFile file = openForReading(databasePath);
    return file.isOpen() && file.heldElsewhere(kGate);
}

QStringList lockFileEntries(const QString& databasePath)
{
    const HeldFile file = openForReading(databasePath);
    if (!file.isOpen())
        return {};
    QByteArray all;
    if (const std::optional<FileFacts> facts = file.facts()) {
        all.resize(qsizetype(facts->size));
        if (::pread(file.handle(), all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
            all.clear();
    }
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
    const std::optional<FileFacts> database = fileFactsAt(databasePath);
    if (!database)
        raise(ErrCannotOpen, kSource, databasePath);
    bool held = false;
    for (int attempt = 0; attempt < 20 && !held; ++attempt) {
        file_ = createBeside(MadeFile::LockFile, lockPath_, database, HeldFile::Access::ReadWrite);
        if (!file_.isOpen() && file_.error() == EEXIST) {
            file_ = HeldFile::open(lockPath_, HeldFile::Access::ReadWrite);
            if (!file_.isOpen()) {
                const int err = file_.error();
                if (err == ENOENT)
                    continue; // removed by the last one out meanwhile
                if (err == ELOOP)
                    refuseLockFile(lockPath_, databasePath);
                struct stat st {};
                if (::lstat(QFile::encodeName(lockPath_).constData(), &st) == 0 && !S_ISREG(st.st_mode))
                    refuseLockFile(lockPath_, databasePath);
                cannotCreateLockFile(lockPath_, databasePath, err);
            }
            const std::optional<FileFacts> facts = file_.facts();
            if (!facts || facts->sameFileAs(*database) || !looksLikeLockFile(file_)) {
                file_.close();
                refuseLockFile(lockPath_, databasePath);
            }
        } else if (!file_.isOpen()) {
            cannotCreateLockFile(lockPath_, databasePath, file_.error());
        }
        const HeldFile::Lock gateType = mode == Mode::Exclusive ? HeldFile::Lock::Exclusive : HeldFile::Lock::Shared;
        if (!file_.lock(gateType, kGate)) {
            if (!file_.heldElsewhere(kAllSlots)) {
                // The gate is held with no slot behind it: a session closing
                // (it takes the gate for a moment to learn whether it is the
                // last one out) or one opening exclusively that has not taken
                // its slot yet. Neither is a workstation holding the file:
                // look again.
                file_.close();
                ::usleep(5000);
                continue;
            }
            const QStringList others = heldMachines(file_, -1);
            file_.close();
            if (mode == Mode::Shared)
                raise(ErrFileInUse, kSource, databasePath);
            QString who = others.isEmpty() ? QStringLiteral("another workstation")
                                           : QStringLiteral("machine '%1'").arg(others.join(QStringLiteral("', '")));
            throw dbError(ErrInUseElsewhere, kSource, errorText(ErrInUseElsewhere, who));
        }
        // The last connection to close removes the file; make sure ours is
        // still the one at the path, else start again with the new one.
        held = file_.isAtItsName();
        if (!held)
            file_.close();
    }
    if (!held)
        raise(ErrCannotOpen, kSource, databasePath);

    for (int i = 0; i < kMaxSlots; ++i) {
        if (file_.lock(HeldFile::Lock::Exclusive, slotRange(i))) {
            slot_ = i;
            break;
        }
    }
    if (slot_ < 0) {
        file_.close();
        raise(ErrInUseElsewhere, kSource, QStringLiteral("too many workstations"));
    }
    const QByteArray bytes = slotBytes(machineName());
    const ssize_t written = ::pwrite(file_.handle(), bytes.constData(), kSlotSize, off_t(slot_) * kSlotSize);
    if (written != kSlotSize) {
        const int err = written < 0 ? errno : ENOSPC; // a short write: no room for the rest
        release();
        cannotWriteLockFile(lockPath_, databasePath, err);
    }
}

Session::~Session()
{
    release();
}

void Session::release()
{
    if (!file_.isOpen())
        return;
    if (slot_ >= 0) {
        const QByteArray zeros(kSlotSize, '\0');
        (void)::pwrite(file_.handle(), zeros.constData(), kSlotSize, off_t(slot_) * kSlotSize);
        file_.unlock(slotRange(slot_));
    }
    // Nobody else on the gate: the lock file goes, as the engine's did;
    // only the file this session holds, never what may lie there now.
    if (file_.lock(HeldFile::Lock::Exclusive, kGate) && !file_.heldElsewhere(kAllSlots))
        file_.removeName();
    file_.close();
    slot_ = -1;
}

QStringList Session::machines() const
{
    return file_.isOpen() ? heldMachines(file_, -1, slot_) : QStringList();
}

bool Session::othersPresent() const
{
    return file_.isOpen() && !heldMachines(file_, slot_).isEmpty();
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
    const std::optional<FileFacts> database = fileFactsAt(real);
    const QString path = real + suffix;
    file_ = createBeside(MadeFile::WorkMark, path, database, HeldFile::Access::Read);
    if (!file_.isOpen() && file_.error() == EEXIST)
        file_ = HeldFile::open(path, HeldFile::Access::Read);
    const std::optional<FileFacts> facts = file_.facts();
    if (!facts || !facts->regular)
        file_.close();
}

WorkMark::~WorkMark() = default;

void WorkMark::hold(bool on)
{
    if (!file_.isOpen() || on == held_)
        return;
    if (!on) {
        file_.unlock({0, 1});
        held_ = false;
    } else if (file_.lock(HeldFile::Lock::Shared, {0, 1})) {
        held_ = true;
    }
}

bool WorkMark::othersHold() const
{
    if (alone_)
        return false;
    if (!file_.isOpen())
        return true;
    return file_.heldElsewhere({0, 1}, true);
}

} // namespace lh::db
