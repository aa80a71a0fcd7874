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

#include <functional>

namespace upkeep {

// "<folder>/<baseName> mm-dd-yy h AM Backup.ZIP" for the time `now`.
QString backupArchivePath(const QString& folder, const QString& baseName, const QDateTime& now);

// The comment every backup archive carries: it names the database the
// archive was made of (its canonical path), so pruning knows its own.
QString backupComment(const QString& databasePath);

// `archivePath` when it is free or holds this user's own archive or link
// (which the archive replaces); else, when another account's file, a
// folder or anything else lies there, a free name beside it that nobody can
// plant beforehand: "<baseName> mm-dd-yy h AM Backup XXXXXX.ZIP", six
// random letters and digits.
QString freeArchivePath(const QString& archivePath);

// Deletes the backup archives of this database (named "<baseName> mm-dd-yy
// h AM Backup.ZIP" or with six letters and digits before ".ZIP", any letter
// case, and carrying this database's comment) that were written more than
// `days` day boundaries before `now`, read-only ones included. Archives of
// other databases and other programs' files stay. A partial archive left
// under the archive's name followed by a dot and six characters (its writer
// killed) goes by the same age, whatever it holds. Each file is read through
// one handle of the folder, opened without following a link or waiting for
// a writer, and only when it is the regular file checked. Returns the paths
// deleted; one that could not be deleted (another account's in a sticky
// folder) stays, and `passedOver` gets a line saying so. `beforeReading` is
// a test's seam: called with a name once it is checked, before its comment
// is read.
QStringList pruneBackups(const QString& folder, int days, const QDateTime& now, const QString& baseName,
                         const QString& databasePath, QStringList* passedOver = nullptr,
                         const std::function<void(const QString&)>& beforeReading = {});

// What the working folders of backups are named by: "<prefix>" + random
// characters, in backupWorkPlace() (an earlier release made them beside the
// archives in the backup folder).
QString backupWorkPrefix();
// What the working folder of the copy taken before an update is named by
// (TakeCopyBeforeUpdate): "<prefix>" + random characters, in
// backupWorkPlace(). The cleanup of unfinished backups leaves it alone, so
// that copy is never lost (KeptUpdateCopies).
QString updateCopyPrefix();
// Where backups make their working folders: the per-user data folder (made,
// the user's alone), where nobody else may change a name; the finished
// archive is then put into the backup folder, which another account may
// change, through a handle of it (platform/runtime/folderhandle.h).
QString backupWorkPlace();

// Removes what backups that did not finish left behind: their working
// folders (a copy of the books, a partial archive) whose process is gone
// (RemoveUnfinishedWork), in backupWorkPlace() and those an earlier release
// made in the backup folder, and the private folders
// under the system's temporary folder that the last release copied the
// books into, once they are a day old (a live backup of that release is
// minutes old) and hold nothing but that copy and its journal. A folder of
// either name that holds anything else is someone's own and stays. Returns
// the folders removed.
QStringList removeUnfinishedBackups(const QString& backupFolder);

// Writes a ZIP archive holding a snapshot of the open database, stored
// under the database's own file name, through the compression component
// (ZIPFile, ItemList, ActionDZ = 4). The snapshot and the archive are made
// in a working folder of backupWorkPlace(), which is removed afterwards;
// the archive takes its place whole or not at all, as a new file of the
// archive's folder renamed to its name.
void writeDatabaseArchive(lh::db::Connection& db, const QString& archivePath, lh::zip::ZipComponent* zip = nullptr);

// The folder backups go to when the preference BackupPath is empty: the run
// path when it is a folder this user can write, else the "Backups" folder
// in the per-user data folder (made when `make`).
QString defaultBackupFolder(const QString& runPath, bool make = true);

// Why no archive goes into `folder`: someone outside the office could take
// or replace it there (the trust rule, platform/runtime/pathtrust.h, the
// database's folder the office's), as a sentence naming the folder, who
// may change it and what to change; empty when it passes.
QString backupFolderRefusal(const QString& folder, const QString& databasePath);

// The texts a stored LastBackup may hold, read as a date; nullopt when it
// reads as none.
std::optional<QDateTime> readPreferenceDate(const QVariant& value);

} // namespace upkeep
