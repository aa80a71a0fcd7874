#pragma once
// Consistent copies of an open database and private temporary folders, for
// the backup archive and the e-mailed copy.

#include "platform/db/connection.h"

#include <QString>

namespace upkeep {

// Copies the database `db` has open into `targetPath` (a new file) through
// the data layer's online copy (Connection::snapshotInto), in one pass under
// one read lock, so the copy is a consistent state of the file even while
// other workstations write. Waits for a writer as long as the connection's
// busy timeout. Refused while this connection has a transaction open.
// Raises lh::Error.
void snapshotDatabase(lh::db::Connection& db, const QString& targetPath);

// Creates a new folder that only the current user can read, under the
// system's temporary folder, named `prefix` followed by random characters.
// Raises lh::Error when it cannot be created.
QString makePrivateTempFolder(const QString& prefix);

} // namespace upkeep
