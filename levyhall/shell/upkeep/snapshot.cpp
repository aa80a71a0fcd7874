#include "levyhall/shell/upkeep/snapshot.h"

#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace upkeep {

namespace {

const QString kSource = QStringLiteral("Upkeep.Snapshot");
const QString kLockName = QStringLiteral(".lock");

constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool lockNow(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

void snapshotDatabase(lh::db::Connection& db, const QString& targetPath)
{
    if (!db.isOpen())
        lh::db::raise(lh::db::ErrObjectNotSet, kSource);
    // The data layer's online copy: one consistent state of the file, also
    // while other workstations write or this connection reads.
    db.snapshotInto(targetPath);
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
    // making and its lock (it finds no lock held there): then it is made
    // again. Once locked, no cleanup touches it.
    QString why;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTemporaryDir dir(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
        if (!dir.isValid()) {
            why = dir.errorString();
            break;
        }
        dir.setAutoRemove(false);
        const QByteArray lockPath = QFile::encodeName(QDir(dir.path()).filePath(kLockName));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
        if (fd < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            if (errno == ENOENT)
                continue;
            QDir(dir.path()).removeRecursively();
            break;
        }
        struct stat held {};
        struct stat there {};
        if (lockNow(fd) && ::fstat(fd, &held) == 0 && ::lstat(lockPath.constData(), &there) == 0 && sameFile(held, there))
            return std::shared_ptr<WorkFolder>(new WorkFolder(dir.path(), fd));
        ::close(fd);
        why = QStringLiteral("taken away while it was made");
    }
    throw lh::Error(75, kSource, QStringLiteral("Could not create a working folder in '%1': %2").arg(parent, why));
}

WorkFolder::~WorkFolder()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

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
        const QByteArray lockPath = QFile::encodeName(QDir(fi.absoluteFilePath()).filePath(kLockName));
        const int fd = ::open(lockPath.constData(), O_RDWR | kOpenFlags);
        if (fd < 0 && errno != ENOENT)
            continue;
        // A lock still held: its work goes on. Held by this cleanup from
        // here on, so the folder cannot be taken up again while it goes.
        if (fd >= 0 && !lockNow(fd)) {
            ::close(fd);
            continue;
        }
        if (QDir(fi.absoluteFilePath()).removeRecursively())
            removed << fi.absoluteFilePath();
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace upkeep
