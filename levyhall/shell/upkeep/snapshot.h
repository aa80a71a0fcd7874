#pragma once
// Consistent copies of an open database, and the folders they are made in:
// private temporary folders (the e-mailed copy) and working folders beside
// the backups.

#include "platform/db/connection.h"
#include "platform/runtime/folderhandle.h"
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
// then gone). `betweenSteps` is told the pages still to copy and all of
// them after each step.
void snapshotDatabase(lh::db::Connection& db, const QString& targetPath, const std::function<bool()>& stopped = {},
                      const std::function<void(int remaining, int total)>& betweenSteps = {});

// A new folder that only the current user can read (0700), in the
// system's temporary folder, named `prefix` followed by six random
// characters: made through one handle of the temporary folder and known by
// what it was made (platform/runtime/folderhandle.h).
struct PrivateTempFolder {
    lh::FolderHandle temp; // the system's temporary folder
    QString name;
    lh::FileFacts made;
    QString path() const { return temp.pathOf(name); }
    // Removes it with all it holds, only while its name leads to it.
    bool remove() const { return temp.removeTree(name, made); }
};
// Raises lh::Error when it cannot be made.
PrivateTempFolder makePrivateTempFolder(const QString& prefix);

// A working folder: a new folder that only the current user can read,
// named `prefix` followed by random characters, inside `parent` (the user's
// own data folder, where nobody else may change a name), where a copy of
// the books and an archive are made before the archive is put into the
// backup folder. It is made and reached through a handle of `parent` opened
// once (platform/runtime/folderhandle.h), and known by its device and
// inode: a folder found at its name that is not the one made is never
// written into or removed. The folder holds an empty lock file ".lock",
// held (lh::HeldFile) for as long as the object lives, and by nothing once
// its process has died, so that RemoveUnfinishedWork tells a piece of work
// still going on from one whose process was killed. The object does not
// remove the folder; remove() does.
class WorkFolder {
public:
    // Raises lh::Error 75 when the folder cannot be made and locked.
    static std::shared_ptr<WorkFolder> make(const QString& parent, const QString& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const;
    // The open folder, for the calls made in it.
    const lh::FolderHandle& folder() const { return folder_; }
    // Removes the folder with everything in it, only while the folder at
    // its name is the one made (the lock stays held until the object goes).
    // False with why when it was not removed.
    bool remove(QString* why = nullptr);

private:
    WorkFolder(lh::FolderHandle parent, lh::FolderHandle folder, QString name, lh::FileFacts made, lh::HeldFile lock)
        : parent_(std::move(parent)), folder_(std::move(folder)), name_(std::move(name)), made_(made), lock_(std::move(lock))
    {
    }
    lh::FolderHandle parent_;
    lh::FolderHandle folder_;
    QString name_;
    lh::FileFacts made_;
    lh::HeldFile lock_;
};

// Removes the working folders named `prefix` + anything in `parent` that
// this user made and that no live process holds any more (their work was
// cut short: a kill, a power cut). A folder is the program's when its lock
// file (an empty regular file, never a link) lies in it and it holds
// nothing else but what a backup puts there (holdsOnlyBackupWork), or when
// it is empty; any other folder of that name (the clerk's own), a link and
// other users' folders are left as they are. Everything is reached through
// a handle of `parent`, never followed through a link. Returns the folders
// removed.
QStringList RemoveUnfinishedWork(const QString& parent, const QString& prefix);
// The same folders, by RemoveUnfinishedWork's test of their lock, left as
// they are: their paths.
QStringList UnfinishedWork(const QString& parent, const QString& prefix);

// Whether an open folder holds nothing but what a backup's working folder
// or the last release's temporary copy holds: its lock file, a "copy"
// folder of copies of the books and their journals, archives (".zip", and
// the partial one the compression writes beside it); no link, nothing else.
bool holdsOnlyBackupWork(const lh::FolderHandle& folder);
// Whether an open folder holds nothing but copies of the books (a database
// file, or an empty one whose copy had not begun) and their journals.
bool holdsOnlyACopyOfTheBooks(const lh::FolderHandle& folder);

} // namespace upkeep
