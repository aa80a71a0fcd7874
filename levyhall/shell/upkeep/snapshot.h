#pragma once
// Consistent copies of an open database, and the folders they are made in:
// private temporary folders (the e-mailed copy) and working folders beside
// the backups.

#include "platform/db/connection.h"
#include "platform/runtime/heldfile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace upkeep {

// Copies the database `db` has open into `targetPath` (a new file) through
// the data layer's online copy (Connection::snapshotInto): in steps that
// hold the file's read lock briefly, so a clerk's write waits for one step
// at most, and started again when a write lands between two steps, so the
// copy is a consistent state of the file even while other workstations
// write. Waits for a writer as long as the connection's busy timeout.
// Refused while this connection has a transaction open. Raises lh::Error
// (18 when `stopped`, asked between the steps, answers true: the copy is
// then gone).
void snapshotDatabase(lh::db::Connection& db, const QString& targetPath, const std::function<bool()>& stopped = {});

// Creates a new folder that only the current user can read, under the
// system's temporary folder, named `prefix` followed by random characters.
// Raises lh::Error when it cannot be created.
QString makePrivateTempFolder(const QString& prefix);

// A working folder: a new folder that only the current user can read,
// named `prefix` followed by random characters, inside `parent` (the backup
// folder), where a copy of the books and an archive are made before the
// archive takes its place. The folder holds an empty lock file ".lock",
// held (lh::HeldFile) for as long as the object lives, and by nothing
// once its process has died, so that RemoveUnfinishedWork tells a piece of
// work still going on from one whose process was killed. The object does
// not remove the folder; remove() does.
class WorkFolder {
public:
    // Raises lh::Error 75 when the folder cannot be made and locked.
    static std::shared_ptr<WorkFolder> make(const QString& parent, const QString& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    QString path() const { return path_; }
    QString filePath(const QString& name) const;
    // Removes the folder with everything in it (the lock stays held until
    // the object goes).
    void remove();

private:
    WorkFolder(QString path, lh::HeldFile lock) : path_(std::move(path)), lock_(std::move(lock)) {}
    QString path_;
    lh::HeldFile lock_;
};

// Removes the working folders named `prefix` + anything in `parent` that
// this user made and that no live process holds any more (their work was
// cut short: a kill, a power cut). A folder is the program's when its lock
// file (an empty regular file, never a link) lies in it, or when it is
// empty; any other folder of that name (the clerk's own), a link and other
// users' folders are left as they are. Returns the folders removed.
QStringList RemoveUnfinishedWork(const QString& parent, const QString& prefix);

} // namespace upkeep
