#include "platform/runtime/pathtrust.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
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

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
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

class Rule {
public:
    explicit Rule(std::optional<unsigned> group) : group_(group) {}

    // Whether `uid` is root, this user or a member of the database's group.
    bool trustedOwner(uid_t uid) const
    {
        if (uid == 0 || uid == ::geteuid())
            return true;
        if (!group_)
            return false;
        const struct passwd* pw = ::getpwuid(uid);
        if (!pw)
            return false;
        if (unsigned(pw->pw_gid) == *group_)
            return true;
        const QByteArray name(pw->pw_name);
        const struct group* gr = ::getgrgid(gid_t(*group_));
        for (char** m = gr ? gr->gr_mem : nullptr; m && *m; ++m)
            if (name == *m)
                return true;
        return false;
    }

    // Why nobody but the trusted may change what `fd` holds, or empty.
    QString outsiderOf(int fd, const struct stat& st) const
    {
        if (!trustedOwner(st.st_uid))
            return QStringLiteral("it is owned by a user outside the database's group");
        // Others may add names to a sticky folder of root's, never take or
        // change another's: the names in it are checked one by one.
        if (rootsSticky(st))
            return QString();
        if ((st.st_mode & S_IWOTH) != 0)
            return QStringLiteral("everybody may change it");
        // With an extended ACL the group bits are its mask; the owning
        // group's own entry is read from the list.
        const std::vector<Entry> acl = aclOf(fd);
        if (acl.size() <= 3 && (st.st_mode & S_IWGRP) != 0 && !ourGroup(st.st_gid))
            return QStringLiteral("a group other than the database's may change it");
        return aclOutsider(acl, st);
    }

    // A sticky folder of root's, where others may add names but not take
    // another's.
    static bool rootsSticky(const struct stat& st) { return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0; }

private:
    struct Entry {
        quint16 tag = 0;
        quint16 perm = 0;
        quint32 id = 0;
    };

    bool ourGroup(gid_t gid) const { return group_ && unsigned(gid) == *group_; }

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

    QString aclOutsider(const std::vector<Entry>& acl, const struct stat& st) const
    {
        bool maskWrites = true;
        for (const Entry& e : acl)
            if (e.tag == kAclMask)
                maskWrites = (e.perm & kAclWrite) != 0;
        if (!maskWrites)
            return QString();
        for (const Entry& e : acl) {
            if ((e.perm & kAclWrite) == 0)
                continue;
            if (e.tag == kAclUser && !trustedOwner(uid_t(e.id)))
                return QStringLiteral("its access list lets a user outside the database's group change it");
            if (e.tag == kAclGroup && !ourGroup(gid_t(e.id)))
                return QStringLiteral("its access list lets another group change it");
            if (e.tag == kAclGroupObj && !ourGroup(st.st_gid))
                return QStringLiteral("a group other than the database's may change it");
        }
        return QString();
    }

    std::optional<unsigned> group_;
};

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

TrustedFile OpenTrusted(const QString& path, std::optional<unsigned> databaseGroup, QString* why)
{
    TrustedFile out;
    const Rule rule(databaseGroup);
    QStringList rest = QDir::cleanPath(QDir(path).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    if (rest.isEmpty()) {
        say(why, QStringLiteral("%1 is not a file.").arg(path));
        return out;
    }
    auto refuse = [&](const QString& where, const QString& what) {
        say(why, QStringLiteral("%1 is not used: %2 (%3).").arg(path, what, where));
        return TrustedFile();
    };
    int links = 0;
    for (;;) {
        // From the root, one name at a time.
        Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat fs {};
        if (folder.fd < 0 || ::fstat(folder.fd, &fs) != 0)
            return refuse(QStringLiteral("/"), QStringLiteral("the root cannot be read"));
        if (const QString o = rule.outsiderOf(folder.fd, fs); !o.isEmpty())
            return refuse(QStringLiteral("/"), o);
        QString at;
        bool restarted = false;
        while (!rest.isEmpty()) {
            const QString name = rest.takeFirst();
            const QByteArray native = QFile::encodeName(name);
            const QString here = at + u'/' + name;
            struct stat es {};
            if (::fstatat(folder.fd, native.constData(), &es, AT_SYMLINK_NOFOLLOW) != 0)
                return refuse(here, QString::fromLocal8Bit(std::strerror(errno)));
            // Anybody may have made a name first in a sticky folder of root's.
            if (Rule::rootsSticky(fs) && (fs.st_mode & (S_IWGRP | S_IWOTH)) && es.st_uid != 0 && es.st_uid != ::geteuid())
                return refuse(here, QStringLiteral("another user made it in a folder everybody may write"));
            if (S_ISLNK(es.st_mode) && rest.isEmpty())
                return refuse(here, QStringLiteral("it is a link; a program is never taken through a link"));
            if (S_ISLNK(es.st_mode)) {
                // Put there by the trusted only (its folder passed): what
                // it names is walked from the root again.
                if (++links > kMostLinks)
                    return refuse(here, QStringLiteral("too many links"));
                std::vector<char> target(size_t(es.st_size > 0 ? es.st_size : 4096) + 1);
                const ssize_t n = ::readlinkat(folder.fd, native.constData(), target.data(), target.size() - 1);
                if (n <= 0)
                    return refuse(here, QStringLiteral("the link cannot be read"));
                const QString to = QFile::decodeName(QByteArray(target.data(), int(n)));
                const QString whole = QDir::isAbsolutePath(to) ? to : at + u'/' + to;
                rest = QDir::cleanPath(whole + u'/' + rest.join(u'/')).split(u'/', Qt::SkipEmptyParts);
                restarted = true;
                break;
            }
            const bool last = rest.isEmpty();
            Fd next(::openat(folder.fd, native.constData(),
                             (last ? O_RDONLY | O_NOCTTY | O_NONBLOCK : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC));
            struct stat ns {};
            if (next.fd < 0 || ::fstat(next.fd, &ns) != 0 || ns.st_dev != es.st_dev || ns.st_ino != es.st_ino)
                return refuse(here, QStringLiteral("it changed while it was checked"));
            if (const QString o = rule.outsiderOf(next.fd, ns); !o.isEmpty())
                return refuse(here, o);
            if (last) {
                if (!S_ISREG(ns.st_mode))
                    return refuse(here, QStringLiteral("it is not a file"));
                out.fd_ = std::exchange(next.fd, -1);
                return out;
            }
            folder = std::move(next);
            fs = ns;
            at = here;
        }
        if (!restarted)
            return refuse(path, QStringLiteral("it is not a file"));
    }
}

} // namespace lh
