#pragma once
// The raw engine for the benchmarks' baselines and fixtures: statements
// prepared once, values bound before the clock, any failure ends the
// program with the engine's message.
//
//   RawStatement ins(db, "INSERT INTO Parcels (ParID) VALUES (?)");
//   ins.text(1, id).run();

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace rawsql {

inline void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

struct Statement {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* d, const char* sql) : db(d) { check(sqlite3_prepare_v2(d, sql, -1, &st, nullptr), d, sql); }
    Statement(sqlite3* d, const QString& sql) : Statement(d, sql.toUtf8().constData()) {}
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(int i, const QByteArray& v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, qint64 v)
    {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    Statement& real(int i, double v)
    {
        sqlite3_bind_double(st, i, v);
        return *this;
    }
    Statement& null(int i)
    {
        sqlite3_bind_null(st, i);
        return *this;
    }
    // Steps through every row; returns the rows read.
    int run() { return step(false); }
    // The same, reading each column of each row as the program's code does.
    int readAll() { return step(true); }
    // Runs an INSERT; returns the new row's identifier.
    qint64 insert()
    {
        run();
        return sqlite3_last_insert_rowid(db);
    }

private:
    int step(bool read)
    {
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; read && c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_int64(st, c);
            ++rows;
        }
        check(rc, db, sqlite3_sql(st));
        sqlite3_reset(st);
        return rows;
    }
};

} // namespace rawsql
