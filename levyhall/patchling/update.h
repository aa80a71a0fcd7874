#pragma once
// Patchling's work: replace the workstation's program file with the newer
// master copy from the database folder, then start the program again; and
// the copy of a program file over another name that the main program's
// push uses too.

#include "platform/runtime/pathtrust.h"

#include <QString>

namespace patchling {

struct Request {
    QString caption;    // the main window's caption, for messages
    QString masterPath; // the master copy in the database folder
    QString targetPath; // the workstation's program file
};

// Splits "caption|master|target" (a program of an earlier release adds
// "|database", which is not read: the master's own folder is judged).
// Returns false when a part is missing.
bool parseRequest(const QString& text, Request& out);

// The master copy, opened once and checked as it was opened; the copy is
// made from this same open file, so nothing put at its name after the check
// is ever run. It is trusted by the one rule of what the office runs
// (platform/runtime/pathtrust.h): the folders above the database folder
// are root's or this user's and nobody else may write them; the database
// folder and the master copy are owned by root, this user or a member of
// the database folder's group, and nobody outside those may write them (a
// sticky folder of root's aside); an administrator of that group may keep
// the master copy for every clerk.
class MasterCopy {
public:
    // Opens and checks the master at `path`; not open, with why, when it is
    // missing or not to be trusted.
    static MasterCopy open(const QString& path, QString* why = nullptr);
    bool isOpen() const { return file_.isOpen(); }
    int handle() const { return file_.handle(); }

private:
    lh::TrustedFile file_;
};

// Whether the master at `path` may serve (MasterCopy::open); on refusal, why.
bool isTrustedMaster(const QString& path, QString* why = nullptr);

// Copies the open file `source` to `targetPath`: written as a new file in
// the target's folder (reached through a handle opened once:
// platform/runtime/folderhandle.h), given the source's permission bits
// without any write but its owner's and its modification time, then
// renamed over the name. Whatever lay at the name, a link
// included, is replaced, never written through. Returns false with a reason
// on failure, leaving the name as it was.
bool copyOver(int source, const QString& targetPath, QString* why = nullptr);

// Opens `sourcePath` (the running program) and copies it over `targetPath`
// (copyOver). False with a reason when it could not.
bool replaceProgram(const QString& sourcePath, const QString& targetPath, QString* why = nullptr);

} // namespace patchling
