#pragma once
// Workstation sessions: the lock file beside the database.
//
// The lock file has the database's path with its extension replaced by
// ".ldb" (Levy.db -> Levy.ldb; a path without an extension gets ".ldb"
// appended). It holds one 64-byte slot per open connection: the machine
// name (at most 31 bytes, NUL-padded to 32) followed by the user name
// (NUL-padded to 32). While a connection is open it holds a byte-range lock
// (open file description lock, so two connections of one process count as
// two) over its slot; closing clears the slot and releases the lock. A gate
// byte far beyond the slots is locked shared by every shared connection and
// whole by an exclusive one, which is how exclusive opening is refused or
// granted. The last connection to close removes the file.
//
// Reading the machines that hold a database tests the slot locks, so a slot
// left behind by a crashed program does not count.

#include <QString>
#include <QStringList>
#include <memory>

namespace lh::db {

// The lock file's path for a database path.
QString lockFilePath(const QString& databasePath);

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
    // 3051 when the lock file cannot be created.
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
    int fd_ = -1;
    int slot_ = -1;
};

} // namespace lh::db
