#pragma once
// Private helpers of the data layer that read SQL text: skipping quoted
// parts, quoting names, and splitting a SELECT into its clauses so that a
// recordset can tell whether it reads one table (and may update it).

#include <QString>
#include <QStringList>

namespace lh::db::sqltext {

// When sql[i] starts a quoted part ('text', "name", [name], `name`) or a
// comment (-- ..., /* ... */), the index just after it; otherwise i.
int skipQuoted(const QString& sql, int i);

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
