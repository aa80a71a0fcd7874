/*
 * Works on files and folders through an open folder descriptor, so each step names one plain entry
 * of that folder and never walks a path again. FolderHandle and its File own their descriptors,
 * pass them on only by move, and record the errno of the step that made them. New files are made
 * exclusively and given their readers' bits, and their FileFacts are kept, so later rename and
 * remove steps act only while the name still leads to that same file. PlaceFile copies a source
 * into a randomly named partial file, syncs it, and renames it onto the target. PrivateWork makes
 * a temporary folder under the user's data folder and removes it again.
 */
#include "platform/runtime/folderhandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lh {

namespace {

// O_DIRECTORY makes the open fail for anything but a folder. O_CLOEXEC keeps the descriptor out of
// programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// O_NOFOLLOW refuses a symbolic link at the entry. O_NONBLOCK keeps the open of a pipe or device
// from waiting for a peer. O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int kEntryFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// `why` may be null; the text is then dropped.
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
    // The empty name is refused as well.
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

// The moved-from File keeps its facts and error but no descriptor, so its destructor closes
// nothing.
FolderHandle::File::File(File&& other) noexcept
    : facts(other.facts), fd_(std::exchange(other.fd_, -1)), error_(other.error_)
{
}

FolderHandle::File& FolderHandle::File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The File's own descriptor is closed first, so assigning over an open File does not leak
        // it.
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

// The caller takes over the descriptor and must close it; this File closes nothing afterwards.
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
    // The path itself is opened following links. Only entries reached from the handle are opened
    // with O_NOFOLLOW.
    f.fd_ = ::open(native(path).constData(), kFolderFlags);
    f.error_ = f.fd_ < 0 ? errno : 0;
    return f;
}

QString FolderHandle::pathOf(const QString& name) const
{
    // Both "/a/" and "/a" joined with "x" give "/a/x". The result is used for messages and the
    // paths of new handles, never to reach the entry.
    return path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name;
}

std::optional<FileFacts> FolderHandle::facts() const { return fileFactsOf(fd_); }

std::optional<FileFacts> FolderHandle::factsAt(const QString& name) const
{
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target. A closed handle, a name
    // that is not plain, or a missing entry each give nullopt.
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
    // fdopendir takes over dup, so closedir below closes it. dup is closed by hand only when
    // fdopendir fails.
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        // Names come in the order readdir gives, unsorted.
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
    // The new folder is opened again by name without following links. A failed open returns that
    // handle with its errno.
    f = openFolder(name);
    if (!f.isOpen())
        return f;
    // What was made is what is open: a folder of this user's (another
    // account that swapped it between the two calls could not make one so;
    // its bits are given below, whatever a default ACL of the parent gave).
    const std::optional<FileFacts> made = f.facts();
    // A folder whose facts cannot be read, or one owned by another user, is given up: the handle
    // closes and reports EEXIST.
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
    // O_EXCL fails with EEXIST when any entry already has the name, a link included. Mode 0600
    // keeps the file owner-only until its readers are given.
    f.fd_ = ::openat(fd_, native(name).constData(), O_RDWR | O_CREAT | O_EXCL | kEntryFlags, 0600);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ < 0)
        return f;
    // The facts are taken before GiveReaders so that remove below can check the name still leads
    // to this file.
    f.facts = fileFactsOf(f.fd_).value_or(FileFacts{});
    if (!GiveReaders(f.fd_, readers)) {
        // Wider than its row (an inherited access list stays): it goes.
        f.error_ = errno != 0 ? errno : EPERM;
        f.close();
        (void)remove(name, f.facts);
        return f;
    }
    // The facts are read again because GiveReaders may have changed the mode.
    f.facts = fileFactsOf(f.fd_).value_or(FileFacts{});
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
    // At most ten random names are tried, and only EEXIST leads to another try. After ten clashes
    // the last failed File is returned, with *name set to the last name tried. `name` must not be
    // null.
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
    // There is no O_CREAT, so a missing entry fails with ENOENT. Facts are recorded only when the
    // open succeeds.
    f.fd_ = ::openat(fd_, native(name).constData(), (write ? O_RDWR : O_RDONLY) | kEntryFlags);
    f.error_ = f.fd_ < 0 ? errno : 0;
    if (f.fd_ >= 0)
        f.facts = fileFactsOf(f.fd_).value_or(FileFacts{});
    return f;
}

