/*
 * Scans SQL text without fully parsing it. skipQuoted steps over quoted strings, quoted or
 * bracketed names and comments. words uses it to list words and commas with their parenthesis
 * depth. splitSelect walks those words at depth 0 to cut a SELECT into its select list, FROM,
 * WHERE and tail. It also judges whether the SELECT reads one table plainly: no join, grouping,
 * set operation, DISTINCT or aggregate call. For such a SELECT it names the source table and
 * alias. unquoteName, stripTerminator and nameLength handle single names and statement ends.
 */
#include "platform/db/sqltext_p.h"

#include <QRegularExpression>

namespace lh::db::sqltext {

// Returns the index just past a quoted part or comment starting at i, or i itself when none starts
// there, which is how callers detect one. An unterminated part runs to the end of the text.
int skipQuoted(const QString& sql, int i)
{
    const int n = int(sql.size());
    if (i >= n)
        return i;
    const QChar c = sql.at(i);
    auto until = [&](QChar close, bool doubled) {
        int j = i + 1;
        while (j < n) {
            if (sql.at(j) == close) {
                // A doubled closing quote is an escaped quote and does not end the part, so
                // 'it''s' is skipped whole. Brackets do not double.
                if (doubled && j + 1 < n && sql.at(j + 1) == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    if (c == QLatin1Char('\''))
        return until(QLatin1Char('\''), true);
    if (c == QLatin1Char('"'))
        return until(QLatin1Char('"'), true);
    if (c == QLatin1Char('`'))
        return until(QLatin1Char('`'), true);
    if (c == QLatin1Char('['))
        return until(QLatin1Char(']'), false);
    // A line comment ends just after its newline, or at the end of the text.
    if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
        const int e = int(sql.indexOf(QLatin1Char('\n'), i));
        return e < 0 ? n : e + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
        const int e = int(sql.indexOf(QLatin1String("*/"), i + 2));
        return e < 0 ? n : e + 2;
    }
    return i;
}

// Removes only one outer pair of quotes. Inside double quotes, doubled quotes collapse, so "a""b"
// gives a"b. Bracketed and backticked text is kept as it is.
QString unquoteName(const QString& name)
{
    QString t = name.trimmed();
    if (t.size() >= 2) {
        const QChar a = t.front(), b = t.back();
        if ((a == QLatin1Char('[') && b == QLatin1Char(']')) || (a == QLatin1Char('`') && b == QLatin1Char('`')))
            return t.mid(1, t.size() - 2);
        if (a == QLatin1Char('"') && b == QLatin1Char('"'))
            return t.mid(1, t.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return t;
}

QString stripTerminator(const QString& sql)
{
    QString t = sql.trimmed();
    // Strips repeated semicolons even with spaces between them, so "SELECT 1 ; ;" becomes "SELECT
    // 1".
    while (t.endsWith(QLatin1Char(';')))
        t = t.left(t.size() - 1).trimmed();
    return t;
}

namespace {

// A word or top-level comma: its uppercased text, its start and end offsets in the scanned text,
// and how many parentheses were open before it.
struct Word {
    QString upper;
    int start;
    int end;
    int depth;
};

// Words at every depth, outside quoted parts.
QList<Word> words(const QString& sql)
{
    QList<Word> out;
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const int skip = skipQuoted(sql, i);
        if (skip > i) {
            i = skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            // A $ is allowed inside a word but cannot start one.
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            out.append({sql.mid(i, j - i).toUpper(), i, j, depth});
            i = j;
        } else if (c == QLatin1Char(',')) {
            // Commas are kept as words so splitSelect can tell joined tables apart from commas in
            // WHERE or ORDER BY.
            out.append({QStringLiteral(","), i, i + 1, depth});
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

bool isAggregate(const QString& upper)
{
    static const QStringList names = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("MIN"),
                                      QStringLiteral("MAX"), QStringLiteral("AVG"), QStringLiteral("TOTAL"),
                                      QStringLiteral("GROUP_CONCAT")};
    return names.contains(upper);
}

// Reads one name (quoted, bracketed or plain, possibly "schema.name") at the
// start of text; returns its length or 0.
int nameLength(const QString& text)
{
    // Dotted parts are read as one name, so main."My T" counts through its closing quote. A name
    // ending in a dot with nothing after it gives 0.
    int i = 0;
    const int n = int(text.size());
    while (true) {
        if (i >= n)
            return 0;
        const int skip = skipQuoted(text, i);
        // skip > i alone would also be true for a comment or a string literal. Checking the
        // opening character keeps those from counting as names.
        if (skip > i && (text.at(i) == QLatin1Char('[') || text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('`'))) {
            i = skip;
        } else if (text.at(i).isLetter() || text.at(i) == QLatin1Char('_')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_') || text.at(i) == QLatin1Char('$')))
                ++i;
        } else {
            return 0;
        }
        if (i < n && text.at(i) == QLatin1Char('.')) {
            ++i;
            continue;
        }
        return i;
    }
}

} // namespace

bool isBareName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const int len = nameLength(t);
    if (len != t.size())
        return false;
    // A lone SELECT, WITH or VALUES scans as a name but is not accepted as one.
    static const QStringList keywords = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    return !keywords.contains(t.toUpper());
}

SelectParts splitSelect(const QString& sqlIn)
{
    SelectParts p;
    const QString sql = stripTerminator(sqlIn);
    const QList<Word> ws = words(sql);
    // valid stays false unless the first word is SELECT outside parentheses, so a text starting
    // with WITH comes back invalid.
    if (ws.isEmpty() || ws.first().upper != QLatin1String("SELECT") || ws.first().depth != 0)
        return p;
    p.valid = true;
    bool simple = true;
    int fromAt = -1, whereAt = -1, tailAt = -1, fromEnd = -1, whereEnd = -1;
    for (int k = 1; k < ws.size(); ++k) {
        const Word& w = ws.at(k);
        // Before FROM, an aggregate name inside parentheses, as in coalesce(sum(x),0), makes the
        // statement not simple.
        if (w.depth != 0) {
            if (fromAt < 0 && k + 0 < ws.size() && isAggregate(w.upper))
                simple = false;
            continue;
        }
        // DISTINCT as the first word makes the statement not simple; ALL leaves it as it was.
        if (k == 1 && (w.upper == QLatin1String("DISTINCT") || w.upper == QLatin1String("ALL")))
            simple = simple && w.upper == QLatin1String("ALL");
        if (fromAt < 0) {
            if (w.upper == QLatin1String("FROM")) {
                fromAt = w.end;
                p.selectList = sql.mid(ws.first().end, w.start - ws.first().end).trimmed();
            } else if (isAggregate(w.upper)) {
                // an aggregate call at top level of the select list
                const int after = w.end;
                int j = after;
                while (j < sql.size() && sql.at(j).isSpace())
                    ++j;
                if (j < sql.size() && sql.at(j) == QLatin1Char('('))
                    simple = false;
            }
            continue;
        }
        const QString& u = w.upper;
        // After FROM, a top-level JOIN, comma, grouping, set operation or WINDOW makes the
        // statement not simple, apart from the commas excused below.
        if (u == QLatin1String("JOIN") || u == QLatin1String(",") || u == QLatin1String("GROUP") || u == QLatin1String("HAVING")
            || u == QLatin1String("UNION") || u == QLatin1String("INTERSECT") || u == QLatin1String("EXCEPT")
            || u == QLatin1String("WINDOW")) {
            if (u == QLatin1String(",") && whereAt >= 0)
                continue; // commas inside the WHERE at top level are harmless
            if (u == QLatin1String(",") && tailAt >= 0)
                continue; // ORDER BY a, b
            simple = false;
        }
        // Only the first top-level WHERE before ORDER or LIMIT ends the FROM clause.
        if (u == QLatin1String("WHERE") && whereAt < 0 && tailAt < 0) {
            fromEnd = w.start;
            whereAt = w.end;
        } else if ((u == QLatin1String("ORDER") || u == QLatin1String("LIMIT")) && tailAt < 0) {
            if (whereAt >= 0)
                whereEnd = w.start;
            else
                fromEnd = w.start;
            // The tail begins at the ORDER or LIMIT word itself, so the keyword stays in tail, and
            // the WHERE or FROM text ends there.
            tailAt = w.start;
        }
    }
    // Without FROM, everything after SELECT becomes the select list, and the FROM, WHERE and tail
    // stay empty.
    if (fromAt < 0) {
        p.simple = false;
        p.selectList = sql.mid(ws.first().end).trimmed();
        return p;
    }
    if (fromEnd < 0)
        fromEnd = int(sql.size());
    p.fromClause = sql.mid(fromAt, fromEnd - fromAt).trimmed();
    if (whereAt >= 0)
        p.where = sql.mid(whereAt, (whereEnd < 0 ? int(sql.size()) : whereEnd) - whereAt).trimmed();
    if (tailAt >= 0)
        p.tail = sql.mid(tailAt).trimmed();

    if (simple) {
        // FROM must be one name with an optional alias.
        const QString f = p.fromClause;
        const int len = nameLength(f);
        // A subquery in parentheses gives no name length, so it is not simple.
        if (len <= 0 || f.at(0) == QLatin1Char('(')) {
            simple = false;
        } else {
            QString name = f.left(len);
            QString rest = f.mid(len).trimmed();
            // The alias must be a single name on its own; anything more after the table makes the
            // statement not simple.
            if (rest.startsWith(QLatin1String("AS "), Qt::CaseInsensitive))
                rest = rest.mid(3).trimmed();
            QString alias;
            if (!rest.isEmpty()) {
                const int alen = nameLength(rest);
                if (alen != rest.size())
                    simple = false;
                else
                    alias = unquoteName(rest);
            }
            // "main.T" -> T
            QString bare = name;
            // The schema is dropped, so main.T gives T. When the name ends in ] or ", a dot counts
            // only right after a ], as in [main].[T], which gives T.
            const int dot = int(bare.lastIndexOf(QLatin1Char('.')));
            if (dot > 0 && !bare.endsWith(QLatin1Char(']')) && !bare.endsWith(QLatin1Char('"')))
                bare = bare.mid(dot + 1);
            else if (dot > 0 && bare.contains(QLatin1String("].")))
                bare = bare.mid(bare.lastIndexOf(QLatin1String("].")) + 2);
            p.source = unquoteName(bare);
            // With no alias, alias is set to the table's name, so callers can always qualify
            // columns with alias.
            p.alias = alias.isEmpty() ? p.source : alias;
        }
    }
    p.simple = simple;
    return p;
}

} // namespace lh::db::sqltext
