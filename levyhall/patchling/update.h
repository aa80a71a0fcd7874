#pragma once
// Patchling's work: replace the workstation's program file with the newer
// master copy from the database folder, then start the program again.

#include <QString>

namespace patchling {

struct Request {
    QString caption;    // the main window's caption, for messages
    QString masterPath; // the master copy in the database folder
    QString targetPath; // the workstation's program file
};

// Splits "caption|master|target". Returns false when a part is missing.
bool parseRequest(const QString& text, Request& out);

// Whether a file may serve as the master copy: a regular file that no user
// outside its owner and group can write, in a folder that no user outside
// its owner and group can write, so nobody but the office's own users (and
// root) can swap in a program that every workstation would then run. A
// group-writable office folder is the usual shared set-up and is accepted.
// Who owns them does not matter: an administrator's master copy serves
// every clerk. On refusal, why.
bool isTrustedMaster(const QString& path, QString* why = nullptr);

// Copies the master over the target: to a temporary name in the target's
// folder first, then renamed into place, with the master's modification
// time and permissions kept. Returns false with a reason on failure, leaving
// the target as it was.
bool replaceProgram(const QString& masterPath, const QString& targetPath, QString* why = nullptr);

} // namespace patchling
