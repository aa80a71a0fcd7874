#pragma once
// What each statement the data layer prepares reads, as the engine itself
// resolves it: every column of a table the statement names, wherever it
// names it (a condition, a result, a join, a CASE, a function's argument),
// however the text spells it, reported once per mention. The engine's
// authorizer gives it; nothing else of the program sees the authorizer.
//
// It gives what the statement writes too: each table it inserts into,
// updates or deletes from, and an insert that may replace rows (INSERT OR
// REPLACE, REPLACE INTO: the engine's program for it deletes the rows its
// keys meet), through a trigger as well (a view written is no table of its
// own: the tables its trigger writes are). Those writes of the shared file
// are judged as each statement runs (sharedwrites.h).
//
// Off unless a watcher is set. The test programs set one before main()
// (testsupport/statereads.h) to check every statement a test run prepares,
// and so do the program, its tools, peers and plug-ins in a checked build
// (levyhall/shell/rules/statementchecks.h).
//
//   lh::db::watchStatements([](const lh::db::PreparedStatement& st) {
//       for (const lh::db::ColumnRead& r : st.reads) ...
//   });

#include "platform/db/sql.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace lh::db {

// One mention of a table's column. `through` names the view or trigger
// whose own text reads it, or the common table expression (With ...) of
// the statement it is read in; empty when the statement's text names it
// directly. A count(*) reads its table with an empty column.
struct ColumnRead {
    QString table;
    QString column;
    QString through;
};

// What a statement reads.
struct StatementReads {
    QList<ColumnRead> reads;
    // Each result column's origin: the table's column it gives as stored
    // (through views and subqueries), empty for an expression.
    QList<ColumnRead> results;
    // The statement creates, changes or drops a table, index, view or
    // trigger: the columns it names are the definition's.
    bool definition = false;
};

// A table a statement writes, as the engine reports it.
struct TableWrite {
    enum Kind {
        Insert,  // new rows
        Update,  // rows changed in place (an upsert's DO UPDATE too)
        Delete,  // rows deleted
        Replace, // new rows that replace the rows their keys meet
    };
    QString table;
    Kind kind = Insert;
    // One of the connection's own temporary tables (temp.*), not the file's.
    bool temporary = false;
};

struct PreparedStatement {
    QString sql; // the text as the engine prepared it
    // Where the program called the data layer with it: "file:line" as the
    // compiler names the source (empty for the data layer's own statements).
    QString preparedAt;
    StatementReads reading;
    // What it writes, each table and kind once.
    QList<TableWrite> writes;
    // The data layer's own reading of whole rows as stored: a recordset's
    // row by its key (what a record screen's boxes and grids show), a shown
    // row's comparison. Its result columns are what is shown or compared.
    bool rowsAsStored = false;
    // What another text would read, prepared on the same connection (its
    // temporary tables too) and finalized, never run; nullopt when it does
    // not prepare. The text goes to no watcher.
    std::function<std::optional<StatementReads>(const QString& sql)> readingOf;
};

// A part of a statement's text that is the home of what it reads (the
// engine's state terms: BillStates, CheckStates, RefundStates). The text
// carries it between two comments naming the home, which the engine
// passes over; a watcher takes each such part out
// (withoutHomeTerms) and looks at what the rest of the statement reads.
//   homeTerm("BillStates", "coalesce(Paid,0)=0")
//     -> "/*BillStates:*/coalesce(Paid,0)=0/*:BillStates*/"
SqlText homeTerm(const SqlText& home, const SqlText& term);
// The text with every part of the home replaced by "(1)", a term that
// reads nothing (innermost first, so a term made of terms goes whole);
// nullopt when a part opens without closing or closes without opening.
std::optional<QString> withoutHomeTerms(const QString& sql, QStringView home);

using StatementWatcher = std::function<void(const PreparedStatement&)>;

// Sets the process's watcher (an empty one: none). It is called on the
// thread that prepared the statement, after the statement is prepared and
// before it runs, for every statement of every connection, whatever opened
// it; a statement the engine prepares again by itself (after a change of
// the schema) is not reported again, nor are the statements of a schema
// script (Connection::executeScript). The watcher must not throw.
void watchStatements(StatementWatcher watcher);

} // namespace lh::db