bool FolderHandle::rename(const QString& from, const FileFacts& made, const QString& to, QString* why,
                          const FolderHandle* into, int* error) const
{
    // Without `into`, the new name stays in this folder.
    const FolderHandle& target = into ? *into : *this;
    auto fail = [&](int err, const QString& text) {
        if (error)
            *error = err;
        say(why, text);
        return false;
    };
    // If the entry at `from` is no longer the file that was made, nothing is renamed and ESTALE is
    // reported.
    if (!holds(from, made))
        return fail(ESTALE, ChangedSinceMadeText(pathOf(from)));
    // renameat replaces an existing entry at `to`. A `to` that is not plain skips the call and
    // reports EINVAL.
    const int renamed = plainName(to) ? ::renameat(fd_, native(from).constData(), target.fd_, native(to).constData()) : -1;
    if (renamed != 0) {
        const int err = plainName(to) ? errno : EINVAL;
        return fail(err, QStringLiteral("Could not rename '%1' to '%2': %3").arg(pathOf(from), target.pathOf(to), systemError(err)));
    }
    // The name is checked again after the move, so ESTALE reports an entry at `to` that is not the
    // file made.
    if (!target.holds(to, made))
        return fail(ESTALE, ChangedSinceMadeText(target.pathOf(to)));
    return true;
}

bool FolderHandle::renameNew(const QString& from, const FileFacts& made, const QString& to, QString* why, int* error) const
{
    auto fail = [&](int err, const QString& text) {
        if (error)
            *error = err;
        say(why, text);
        return false;
    };
    if (!holds(from, made))
        return fail(ESTALE, ChangedSinceMadeText(pathOf(from)));
    if (!plainName(to))
        return fail(EINVAL, QStringLiteral("Could not rename '%1' to '%2': %3").arg(pathOf(from), pathOf(to), systemError(EINVAL)));
    const QByteArray source = native(from), target = native(to);
    // RENAME_NOREPLACE fails with EEXIST when `to` exists, so nothing is overwritten.
    int renamed = ::renameat2(fd_, source.constData(), fd_, target.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EINVAL) {
        // A file system that cannot rename so: a second name, made only
        // while the name is free, then the first name goes while it is
        // still the file made.
        renamed = ::linkat(fd_, source.constData(), fd_, target.constData(), 0);
        // linkat also refuses an existing name with EEXIST. The first name is unlinked only while
        // it still leads to the file made; otherwise both names stay.
        if (renamed == 0 && holds(from, made))
            (void)::unlinkat(fd_, source.constData(), 0);
    }
    if (renamed != 0) {
        // errno here comes from renameat2, or from linkat when the fallback ran.
        const int err = errno;
        if (err == EEXIST)
            return fail(EEXIST, QStringLiteral("'%1' exists already.").arg(pathOf(to)));
        return fail(err, QStringLiteral("Could not rename '%1' to '%2': %3").arg(pathOf(from), pathOf(to), systemError(err)));
    }
    if (!holds(to, made))
        return fail(ESTALE, ChangedSinceMadeText(pathOf(to)));
    return true;
}

bool FolderHandle::remove(const QString& name, const FileFacts& made, QString* why) const
{
    const std::optional<FileFacts> there = factsAt(name);
    // An entry already gone counts as removed.
    if (!there)
        return true;
    // A link where a file was made is another entry, whatever its inode
    // (a freed one is given again).
    if (!there->sameFileAs(made) || there->folder || there->link != made.link) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    // ENOENT here means the entry vanished after the check; that still counts as success.
    if (::unlinkat(fd_, native(name).constData(), 0) != 0 && errno != ENOENT) {
        say(why, QStringLiteral("Could not remove '%1': %2").arg(pathOf(name), systemError(errno)));
        return false;
    }
    return true;
}

