#include "levyhall/shell/upkeep/snapshot.h"

#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace upkeep {

namespace {

using lh::HeldFile;

const QString kSource = QStringLiteral("Upkeep.Snapshot");
const QString kLockName = QStringLiteral(".lock");
const QString kCopyName = QStringLiteral("copy");

} // namespace

void snapshotDatabase(lh::db::Connection& db, const QString& targetPath, const std::function<bool()>& stopped,
                      const std::function<void(int remaining, int total)>& betweenSteps)
{
    if (!db.isOpen())
        lh::db::raise(lh::db::ErrObjectNotSet, kSource);
    // The data layer's online copy: one consistent state of the file, also
    // while other workstations write or this connection reads.
    lh::db::SnapshotSteps steps;
    steps.stopped = stopped;
    steps.betweenSteps = betweenSteps;
    db.snapshotInto(targetPath, steps);
}

PrivateTempFolder makePrivateTempFolder(const QString& prefix)
{
    PrivateTempFolder out;
    out.temp = lh::FolderHandle::open(QDir::tempPath());
    int error = out.temp.error();
    for (int attempt = 0; out.temp.isOpen() && attempt < 10; ++attempt) {
        out.name = lh::FolderHandle::newName(prefix);
        const lh::FolderHandle folder = out.temp.makeFolder(out.name, lh::readersOf(lh::MadeFile::TempFolder));
        if (folder.isOpen()) {
            out.made = folder.facts().value_or(lh::FileFacts{});
            return out;
        }
        error = folder.error();
        if (error != EEXIST)
            break;
    }
    throw lh::Error(75, kSource, QStringLiteral("Could not create a temporary folder: ") + QString::fromLocal8Bit(std::strerror(error)));
}

