#pragma once
// Whether a file or folder the office shares may be trusted: decided by who
// may change it and every folder on its way, from the root down, never by
// anything read from the thing judged before its way has passed. The one
// rule the program trusts by: the master copy of the program (the start's
// check before it runs the update helper, and the helper's own), the
// database before the program opens it, and the backup folder before an
// archive is written there. The program's own installation (its folder,
// the update helper, the plug-ins beside it) is not judged: HACKING says
// why.
//
// The path is walked one folder at a time through open handles; the system
// never follows a link on the way. Two judges:
//   - The folders above the office folder are judged without any group:
//     each is owned by root or this user, and nobody else may write it (no
//     group's write but the user's own group's, that the system made for
//     the user alone; nobody through "others"; no named user or group of an
//     access list but those).
//   - The office folder is the folder the path ends in (for a file, the
//     folder holding it), or the folder given as the office's where the
//     path passes through it (the database's folder, for a backup folder
//     inside it). Only once its way has passed is its group read, and that
//     group judges it and what lies below it on the way: each is owned by
//     root, this user or a member of that group, and nobody outside those
//     may write it.
// A sticky folder of root's that others may write (as /tmp) is let pass,
// but a name in it must be root's or this user's: anybody may have made it
// first. A link on the way is followed only from a folder that passed (so
// only the trusted could have put it there), at most 40 of them, and what
// it leads to is walked from the root again, with the office folder found
// anew; a link at a program's own name is refused. What the walk ends in is
// opened by it, and what is copied or run is that open file, never the name
// again.
//
//   QString why;
//   lh::TrustedFile master = lh::OpenTrusted(path, lh::TrustedKind::Program, &why);
//   if (!master.isOpen()) refuse(why);
//   copyFrom(master.handle());
//
// `why` names the folder or file that failed, who besides the trusted may
// change it and what to change, as a sentence a caller puts after its own
// ("... is not used: " + why).

#include <QString>

namespace lh {

// What the walk ends in.
enum class TrustedKind {
    Program, // a regular file the office runs or copies; never through a link at its own name
    File,    // a regular file of the books (the database); a link at its name is walked as any other
    Folder,  // a folder (the backup folder)
};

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
    friend TrustedFile OpenTrusted(const QString&, TrustedKind, QString*, const QString&);
    int fd_ = -1;
};

// Opens what lies at `path` when it and every folder on its way pass the
// rule above; `officeFolder`: the office's folder, whose group judges what
// lies below it where the path passes through it (empty: the folder the
// path ends in). Not open, with why, otherwise.
TrustedFile OpenTrusted(const QString& path, TrustedKind kind, QString* why = nullptr,
                        const QString& officeFolder = QString());

} // namespace lh
