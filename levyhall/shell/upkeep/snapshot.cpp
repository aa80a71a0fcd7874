#include "levyhall/shell/upkeep/snapshot.h"

#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace upkeep {

namespace {

using lh::HeldFile;

const QString kSource = QStringLiteral("Upkeep.Snapshot");
const QString kLockName = QStringLiteral(".lock");

} // namespace

void snapshotDatabase(lh::db::Connection& db, const QString& targetPath, const std::function<bool()>& stopped)
{
    if (!db.isOpen())
        lh::db::raise(lh::db::ErrObjectNotSet, kSource);
    // The data layer's online copy: one consistent state of the file, also
    // while other workstations write or this connection reads.
    lh::db::SnapshotSteps steps;
    steps.stopped = stopped;
    db.snapshotInto(targetPath, steps);
}

QString makePrivateTempFolder(const QString& prefix)
{
    // mkdtemp underneath: a new folder with mode 0700 and an unguessable name.
    QTemporaryDir dir(QDir::temp().filePath(prefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid())
        throw lh::Error(75, kSource, QStringLiteral("Could not create a temporary folder: ") + dir.errorString());
    dir.setAutoRemove(false);
    return dir.path();
}

std::shared_ptr<WorkFolder> WorkFolder::make(const QString& parent, const QString& prefix)
{
    // A cleanup at another workstation may take a folder away between its
    // making and its lock (it finds it empty, or no lock held there): then
    // it is made again. Once locked, no cleanup touches it.
    QString why;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTemporaryDir dir(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
        if (!dir.isValid()) {
            why = dir.errorString();
            break;
        }
        dir.setAutoRemove(false);
        HeldFile lock = HeldFile::create(QDir(dir.path()).filePath(kLockName), HeldFile::Access::ReadWrite,
                                         lh::readersOf(lh::MadeFile::WorkFolderLock));
        if (!lock.isOpen()) {
            why = QString::fromLocal8Bit(std::strerror(lock.error()));
            if (lock.error() == ENOENT)
                continue;
            QDir(dir.path()).removeRecursively();
            break;
        }
        if (lock.hold(HeldFile::Lock::Exclusive))
            return std::shared_ptr<WorkFolder>(new WorkFolder(dir.path(), std::move(lock)));
        why = QStringLiteral("taken away while it was made");
    }
    throw lh::Error(75, kSource, QStringLiteral("Could not create a working folder in '%1': %2").arg(parent, why));
}

WorkFolder::~WorkFolder() = default;

QString WorkFolder::filePath(const QString& name) const { return QDir(path_).filePath(name); }

void WorkFolder::remove() { QDir(path_).removeRecursively(); }

QStringList RemoveUnfinishedWork(const QString& parent, const QString& prefix)
{
    QStringList removed;
    const QFileInfoList dirs =
        QDir(parent).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : dirs) {
        // Only this user's own folders, never a link or one another user made.
        if (fi.isSymLink() || !fi.isDir() || fi.ownerId() != uint(::getuid()))
            continue;
        const QString folder = fi.absoluteFilePath();
        HeldFile lock = HeldFile::open(QDir(folder).filePath(kLockName), HeldFile::Access::ReadWrite);
        if (!lock.isOpen()) {
            // Without its lock file a folder is the program's only while it
            // is empty (made, its lock not made yet, or its maker killed
            // between the two); removing it empty, as one step, takes
            // nothing of anyone's. A folder of the clerk's stays.
            if (lock.error() == ENOENT && QDir().rmdir(folder))
                removed << folder;
            continue;
        }
        // The lock file as the program makes it: an empty regular file.
        const std::optional<lh::FileFacts> facts = lock.facts();
        if (!facts || !facts->regular || facts->size != 0)
            continue;
        // A lock still held: its work goes on. Held by this cleanup from
        // here on, so the folder cannot be taken up again while it goes.
        if (!lock.hold(HeldFile::Lock::Exclusive))
            continue;
        if (QDir(folder).removeRecursively())
            removed << folder;
    }
    return removed;
}

} // namespace upkeep
