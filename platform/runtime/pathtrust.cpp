#include "platform/runtime/pathtrust.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lh {

namespace {

// The entries of an access ACL as the system stores them.
constexpr quint16 kAclUser = 0x02;
constexpr quint16 kAclGroupObj = 0x04;
constexpr quint16 kAclGroup = 0x08;
constexpr quint16 kAclMask = 0x10;
constexpr quint16 kAclWrite = 0x02;
constexpr int kMostLinks = 40;

QString quoted(const QString& path) { return u'\'' + path + u'\''; }

QString userName(uid_t uid)
{
    const struct passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const struct group* gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// The user's own group: the group the system made for the user alone (the
// user's primary group, named after the user, naming no other member).
// Its write is the user's; a home folder made under umask 002 has it.
std::optional<gid_t> ownGroup()
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    if (!pw)
        return std::nullopt;
    const QByteArray user(pw->pw_name);
    const gid_t gid = pw->pw_gid;
    const struct group* gr = ::getgrgid(gid);
    if (!gr || user != gr->gr_name)
        return std::nullopt;
    for (char** m = gr->gr_mem; m && *m; ++m)
        if (user != *m)
            return std::nullopt;
    return gid;
}

// A descriptor closed with the object.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            if (fd >= 0)
                ::close(fd);
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
};

// Who besides the trusted may change a folder or file, and what to change:
// "the group staff may change '/srv'. Take the group's write away (chmod g-w)."
QString finding(const QString& who, const QString& change) { return who + QStringLiteral(". ") + change + u'.'; }

// One judge of the walk: without a group (the folders above the office
// folder) or with the office folder's.
class Rule {
public:
    Rule() = default;
    // The office folder's judge: its group, and a group its access list
    // lets write it (an office that gives its group the folder by an ACL
    // entry).
    Rule(int fd, const struct stat& st) : office_(st.st_gid)
    {
        for (const Entry& e : writers(aclOf(fd)))
            if (e.tag == kAclGroup)
                aclGroups_.push_back(gid_t(e.id));
    }

    bool hasGroup() const { return office_.has_value(); }

    // Why someone outside the trusted may change what `fd` holds, or empty.
    QString outsiderOf(int fd, const struct stat& st, const QString& where) const
    {
        if (!trustedOwner(st.st_uid)) {
            if (!office_)
                return finding(QStringLiteral("the user %1 owns %2").arg(userName(st.st_uid), quoted(where)),
                               QStringLiteral("Have root or you own it (chown)"));
            return finding(QStringLiteral("the user %1 owns %2 and is not of the office's group %3")
                               .arg(userName(st.st_uid), quoted(where), groupName(*office_)),
                           QStringLiteral("Have root, you or a member of %1 own it (chown)").arg(groupName(*office_)));
        }
        // Others may add names to a sticky folder of root's, never take or
        // change another's: the names in it are checked one by one.
        if (rootsSticky(st))
            return QString();
        return writerOf(fd, st, where);
    }

    // Whether the names in the folder must be root's or this user's: a
    // sticky folder of root's where someone outside the trusted may add one.
    bool namesChecked(int fd, const struct stat& st) const
    {
        return rootsSticky(st) && !writerOf(fd, st, QString()).isEmpty();
    }

private:
    struct Entry {
        quint16 tag = 0;
        quint16 perm = 0;
        quint32 id = 0;
    };

    // A sticky folder of root's, where others may add names but not take
    // another's.
    static bool rootsSticky(const struct stat& st)
    {
        return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0;
    }

    bool officeGroup(gid_t gid) const
    {
        return (office_ && gid == *office_) || std::find(aclGroups_.begin(), aclGroups_.end(), gid) != aclGroups_.end();
    }

    // Root, this user or (with a group) a member of the office's groups.
    bool trustedOwner(uid_t uid) const
    {
        if (uid == 0 || uid == ::geteuid())
            return true;
        if (!office_)
            return false;
        const struct passwd* pw = ::getpwuid(uid);
        if (!pw)
            return false;
        if (officeGroup(pw->pw_gid))
            return true;
        const QByteArray name(pw->pw_name);
        std::vector<gid_t> groups = aclGroups_;
        groups.push_back(*office_);
        for (const gid_t g : groups) {
            const struct group* gr = ::getgrgid(g);
            for (char** m = gr ? gr->gr_mem : nullptr; m && *m; ++m)
                if (name == *m)
                    return true;
        }
        return false;
    }

    bool trustedGroup(gid_t gid) const { return officeGroup(gid) || (own_ && gid == *own_); }