bool FolderHandle::emptyOut(QString* why) const
{
    // Names are listed once, so entries added later are left alone. An entry that is gone before
    // its facts are read is skipped.
    for (const QString& name : names()) {
        const std::optional<FileFacts> entry = factsAt(name);
        if (!entry)
            continue;
        // Sub-folders are removed through removeTree with their own facts, so each is entered by
        // descriptor and never through a link. Every other entry, a link included, is unlinked
        // itself.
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
    // A link, a non-folder, or another folder at the name stops the step before anything inside is
    // touched.
    if (there->link || !there->folder || !there->sameFileAs(made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    const FolderHandle inside = openFolder(name);
    const std::optional<FileFacts> opened = inside.facts();
    // The check is repeated on the opened descriptor, since the name may lead elsewhere between
    // fstatat and openat. A failed open gives no facts and stops here too.
    if (!opened || !opened->sameFileAs(made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    // Stopping partway leaves already removed entries removed.
    if (!inside.emptyOut(why))
        return false;
    // The emptied folder goes only while it is still the one at the name.
    if (!holds(name, made)) {
        say(why, ChangedSinceMadeText(pathOf(name)));
        return false;
    }
    // AT_REMOVEDIR fails if the folder gained an entry since it was emptied.
    if (::unlinkat(fd_, native(name).constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        say(why, QStringLiteral("Could not remove '%1': %2").arg(pathOf(name), systemError(errno)));
        return false;
    }
    return true;
}

bool CopyWhole(int source, int target, const std::function<bool()>& stopped, int* error)
{
    // The buffer is 1 << 20 = 1,048,576 bytes. source is read with pread from offset 0 whatever
    // its position; target is written at its current position.
    std::vector<char> buf(1 << 20);
    for (off_t at = 0;;) {
        // stopped is asked before each chunk. Stopping returns false with *error 0, which callers
        // use to tell a stop from a failure. `error` must not be null.
        if (stopped && stopped()) {
            *error = 0;
            return false;
        }
        const ssize_t n = ::pread(source, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is end of file and returns true with *error 0. A read error returns
        // false with its errno.
        if (n <= 0) {
            *error = n < 0 ? errno : 0;
            return n == 0;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(target, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes is reported as EIO.
            if (w <= 0) {
                *error = w < 0 ? errno : EIO;
                return false;
            }
            done += w;
        }
        at += n;
    }
}

PrivateWork::PrivateWork()
{
    const QString data = UserDataFolder();
    // The data folder is made if needed before it is opened as the parent.
    MakeFolder(MadeFile::DataFolder, data);
    parent_ = FolderHandle::open(data);
    error_ = parent_.error();
    // At most ten random names are tried, and only EEXIST leads to another. If every try fails,
    // folder_ stays closed and error_ holds the last errno.
    for (int attempt = 0; parent_.isOpen() && attempt < 10; ++attempt) {
        name_ = FolderHandle::newName(QStringLiteral(".levyhall-work-"));
        FolderHandle made = parent_.makeFolder(name_, readersOf(MadeFile::PrivateWork));
        error_ = made.error();
        if (made.isOpen()) {
            // made_ keeps the folder's facts, so the destructor removes the folder only while its
            // name still leads to it.
            made_ = made.facts().value_or(FileFacts{});
            folder_ = std::move(made);
            return;
        }
        if (error_ != EEXIST)
            break;
    }
}

PrivateWork::~PrivateWork()
{
    if (!folder_.isOpen())
        return;
    // The work folder's descriptor is closed before removeTree, which opens the folder again by
    // name.
    folder_ = FolderHandle();
    (void)parent_.removeTree(name_, made_);
}

Placed PlaceFile(MadeFile what, int source, const QString& path, const std::optional<FileFacts>& database,
                 const Placing& how)
{
    Placed out;
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    auto refuse = [&](int error, const QString& why) {
        out.error = error;
        out.why = why;
        return out;
    };
    auto cannot = [&](int error) {
        return refuse(error, QStringLiteral("'%1' could not be written: %2").arg(path, systemError(error)));
    };
    const FolderHandle folder = FolderHandle::open(fi.absolutePath());
    if (!folder.isOpen())
        return cannot(folder.error());
    // Without replace, an existing name is refused at the start; renameNew still refuses one that
    // appears later.
    if (!how.replace && folder.factsAt(name))
        return refuse(EEXIST, QStringLiteral("'%1' exists already.").arg(path));
    QString partial;
    // The default partial name for "report.txt" is ".report.txt." plus six letters, in the same
    // folder as the target.
    FolderHandle::File made = folder.createNewFile(how.partialStem.isEmpty() ? u'.' + name + u'.' : how.partialStem,
                                                   readersOf(what, database), &partial);
    if (!made.isOpen())
        return cannot(made.error());
    auto discard = [&] {
        // Wherever the new file lies by now, it holds nothing of the source;
        // it goes only while its name still leads to it.
        (void)::ftruncate(made.handle(), 0);
        made.close();
        (void)folder.remove(partial, made.facts);
    };
    auto fail = [&](int error, const QString& why) {
        discard();
        return refuse(error, why);
    };
    // A step the caller hooks in that throws leaves no partial file behind.
    auto step = [&](const std::function<void(const QString&)>& hook) {
        if (!hook)
            return;
        try {
            // Each hook receives the partial file's name. A hook that throws has the partial file
            // discarded, and the exception is rethrown.
            hook(partial);
        } catch (...) {
            discard();
            throw;
        }
    };
    step(how.beforeWriting);
    int error = 0;
    if (!CopyWhole(source, made.handle(), how.stopped, &error))
        return fail(error, error == 0 ? QStringLiteral("The writing of '%1' was stopped.").arg(path)
                                      : QStringLiteral("'%1' could not be written: %2").arg(path, systemError(error)));
    // fsync runs before the rename, so the data reaches the disk before the final name leads to
    // it.
    if (::fsync(made.handle()) != 0)
        return fail(errno, QStringLiteral("'%1' could not be written: %2").arg(path, systemError(errno)));
    step(how.beforePlacing);
    QString why;
    // replace chooses rename, which overwrites an existing target. Otherwise renameNew refuses one
    // with EEXIST.
    const bool renamed = how.replace ? folder.rename(partial, made.facts, name, &why, nullptr, &error)
                                     : folder.renameNew(partial, made.facts, name, &why, &error);
    if (!renamed)
        return fail(error, why);
    out.placed = true;
    // These are the facts taken after the readers' bits were given.
    out.facts = made.facts;
    return out;
}

} // namespace lh
