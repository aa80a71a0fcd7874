#include "platform/runtime/folderhandle.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lh {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kEntryFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray native(const QString& name) { return QFile::encodeName(name); }

// One name of the folder: never a path, never "." or "..".
bool plainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QString ChangedSinceMadeText(const QString& path)
{
    return QStringLiteral("'%1' was changed by someone else since the program made it; the step stopped and touched "
                          "nothing.")
        .arg(path);
}

FolderHandle::File::~File() { close(); }

FolderHandle::File::File(File&& other) noexcept
    : facts(other.facts), fd_(std::exchange(other.fd_, -1)), error_(other.error_)
{
}

FolderHandle::File& FolderHandle::File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        facts = other.facts;
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

void FolderHandle::File::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int FolderHandle::File::release() { return std::exchange(fd_, -1); }

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        path_ = std::move(other.path_);
    }
    return *this;
}

FolderHandle FolderHandle::open(const QString& path)
{
    FolderHandle f;
    f.path_ = path;
    f.fd_ = ::open(native(path).constData(), kFolderFlags);
    f.error_ = f.fd_ < 0 ? errno : 0;
    return f;
}

QString FolderHandle::pathOf(const QString& name) const
{
    return path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name;
}

std::optional<FileFacts> FolderHandle::facts() const { return fileFactsOf(fd_); }

std::optional<FileFacts> FolderHandle::factsAt(const QString& name) const
{
    struct stat st {};
    if (fd_ < 0 || !plainName(name) || ::fstatat(fd_, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return fileFactsOfStat(&st);
}

bool FolderHandle::holds(const QString& name, const FileFacts& made) const
{
    const std::optional<FileFacts> there = factsAt(name);
    return there && !there->link && there->sameFileAs(made);
}

QStringList FolderHandle::names() const
{
    QStringList out;
    if (fd_ < 0)
        return out;
    // A descriptor of its own for the listing, which reads from the start.
    const int dup = ::openat(fd_, ".", kFolderFlags);
    if (dup < 0)
        return out;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            out << name;
    }
    ::closedir(dir);
    return out;
}

FolderHandle FolderHandle::makeFolder(const QString& name, const Readers& readers) const
{
    FolderHandle f;
    f.path_ = pathOf(name);
    if (fd_ < 0 || !plainName(name)) {
        f.error_ = EINVAL;
        return f;
    }
    // Nobody else may enter it before its readers' bits are given.
    if (::mkdirat(fd_, native(name).constData(), 0700) != 0) {
        f.error_ = errno;
        return f;
    }
    f = openFolder(name);
    if (!f.isOpen())
        return f;
    // What was made is what is open: a folder of this user's (another
    // account that swapped it between the two calls could not make one so;
    // its bits are given below, whatever a default ACL of the parent gave).
    const std::optional<FileFacts> made = f.facts();
    if (!made || made->owner != unsigned(::geteuid())) {
        f = FolderHandle();
        f.path_ = pathOf(name);
        f.error_ = EEXIST;
        return f;
    }
    (void)GiveReaders(f.fd_, readers);
    return f;
}

FolderHandle FolderHandle::openFolder(const QString& name) const
{
    FolderHandle f;
    f.path_ = pathOf(name);
    if (fd_ < 0 || !plainName(name)) {
        f.error_ = EINVAL;
        return f;
    }
    f.fd_ = ::openat(fd_, native(name).constData(), kFolderFlags | O_NOFOLLOW);
    f.error_ = f.fd_ < 0 ? errno : 0;
    return f;
}

FolderHandle::File FolderHandle::createFile(const QString& name, const Readers& readers) const
{
    File f;
    if (fd_ < 0 || !plainName(name)) {
        f.error_ = EINVAL;
        return f;
    }
    f.fd_ = ::openat(fd_, native(name).constData(), O_RDWR | O_CREAT | O_EXCL | kEntryFlags, 0600);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ >= 0) {
        (void)GiveReaders(f.fd_, readers);
        f.facts = fileFactsOf(f.fd_).value_or(FileFacts{});
    }
    return f;
}

QString FolderHandle::newName(const QString& stem)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out = stem;
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
    return out;
}

FolderHandle::File FolderHandle::createNewFile(const QString& stem, const Readers& readers, QString* name) const
{
    File f;
    for (int attempt = 0; attempt < 10; ++attempt) {
        *name = newName(stem);
        f = createFile(*name, readers);
        if (f.isOpen() || f.error() != EEXIST)
            break;
    }
    return f;
}

FolderHandle::File FolderHandle::openFile(const QString& name, bool write) const
{
    File f;
    if (fd_ < 0 || !plainName(name)) {
        f.error_ = EINVAL;
        return f;
    }
    f.fd_ = ::openat(fd_, native(name).constData(), (write ? O_RDWR : O_RDONLY) | kEntryFlags);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ >= 0)
        f.facts = fileFactsOf(f.fd_).value_or(FileFacts{});
    return f;
}

bool FolderHandle::rename(const QString& from, const FileFacts& made, const QString& to, QString* why,
                          const FolderHandle* into) const
{
    const FolderHandle& target = into ? *into : *this;
    if (!holds(from, made)) {
        say(why, ChangedSinceMadeText(pathOf(from)));
        return false;
    }
    if (!plainName(to) || ::renameat(fd_, native(from).constData(), target.fd_, native(to).constData()) != 0) {
        say(why, QStringLiteral("Could not rename '%1' to '%2': %3").arg(pathOf(from), target.pathOf(to), systemError(errno)));
        return false;
    }
    if (!target.holds(to, made)) {
        say(why, ChangedSinceMadeText(target.pathOf(to)));
        return false;
    }
    return true;
}

bool FolderHandle::remove(const QString& name, const FileFacts& made, QString* why) const
{
    const std::optional<FileFacts> there = factsAt(name);
    if (!there)
        return true;
    if (!there->sameFileAs(made) || there->folder) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    if (::unlinkat(fd_, native(name).constData(), 0) != 0 && errno != ENOENT) {
        say(why, QStringLiteral("Could not remove '%1': %2").arg(pathOf(name), systemError(errno)));
        return false;
    }
    return true;
}

bool FolderHandle::emptyOut(QString* why) const
{
    for (const QString& name : names()) {
        const std::optional<FileFacts> entry = factsAt(name);
        if (!entry)
            continue;
        if (entry->folder) {
            if (!removeTree(name, *entry, why))
                return false;
        } else if (::unlinkat(fd_, native(name).constData(), 0) != 0 && errno != ENOENT) {
            say(why, QStringLiteral("Could not remove '%1': %2").arg(pathOf(name), systemError(errno)));
            return false;
        }
    }
    return true;
}

bool FolderHandle::removeTree(const QString& name, const FileFacts& made, QString* why) const
{
    const std::optional<FileFacts> there = factsAt(name);
    if (!there)
        return true;
    if (there->link || !there->folder || !there->sameFileAs(made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    const FolderHandle inside = openFolder(name);
    const std::optional<FileFacts> opened = inside.facts();
    if (!opened || !opened->sameFileAs(made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    if (!inside.emptyOut(why))
        return false;
    // The emptied folder goes only while it is still the one at the name.
    if (!holds(name, made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    if (::unlinkat(fd_, native(name).constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        say(why, QStringLiteral("Could not remove '%1': %2").arg(pathOf(name), systemError(errno)));
        return false;
    }
    return true;
}

} // namespace lh
