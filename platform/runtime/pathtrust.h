#pragma once
// Whether a file may be trusted to run or copy: decided by who may change
// it and every folder on its way, from the root down. The one rule the
// program trusts a program file by (the update helper's master copy, the
// start's check before it runs the helper).
//
// The path is walked one folder at a time through open handles; the system
// never follows a link on the way. Each folder and the file must be owned
// by root, this user or a member of the database's group, and writable by
// nobody else: no group but the database's, nobody through "others", no
// named user or group of an ACL outside those. A sticky folder of root's
// that everybody may write (as /tmp) is let pass, but a name in it must be
// root's or this user's (anybody may have made it first). A link on the
// way is followed by this walk, only from a folder already trusted (so only
// the trusted could have put it there), and what it leads to is walked from
// the root again; a link at the file's own name is refused. The file is opened at the end of the walk, and what is
// copied or run is that open file, never the name again.
//
//   lh::TrustedFile master = lh::OpenTrusted(path, databaseGroup, &why);
//   if (!master.isOpen()) refuse(why);
//   copyFrom(master.handle());

#include <QString>
#include <optional>

namespace lh {

class TrustedFile {
public:
    TrustedFile() = default;
    ~TrustedFile();
    TrustedFile(TrustedFile&& other) noexcept;
    TrustedFile& operator=(TrustedFile&& other) noexcept;
    TrustedFile(const TrustedFile&) = delete;
    TrustedFile& operator=(const TrustedFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }

private:
    friend TrustedFile OpenTrusted(const QString&, std::optional<unsigned>, QString*);
    int fd_ = -1;
};

// Opens the regular file at `path` when it and every folder on its way pass
// the rule above; `databaseGroup`: the group whose members and write bits
// are trusted (none: no group's). Not open, with why, otherwise.
TrustedFile OpenTrusted(const QString& path, std::optional<unsigned> databaseGroup, QString* why = nullptr);

} // namespace lh
