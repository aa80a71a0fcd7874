#pragma once
// SQL text, and SQL text with the values of its "?" parameters.
//
// SqlText is the only text the data layer runs (Connection::execute, value,
// row, rows, insert, prepare, openRecordset, Statement, a recordset's find,
// DataSource::setRecordSource, a definition's DDL). It is made of the
// program's own text only: a string literal, a name quoted by quoteName,
// and pieces of those joined. Nothing converts a QString or a number to it,
// so a value spliced into a statement does not compile; a value goes in as
// a bound parameter.
//
//   db.rows("Select ID From Payments Where DatePosted>=?", {day});
//   const lh::db::SqlText sql = "Update Checks Set Selected=? Where ID=?";
//   const lh::db::SqlText read = "Select " + lh::db::quoteName(field) + " From Parcels Where ParID=?";
//   db.value(lh::db::SqlText("Select Count(*) From Checks Where %1").arg(kCheck.onHand())); // pieces only
//
// Sql is a statement or a condition put together in pieces with its values,
// each value kept beside its placeholder; record sources and
// Connection::rows take it whole:
//
//   lh::db::Sql where("Name LIKE ? ESCAPE '\\'", {pattern});
//   where += lh::db::Sql(" AND date(DatePosted) = ?", {day});
//   db.rows("Select ID From Payments Where " + where);
//
// What the data layer itself reads from the file's definitions, and what the
// program runs as it was handed to it whole from outside its text (a grid
// definition's combo source, the finder's and a data list's caller's
// query), comes in through one named way each (sqltext_p.h within the data
// layer; SqlText::fromOutside, whose files the homes row SqlFromOutside
// lists), and tests through lh::test::rawSql (testsupport/sqltext.h).

#include <QList>
#include <QString>
#include <QVariantList>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lh::db {

class SqlText {
public:
    // Empty text.
    constexpr SqlText() = default;
    // A string literal, or a constant array of characters of static storage:
    // consteval refuses an array filled at run time, and a pointer or a
    // QString does not convert.
    template <std::size_t N>
    consteval SqlText(const char (&literal)[N]) : literal_(literal, N - 1)
    {
    }

    SqlText& operator+=(const SqlText& more);
    friend SqlText operator+(SqlText a, const SqlText& b) { return a += b; }

    // The text with its %1, %2, ... each replaced by a piece of SQL text, as
    // QString::arg replaces them (one piece: the lowest-numbered marker).
    // Only SQL text goes in: a state's term, a list of columns, a name.
    template <typename... Pieces>
        requires(sizeof...(Pieces) > 0 && (std::is_same_v<Pieces, SqlText> && ...))
    SqlText arg(const Pieces&... pieces) const
    {
        return SqlText(text().arg(pieces.text()...));
    }

    // What the engine is handed. A literal's text is made once for each
    // thread, not at each call.
    QString text() const;
    bool isEmpty() const { return literal_.data() ? literal_.empty() : text_.isEmpty(); }

    friend bool operator==(const SqlText& a, const SqlText& b) { return a.text() == b.text(); }

    // Text the program runs as it was handed to it from outside its own
    // text, where running it is the job: a grid definition's combo source,
    // the finder's and a data list's caller's query. Only the files the
    // homes row SqlFromOutside names call it, each with its reason.
    static SqlText fromOutside(const QString& text) { return SqlText(text); }

private:
    friend struct SqlTextOfTheDataLayer; // sqltext_p.h: the data layer's own readings
    friend struct SqlTextOfTests;        // testsupport/sqltext.h: tests and benchmarks
    explicit SqlText(QString text) : text_(std::move(text)) {}

    // A literal (its characters have static storage: the key of its text),
    // else the text put together at run time.
    std::string_view literal_;
    QString text_;
};

// The one quoting of a name held in a variable (a table, a column, an
// index): "Tax Amount" -> "\"Tax Amount\"", double quotes doubled inside.
SqlText quoteName(const QString& name);

// The pieces with the separator between each two.
SqlText join(const QList<SqlText>& pieces, const SqlText& separator);

// A whole number written into the text where SQL takes no parameter (a
// pragma's value, a size in a column's expression of a rebuilt table): its
// digits carry nothing else.
SqlText wholeNumberSql(qint64 n);

// `n` parameters, "?", with the separator between each two: a list of values bound, In (?,?,?).
SqlText placeholders(qsizetype n, const SqlText& separator);

struct Sql {
    SqlText text;
    QVariantList params;

    Sql() = default;
    explicit Sql(SqlText sql, QVariantList values = {}) : text(std::move(sql)), params(std::move(values)) {}

    bool isEmpty() const { return text.isEmpty(); }

    Sql& operator+=(const Sql& more)
    {
        text += more.text;
        params += more.params;
        return *this;
    }
    // SQL of the program's own, with no parameters.
    Sql& operator+=(const SqlText& more)
    {
        text += more;
        return *this;
    }

    friend Sql operator+(Sql a, const Sql& b) { return a += b; }
    friend Sql operator+(Sql a, const SqlText& b) { return a += b; }
    friend Sql operator+(const SqlText& a, const Sql& b) { return Sql(a) += b; }
    friend bool operator==(const Sql& a, const Sql& b) { return a.text == b.text && a.params == b.params; }
};

} // namespace lh::db
