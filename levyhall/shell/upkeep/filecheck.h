#pragma once
// The damaged-file check at start-up, and when it needs to read the whole
// file.
//
// Every start makes the cheap check: the file's header (a database's, its
// page size sound, its page count matching its size) and its schema (the
// program's tables readable). The full check (CheckDatabaseIntegrity, a
// read of every page) runs only when one of these holds:
//   - a workstation's last run of the program did not end cleanly;
//   - the file was changed by something else since the last run ended;
//   - a backup is due (the check comes before the backup, so a damaged file
//     never replaces the good archives that pruning would delete);
//   - the cheap check found the header at odds with the file;
//   - there is no record to go by (a file not yet started on, a run file
//     that cannot be read or used).
//
// How runs are known with several workstations on one file: beside the
// database lies its run file, the database's whole file name followed by
// "-runs" ("Levy.db" -> "Levy.db-runs"), as the journal's name is made, so
// it can never be the database itself. It is shared by every workstation
// like the lock file. Each start that passes its check writes
// an entry for its run (machine, user, a number of its own) once it holds
// its connection to the file, and so its slot in the lock file (the
// structure update and compaction, which need the file to themselves, lie
// between the check and the entry), and each clean end takes it out again.
// A run's entry left behind means it did not end cleanly: its own next
// start finds its machine and user there (one instance per user and
// machine), and any other start finds its machine holding no connection to
// the file (the lock file's slots). A run still starting has no entry yet,
// so no other start takes it for one that died. The last run
// to end cleanly, with no other entry left and no connection held by
// anyone, records the file as it leaves it: the header's change counter
// and page count, the size, modification time and identity of the file.
// A start that finds nobody at the file compares that record with the
// file: any difference means something else changed it. While other runs
// are open the file changes under them, so the comparison waits for the
// last of them. A failed full check takes the record away, so a clerk who
// goes on past a damaged file leaves the next start to check again. The
// run file is read and written under a lock of its own (lh::HeldFile),
// which a start holds through its full check; another start waits for it a
// bounded time (kStartWaitMs), saying that it waits, and past that is told
// (lh::Error 3218), to wait again or go on; a clean end waits for it a
// short while only, and past that leaves its entry behind to be read as an
// end that was not clean.
//
// The program writes only a run file of its own: one it creates new
// (exclusive creation, never through a link, its first line written at
// once), or one that is a regular file under one name, not the database,
// whose first line is the program's. Anything else at that name (a file of
// the clerk's, a link, a folder, another database) is left untouched and
// the start goes on with the full check. The run file the last release
// kept (the database's name with its extension changed to ".runs") is
// taken in by the first start that finds it (its runs added to the new
// one's) and removed, only when it is the program's own by the same test.
//
// Compaction is worth it when more than 5 % of the file's pages are free.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lh::db {
class Connection;
}

// The file as a clean end leaves it.
struct DatabaseFileState {
    quint32 changeCounter = 0; // header bytes 24-27
    quint32 pageCount = 0;     // header bytes 28-31
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DatabaseFileState&) const = default;
};

// The file's state; nullopt when it cannot be read.
std::optional<DatabaseFileState> ReadDatabaseFileState(const QString& databasePath);

// Why the header is at odds with the file (a page size that no database
// has, a size that is no whole number of pages, a page count that does not
// match the size); empty when it is sound. Reads the first 100 bytes.
QString DatabaseHeaderProblem(const QString& databasePath);

// One run of the program at a workstation.
struct DatabaseRun {
    QString id; // this run's own number
    QString machine;
    QString user;
    // When it was entered in the run file, by its workstation's clock (not
    // known for an entry an earlier build wrote).
    QDateTime began = {};
    // The same run: its number, machine and user.
    bool operator==(const DatabaseRun& o) const { return id == o.id && machine == o.machine && user == o.user; }
};

// The run file's contents.
struct DatabaseRuns {
    std::optional<DatabaseFileState> cleanEnd; // as the last clean end left the file
    QList<DatabaseRun> open;                   // runs begun and not ended
};

// This process's run: the machine and user of its lock-file slots, and a
// number new to this process.
DatabaseRun ThisRun();

// The run file's path for a database path: the database file's whole name
// (links resolved) followed by "-runs".
QString RunFilePath(const QString& databasePath);
// Where the last release kept it: the name with the extension replaced by
// ".runs" (read once and removed, when it is the program's own).
QString OldRunFilePath(const QString& databasePath);

// The reasons for the full check at a start (empty: the cheap check is
// enough). `liveMachines`: the machines that hold a connection to the file
// now (this run holds none yet).
QStringList FullCheckReasons(const std::optional<DatabaseRuns>& runs, const std::optional<DatabaseFileState>& now,
                             const QStringList& liveMachines, const DatabaseRun& me, bool backupDue,
                             const QString& headerProblem);

