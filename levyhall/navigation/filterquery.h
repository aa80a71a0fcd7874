#pragma once
// The record finder's rules apart from its window: splitting the caller's
// query, reading the column definitions, turning the filter-bar entries into
// one SQL condition, putting the record source together, and the filter
// history's text.
//
// Every value a clerk types reaches SQL only as a bound parameter (the
// condition is an lh::db::Sql); field names come from the program's own
// column definitions or from the recordset and are written as quoted
// identifiers.

#include "platform/db/sql.h"
#include "platform/db/values.h"

#include <QList>
#include <QString>
#include <QStringList>

// ---- the caller's query -------------------------------------------------------

struct FinderQuery {
    QString baseQuery;
    QString baseFilter;
};
// Splits a SELECT into base query and base filter. `oldFilter` is kept when
// the text has no WHERE. A WHERE in any letter case upper-cases both parts;
// an ORDER BY part after it is dropped, and one written in capitals in a
// query without WHERE.
FinderQuery SplitFinderQuery(const QString& sql, const QString& oldFilter);

// ---- column definitions -----------------------------------------------------------

struct FinderColumnDef {
    QString caption;
    bool hasWidth = false;   // the width part was not empty
    int width = 0;           // characters; 0 leaves the column out
    bool hasFlags = false;   // the flags part was not empty
    QChar alignment;         // 'L', 'C' or 'R' when hasFlags
    bool bold = false, italic = false, underline = false, hold = false, checkBox = false;
    QString fourth;
    QString filterField;
};
// One "|"-separated column of FieldDefs ("caption~width~flags~fourth~filter field").
FinderColumnDef ParseFinderColumn(const QString& column);
// The width part: the number its text starts with, rounded half to even;
// a text without a number gives 0.
int FinderWidth(const QString& widthPart);

// ---- the filter condition ------------------------------------------------------------

// A name as an SQL identifier: each dotted part in double quotes, brackets
// dropped ("Checks.Number" -> "Checks"."Number", "[Owner]" -> "Owner").
// A text with a comma or a bracket pair inside is an expression of the
// program's own and is used as it stands.
lh::db::SqlText SqlName(const QString& name);

// The finder's one way from the text its window is handed (its RS, Filter
// and FieldDefs properties, set by the screen that opens it) to SQL text:
// the caller's query and filter, an expression of its column definitions,
// and the record source put together of them. What the clerk types never
// goes through it: it is bound (BuildFilterCondition).
lh::db::SqlText FinderText(const QString& text);

enum class FilterRule { Text, Number, Date };
// The rule a column's entries take, from its field's type: dates the date
// rule; whole, decimal, money and yes/no fields the number rule; the rest
// (text, memo, expressions) the text rule.
FilterRule FilterRuleFor(lh::db::FieldType type);

// A filter-bar entry as a LIKE pattern for "starts with": the finder's
// wildcards * and ? work as ever (any text, one character), every other
// character stands for itself; "\" is the escape character.
QString WildcardPrefixPattern(const QString& entry);

struct FilterCell {
    QString entry;          // as typed; the date rule rewrites "-" to "/"
    lh::db::SqlText dataField; // SQL for the column's own field (quoted)
    QString filterField;    // the definition's filter field (may be empty)
    FilterRule rule = FilterRule::Text;
};
// The condition from the filter-bar entries, joined with " AND " or " OR ",
// each entry a bound value; empty when no entry yields a condition. Date
// entries are rewritten in place.
lh::db::Sql BuildFilterCondition(QList<FilterCell>& cells, bool joinOr);

// "ORDER BY <field> ASC|DESC".
lh::db::SqlText FinderSortClause(const QString& field, bool descending);
// The record source: base query, " Where " and the base filter and/or the
// condition, then the sort clause; every ";" outside quoted text removed.
lh::db::Sql ComposeRecordSource(const QString& baseQuery, const QString& baseFilter, const lh::db::Sql& condition,
                                const lh::db::SqlText& sortClause);
// Every ";" outside quoted text and quoted names removed.
QString StripStatementEnds(const QString& sql);

// ---- filter history -----------------------------------------------------------------

inline const QString kFilterSep = QStringLiteral("<FILTER>");
inline const QString kFieldSep = QStringLiteral("<FIELD>");
// The entry of the filter-bar texts; empty when every text is empty.
QString FilterHistoryEntry(const QStringList& texts);
// The setting after saving an entry; the old value when the entry is empty
// or already contained in it (without regard to case).
QString FilterHistoryAdd(const QString& oldValue, const QString& entry);
// The next history position after a step of +1 (F9) or -1 (F10), wrapping
// over `count` entries.
int FilterHistoryStep(int position, int step, int count);
// The filter-bar texts of an entry for a grid of `columns` columns.
QStringList FilterHistoryTexts(const QString& entry, int columns);
