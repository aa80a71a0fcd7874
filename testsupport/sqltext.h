#pragma once
// SQL text a test or a benchmark puts together at run time: a baseline's
// statement, a name or a value planted where the program never puts one, a
// table of statements a test runs. The program's own code never has this
// way in (the homes row SqlTextOfTests keeps it out); a test binds its
// values where that is as plain.
//
//   db.execute(lh::test::rawSql(QStringLiteral("Update Parcels Set Notes='%1'").arg(planted)));

#include "platform/db/sql.h"

#include <QString>
#include <ostream>

namespace lh::db {

struct SqlTextOfTests {
    static SqlText of(const QString& text) { return SqlText(text); }
};

} // namespace lh::db

namespace lh::test {

inline lh::db::SqlText rawSql(const QString& text) { return lh::db::SqlTextOfTests::of(text); }

} // namespace lh::test

namespace lh::db {

// A statement's text in a test's failure message.
inline void PrintTo(const SqlText& sql, std::ostream* out) { *out << '"' << sql.text().toStdString() << '"'; }

} // namespace lh::db
