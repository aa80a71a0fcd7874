#pragma once
// Upkeep of the shared database: what start-up and the menus call.
//
//   compaction.h       CompactDatabase, GetDatabaseUsers, ListActiveMachines
//   structureupdate.h  UpdateDatabaseStructure, MakeUpdateDatabase
//   filecheck.h        the damaged-file check at start-up, the run file
//   upgrade.h          UpgradeDatabase
//   backup.h           BackupDatabase, ExpandAppPath (archive name, pruning)
//   snapshot.h         a consistent copy of an open database
//   reportcatalogue.h  ImportReportDefinitions, ImportNewReportCatalogue
//   senddatabase.h     SendDatabase, OpenNewEmail, RemoveSentDatabaseCopies
//   frmpreferences.h   frmPreferences (the Preferences dialog), ShowPreferences
//
// Start-up order (the shell):
//   RemoveSentDatabaseCopies();
//   if (QFile::exists(programFolder + "/UpdateDB.mdb")) {
//       bool silent = true;
//       UpdateDatabaseStructure(programFolder + "/UpdateDB.mdb", dbPath, silent);
//       ... move the template aside as "UpdateDB(old).mdb" ...
//   }
//   CompactDatabase(dbPath, statusPanel1);       // a held database only leaves a note
//   auto db = lh::db::Connection::open(dbPath);
//   UpgradeDatabase(db, {backupFirst, splashMessage}); // a copy (TakeCopyBeforeUpdate) before the values change
//   ... the main window up: that copy, or the day's backup (PlanBackup), compressed on a worker ...
//   BackupDatabase("Levyhall", db, programFolder, {splashMessage, statusPanel1}, runPath);
//   ImportNewReportCatalogue(runPath, programFolder, db);
//
// Errors: every function raises lh::Error for what it does not handle itself
// (engine errors, unreadable files), for the caller's error box, unless its
// own header says otherwise.

#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace lh::zip {
class ZipComponent;
}
namespace upkeep {
class WorkFolder;
}

// Writes one text into a place the clerk sees: panel 1 of the main window's
// status bar, or the splash window's message line. An empty callback writes
// nothing.
using UpkeepMessage = std::function<void(const QString&)>;

// ---- compaction and active machines ------------------------------------------

enum class CompactResult {
    Compacted, // compacted in place
    InUse,     // another workstation holds the database: the note "Could Not Compact <path>..." was left
    Missing,   // no file at the path: "DB could not be found for Compacting" was shown
    Abandoned, // not compacted: an engine error the clerk answered with Abort or Ignore, or a
               // file this user cannot write (left quietly for the open to report)
};

// Compacts the database file in place (VACUUM on an exclusive connection).
// Runs only when no other workstation holds the file; otherwise `status`
// gets "Could Not Compact <path>..." and nothing else happens. While it
// runs `status` shows "Compacting <path>..." and is cleared afterwards.
// Other engine errors go through the data layer's error box (Abort, Retry,
// Ignore), as at start-up.
CompactResult CompactDatabase(const QString& databasePath, const UpkeepMessage& status = {});

// The machines that have the database open, one per line (CR LF between),
// each named once; an empty text when nobody holds it (or no lock file).
QString GetDatabaseUsers(const QString& databasePath);

// The information box "Active Machines with the Database Open". An empty
// `databasePath` means the program's open database (ProgramDatabase()).
void ListActiveMachines(const QString& databasePath = QString());

// ---- structure update -------------------------------------------------------------

// Prints the change log of a structure update (one line per log entry). The
// default prints to the default printer.
using ChangeLogPrinter = std::function<void(const QStringList& lines)>;

// Brings the destination's tables, columns, indexes of new tables, text
// sizes, text-to-memo changes, column properties and saved queries in line
// with the template. Not silent: asks "Print Changes to printer?" and prints
// the log on Yes. Returns the change log (the printed lines after the
// heading). Each table's change lands whole or not at all.
QStringList UpdateDatabaseStructure(const QString& templatePath, const QString& destinationPath,
                                    bool& silent, const ChangeLogPrinter& printer = {});

// Writes an empty, compacted copy of the source database (same tables,
// columns, indexes and saved queries, no rows) to `destinationPath`, asking
// before it overwrites an existing file. Returns true when it was written.
bool MakeUpdateDatabase(const QString& sourcePath, const QString& destinationPath);

// ---- in-code upgrade -----------------------------------------------------------------

