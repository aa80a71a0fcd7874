/*
 * Turns a finder's caller-supplied query and column definitions, together with the clerk's
 * filter-bar entries, into one record source. SplitFinderQuery breaks the caller's SELECT into
 * base query and base filter, and ParseFinderColumn reads each column definition.
 * BuildFilterCondition turns the entries into a condition with bound values, and
 * ComposeRecordSource joins base query, filter, condition and sort clause. Text is cut into
 * numbered pieces with the shared utility object's Item and ItemCount, and the history functions
 * pack a row of filter-bar texts into one string and read it back.
 */
#include "levyhall/navigation/filterquery.h"

#include "platform/db/connection.h"
#include "platform/runtime/convert.h"
#include "levyhall/navigation/clogo.h"
#include "toolvane/brennafunctions.h"

namespace {

// The module's one utility object.
BrennaFunctions& bf()
{
    return NavigatorUtility();
}

// Both markers end in a space and are matched against upper-cased text, so a WHERE followed by a
// line break or tab is not found.
const QString kWhere = QStringLiteral("WHERE ");
const QString kOrderBy = QStringLiteral("ORDER BY ");

} // namespace

// ---- the caller's query -------------------------------------------------------

FinderQuery SplitFinderQuery(const QString& sql, const QString& oldFilter)
{
    FinderQuery q{sql, oldFilter};
    const QString upper = sql.toUpper();
    if (upper.contains(kWhere)) {
        // Example: "select * from Checks where Paid = 0 order by Number" gives base query "SELECT
        // * FROM CHECKS" and base filter "PAID = 0", with the ORDER BY part cut from the filter.
        q.baseFilter = bf().Item(upper, kWhere, 2);
        if (q.baseFilter.contains(kOrderBy))
            q.baseFilter = bf().Item(q.baseFilter, kOrderBy, 1);
        q.baseQuery = bf().Item(upper, kWhere, 1);
    }
    // Without a WHERE, baseQuery is still the caller's text in its own case, so only an ORDER BY
    // written in capitals is found and dropped.
    if (q.baseQuery.contains(kOrderBy))   // exactly so written
        q.baseQuery = bf().Item(q.baseQuery.toUpper(), kOrderBy, 1);
    return q;
}

// ---- column definitions -----------------------------------------------------------

int FinderWidth(const QString& widthPart)
{
    return int(lh::RoundHalfEven(lh::Val(widthPart)));
}

FinderColumnDef ParseFinderColumn(const QString& column)
{
    FinderColumnDef d;
    const QString tilde = QStringLiteral("~");
    d.caption = bf().Item(column, tilde, 1);
    const QString width = bf().Item(column, tilde, 2);
    if (!width.isEmpty()) {
        d.hasWidth = true;
        d.width = FinderWidth(width);
    }
    const QString flags = bf().Item(column, tilde, 3).toUpper();
    if (!flags.isEmpty()) {
        d.hasFlags = true;
        // R wins over C and C over L, so the flags "CR" align right.
        d.alignment = flags.contains(QLatin1Char('R'))   ? QLatin1Char('R')
                      : flags.contains(QLatin1Char('C')) ? QLatin1Char('C')
                                                         : QLatin1Char('L');
        d.bold = flags.contains(QLatin1Char('B'));
        d.italic = flags.contains(QLatin1Char('I'));
        d.underline = flags.contains(QLatin1Char('U'));
        d.hold = flags.contains(QLatin1Char('H'));
        d.checkBox = flags.contains(QLatin1Char('X'));
    }
    d.fourth = bf().Item(column, tilde, 4);
    d.filterField = bf().Item(column, tilde, 5);
    return d;
}

// ---- the filter condition ------------------------------------------------------------

lh::db::SqlText FinderText(const QString& text) { return lh::db::SqlText::fromOutside(text); }

