#pragma once
// What keeps each write of the shared file from writing over another
// workstation's change. The engine reports what every statement writes
// (statementwatch.h); while a watcher is set here, each run of a statement
// that updates, deletes or replaces rows of a table of the file must run
// under a declared write, which says what keeps it:
//
//   - a write of a shown row compares what the clerk was shown with what is
//     stored, inside the write's own transaction, before it writes anything
//     (shownrow.h: CompareShown; SaveShown and a recordset's update() and
//     deleteRecord() are such writes themselves when no write is declared
//     around them);
//   - any other says why no clerk's change is lost: rows of its own making,
//     a money action that checks the state it acts on again inside its
//     transaction, the clerk's own last choice, a county's file, upkeep of
//     the file.
//
// A write outside any declared write, and a write of a declared shown-row
// write made before it compared (an insert too), is a fault: the watcher is
// told. However the statement is spelled or built (Update, Delete From,
// Insert Or Replace, Replace Into, an upsert's Do Update, a view's
// trigger), the engine itself names its tables. The data layer's own
// tables (sqlite_*, LhFieldInfo) and the connection's temporary tables are
// no rows of the shared file.
//
//   const lh::db::SharedWrite kAcceptDeposit("AcceptDeposit", lh::db::WriteGuard::Rechecked,
//                                            "every check still undeposited at the amount shown");
//   AcceptOutcome AcceptDeposit(Connection& db, ...)
//   {
//       const lh::db::SharedWrite::Scope writing(kAcceptDeposit);
//       lh::db::Transaction tx(db);
//       ...
//
// Off unless a watcher is set: the test programs set one (a test fails on
// a fault it runs into), and so do the programs of a checked build
// (levyhall/shell/data/statementchecks.h).

#include "platform/runtime/sourcelocation.h"

#include <QString>

#include <functional>
#include <vector>

namespace lh::db {

enum class WriteGuard {
    ShownRow,  // compares what the clerk was shown, in its transaction
    NewRows,   // writes only rows of its own making, which nobody was shown
    Rechecked, // a money action that checks again, inside its transaction, the state it acts on
    OwnChoice, // keeps the clerk's own last choice, no record's value
    FileValues, // what a county's file gives, which decides over what was stored (an import)
    Upkeep,    // the file's own upkeep: its structure, rows no screen shows, or the file held whole
};

// A write of the shared file, declared once at namespace scope beside the
// code that makes it; every declaration of the program's libraries is in
// All().
class SharedWrite {
public:
    SharedWrite(const char* name, WriteGuard guard, const char* why,
                lh::SourceLocation where = lh::SourceLocation::current());
    SharedWrite(const SharedWrite&) = delete;
    SharedWrite& operator=(const SharedWrite&) = delete;

    const char* name() const { return name_; }
    WriteGuard guard() const { return guard_; }
    const char* why() const { return why_; }
    // The source that declares it, as the compiler names it.
    const char* file() const { return file_; }

    static const std::vector<const SharedWrite*>& All();

    // While it stands, the writes this thread makes are this declared write.
    class Scope {
    public:
        explicit Scope(const SharedWrite& write);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        const SharedWrite& write;
        bool compared = false; // what the clerk was shown was compared within it
        Scope* outer;
    };
    // The innermost declared write standing on this thread; null: none.
    static const Scope* current();

private:
    const char* name_;
    WriteGuard guard_;
    const char* why_;
    const char* file_;
};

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