// Whether compaction is worth it: more than 5 % of the pages are free.
bool CompactionWorthIt(qint64 freePages, qint64 pageCount);

// Start-up's check of the database file, before anything is written to it.
// Makes the cheap check and the full check when FullCheckReasons gives a
// reason (`fullCheck` with the path and the reasons, default
// CheckDatabaseIntegrity: raises lh::Error 3049 for a damaged file). What
// the start found is kept for CompactDatabase's decision, for entering the
// run once its connection is open (Enter) and for the run's end.
// How long a start waits for the run file while another start holds it
// (through its full check, on a county's file minutes): past it the start
// is told.
constexpr int kStartWaitMs = 20000;

class DatabaseStart {
public:
    // `now` decides the backup day (LastBackup and Backuphours, as the
    // backup does). While another start holds the run file, `waiting` is
    // called once (to say so) and the run file is waited for up to `waitMs`;
    // past that lh::Error 3218 (locked) names it, and nothing is written.
    static DatabaseStart Check(const QString& databasePath, const DatabaseRun& me, const QDateTime& now,
                               const std::function<void(const QString&, const QStringList&)>& fullCheck,
                               const std::function<void()>& waiting = {}, int waitMs = kStartWaitMs);
    // Enters this run in the run file, taking out this workstation's own
    // earlier entry and the runs this check found ended and checked. It
    // takes the connection by which this run holds the file (its slot in the
    // lock file): a run is entered only while it holds one, so a start at
    // another workstation meanwhile sees it live, never as a run that died.
    // Nothing is written (false) when `held` is not open on the file this
    // start checked. Waits for the run file up to `waitMs` (heldElsewhere
    // tells when that was not enough). Returns `entered`.
    bool Enter(const lh::db::Connection& held, const DatabaseRun& me, int waitMs = kStartWaitMs);

    QStringList fullCheckReasons; // empty when the full check did not run
    bool compactionWorthIt = false;
    QList<DatabaseRun> checked; // the runs found not ended cleanly (checked by the full check)
    bool entered = false;       // this run is in the run file
    bool heldElsewhere = false; // Enter found the run file held by another start past its wait

private:
    QString databasePath_; // the file checked
};

// The refusal of a start that waited `waitMs` for the run file in vain.
QString RunFileHeldText(const QString& databasePath, int waitMs);

// A share that does not carry byte-range locks from one workstation to
// another (two mounts of one folder, each keeping its locks to itself)
// hides every run of the other workstations: their slots in the lock file
// look free, as a run's that died. Where the run file tells of such a run
// begun a short while ago, the start says so before it opens the file
// (whose last connection to close, finding nobody else at the lock file,
// would remove it under the other's feet).
//
// How long ago a run of another workstation may have begun for its free
// lock to be told (a run that died longer ago is taken for one that died).
constexpr int kRecentRunHours = 12;
// The runs of other workstations the run file holds, begun less than
// kRecentRunHours before or after `now` (a clock ahead of this one's),
// whose machine holds no slot of the lock file that this
// workstation can see. Reads the run file and the lock file only, opens no
// connection to the database and writes nothing; none when the run file
// cannot be read or another start holds it.
QList<DatabaseRun> RecentRunsWithoutALock(const QString& databasePath, const DatabaseRun& me, const QDateTime& now);
// What the clerk is told of them, with OK (go on: they died, the start
// checks the whole file) and Cancel (end, nothing touched).
QString RunsWithoutALockText(const QString& databasePath, const QList<DatabaseRun>& runs);
QString RunsWithoutALockTitle();

// Runs the database's integrity check (reads every page), on a connection
// that may write, so the engine weighs the file's checks too (one that only
// reads skips them; a user who may not write the file has the program's
// tables read for them instead). A damaged database raises lh::Error 3049
// naming the file and the first problem found; a value a check of one of
// the program's tables refuses (written with the checks switched off)
// raises 3316 naming its table, row, column and value. A value an office's
// own table's check refuses is the office's: the file is then judged by
// its pages and the program's tables by their values. A rollback journal
// left by a run that did not end is rolled back first (as any reader of the
// file would), else nothing is written.
void CheckDatabaseIntegrity(const QString& path);

// How long a clean end waits for the run file while another start holds it
// (through its full check, on a county's file a long while): past it the
// run ends without taking its entry out, which the next start reads as an
// end that was not clean, as after a crash.
constexpr int kEndWaitMs = 2000;

// A clean end of this run (after its connections to the file are closed):
// takes its entry out of the run file and, when it was the last run and
// nobody holds the file, records the file as it leaves it. Waits for the
// run file `waitMs` (as HeldFile::lock: kWaitForever, -1, waits for good)
// while another start holds it; past that nothing is written and the entry
// stays, as after a crash.
void EndDatabaseRun(const QString& databasePath, const DatabaseRun& me, int waitMs = kEndWaitMs);