lh::db::SqlText SqlName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    // An expression of the program's own (a function call, a list): as written.
    if (n.contains(QLatin1Char(',')) || n.contains(QLatin1Char('(')))
        return FinderText(n);
    QList<lh::db::SqlText> parts;
    for (QString part : n.split(QLatin1Char('.'))) {
        // Brackets are only stripped; a double-quoted part also has its doubled quotes undone.
        // quoteName then quotes each part afresh, so [Owner] and "Owner" give the same identifier.
        if (part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
            part = part.mid(1, part.size() - 2);
        else if (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')) && part.size() >= 2)
            part = part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        parts << lh::db::quoteName(part);
    }
    return lh::db::join(parts, ".");
}

FilterRule FilterRuleFor(lh::db::FieldType type)
{
    using T = lh::db::FieldType;
    switch (type) {
    case T::Date:
        return FilterRule::Date;
    case T::Boolean: case T::Byte: case T::Integer: case T::Long: case T::BigInt:
    case T::Currency: case T::Single: case T::Double: case T::Decimal:
        return FilterRule::Number;
    default:
        return FilterRule::Text;
    }
}

QString WildcardPrefixPattern(const QString& entry)
{
    QString p;
    for (QChar c : entry) {
        if (c == QLatin1Char('*'))
            p += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            p += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            p += QLatin1Char('\\') + QString(c);
        else
            p += c;
    }
    return p + QLatin1Char('%');
}

namespace {

// The column's condition, or empty.
lh::db::Sql CellCondition(FilterCell& cell)
{
    using lh::db::Sql;
    const QString& e = cell.entry;
    const lh::db::SqlText filter = SqlName(cell.filterField);
    const Sql like(" LIKE ? ESCAPE '\\'", {WildcardPrefixPattern(e)});
    // An entry of a single * is no wildcard here: it looks for the stored text * itself.
    const bool star = e == QLatin1String("*");
    switch (cell.rule) {
    case FilterRule::Text: {
        // A definition's filter field replaces the data field for the text and number rules; the
        // date rule always uses the data field.
        const lh::db::SqlText f = filter.isEmpty() ? cell.dataField : filter;
        return star ? Sql(f + " = '*'") : f + like;
    }
    case FilterRule::Number: {
        const lh::db::SqlText f = filter.isEmpty() ? cell.dataField : filter;
        const lh::db::SqlText text = "trim(CAST(" + f + " AS TEXT))";
        return star ? Sql(text + " = '*'") : "(" + text + like + ")";
    }
    case FilterRule::Date: {
        // The cell is the caller's, so "1-2-2024" becomes "1/2/2024" in the caller's list as well
        // as in the condition.
        cell.entry.replace(QLatin1Char('-'), QLatin1Char('/'));
        // Only an entry with exactly three parts and a last part longer than one character is
        // parsed; "1/2/2" or "1/2" gives no condition, not an error.
        if (bf().ItemCount(cell.entry, QStringLiteral("/")) != 3 || bf().Item(cell.entry, QStringLiteral("/"), 3).size() <= 1)
            return {};
        const auto when = lh::ParseDate(cell.entry);
        if (!when)
            return {};
        // The whole day, whatever time of day a row carries.
        return Sql("date(" + cell.dataField + ") = date(?)", {*when});
    }
    }
    return {};
}

} // namespace

lh::db::Sql BuildFilterCondition(QList<FilterCell>& cells, bool joinOr)
{
    lh::db::Sql result;
    for (FilterCell& cell : cells) {
        if (cell.entry.trimmed().isEmpty())
            continue;
        const lh::db::Sql c = CellCondition(cell);
        if (c.isEmpty())
            continue;
        // Blank and unusable entries leave no stray separator: entries A, blank, B give "A AND B".
        // The parts are not bracketed here; ComposeRecordSource brackets the whole condition when
        // a base filter comes with it.
        if (!result.isEmpty())
            result += joinOr ? lh::db::SqlText(" OR ") : lh::db::SqlText(" AND ");
        result += c;
    }
    return result;
}

lh::db::SqlText FinderSortClause(const QString& field, bool descending)
{
    return "ORDER BY " + SqlName(field) + (descending ? lh::db::SqlText(" DESC") : lh::db::SqlText(" ASC"));
}

QString StripStatementEnds(const QString& sql)
{
    QString out;
    QChar quote;
    for (QChar c : sql) {
        // Inside a quoted run only its closing character counts, so a ';' there is kept; a doubled
        // quote closes and reopens the run. Example: a;'x;y' becomes a'x;y'.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char(';')) {
            continue;
        }
        out += c;
    }
    return out;
}

lh::db::Sql ComposeRecordSource(const QString& baseQuery, const QString& baseFilter, const lh::db::Sql& condition,
                                const lh::db::SqlText& sortClause)
{
    // The condition's text is the program's own (its values are bound), so
    // stripping statement ends from the whole text reaches no typed text.
    lh::db::Sql s(FinderText(baseQuery));
    if (!baseFilter.isEmpty() && !condition.isEmpty())
        // Both in brackets: an OR in the caller's filter must not let rows past the filter bar.
        s += " Where (" + FinderText(baseFilter) + ") and (" + condition + ")";
    else if (!condition.isEmpty())
        s += " Where " + condition;
    else if (!baseFilter.isEmpty())
        s += " Where " + FinderText(baseFilter);
    if (!sortClause.isEmpty())
        s += " " + sortClause;
    // Only the text is rewritten; the bound values in s are kept as they are.
    s.text = FinderText(StripStatementEnds(s.text.text()));
    return s;
}

// ---- filter history -----------------------------------------------------------------

QString FilterHistoryEntry(const QStringList& texts)
{
    bool any = false;
    for (const QString& t : texts)
        any = any || !t.isEmpty();
    return any ? texts.join(kFieldSep) : QString();
}

QString FilterHistoryAdd(const QString& oldValue, const QString& entry)
{
    // A case-insensitive substring test on the whole setting, so an entry found inside an older
    // one is not saved again; a new one goes in front, newest first.
    if (entry.isEmpty() || oldValue.toUpper().contains(entry.toUpper()))
        return oldValue;
    return oldValue.isEmpty() ? entry : entry + kFilterSep + oldValue;
}

int FilterHistoryStep(int position, int step, int count)
{
    // Positions run from 1 to count: with 3 entries, position 3 stepped by +1 gives 1, and
    // position 1 stepped by -1 gives 3.
    position += step;
    if (position > count)
        position = 1;
    if (position < 1)
        position = count;
    return position;
}

QStringList FilterHistoryTexts(const QString& entry, int columns)
{
    QStringList out;
    for (int c = 0; c < columns; ++c)
        out << bf().Item(entry, kFieldSep, c + 1);
    return out;
}
