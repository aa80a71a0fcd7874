#pragma once
// SQL text with the values of its "?" parameters: a statement or a condition
// put together in pieces, each value kept beside its placeholder, so that
// what a clerk typed or a file held reaches SQLite only as a bound value.
// Record sources (DataSource::setRecordSource) and Connection::rows take it
// whole.
//
//   lh::db::Sql where(QStringLiteral("Name LIKE ? ESCAPE '\\'"), {pattern});
//   where += lh::db::Sql(QStringLiteral(" AND date(DatePosted) = ?"), {day});
//   db.rows(QStringLiteral("Select ID From Payments Where ") + where);

#include <QString>
#include <QVariantList>
#include <utility>

namespace lh::db {

struct Sql {
    QString text;
    QVariantList params;

    Sql() = default;
    explicit Sql(QString sql, QVariantList values = {}) : text(std::move(sql)), params(std::move(values)) {}

    bool isEmpty() const { return text.isEmpty(); }

    Sql& operator+=(const Sql& more)
    {
        text += more.text;
        params += more.params;
        return *this;
    }
    // SQL of the program's own, with no parameters.
    Sql& operator+=(const QString& more)
    {
        text += more;
        return *this;
    }

    friend Sql operator+(Sql a, const Sql& b) { return a += b; }
    friend Sql operator+(Sql a, const QString& b) { return a += b; }
    friend Sql operator+(const QString& a, const Sql& b) { return Sql(a) += b; }
    friend bool operator==(const Sql& a, const Sql& b) { return a.text == b.text && a.params == b.params; }
};

} // namespace lh::db
