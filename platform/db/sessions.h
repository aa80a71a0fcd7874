#pragma once
// Workstation sessions: the lock file beside the database.
//
// The lock file lies beside the database file itself (a database reached
// through a symbolic link has its lock file beside the real file) and has
// its name with the extension replaced by ".ldb" (Levy.db -> Levy.ldb; a
// name without an extension gets ".ldb" appended). A database whose own
// name ends in ".ldb" (in any letter case) would be its own lock file: it
// is refused (3044). It holds one 64-byte slot per open connection: the machine
// name (at most 31 bytes, NUL-padded to 32) followed by the user name
// (NUL-padded to 32). While a connection is open it holds a byte-range lock
// (open file description lock, so two connections of one process count as
// two) over its slot; closing clears the slot and releases the lock. A gate
// byte far beyond the slots is locked shared by every shared connection and
// whole by an exclusive one, which is how exclusive opening is refused or
// granted. The last connection to close removes the file.
//
// The lock file is opened without following symbolic links and used only
// when it is a regular file that reads as a lock file the program made
// (whole slots, no more than 255, each name followed by NULs alone to the
// end of its field); anything else at its place (a link, a database, a
// file of the clerk's) is refused (3051, naming it) and left untouched. A new lock file
// takes the database file's own read and write bits and, where allowed,
// its group (not the creator's umask), so another user who may write the
// database may also register in the lock file.
//
// Reading the machines that hold a database tests the slot locks, so a slot
// left behind by a crashed program does not count.

#include "platform/runtime/heldfile.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace lh::db {

// The lock file's path for a database path (see above); empty for a
// database name that a lock file takes.
QString lockFilePath(const QString& databasePath);
// Raises 3044, naming the file, when the database's name (or the name of
// the file a link leads to) ends in ".ldb".
void checkDatabaseName(const QString& databasePath);

// The machine name written into this process's slots: the host name unless
// set here (or by the environment variable LH_MACHINE_NAME).
QString machineName();
void setMachineName(const QString& name);

// Machines that hold the database now, one entry per open connection, in
// slot order (a machine with two connections appears twice).
QStringList activeMachines(const QString& databasePath);
// Whether any connection holds the database now.
bool isDatabaseInUse(const QString& databasePath);
// The machine names written in the lock file, one per 64-byte slot, as the
// file holds them (first 31 bytes, NULs removed, blanks trimmed), including
// cleared (empty) slots and slots of programs that are gone. Empty when
// there is no lock file.
QStringList lockFileEntries(const QString& databasePath);

// One connection's registration. Created by Connection::open.
class Session {
public:
    enum class Mode { Shared, Exclusive };
    // Takes the gate and a slot; raises 3045 (shared open while held
    // exclusively elsewhere) or 3356 (exclusive open while held elsewhere),
    // 3044 for a database named like a lock file, 3051 when the lock file
    // cannot be created or what lies at its place is not a lock file.
    Session(const QString& databasePath, Mode mode);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int slot() const { return slot_; }
    // Machines holding the database (this session included).
    QStringList machines() const;
    // Whether a slot other than this session's is held.
    bool othersPresent() const;

private:
    void release();
    QString dbPath_;
    QString lockPath_;
    HeldFile file_;
    int slot_ = -1;
};

// A piece of work that stands across clicks (a printed remittance not yet
// accepted), seen by every connection of every workstation to the same
// database: a shared lock on the first byte of the file
// "<database><suffix>" beside the database file itself (an open file
// description lock, so two marks of one process count as two). However the
// holder ends, its crash or its workstation's power cut included, its
// system lets the lock go. The file holds no data; it is opened and made as
// the lock file is (never through a link, only a regular file, with the
// database's read and write bits and group). Without a usable file the
// others are taken to hold the mark, and this one cannot be seen.
//
//   lh::db::WorkMark printing(db.path(), "-remittance");
//   printing.hold(true);                       // seen by the others from now on
//   if (!printing.othersHold()) ...            // nobody else has it standing
class WorkMark {
public:
    // A database no other connection can reach (in memory, an empty path)
    // has no file: nobody else ever holds its mark.
    WorkMark(const QString& databasePath, const QString& suffix);
    ~WorkMark();
    WorkMark(const WorkMark&) = delete;
    WorkMark& operator=(const WorkMark&) = delete;

    void hold(bool on);
    bool held() const { return held_; }
    // Whether another holder has the mark (true when that cannot be told).
    bool othersHold() const;

private:
    HeldFile file_;
    bool alone_ = false;
    bool held_ = false;
};

} // namespace lh::db
