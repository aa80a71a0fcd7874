#pragma once
// Patchling's work: replace the workstation's program file with the newer
// master copy from the database folder, then start the program again; and
// the copy of a program file over another name that the main program's
// push uses too.

#include <QString>

namespace patchling {

struct Request {
    QString caption;    // the main window's caption, for messages
    QString masterPath; // the master copy in the database folder
    QString targetPath; // the workstation's program file
};

// Splits "caption|master|target". Returns false when a part is missing.
bool parseRequest(const QString& text, Request& out);

// The master copy, opened once and checked as it was opened; the copy is
// made from this same open file, so nothing put at its name after the check
// is ever run.
//
// The master is opened by its name in its folder's real path, never through
// a link at its name. It is trusted when nobody outside its owner and group
// may change it or any folder of its real path up to the root: the file is
// a regular file no other user may write, and every folder of the path is
// one no other user may write, or one that is sticky and root's (as the
// system's temporary folder), where others may add names but not take
// another's: the name below such a folder must then be root's or this
// user's. A group-writable office folder is the usual shared set-up and is
// accepted; who owns the file or an office folder does not matter (an
// administrator's master copy serves every clerk).
class MasterCopy {
public:
    MasterCopy() = default;
    ~MasterCopy();
    MasterCopy(MasterCopy&& other) noexcept;
    MasterCopy& operator=(MasterCopy&& other) noexcept;
    MasterCopy(const MasterCopy&) = delete;
    MasterCopy& operator=(const MasterCopy&) = delete;

    // Opens and checks the master at `path`; not open, with why, when it is
    // missing or not to be trusted.
    static MasterCopy open(const QString& path, QString* why = nullptr);
    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }

private:
    int fd_ = -1;
};

// Whether the master at `path` may serve (MasterCopy::open); on refusal, why.
bool isTrustedMaster(const QString& path, QString* why = nullptr);

// Copies the open file `source` to `targetPath`: written as a new file in
// the target's folder, given the source's permission bits and modification
// time, then renamed over the name. Whatever lay at the name, a link
// included, is replaced, never written through. Returns false with a reason
// on failure, leaving the name as it was.
bool copyOver(int source, const QString& targetPath, QString* why = nullptr);

// Opens `sourcePath` (the running program) and copies it over `targetPath`
// (copyOver). False with a reason when it could not.
bool replaceProgram(const QString& sourcePath, const QString& targetPath, QString* why = nullptr);

} // namespace patchling
