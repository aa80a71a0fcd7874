#include "levyhall/patchling/update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace patchling {

namespace {

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Whether users outside a folder's owner and group could change what lies
// in it: it is writable by everybody and not both sticky and root's.
bool othersMayChange(const struct stat& folder)
{
    return (folder.st_mode & S_IWOTH) != 0 && !((folder.st_mode & S_ISVTX) != 0 && folder.st_uid == 0);
}

// A name under a sticky folder everybody may write was made by whoever
// came first: only root's or this user's own are trusted there.
bool madeByATrustedOwner(const struct stat& st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); }

} // namespace

bool parseRequest(const QString& text, Request& out)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() != 3 || parts[1].trimmed().isEmpty() || parts[2].trimmed().isEmpty())
        return false;
    out.caption = parts[0];
    out.masterPath = parts[1].trimmed();
    out.targetPath = parts[2].trimmed();
    return true;
}

MasterCopy::~MasterCopy()
{
    if (fd_ >= 0)
        ::close(fd_);
}

MasterCopy::MasterCopy(MasterCopy&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MasterCopy& MasterCopy::operator=(MasterCopy&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

MasterCopy MasterCopy::open(const QString& path, QString* why)
{
    MasterCopy m;
    const QFileInfo fi(path);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || fi.fileName().isEmpty()) {
        say(why, QStringLiteral("The master copy %1 was not found.").arg(path));
        return m;
    }
    const QString real = QDir(folder).filePath(fi.fileName());
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        say(why, err == ELOOP ? QStringLiteral("The master copy %1 is a link; a program is never taken through a link.").arg(path)
                 : err == ENOENT ? QStringLiteral("The master copy %1 was not found.").arg(path)
                                 : QStringLiteral("The master copy %1 cannot be read: %2").arg(path, systemError(err)));
        return m;
    }
    MasterCopy opened;
    opened.fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        say(why, QStringLiteral("The master copy %1 is not a file.").arg(path));
        return m;
    }
    // Its group may write it (the office's shared set-up); everybody may not.
    if ((st.st_mode & S_IWOTH) != 0) {
        say(why, QStringLiteral("The master copy %1 can be changed by users outside its owner and group; it is not used.")
                     .arg(path));
        return m;
    }
    // Every folder of its real path, up to the root.
    struct stat below = st;
    for (QString dir = folder;; dir = QFileInfo(dir).path()) {
        struct stat ds {};
        if (::lstat(QFile::encodeName(dir).constData(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
            say(why, QStringLiteral("The folder %1 of the master copy %2 cannot be checked.").arg(dir, path));
            return m;
        }
        if (othersMayChange(ds) || ((ds.st_mode & S_IWOTH) != 0 && !madeByATrustedOwner(below))) {
            say(why, QStringLiteral("The folder %1 can be changed by users outside its owner and group; the master copy %2 "
                                    "is not used.")
                         .arg(dir, path));
            return m;
        }
        if (dir == QLatin1String("/"))
            break;
        below = ds;
    }
    return opened;
}

bool isTrustedMaster(const QString& path, QString* why) { return MasterCopy::open(path, why).isOpen(); }

bool copyOver(int source, const QString& targetPath, QString* why)
{
    struct stat st {};
    if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        say(why, QStringLiteral("The program to copy is not a file."));
        return false;
    }
    const QFileInfo target(targetPath);
    QByteArray temp = QFile::encodeName(QDir(target.absolutePath()).filePath(QLatin1Char('.') + target.fileName() +
                                                                              QStringLiteral(".XXXXXX")));
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        say(why, QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
        return false;
    }
    auto fail = [&](const QString& text) {
        ::close(out);
        ::unlink(temp.constData());
        say(why, text);
        return false;
    };
    char buf[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(source, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("Cannot read the program: %1").arg(systemError(errno)));
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return fail(QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
            done += w;
        }
        at += n;
    }
    // The copy keeps the source's time, or the two workstations' checks
    // would see the copy as newer and push it back.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out, st.st_mode & 0777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
    if (::close(out) != 0) {
        ::unlink(temp.constData());
        say(why, QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
        return false;
    }
    // The name is replaced, whatever lies there: a link is never followed.
    if (::rename(temp.constData(), QFile::encodeName(targetPath).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        say(why, QStringLiteral("Cannot replace %1: %2").arg(targetPath, systemError(err)));
        return false;
    }
    return true;
}

bool replaceProgram(const QString& sourcePath, const QString& targetPath, QString* why)
{
    const int fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        say(why, QStringLiteral("Cannot read %1: %2").arg(sourcePath, systemError(errno)));
        return false;
    }
    const bool copied = copyOver(fd, targetPath, why);
    ::close(fd);
    return copied;
}

} // namespace patchling