// What the upgrade asks of its caller when it brings the stored values of a
// file an earlier release made to their one form (the first start of this
// release on it).
struct UpgradeSteps {
    // Called once, before the upgrade changes anything, and only then: a
    // copy of the file (start-up's TakeCopyBeforeUpdate). What it raises
    // stops the upgrade, the file as it was.
    std::function<void()> backupFirst;
    // How far the update has come, for the clerk to read ("Bringing the
    // stored values to one form: AssessedValues (3 of 17), 40%"), each time
    // the figure changes, then its last two parts ("Bringing the tables in
    // line with this release", "Writing the update into the database").
    UpkeepMessage progress;
};

// Brings the file in line with the schema (upgrade.h): every table of the
// schema in the file to its stored forms first (each flag 0 or 1, each date
// its stored text, each amount a number within the money range; a value
// with no reading raises 3317 naming its table, row, column and value, and
// nothing in the file is changed; a table an office added is
// left as it is), then the tables, columns and indexes the schema has, and
// one receipt counter per tax group the first time the counter table is
// empty. All of it in one transaction. Running it again changes nothing.
// `db` stays open (the reference names the open database afterwards).
void UpgradeDatabase(lh::db::Connection& db, const UpgradeSteps& steps = {});

// ---- timed backup -------------------------------------------------------------------------

struct BackupMessages {
    UpkeepMessage splash; // "Making Backup of Database", "Deleting Old Backup Copies"
    UpkeepMessage status; // notes for panel 1 (a backup folder that does not exist)
};

// Backs the open database up into "<folder>/<baseName> mm-dd-yy h AM Backup.ZIP"
// when more than `Backuphours` hour boundaries lie between `LastBackup` and
// now, and deletes this database's archives in the folder older than
// `KeepBackupCopiesForDays` days. The archive holds a consistent snapshot of
// the database. The backup folder is the preference `BackupPath`; when it is
// not set, the run path when this user can write it, else the "Backups"
// folder of the per-user data folder (made, and kept, the user's alone).
// The archive takes the database file's read and write bits and its group,
// never more (madefiles.h): a copy of the books is read by those who may
// read the books. LastBackup is set once the archive is
// complete. Returns the archive's path, or an empty text when none was
// written. (PrepareBackup, WriteBackupArchive and FinishBackup are its three
// steps, for a caller that compresses on another thread.)
QString BackupDatabase(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                       const BackupMessages& messages = {}, const QString& runPath = QString());

// Whether a backup is due at `now`: more than `Backuphours` hour boundaries
// between `LastBackup` and now.
bool IsBackupDue(lh::db::Connection& db, const QDateTime& now);

// A backup that is due, with its consistent snapshot taken.
struct PendingBackup {
    QString baseName;
    QString folder;       // the backup folder
    QString archivePath;  // the archive to write
    QString snapshotPath; // the consistent copy to compress (in the working folder)
    QString databasePath; // the database's canonical path
    QDateTime now;        // the time of the backup (the archive's name, LastBackup)
    // The backup's working folder (in the user's own data folder), where
    // the snapshot lies and the archive is written before it is put into
    // the backup folder; held by this backup for as long as a copy of this
    // object lives.
    std::shared_ptr<upkeep::WorkFolder> work;
    // Called with the partial archive's name in the backup folder once it
    // is written whole, before it is renamed to the archive's name: where
    // a test puts another account's change.
    std::function<void(const QString& partialName)> beforePlacing;
    // Set to stop the backup where it stands (the program closes): the
    // snapshot and the archive then stop within a step, raise lh::Error 18
    // and leave no archive; LastBackup stays, so a later start backs up.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The copy taken before an update (TakeCopyBeforeUpdate): the file as it
    // was is in it alone. When its archive is not made, the copy stays in
    // its working folder (not discarded) and the clerk is told where.
    bool beforeUpdate = false;
    // Whether `stop` is set, for the copy and the compression to ask.
    std::function<bool()> stopped() const;
};

// Decides whether a backup is due and takes the snapshot (on the database's
// thread). nullopt when none is due, or when the backup folder does not
// exist (a note through messages.status; LastBackup stays, so the next
// start tries again). Due or not, it first removes what backups that did
// not finish left behind (removeUnfinishedBackups).
std::optional<PendingBackup> PrepareBackup(const QString& baseName, lh::db::Connection& db,
                                           const QString& programFolder, const BackupMessages& messages = {},
                                           const QString& runPath = QString());
