#include "platform/runtime/madefiles.h"

#include "platform/runtime/folderhandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lh {

namespace {

constexpr unsigned kUserFile = 0600;
constexpr unsigned kUserFolder = 0700;

bool likeTheDatabase(MadeFile what)
{
    switch (what) {
    case MadeFile::BackupArchive:
    case MadeFile::RunRecord:
    case MadeFile::LockFile:
    case MadeFile::WorkMark:
        return true;
    default:
        return false;
    }
}

// The program's own folders of one user, narrowed when an older release
// left them wider.
bool ownPerUserFolder(MadeFile what)
{
    return what == MadeFile::DataFolder || what == MadeFile::BackupFolder || what == MadeFile::SettingsFolder;
}

// Whether an access ACL holds more than the three entries the permission
// bits say (a named user or group, and their mask): its stored form is a
// four-byte header and eight bytes an entry.
bool extendedAclOf(ssize_t stored) { return stored > ssize_t(4 + 3 * 8); }

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// An access ACL read by `read` (getxattr on a path, fgetxattr on a
// descriptor): its stored form when it holds more than the bits say.
template <class Read>
QByteArray extendedAclBy(Read read)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (!extendedAclOf(size))
            return QByteArray();
        QByteArray acl(qsizetype(size), '\0');
        const ssize_t got = read(acl.data(), size_t(size));
        if (got >= 0) {
            acl.truncate(qsizetype(got));
            return extendedAclOf(got) ? acl : QByteArray();
        }
        if (errno != ERANGE)
            break; // changed between the two reads: read again
    }
    return QByteArray();
}

// Takes away the access list `name` of an open file: false only when one
// stays (a file system without access lists has none to take).
bool removeAcl(int fd, const char* name)
{
    return ::fremovexattr(fd, name) == 0 || errno == ENODATA || errno == ENOTSUP;
}

FileFacts factsOf(const struct stat& st)
{
    FileFacts f;
    f.folder = S_ISDIR(st.st_mode);
    f.link = S_ISLNK(st.st_mode);
    f.modified = qint64(st.st_mtim.tv_sec);
    f.regular = S_ISREG(st.st_mode);
    f.size = qint64(st.st_size);
    f.links = quint64(st.st_nlink);
    f.device = quint64(st.st_dev);
    f.inode = quint64(st.st_ino);
    f.mode = unsigned(st.st_mode & 07777);
    f.owner = unsigned(st.st_uid);
    f.group = unsigned(st.st_gid);
    return f;
}

} // namespace

std::optional<FileFacts> fileFactsAt(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    FileFacts f = factsOf(st);
    f.accessAcl = extendedAclBy([&](void* v, size_t n) { return ::getxattr(native.constData(), kAccessAcl, v, n); });
    f.extendedAcl = !f.accessAcl.isEmpty();
    return f;
}

FileFacts fileFactsOfStat(const struct ::stat* st) { return factsOf(*st); }

std::optional<FileFacts> fileFactsOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    FileFacts f = factsOf(st);
    f.accessAcl = extendedAclBy([&](void* v, size_t n) { return ::fgetxattr(fd, kAccessAcl, v, n); });
    f.extendedAcl = !f.accessAcl.isEmpty();
    return f;
}

QString madeFileName(MadeFile what)
{
    switch (what) {
    case MadeFile::DataFolder: return QStringLiteral("DataFolder");
    case MadeFile::BackupFolder: return QStringLiteral("BackupFolder");
    case MadeFile::BackupArchive: return QStringLiteral("BackupArchive");
    case MadeFile::WorkFolderLock: return QStringLiteral("WorkFolderLock");
    case MadeFile::SettingsFolder: return QStringLiteral("SettingsFolder");
    case MadeFile::Settings: return QStringLiteral("Settings");
    case MadeFile::SettingsLock: return QStringLiteral("SettingsLock");
    case MadeFile::ErrorLog: return QStringLiteral("ErrorLog");
    case MadeFile::DocumentsFolder: return QStringLiteral("DocumentsFolder");
    case MadeFile::BillPdf: return QStringLiteral("BillPdf");
    case MadeFile::RunRecord: return QStringLiteral("RunRecord");
    case MadeFile::LockFile: return QStringLiteral("LockFile");
    case MadeFile::WorkMark: return QStringLiteral("WorkMark");
    case MadeFile::InstanceLock: return QStringLiteral("InstanceLock");
    case MadeFile::Database: return QStringLiteral("Database");
    case MadeFile::Workbook: return QStringLiteral("Workbook");
    case MadeFile::ReportPdf: return QStringLiteral("ReportPdf");
    case MadeFile::TempFolder: return QStringLiteral("TempFolder");
    case MadeFile::TextFile: return QStringLiteral("TextFile");
    case MadeFile::ProgramCopy: return QStringLiteral("ProgramCopy");
    case MadeFile::PrivateWork: return QStringLiteral("PrivateWork");
    case MadeFile::UpdateTemplate: return QStringLiteral("UpdateTemplate");
    }
    return QString();
}

unsigned processUmask()
{
    // Read where the system shows it, so no other thread sees it changed;
    // else set and set back.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mask & 0777;
            }
        }
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return unsigned(mask) & 0777;
}

