#pragma once
// Work in a folder another account may change (a backup folder, the
// office's folder, a share): the one way the program makes, renames and
// removes names there.
//
// The folder is opened once and checked (FolderHandle::open); from then on
// every call names an entry of that open folder, never a path, so a folder
// moved aside and another put at its name meanwhile changes nothing of what
// the calls reach. Nothing here follows a link: a link at an entry's name
// is an entry like any other, opened as nothing, removed as itself. What
// the program made there it knows by its device and inode (FileFacts); a
// rename or a removal first proves the name still leads to what was made,
// and when another account has put something else there, the step stops,
// says so (`why`) and touches nothing.
//
//   lh::FolderHandle folder = lh::FolderHandle::open(backupFolder);
//   lh::FolderHandle::File made = folder.createFile(temp, readers);   // new, never through a link
//   ::write(made.handle(), ...);
//   if (!folder.rename(temp, made.facts, archiveName, &why)) ...      // still ours, or nothing moves
//
// A test (tests/homes, FolderCalls and FileCreation) keeps the calls that
// change a folder by a name (rename, unlink, mkdir, a folder's removal, a
// file made new) in this file, heldfile.cpp and madefiles.cpp.

#include "platform/runtime/madefiles.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace lh {

class FolderHandle {
public:
    // A file made or opened in the folder: its descriptor, closed with the
    // object, and what it was when made.
    class File {
    public:
        File() = default;
        ~File();
        File(File&& other) noexcept;
        File& operator=(File&& other) noexcept;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        bool isOpen() const { return fd_ >= 0; }
        int handle() const { return fd_; }
        // The system's error number when it could not be made or opened.
        int error() const { return error_; }
        FileFacts facts;
        void close();
        // Gives up the descriptor without closing it: the caller owns it.
        int release();

    private:
        friend class FolderHandle;
        int fd_ = -1;
        int error_ = 0;
    };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens the folder at `path`, as the clerk or the settings name it (a
    // link on the way is the office's own set-up and is followed, once).
    static FolderHandle open(const QString& path);

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    int error() const { return error_; }
    // The path it was opened by, or the parent's path and its name: for
    // messages only, never used to reach the folder again.
    QString path() const { return path_; }
    QString pathOf(const QString& name) const;
    // What the open folder is.
    std::optional<FileFacts> facts() const;

    // What lies at `name` in the folder, a link as itself; nullopt when
    // nothing does.
    std::optional<FileFacts> factsAt(const QString& name) const;
    // Whether `name` still leads to `made`: the same device and inode, not
    // a link put in its place.
    bool holds(const QString& name, const FileFacts& made) const;
    // The names in the folder (no "." or "..").
    QStringList names() const;

    // Makes the folder `name` new for `readers` (their folder bits,
    // whatever the umask) and opens it; not open when anything lay at the
    // name, or when what is opened is not what was made.
    FolderHandle makeFolder(const QString& name, const Readers& readers) const;
    // Opens the folder at `name`; not open (ELOOP, ENOTDIR) for a link or
    // anything that is no folder.
    FolderHandle openFolder(const QString& name) const;
    // Makes the file `name` new (exclusive creation, never through a link)
    // for `readers`, open for reading and writing.
    File createFile(const QString& name, const Readers& readers) const;
    // `stem` followed by six random letters and digits: a name for a new
    // entry that nobody can guess (made with createFile or makeFolder,
    // drawn again while one lies there).
    static QString newName(const QString& stem);
    // Makes a file new as createFile does under such a name (`stem` and six
    // random letters and digits, drawn again while one lies there): a
    // file written whole before it is renamed to its own name. `name` gets
    // the name it was made under.
    File createNewFile(const QString& stem, const Readers& readers, QString* name) const;
    // Opens the file lying at `name`, never through a link, read-only or
    // for reading and writing.
    File openFile(const QString& name, bool write = false) const;

    // Renames `from`, which must still be `made`, to `to` in this folder or
    // in `into` (a folder on the same file system), whatever lies at `to`
    // (a link there is replaced, never followed). False with why when
    // `from` was changed since it was made (nothing moves) or the rename
    // fails; also when, once renamed, `to` is not `made` (another account
    // changed it between the two).
    bool rename(const QString& from, const FileFacts& made, const QString& to, QString* why = nullptr,
                const FolderHandle* into = nullptr) const;
    // Removes the file (or link) `name`, only while it is still `made`.
    bool remove(const QString& name, const FileFacts& made, QString* why = nullptr) const;
    // Removes the folder `name` with everything in it, only while it is
    // still `made`: each folder inside is opened without following a link
    // and emptied through its own handle, a link inside is removed as a
    // link, and nothing outside the folder is ever reached.
    bool removeTree(const QString& name, const FileFacts& made, QString* why = nullptr) const;

private:
    bool emptyOut(QString* why) const;
    int fd_ = -1;
    int error_ = 0;
    QString path_;
};

// The text of a name that was changed since the program made it.
QString ChangedSinceMadeText(const QString& path);

} // namespace lh