    // The entries that let their user or group write: none when the mask
    // takes write away.
    static std::vector<Entry> writers(const std::vector<Entry>& acl)
    {
        for (const Entry& e : acl)
            if (e.tag == kAclMask && (e.perm & kAclWrite) == 0)
                return {};
        std::vector<Entry> out;
        for (const Entry& e : acl)
            if ((e.perm & kAclWrite) != 0)
                out.push_back(e);
        return out;
    }

    // Why someone outside the trusted may write it (everybody, a group, an
    // access-list entry), or empty.
    QString writerOf(int fd, const struct stat& st, const QString& where) const
    {
        if ((st.st_mode & S_IWOTH) != 0)
            return finding(QStringLiteral("everybody may change %1").arg(quoted(where)),
                           QStringLiteral("Take everybody's write away (chmod o-w)"));
        const std::vector<Entry> acl = aclOf(fd);
        // With an extended ACL the group bits are its mask; the owning
        // group's own entry is read from the list.
        if (acl.empty())
            return (st.st_mode & S_IWGRP) != 0 ? groupWriter(st.st_gid, where) : QString();
        for (const Entry& e : writers(acl)) {
            if (e.tag == kAclUser && !trustedOwner(uid_t(e.id)))
                return finding(QStringLiteral("the user %1 may change %2 through its access list").arg(userName(e.id), quoted(where)),
                               QStringLiteral("Remove the entry (setfacl -x u:%1)").arg(userName(e.id)));
            if (e.tag == kAclGroup && !trustedGroup(gid_t(e.id)))
                return finding(QStringLiteral("the group %1 may change %2 through its access list").arg(groupName(e.id), quoted(where)),
                               QStringLiteral("Remove the entry (setfacl -x g:%1)").arg(groupName(e.id)));
            if (e.tag == kAclGroupObj)
                if (const QString g = groupWriter(st.st_gid, where); !g.isEmpty())
                    return g;
        }
        return QString();
    }

    // Why the owning group's write lets an outsider change it, or empty.
    QString groupWriter(gid_t gid, const QString& where) const
    {
        if (trustedGroup(gid))
            return QString();
        const QString who = QStringLiteral("the group %1 may change %2").arg(groupName(gid), quoted(where));
        if (!office_)
            return finding(who, QStringLiteral("Take the group's write away (chmod g-w)"));
        return finding(who, QStringLiteral("Give it the group %1 (chgrp) or take the group's write away (chmod g-w)")
                                .arg(groupName(*office_)));
    }

    // The access ACL's entries (none when the file has none).
    static std::vector<Entry> aclOf(int fd)
    {
        std::vector<Entry> out;
        const ssize_t size = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
        if (size <= 4)
            return out;
        std::vector<unsigned char> acl(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
        auto u16 = [&](size_t at) { return quint16(acl[at] | (acl[at + 1] << 8)); };
        auto u32 = [&](size_t at) {
            return quint32(acl[at] | (acl[at + 1] << 8) | (acl[at + 2] << 16) | (quint32(acl[at + 3]) << 24));
        };
        for (size_t at = 4; got > 0 && at + 8 <= size_t(got); at += 8)
            out.push_back({u16(at), u16(at + 2), u32(at + 4)});
        return out;
    }

    std::optional<gid_t> office_;
    std::vector<gid_t> aclGroups_;
    std::optional<gid_t> own_ = ownGroup();
};

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool of(const struct stat& st) const { return st.st_dev == device && st.st_ino == inode; }
};