// PrepareBackup without the snapshot, for a caller that takes it on a
// worker thread (TakeBackupSnapshot); the working folder is made and held.
std::optional<PendingBackup> PlanBackup(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                        const BackupMessages& messages = {}, const QString& runPath = QString());
// Takes the snapshot of a planned backup into its working folder, through
// a connection of its own to the database, so it may run on a worker
// thread. Raises lh::Error.
void TakeBackupSnapshot(PendingBackup& backup);
// The copy of the file taken before the upgrade changes its values (the
// first start of this release on a file an earlier release made): a
// backup planned now, due or not (into the default backup folder when the
// preference's does not exist), its snapshot taken at once on `db`'s
// thread and forced to the disk, in a working folder named by
// updateCopyPrefix(). `messages.splash` is told how far the copy has come
// ("Copying the database before its update: 40%"). The archive is made
// later, as a planned backup's (WriteBackupArchive, FinishBackup, which
// sets LastBackup); until then the copy stays, a failed or stopped
// archive included (beforeUpdate). Raises lh::Error when the copy could
// not be taken (nothing is left then).
PendingBackup TakeCopyBeforeUpdate(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                   const BackupMessages& messages = {}, const QString& runPath = QString());
// The copies taken before an update whose archive was never made (its
// program stopped or failed before it; no live process holds them): their
// paths, in this user's data folder. Nothing removes them.
QStringList KeptUpdateCopies();
// Compresses the snapshot into the archive, written in the working folder
// and then moved into its place, so the backup folder never holds half an
// archive. Touches no database, so it may run on a worker thread. Raises
// lh::Error; the archive then does not exist.
void WriteBackupArchive(const PendingBackup& backup);
// After the archive is complete, on the database's thread: prunes this
// database's old archives and sets LastBackup; removes the working folder.
void FinishBackup(const PendingBackup& backup, lh::db::Connection& db, const BackupMessages& messages = {});
// Removes the working folder of a backup that is given up (its archive
// failed), only while the folder at its name is the one made; what stopped
// it otherwise (empty when it went).
QString DiscardBackup(const PendingBackup& backup);

// The path with every "{APPPATH}" (any letter case) replaced by the program
// folder; the rest is kept as typed.
QString ExpandAppPath(const QString& path, const QString& programFolder);

// ---- report catalogue ------------------------------------------------------------------

// Imports a report catalogue file into ReportTypes and Reports of the
// database at `databasePath` (on a connection of its own), whole in one
// transaction or not at all. Nothing happens when either file is missing.
void ImportReportDefinitions(const QString& cataloguePath, const QString& databasePath);

// Start-up's catalogue step: finds "ReportsDef.txt" in the run-path folder,
// else in the program folder; asks "NEW REPORTS FOUND" unless the preference
// SilentReportUpdate is set; imports it and keeps it as "ReportsDEFOld.txt".
// The import is one transaction, which also remembers the catalogue's
// contents (the preference ImportedReportCatalogue): a catalogue is stored
// whole or not at all, and while it lies there unchanged (a kill before it
// was moved aside, a folder this user may not write) it is neither offered
// nor imported again. A catalogue that can never be imported (a PRINT value
// that is no truth value, a value its column cannot hold, no report in it,
// a file this user may not read) is not offered: the clerk is told once what
// is wrong with it, and the same preference remembers it, so it is not told
// again until the file changes. Returns true when a catalogue was imported.
bool ImportNewReportCatalogue(const QString& runPath, const QString& programFolder, lh::db::Connection& db);

// ---- sending the database -------------------------------------------------------------

// Zips a consistent snapshot of the open database into a private temporary
// folder and opens a new mail message to the support mailbox (setting
// "SupportEmail", section "Settings") with the archive attached. Returns the
// archive's path. `zip` is the main window's ZIP component (a private one
// when null).
QString SendDatabase(lh::db::Connection& db, lh::zip::ZipComponent* zip = nullptr);

// A new mail message through the desktop's mail hand-off. Attachments are
// file paths separated by "|"; missing files are left out.
void OpenNewEmail(const QString& To, const QString& CC, const QString& BCC, const QString& Subject,
                  const QString& Body, const QString& Attachments, const QString& HTMLBody);

// Removes the folders that earlier SendDatabase calls of this user left in
// the temporary folder. Start-up calls it once.
void RemoveSentDatabaseCopies();

// ---- preferences dialog -------------------------------------------------------------------

class QWidget;
// Shows frmPreferences modally over `parent` for the open database.
void ShowPreferences(lh::db::Connection& db, QWidget* parent = nullptr);
