#pragma once
// The error log "Error.Log": one entry per report of an unexpected error,
// appended by every program of the system (toolvane's DisplayError, the
// statement checks of a checked build). Qt Core alone, so the programs
// without windows write it too.
//
//   lh::AppendToErrorLog(folder + "/Error.Log", lh::ErrorLogEntry(number, description, source, location));

#include <QString>

namespace lh {

// The six-line entry of one report (CR LF between lines, none at the end),
// stamped with the program clock's time.
QString ErrorLogEntry(long number, const QString& description, const QString& source, const QString& location);

// Appends CR LF and the entry to the log at `path`, under a lock on the log
// itself, so two programs reporting at the same moment both keep their
// entries. Never through a symbolic link planted at the log's name, and
// only into a plain file (a pipe or device there is not written to). The
// log is its user's alone: made so, and narrowed when an older release
// made it wider. Returns false when it could not append (its folder
// missing among the reasons).
bool AppendToErrorLog(const QString& path, const QString& entry);

} // namespace lh
