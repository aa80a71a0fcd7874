#pragma once
// Private helpers of the data layer that read SQL text: skipping quoted
// parts, quoting names, and splitting a SELECT into its clauses so that a
// recordset can tell whether it reads one table (and may update it).

#include "platform/db/sql.h"

#include <QString>
#include <QStringList>

namespace lh::db {

// The data layer's own way to SQL text from a QString, for this folder
// alone: a statement it puts together of what it was given as SqlText (a
// recordset's SELECT split into its clauses and joined again, a find's
// condition around them), and what it reads of the definitions the engine
// keeps (sqlite_schema's CREATE statements, a column's default, an index's
// condition, a view's text), which it runs again as they stand.
struct SqlTextOfTheDataLayer {
    static SqlText of(const QString& text) { return SqlText(text); }
};

} // namespace lh::db

namespace lh::db::sqltext {

// SQL text the data layer made or read itself (SqlTextOfTheDataLayer).
inline SqlText own(const QString& text) { return SqlTextOfTheDataLayer::of(text); }

// When sql[i] starts a quoted part ('text', "name", [name], `name`) or a
// comment (-- ..., /* ... */), the index just after it; otherwise i.
int skipQuoted(const QString& sql, int i);

// A name quoted as quoteName quotes it (sql.h), as text the data layer
// puts together itself.
QString quotedName(const QString& name);

// A name as written in SQL without its quotes or brackets ("[Tax Amount]" -> "Tax Amount").
QString unquoteName(const QString& name);

// The parts of a SELECT statement.
struct SelectParts {
    bool valid = false;     // it is a SELECT
    bool simple = false;    // one table or view, no DISTINCT, grouping, aggregates or compounds
    QString selectList;     // between SELECT and FROM
    QString fromClause;     // between FROM and the next clause
    QString source;         // the one table or view (unquoted), when simple
    QString alias;          // its alias (or the source name itself)
    QString where;          // the WHERE condition, without the keyword
    QString tail;           // ORDER BY / LIMIT part, with its keywords
};
SelectParts splitSelect(const QString& sql);

// Removes a trailing ";" and blanks.
QString stripTerminator(const QString& sql);

// True when the text is a bare table or view name (no blanks outside brackets, no SQL keywords).
bool isBareName(const QString& text);

} // namespace lh::db::sqltext
