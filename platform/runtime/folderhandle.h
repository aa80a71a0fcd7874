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
#include <functional>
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
    // for `readers`, open for reading and writing; not open (the file made
    // is gone again) when its readers could not be given it whole.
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
    // `from` was changed since it was made (nothing moves; `error` ESTALE)
    // or the rename fails (the system's error number); also when, once
    // renamed, `to` is not `made` (another account changed it between the
    // two; ESTALE).
    bool rename(const QString& from, const FileFacts& made, const QString& to, QString* why = nullptr,
                const FolderHandle* into = nullptr, int* error = nullptr) const;
    // Renames `from`, which must still be `made`, to `to` in this folder
    // only while nothing lies at `to`: false with EEXIST in `error` when
    // something does (it stays as it is), else as rename.
    bool renameNew(const QString& from, const FileFacts& made, const QString& to, QString* why = nullptr,
                   int* error = nullptr) const;
    // Removes the file (or link) `name`, only while it is still `made` (a
    // link lying where a file was made is not it, whatever its inode).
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

// Copies the whole of `source` (read from its start, whatever its offset)
// to `target` at its offset; false with the system's error number, or when
// `stopped`, asked between pieces, answers true (the error 0).
bool CopyWhole(int source, int target, const std::function<bool()>& stopped, int* error);

// A folder of the user's alone (0700), made new in the per-user data folder
// (UserDataFolder()), where nobody else may change a name: a library that
// insists on opening a file by its name (the workbook's writer, the print
// dialog's PDF, the engine's new database) writes it there, and PlaceFile
// then puts the finished file in its place through a handle of the folder
// it goes to. Removed, with what it holds, when the object goes.
class PrivateWork {
public:
    PrivateWork();
    ~PrivateWork();
    PrivateWork(const PrivateWork&) = delete;
    PrivateWork& operator=(const PrivateWork&) = delete;
    // Whether it was made; error() says why not.
    bool isOpen() const { return folder_.isOpen(); }
    int error() const { return error_; }
    // The path a library is handed for the file `name` in it.
    QString filePath(const QString& name) const { return folder_.pathOf(name); }
    // The open folder, to reach the file the library wrote.
    const FolderHandle& folder() const { return folder_; }

private:
    FolderHandle parent_;
    FolderHandle folder_;
    QString name_;
    FileFacts made_;
    int error_ = 0;
};

// How PlaceFile puts a file in its place.
struct Placing {
    // Over what lies at the name (a name the clerk chose and agreed to
    // write over: a link there is replaced, never followed); else only
    // while nothing lies there.
    bool replace = false;
    // What the new file beside the name is called until it is renamed:
    // this and six random letters and digits ("." + the name + "." when
    // empty).
    QString partialStem;
    // Asked between the pieces copied: the placing stops once it answers
    // true (the error 0).
    std::function<bool()> stopped;
    // A test's seams: called with the new file's name once it is made,
    // before anything is written into it, and once it is written whole,
    // before it is renamed to the name.
    std::function<void(const QString& partialName)> beforeWriting;
    std::function<void(const QString& partialName)> beforePlacing;
};

// What PlaceFile did.
struct Placed {
    bool placed = false;
    int error = 0; // the system's error number (EEXIST: something lies at the name; ESTALE: another
                   // account changed a name; 0: stopped)
    QString why;   // why it was not placed, for the clerk
    FileFacts facts; // the file placed
};

// Puts a finished file at `path` for the readers of its row
// (readersOf(what, database)): the bytes of `source` (an open descriptor,
// read from its start) written whole into a new file made beside the name
// through one handle of its folder, forced to the disk, then renamed to the
// name. Another account that changes the names meanwhile stops it: the new
// file is emptied (wherever it lies by then, it holds nothing of the
// source) and goes while it is still at its name, and nothing another
// account put there is touched or written.
Placed PlaceFile(MadeFile what, int source, const QString& path, const std::optional<FileFacts>& database,
                 const Placing& how);

} // namespace lh
