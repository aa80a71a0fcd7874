#pragma once
// The files and folders the program makes, and who may read them.
//
// A file holding taxpayers' data or the bank's account is readable only by
// those who may read the database: what lies beside the database or is a
// copy of it (the lock file, the run record, a work mark, a backup archive)
// takes the database file's read and write bits and its group, never more;
// what is one user's own (the settings, the error log, a bill's PDF, the
// one-instance lock, the per-user folders) is that user's alone: 0600 for a
// file, 0700 for a folder, whatever the umask. Each such file is a row of
// MadeFile, and its readers are decided once, here (readersOf); the code
// that makes one names its row, and the tests hold every row to its mode.
//
//   lh::MakeFolder(lh::MadeFile::DataFolder, lh::UserDataFolder());
//   lh::HeldFile f = lh::HeldFile::create(path, lh::HeldFile::Access::ReadWrite,   // heldfile.h
//                                         lh::readersOf(lh::MadeFile::RunRecord, database));
//   lh::PlaceFile(lh::MadeFile::Workbook, written, path, std::nullopt, how); // one a library wrote (folderhandle.h)

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;

namespace lh {

// What a file is, as the system tells it.
struct FileFacts {
    bool regular = false; // a regular file (not a folder, link, device, pipe)
    qint64 size = 0;
    quint64 links = 0; // the names it has
    quint64 device = 0;
    quint64 inode = 0;
    unsigned mode = 0; // its permission bits
    unsigned owner = 0;
    unsigned group = 0;
    bool folder = false;
    bool link = false;        // a symbolic link, as itself (FolderHandle::factsAt)
    bool extendedAcl = false; // an access ACL with entries beyond the owner, group and others
    QByteArray accessAcl;     // that ACL as the system stores it (empty when it has none)
    qint64 modified = 0;      // its modification time, in seconds since the epoch
    bool sameFileAs(const FileFacts& other) const { return device == other.device && inode == other.inode; }
};

// The file a path leads to (links followed); nullopt when there is none.
std::optional<FileFacts> fileFactsAt(const QString& path);
// The file an open descriptor holds; nullopt when it cannot be told.
std::optional<FileFacts> fileFactsOf(int fd);
// What a status the system gave says (no ACL read).
FileFacts fileFactsOfStat(const struct ::stat* st);

// Every file and folder the program makes that outlives the moment.
enum class MadeFile {
    DataFolder,      // the per-user data folder (UserDataFolder())
    BackupFolder,    // its "Backups" folder, where backups go by default
    BackupArchive,   // "<base> mm-dd-yy h AM Backup.ZIP": a copy of the books
    WorkFolderLock,  // the lock file of a backup's working folder
    SettingsFolder,  // the folder of the settings store
    Settings,        // a settings file (the bank's name and account among them)
    SettingsLock,    // the lock file writers of a settings file take turns on
    ErrorLog,        // "Error.Log"
    DocumentsFolder, // the user's documents folder, when the program makes it
    BillPdf,         // a bill saved as a PDF file
    RunRecord,       // "<database>-runs" beside the database
    LockFile,        // "<database name>.ldb" beside the database
    WorkMark,        // "<database><suffix>" beside the database (a print standing)
    InstanceLock,    // the one-instance lock of a user
    Database,        // a database made new (levyhall-createdb, File > New)
    Workbook,        // a workbook the clerk exports (the record finder's)
    ReportPdf,       // a report the clerk prints to a PDF file
    TempFolder,      // a working folder in the system's temporary folder (the e-mailed copy's)
    TextFile,        // a text file the clerk names (WriteTextFile)
    ProgramCopy,     // the program copied over a workstation's own (the update helper, patchling)
    PrivateWork,     // a folder of the user's alone where a library writes a file by its name before it is placed
    UpdateTemplate,  // the emptied copy of the database a clerk writes as an update template (UpdateDB.mdb)
};

inline constexpr MadeFile kMadeFiles[] = {
    MadeFile::DataFolder,     MadeFile::BackupFolder, MadeFile::BackupArchive, MadeFile::WorkFolderLock,
    MadeFile::SettingsFolder, MadeFile::Settings,     MadeFile::SettingsLock,  MadeFile::ErrorLog,
    MadeFile::DocumentsFolder, MadeFile::BillPdf,     MadeFile::RunRecord,     MadeFile::LockFile,
    MadeFile::WorkMark,       MadeFile::InstanceLock, MadeFile::Database,      MadeFile::Workbook,
    MadeFile::ReportPdf,      MadeFile::TempFolder,   MadeFile::TextFile,    MadeFile::ProgramCopy,
    MadeFile::PrivateWork,    MadeFile::UpdateTemplate,
};

// The row's name ("BackupArchive"), for messages.
QString madeFileName(MadeFile what);

class Readers;

// The readers of a made file. A database made new is read and written by
// its maker and the group of the folder it is made in (`database`: that
// folder's facts), never by others: the office widens it as it sets it. A
// file beside the database takes the database
// file's read and write bits, its group and its access list (`database`:
// the database file's facts; without them, its maker's alone); a backup archive the database's
// read bits and group with its owner's write, narrowed by the umask, and
// the owner's bits only when the database has an extended ACL. A text file
// the clerk names, and an update template (no rows: the structure alone,
// for other workstations to read), take the read and write bits of the
// file they replace (`database`: that file's facts) with its owner's write,
// else the usual ones (0666 less the umask). A program copy takes the bits of the program
// it copies (`database`: that file's facts) with no write but its owner's.
// Any other is its maker's alone.
Readers readersOf(MadeFile what, const std::optional<FileFacts>& database = std::nullopt);

// Who may read and write a file: its permission bits, where its maker may
// give it its group, and the access list of the database it lies beside
// (none for any other). Only readersOf makes one, so every file made
// through HeldFile, FolderHandle or MakeFile is made for a MadeFile row.
class Readers {
public:
    unsigned mode() const { return mode_; }                   // a file's permission bits
    std::optional<unsigned> group() const { return group_; } // none: the maker's own group
    // A folder's bits: each read bit with its search bit.
    unsigned folderMode() const { return mode_ | ((mode_ & 0444) >> 2); }
    // The access list it takes as the system stores it; empty: none beyond
    // its bits.
    QByteArray accessAcl() const { return acl_; }

private:
    friend Readers readersOf(MadeFile, const std::optional<FileFacts>&);
    Readers() = default;
    unsigned mode_ = 0600;
    std::optional<unsigned> group_;
    QByteArray acl_;
};

// The process's umask, as the system shows it.
unsigned processUmask();

// Gives an open file (or folder) exactly its readers: their bits whatever
// the umask, their group where the file's owner may set it, and no access
// list but theirs. Whatever its folder's default access list handed on is
// taken away first (a folder loses its own default list too), or the bits
// set here would make an inherited entry effective: a named user of the
// folder's list would read a file whose bits show only its owner and
// group. When the group cannot be given, the file keeps no group bits and
// no access list (the maker's group is not the database's). False when
// the bits could not be set or an inherited entry stays.
bool GiveReaders(int fd, const Readers& readers);

class FolderHandle;

// A file made new for its row's readers: its descriptor (-1 with `error`
// when it could not be made) and what it is.
struct MadeNew {
    int fd = -1;
    int error = 0;
    FileFacts facts;
};

// The one way the program makes a file that outlives the moment: `path`
// made new for the readers of its row (readersOf(what, database)), never
// through a link, in its folder reached once through a handle. When
// something lies at the name and `replace` is set (a name the clerk chose
// and agreed to write over), the file is made under a new name beside it
// and renamed over the name, so what lay there (a link too) is replaced,
// never written through. The caller owns the descriptor and writes
// through it, never by the name again (a library that insists on opening a
// name writes in lh::PrivateWork, and lh::PlaceFile puts its file in place:
// folderhandle.h).
MadeNew MakeFile(MadeFile what, const QString& path, const std::optional<FileFacts>& database = std::nullopt,
                 bool replace = false);

// Removes the file at `path` the program made (`made`: what it was then)
// and could not finish, through one handle of its folder, only while the
// name still leads to it: what another account put there meanwhile stays.
bool RemoveMadeFile(const QString& path, const FileFacts& made);

// Makes the folder for `what` with the folders above it that are missing,
// each made the user's alone (0700, no access list handed on from above). The program's own per-user folders
// (DataFolder, BackupFolder, SettingsFolder) are narrowed to 0700 when they
// lie there wider and are this user's (an older release made them 0755);
// any other folder that exists is left as it is. True when the folder
// exists afterwards.
bool MakeFolder(MadeFile what, const QString& path);

// What start-up tells the clerk when the journal the database engine makes
// beside the database would take this user's group rather than the
// database's (the database's folder lacks the setgid bit): while a change
// runs, or after a crash until the next open, members of this user's group
// who may pass the folder could read the pages the change overwrote. Empty
// when the journal takes the database's group.
QString JournalGroupText(const QString& databasePath);

// The per-user data folder: the generic data location's "Levyhall" folder
// (~/.local/share/Levyhall). Not made here.
QString UserDataFolder();

} // namespace lh