Readers readersOf(MadeFile what, const std::optional<FileFacts>& database)
{
    Readers r;
    r.mode_ = kUserFile;
    if (what == MadeFile::Database && database) {
        r.mode_ = 0660;
        r.group_ = database->group;
        return r;
    }
    if (what == MadeFile::TextFile || what == MadeFile::UpdateTemplate) {
        r.mode_ = database ? (database->mode & 0666) | 0200 : 0666 & ~processUmask();
        return r;
    }
    if (what == MadeFile::ProgramCopy && database) {
        // A program is changed by its owner alone.
        r.mode_ = database->mode & 0755;
        return r;
    }
    if (!likeTheDatabase(what) || !database)
        return r;
    if (what == MadeFile::BackupArchive) {
        // A copy of the books is read by those who read the books and
        // changed by its owner alone, and never wider than the user's
        // umask allows. A database an extended ACL opens to named users or
        // groups gives its archive the owner's bits only: the group bits
        // such a file shows are the ACL's mask, not its group's.
        if (database->extendedAcl)
            return r;
        r.mode_ = ((database->mode & 0444) | 0200) & ~processUmask();
        r.group_ = database->group;
        return r;
    }
    // Those who may read the database, as the office names them: its bits,
    // its group and its access list.
    r.mode_ = database->mode & 0666;
    r.group_ = database->group;
    r.acl_ = database->accessAcl;
    return r;
}

bool GiveReaders(int fd, const Readers& readers)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    mode_t bits = mode_t(readers.mode() & 0777);
    if (S_ISDIR(st.st_mode))
        bits = mode_t(readers.folderMode() & 0777);
    // What the folder's default access list handed on goes before the bits
    // are set: set over it, they would be its mask.
    if (!removeAcl(fd, kAccessAcl) || (S_ISDIR(st.st_mode) && !removeAcl(fd, kDefaultAcl)))
        return false;
    QByteArray acl = readers.accessAcl();
    const std::optional<unsigned> group = readers.group();
    if (group && gid_t(*group) != st.st_gid) {
        // Only a member of the group may give it; else the group bits would
        // open the file to the maker's own group, which is not the
        // database's readers.
        if (::fchown(fd, uid_t(-1), gid_t(*group)) != 0) {
            bits &= ~mode_t(0070);
            acl.clear();
        }
    }
    if (::fchmod(fd, bits) != 0)
        return false;
    return acl.isEmpty() || ::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) == 0;
}

MadeNew MakeFile(MadeFile what, const QString& path, const std::optional<FileFacts>& database, bool replace)
{
    MadeNew out;
    const QFileInfo fi(path);
    const FolderHandle folder = FolderHandle::open(fi.absolutePath());
    if (!folder.isOpen()) {
        out.error = folder.error();
        return out;
    }
    const Readers readers = readersOf(what, database);
    FolderHandle::File made = folder.createFile(fi.fileName(), readers);
    if (!made.isOpen() && made.error() == EEXIST && replace) {
        QString temp;
        made = folder.createNewFile(QLatin1Char('.') + fi.fileName() + u'.', readers, &temp);
        if (made.isOpen() && !folder.rename(temp, made.facts, fi.fileName())) {
            made.close();
            (void)folder.remove(temp, made.facts);
            out.error = EEXIST;
            return out;
        }
    }
    if (!made.isOpen()) {
        out.error = made.error();
        return out;
    }
    out.facts = made.facts;
    out.fd = made.release();
    return out;
}

bool RemoveMadeFile(const QString& path, const FileFacts& made)
{
    const QFileInfo fi(path);
    return FolderHandle::open(fi.absolutePath()).remove(fi.fileName(), made);
}

bool MakeFolder(MadeFile what, const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) && ownPerUserFolder(what) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            (void)::chmod(native.constData(), kUserFolder);
        return QFileInfo::exists(clean) && QFileInfo(clean).isDir();
    }
    // The missing folders from the top down, each the user's alone.
    QStringList missing;
    for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString& folder : std::as_const(missing)) {
        const QByteArray f = QFile::encodeName(folder);
        if (::mkdir(f.constData(), kUserFolder) == 0) {
            // Its bits whatever the umask took away, and no access list
            // handed on from the folder above.
            const int fd = ::open(f.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                (void)GiveReaders(fd, readersOf(what));
                ::close(fd);
            }
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return QFileInfo(clean).isDir();
}

QString JournalGroupText(const QString& databasePath)
{
    const std::optional<FileFacts> database = fileFactsAt(databasePath);
    const QString folderPath = QFileInfo(databasePath).absolutePath();
    const std::optional<FileFacts> folder = fileFactsAt(folderPath);
    if (!database || !folder || (folder->mode & S_ISGID) != 0 || database->group == unsigned(::getegid()))
        return QString();
    auto nameOf = [](unsigned gid) {
        const struct group* g = ::getgrgid(gid_t(gid));
        return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
    };
    return QStringLiteral("The database folder '%1' lacks the setgid bit: the journal written beside the database takes "
                          "the group '%2', not the database's '%3'. Ask the administrator to set it (chmod g+s).")
        .arg(folderPath, nameOf(unsigned(::getegid())), nameOf(database->group));
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Levyhall");
}

} // namespace lh
