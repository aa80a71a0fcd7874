#pragma once
// The timed backup: a ZIP archive of a consistent snapshot of the open
// database in the backup folder, and pruning of old archives by age.
//
// BackupDatabase and ExpandAppPath are declared in upkeep.h; the pieces
// below are what they are made of.

#include "levyhall/shell/upkeep/upkeep.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace upkeep {

// "<folder>/<baseName> mm-dd-yy h AM Backup.ZIP" for the time `now`.
QString backupArchivePath(const QString& folder, const QString& baseName, const QDateTime& now);

// Deletes every file of the folder whose name ends in "BACKUP.ZIP" (any
// letter case) and that was written more than `days` day boundaries before
// `now`, read-only files included. Returns the paths deleted. A file that
// cannot be deleted raises lh::Error.
QStringList pruneBackups(const QString& folder, int days, const QDateTime& now);

// Writes a ZIP archive holding a snapshot of the open database, stored
// under the database's own file name, through the compression component
// (ZIPFile, ItemList, ActionDZ = 4). The snapshot is taken in a private
// temporary folder that is removed afterwards.
void writeDatabaseArchive(lh::db::Connection& db, const QString& archivePath, lh::zip::ZipComponent* zip = nullptr);

// The texts a stored LastBackup may hold, read as a date; nullopt when it
// reads as none.
std::optional<QDateTime> readPreferenceDate(const QVariant& value);

} // namespace upkeep