// The walk of OpenTrusted: the open descriptor of what `path` leads to, or
// none with why. `office`: the office's folder where the path passes
// through it.
Fd walk(const QString& path, TrustedKind kind, std::optional<Identity> office, QString* why)
{
    auto refuse = [&](const QString& text) {
        if (why)
            *why = text;
        return Fd();
    };
    QStringList rest = QDir::cleanPath(QDir(path).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    int links = 0;
    for (;;) {
        if (rest.isEmpty() && kind != TrustedKind::Folder)
            return refuse(QStringLiteral("'/' is not a file."));
        // From the root, one name at a time, without a group until the
        // office folder.
        Rule rule;
        // Whether the folder at `rest`'s head is the office folder: the
        // office's where the path passes through it, else the folder the
        // path ends in.
        auto enter = [&](int fd, const struct stat& st) {
            const bool endsHere = kind == TrustedKind::Folder ? rest.isEmpty() : rest.size() == 1;
            if (!rule.hasGroup() && ((office && office->of(st)) || endsHere))
                rule = Rule(fd, st);
        };
        Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat fs {};
        if (folder.fd < 0 || ::fstat(folder.fd, &fs) != 0)
            return refuse(QStringLiteral("'/' cannot be read."));
        enter(folder.fd, fs);
        if (const QString o = rule.outsiderOf(folder.fd, fs, QStringLiteral("/")); !o.isEmpty())
            return refuse(o);
        if (rest.isEmpty())
            return folder;
        bool checkNames = rule.namesChecked(folder.fd, fs);
        QString at;
        bool restarted = false;
        while (!restarted) {
            const QString name = rest.takeFirst();
            const QByteArray native = QFile::encodeName(name);
            const QString here = at + u'/' + name;
            const bool last = rest.isEmpty();
            struct stat es {};
            if (::fstatat(folder.fd, native.constData(), &es, AT_SYMLINK_NOFOLLOW) != 0)
                return refuse(QStringLiteral("%1 cannot be read (%2).").arg(quoted(here), QString::fromLocal8Bit(std::strerror(errno))));
            // Anybody may have made a name first in a sticky folder of
            // root's that others may write.
            if (checkNames && es.st_uid != 0 && es.st_uid != ::geteuid())
                return refuse(finding(QStringLiteral("the user %1 made %2 in %3, where others may make names")
                                          .arg(userName(es.st_uid), quoted(here), quoted(at.isEmpty() ? QStringLiteral("/") : at)),
                                      QStringLiteral("Use a folder root or you made")));
            if (S_ISLNK(es.st_mode)) {
                if (last && kind == TrustedKind::Program)
                    return refuse(QStringLiteral("%1 is a link, and a program is never taken through a link.").arg(quoted(here)));
                // Put there by the trusted only (its folder passed): what
                // it names is walked from the root again.
                if (++links > kMostLinks)
                    return refuse(QStringLiteral("%1 leads through more than %2 links.").arg(quoted(here)).arg(kMostLinks));
                std::vector<char> target(size_t(es.st_size > 0 ? es.st_size : 4096) + 1);
                const ssize_t n = ::readlinkat(folder.fd, native.constData(), target.data(), target.size() - 1);
                if (n <= 0)
                    return refuse(QStringLiteral("the link %1 cannot be read.").arg(quoted(here)));
                const QString to = QFile::decodeName(QByteArray(target.data(), int(n)));
                const QString whole = QDir::isAbsolutePath(to) ? to : at + u'/' + to;
                rest = QDir::cleanPath(whole + u'/' + rest.join(u'/')).split(u'/', Qt::SkipEmptyParts);
                restarted = true;
                continue;
            }
            const bool wantFolder = !last || kind == TrustedKind::Folder;
            if (wantFolder ? !S_ISDIR(es.st_mode) : !S_ISREG(es.st_mode))
                return refuse(QStringLiteral("%1 is not a %2.").arg(quoted(here), wantFolder ? QStringLiteral("folder") : QStringLiteral("file")));
            Fd next(::openat(folder.fd, native.constData(),
                             (wantFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NOCTTY | O_NONBLOCK) | O_NOFOLLOW | O_CLOEXEC));
            struct stat ns {};
            if (next.fd < 0 || ::fstat(next.fd, &ns) != 0 || ns.st_dev != es.st_dev || ns.st_ino != es.st_ino)
                return refuse(QStringLiteral("%1 changed while it was checked.").arg(quoted(here)));
            if (wantFolder)
                enter(next.fd, ns);
            if (const QString o = rule.outsiderOf(next.fd, ns, here); !o.isEmpty())
                return refuse(o);
            if (last)
                return next;
            checkNames = rule.namesChecked(next.fd, ns);
            folder = std::move(next);
            at = here;
        }
    }
}

} // namespace

TrustedFile::~TrustedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TrustedFile::TrustedFile(TrustedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TrustedFile& TrustedFile::operator=(TrustedFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TrustedFile OpenTrusted(const QString& path, TrustedKind kind, QString* why, const QString& officeFolder)
{
    // The office's folder is found by what it is, once it passed itself:
    // a walk that meets it takes its group from there down.
    std::optional<Identity> office;
    if (!officeFolder.isEmpty()) {
        const Fd at = walk(officeFolder, TrustedKind::Folder, std::nullopt, nullptr);
        struct stat st {};
        if (at.fd >= 0 && ::fstat(at.fd, &st) == 0)
            office = Identity{st.st_dev, st.st_ino};
    }
    Fd opened = walk(path, kind, office, why);
    TrustedFile out;
    out.fd_ = std::exchange(opened.fd, -1);
    return out;
}

} // namespace lh
