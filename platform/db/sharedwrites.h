#pragma once
// What keeps each write of the shared file from writing over another
// workstation's change. The engine reports what every statement writes
// (statementwatch.h); while a watcher is set here, each run of a statement
// that writes rows of a table of the file is judged against the declared
// write standing on its thread, a row of the one table of them
// (declaredwrites.h: its name, its home, its guard, the tables it may write
// and, for a rechecked one, the comparison it makes):
//
//   - a write that updates, deletes or replaces rows outside any declared
//     write is a fault (an insert alone makes new rows, which nobody was
//     shown);
//   - a write of a table its declaration does not name is a fault;
//   - each guard is held to what it claims:
//       ShownRow   compares what the clerk was shown with what is stored,
//                  inside the write's own transaction, before it writes
//                  anything, an insert too (shownrow.h: CompareShown;
//                  SaveShown and a recordset's update() and deleteRecord()
//                  are such writes themselves when no write is declared
//                  around them, of the row they compared);
//       NewRows    writes rows of its own making: a replace or a delete,
//                  which reaches rows it did not make, is a fault;
//       Rechecked  makes the comparison its declaration names again inside
//                  its transaction before it writes anything: the
//                  comparison says so (ComparedAgain below), and a write
//                  before it, or outside a transaction, is a fault;
//       OwnChoice, FileValues, Upkeep say why no clerk's change is lost
//                  (the clerk's own last choice, a county's file, upkeep of
//                  the file), and write only their tables.
//
// However the statement is spelled or built (Update, Delete From, Insert Or
// Replace, Replace Into, an upsert's Do Update, a view's trigger), the
// engine itself names its tables. The data layer's own tables (sqlite_*,
// LhFieldInfo) and the connection's temporary tables are no rows of the
// shared file.
//
//   AcceptOutcome AcceptDeposit(Connection& db, ...)
//   {
//       const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::AcceptDeposit);
//       lh::db::Transaction tx(db);
//       ... the checks read again ...
//       lh::db::ComparedAgain(db, "ChecksChanged");
//       ... the writes ...
//
// A SharedWrite is made only by the table (declaredwrites.h) and by the
// tests' planted writes (testsupport/plantedwrites.h): one declared beside
// the code does not compile.
//
// Off unless a watcher is set: the test programs set one (a test fails on
// a fault it runs into), and so do the programs of a checked build
// (levyhall/shell/rules/statementchecks.h).

#include "platform/runtime/sourcelocation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

namespace lh::db {

class Connection;

enum class WriteGuard {
    ShownRow,  // compares what the clerk was shown, in its transaction
    NewRows,   // writes only rows of its own making, which nobody was shown
    Rechecked, // a money action that makes its comparison again, inside its transaction, before it writes
    OwnChoice, // keeps the clerk's own last choice, no record's value
    FileValues, // what a county's file gives, which decides over what was stored (an import)
    Upkeep,    // the file's own upkeep: its structure, rows no screen shows, or the file held whole
};
// The guard's name as the table writes it ("Rechecked").
const char* guardName(WriteGuard guard);

struct DeclaredWrites;
struct PlantedWrites;

// A write of the shared file: a row of the table of declared writes
// (declaredwrites.h), which every program links whole (All()).
class SharedWrite {
public:
    // Tables a declaration may name besides the file's own: every table of
    // the file (Upkeep: the file held whole or brought to its structure;
    // NewRows: rows of its making in the table a caller names), and the
    // tables of the rows a shown-row write compared (ShownRow alone: the
    // data layer's own writes of a row shown).
    static constexpr const char* kEveryTable = "(every table)";
    static constexpr const char* kRowsCompared = "(the rows compared)";

    SharedWrite(const SharedWrite&) = delete;
    SharedWrite& operator=(const SharedWrite&) = delete;

    const char* name() const { return name_; }
    // The source that makes the write, from the tree's top.
    const char* home() const { return home_; }
    WriteGuard guard() const { return guard_; }
    // The tables of the file it may write, as the schema names them.
    const QStringList& tables() const { return tables_; }
    // A rechecked write's comparison, as the comparison names itself
    // (ComparedAgain); null for the other guards.
    const char* comparison() const { return comparison_; }
    const char* why() const { return why_; }
    // A test's own (testsupport/plantedwrites.h), no row of the table.
    bool planted() const { return planted_; }

    // Every row of the table, and the tests' planted writes.
    static const std::vector<const SharedWrite*>& All();

    // While it stands, the writes this thread makes are this declared write.
    class Scope {
    public:
        explicit Scope(const SharedWrite& write);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // A transaction of one connection: the connection's data and the
        // count of transactions begun on it when this one began.
        struct Transaction {
            const void* connection = nullptr;
            quint64 begun = 0;
            bool operator==(const Transaction&) const = default;
        };

        const SharedWrite& write;
        Transaction compared;     // ShownRow: the transaction in which what the clerk was shown was compared
        QStringList comparedRows; // ShownRow: the tables of the rows it compared there
        Transaction rechecked;    // Rechecked: the transaction in which its comparison was made again
        Scope* outer;
    };
    // The innermost declared write standing on this thread; null: none.
    static const Scope* current();

private:
    friend struct DeclaredWrites;
    friend struct PlantedWrites;
    SharedWrite(const char* name, const char* home, WriteGuard guard, std::initializer_list<const char*> tables,
                const char* comparison, const char* why, bool planted = false);

    const char* name_;
    const char* home_;
    WriteGuard guard_;
    QStringList tables_;
    const char* comparison_;
    const char* why_;
    bool planted_;
};

// Within a rechecked write (WriteGuard::Rechecked) whose declaration names
// `comparison`: that comparison was made, inside the transaction of `db`.
// The comparison calls it as it is made (CheckRemoveBill, a money action's
// reading of what it acts on again); outside such a write, or outside a
// transaction, it marks nothing.
void ComparedAgain(const Connection& db, const char* comparison);

// A write that breaks the rule: what it wrote and why it is a fault, the
// statement and where the program called the data layer with it ("file:line";
// a declared write's name for a shown-row write that compared nothing).
struct SharedWriteFault {
    QString what;
    QString sql;
    QString at;
};
using SharedWriteWatcher = std::function<void(const SharedWriteFault&)>;

// Sets the process's watcher of writes (an empty one: none). It is called
// on the thread that runs the statement, before the statement writes. The
// watcher must not throw.
void watchSharedWrites(SharedWriteWatcher watcher);

} // namespace lh::db
