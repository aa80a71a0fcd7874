#pragma once
// The stored forms kept by the file itself: each flag (Boolean), date
// (Date) and amount (Currency) column of a table of the file carries a
// CHECK of its one form (values.h: storedFormSql), named after its table,
// column and rule, so any writer, the sqlite3 shell too, meets the refusal:
//
//   "Paid" BOOLEAN DEFAULT 0 CONSTRAINT "AssessedValues.Paid: a flag is 0, 1 or Null" CHECK ("Paid" IN (0,1))
//
//   sqlite> UPDATE AssessedValues SET Paid='Yes' WHERE ID=7;
//   Runtime error: CHECK constraint failed: AssessedValues.Paid: a flag is 0, 1 or Null (19)
//
// The engine's message cannot carry the value (RAISE and a constraint's
// name take only literal text in the SQLite of Debian 12), so the data
// layer adds it where it reports the refusal (3316): "The value 'Yes'
// cannot be stored in AssessedValues.Paid: a flag is 0, 1 or Null."
//
// A table made by the data layer (definitions.h) has its checks from the
// start: createTable, addField and rebuildTable write them with each
// column. A table of a file an earlier release made has none until
// bringToStoredForms gives them (the upgrade at the first start of this
// release, UpgradeDatabase): it writes every value in another form in its
// stored form, read as the program reads it, and then adds the checks to
// the table's definition (as table constraints after its columns: the
// rows on disk do not change, and the table is not copied; SQLite's
// "PRAGMA writable_schema" change of a table's definition, documented for
// changes that leave its rows as they are, here with every row already in
// its form). A connection's temporary tables carry no checks.

#include "platform/db/connection.h"
#include "platform/db/definitions.h"

#include <QStringView>
#include <functional>

namespace lh::db {

// The home of the stored forms' conditions in a statement (homeTerm,
// statementwatch.h): the update's search for values in another form marks
// them so, as the questions a definition's check asks.
inline constexpr QStringView kStoredFormsHome = u"StoredForms";

// The clause of a column's stored form as the file carries it (its name
// says the table, column and rule):
//   CONSTRAINT "AssessedValues.Paid: a flag is 0, 1 or Null" CHECK ("Paid" IN (0,1))
// empty for a column without one (other types, a keptAsWritten column).
QString storedFormConstraint(const QString& table, const FieldDef& field);

// Whether each column of the file's table that has a stored form carries
// its check as this release writes it. 3078 when there is no such table.
bool keepsStoredForms(Connection& db, const QString& table);

// The tables among `tables` (the program's own, SchemaTables(); by name,
// in any case) that the file has and that do not keep their stored forms:
// an earlier release made them. A table of the file that `tables` does not
// name (one an office added) is not looked at.
QStringList tablesWithoutStoredForms(Connection& db, const QStringList& tables);

// How far bringToStoredForms has read its table: rows read, of all.
using StoredFormProgress = std::function<void(qint64 done, qint64 total)>;

// Brings a table of the file to its stored forms, in one transaction (a
// savepoint inside the caller's): every value of a column without its
// check that is in another form is written in its stored form
// (storedFormOf), then the table's definition gains the missing checks (a
// check an earlier release of this one wrote, the date's without its years,
// is replaced). A value with no reading stops it with 3317 naming the
// table, the row, the column and the value as stored, and nothing is
// changed. Nothing to do when the table keeps its stored forms already.
// Every connection to the file reads the new definition at its next
// statement (the schema's version is moved).
void bringToStoredForms(Connection& db, const QString& table, const StoredFormProgress& progress = {});

// The first value of the file's table that its checks of the stored forms
// refuse: one written while they were switched off (PRAGMA
// ignore_check_constraints) or by a writer that skips them. Read row by row
// over the columns that carry their check (a connection that only reads
// the file sees no check, so the conditions are asked here); its table, row,
// column and value in words, empty when there is none.
QString valueOutsideItsForm(Connection& db, const QString& table);

} // namespace lh::db