namespace {

// Whether the file at `name` of `folder` begins as a database does, or is
// empty (a copy not begun).
bool aCopyOfTheBooks(const lh::FolderHandle& folder, const QString& name)
{
    const std::optional<lh::FileFacts> at = folder.factsAt(name);
    const lh::FolderHandle::File f = folder.openFile(name);
    if (!at || !at->regular || !f.isOpen() || !f.facts.sameFileAs(*at))
        return false;
    if (f.facts.size == 0 || name.endsWith(QLatin1String("-journal")))
        return true;
    char head[16] = {};
    return ::pread(f.handle(), head, sizeof head, 0) == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

} // namespace

bool holdsOnlyACopyOfTheBooks(const lh::FolderHandle& folder)
{
    for (const QString& name : folder.names())
        if (!aCopyOfTheBooks(folder, name))
            return false;
    return true;
}

bool holdsOnlyBackupWork(const lh::FolderHandle& folder)
{
    static const QRegularExpression archive(QStringLiteral("\\.zip(\\.[A-Za-z0-9]{6})?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : folder.names()) {
        const std::optional<lh::FileFacts> e = folder.factsAt(name);
        if (!e || e->link)
            return false;
        if (name == kLockName) {
            if (!e->regular || e->size != 0)
                return false;
        } else if (name == kCopyName && e->folder) {
            if (!holdsOnlyACopyOfTheBooks(folder.openFolder(name)))
                return false;
        } else if (!e->regular || !(archive.match(name).hasMatch() || aCopyOfTheBooks(folder, name))) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<WorkFolder> WorkFolder::make(const QString& parentPath, const QString& prefix)
{
    lh::FolderHandle parent = lh::FolderHandle::open(parentPath);
    if (!parent.isOpen())
        throw lh::Error(75, kSource, QStringLiteral("Could not create a working folder in '%1': %2")
                                         .arg(parentPath, QString::fromLocal8Bit(std::strerror(parent.error()))));
    // A cleanup at another workstation may take a folder away between its
    // making and its lock (it finds it empty, or no lock held there): then
    // it is made again. Once locked, no cleanup touches it.
    QString why;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString name = lh::FolderHandle::newName(prefix);
        lh::FolderHandle folder = parent.makeFolder(name, lh::readersOf(lh::MadeFile::WorkFolderLock));
        if (!folder.isOpen()) {
            why = QString::fromLocal8Bit(std::strerror(folder.error()));
            if (folder.error() == EEXIST)
                continue;
            break;
        }
        const lh::FileFacts made = folder.facts().value_or(lh::FileFacts{});
        HeldFile lock = HeldFile::createIn(folder, kLockName, HeldFile::Access::ReadWrite,
                                           lh::readersOf(lh::MadeFile::WorkFolderLock));
        if (lock.isOpen() && lock.hold(HeldFile::Lock::Exclusive) && parent.holds(name, made))
            return std::shared_ptr<WorkFolder>(new WorkFolder(std::move(parent), std::move(folder), name, made, std::move(lock)));
        why = lock.isOpen() ? QStringLiteral("taken away while it was made") : QString::fromLocal8Bit(std::strerror(lock.error()));
    }
    throw lh::Error(75, kSource, QStringLiteral("Could not create a working folder in '%1': %2").arg(parentPath, why));
}

WorkFolder::~WorkFolder() = default;

QString WorkFolder::filePath(const QString& name) const { return folder_.pathOf(name); }

bool WorkFolder::remove(QString* why) { return parent_.removeTree(name_, made_, why); }

namespace {

// Visits each folder named `prefix` + anything in `parent` that this user
// made (never a link or one another user made), opened, with its lock file
// opened in it (not open when it has none).
void eachWorkFolder(const lh::FolderHandle& parent, const QString& prefix,
                    const std::function<void(const QString& name, const lh::FileFacts& at, const lh::FolderHandle& folder,
                                             HeldFile& lock)>& visit)
{
    for (const QString& name : parent.names()) {
        if (!name.startsWith(prefix))
            continue;
        const std::optional<lh::FileFacts> at = parent.factsAt(name);
        if (!at || at->link || !at->folder || at->owner != unsigned(::geteuid()))
            continue;
        const lh::FolderHandle folder = parent.openFolder(name);
        const std::optional<lh::FileFacts> opened = folder.facts();
        if (!opened || !opened->sameFileAs(*at))
            continue;
        HeldFile lock = HeldFile::openIn(folder, kLockName, HeldFile::Access::ReadWrite);
        visit(name, *at, folder, lock);
    }
}

} // namespace

QStringList RemoveUnfinishedWork(const QString& parentPath, const QString& prefix)
{
    QStringList removed;
    const lh::FolderHandle parent = lh::FolderHandle::open(parentPath);
    eachWorkFolder(parent, prefix, [&](const QString& name, const lh::FileFacts& at, const lh::FolderHandle& folder, HeldFile& lock) {
        if (!lock.isOpen()) {
            // Without its lock file a folder is the program's only while it
            // is empty (made, its lock not made yet, or its maker killed
            // between the two); removing it empty, as one step, takes
            // nothing of anyone's. A folder of the clerk's stays.
            if (lock.error() == ENOENT && folder.names().isEmpty() && parent.removeTree(name, at))
                removed << parent.pathOf(name);
            return;
        }
        // A lock still held: its work goes on. Held by this cleanup from
        // here on, so the folder cannot be taken up again while it goes.
        if (!lock.hold(HeldFile::Lock::Exclusive))
            return;
        // Only what a backup puts there: anything else makes it the clerk's.
        if (holdsOnlyBackupWork(folder) && parent.removeTree(name, at))
            removed << parent.pathOf(name);
    });
    return removed;
}

QStringList UnfinishedWork(const QString& parentPath, const QString& prefix)
{
    QStringList found;
    const lh::FolderHandle parent = lh::FolderHandle::open(parentPath);
    eachWorkFolder(parent, prefix, [&](const QString& name, const lh::FileFacts&, const lh::FolderHandle&, HeldFile& lock) {
        if (lock.isOpen() && lock.hold(HeldFile::Lock::Exclusive))
            found << parent.pathOf(name);
    });
    return found;
}

} // namespace upkeep
