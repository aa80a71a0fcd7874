#pragma once
// The raw engine for the benchmarks' baselines and fixtures: statements
// prepared once, values bound before the clock, any failure ends the
// program with the engine's message. It stands beside the data layer
// because only the data layer's folder speaks to the engine directly; the
// benchmarks elsewhere reach it through this header alone. Its statements
// run through the data layer's door to the engine (enginecalls_p.h), so a
// baseline runs with the vector registers as the program's statements do.
//
//   rawsql::Database db(path);
//   rawsql::Statement ins(db, "INSERT INTO Parcels (ParID) VALUES (?)");
//   ins.text(1, id).run();

#include "platform/db/connection.h"
#include "platform/db/enginecalls_p.h"
#include "platform/db/values.h"
#include "testsupport/sqltext.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace rawsql {

inline void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) { check(lh::db::engine::exec(db, sql), db, sql); }

// One connection of the raw engine, closed when it goes. Used by one
// thread at a time, as the program's connections are, and opened as they
// are (platform/db/connection.cpp): without the engine's lock around each
// call, which a connection opened plainly takes and gives back at every
// step and every column read (in remittance_bench's Print, 3 % of the
// plain side's instructions).
class Database {
public:
    enum Mode { ReadWrite, ReadOnly };
    explicit Database(const QString& path, Mode mode = ReadWrite)
    {
        const int flags = (mode == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr), db_, "open");
    }
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    operator sqlite3*() const { return db_; }
    void busyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }
    qint64 lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    void close()
    {
        if (db_)
            check(sqlite3_close_v2(db_), db_, "close"); // statements still open close with their last use
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives the raw connection the page cache and the memory map the
// program's connection `like` has (platform/db/connection.cpp), read off it:
// a baseline is the plainest SQL on a connection tuned as the program's.
inline void tuneLike(sqlite3* db, lh::db::Connection& like)
{
    for (const char* pragma : {"temp_store", "main.cache_size", "main.mmap_size"}) {
        const qint64 value = like.value(lh::test::rawSql(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)))).toLongLong();
        exec(db, QStringLiteral("PRAGMA %1=%2").arg(QLatin1String(pragma)).arg(value).toUtf8().constData());
    }
}

// A stored flag as the program reads it: the file holds 0, 1 or Null
// (platform/db/storedforms.h), set is x<>0 and clear coalesce(x,0)=0, the
// plain terms of the program's own state conditions.
inline QByteArray flagSet(const QByteArray& x) { return x + "<>0"; }
inline QByteArray flagClear(const QByteArray& x) { return "coalesce(" + x + ",0)=0"; }

struct Statement {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* d, const char* sql) : db(d) { check(lh::db::engine::prepare(d, sql, -1, &st), d, sql); }
    Statement(sqlite3* d, const QString& sql) : Statement(d, sql.toUtf8().constData()) {}
    Statement(sqlite3* d, const QByteArray& sql) : Statement(d, sql.constData()) {}
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(int i, const QByteArray& v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // A text the caller keeps unchanged until the statement has run: bound
    // without a copy.
    Statement& kept(int i, const QByteArray& v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_STATIC);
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
    int run() { return step(Read::Nothing); }
    // The same, reading each column of each row as the program's code does.
    int readAll() { return step(Read::Whole); }
    // The same, reading each column by the type it holds (a text as text).
    int readByType() { return step(Read::ByType); }
    int columnCount() const { return sqlite3_column_count(st); }
    // One row at a time: true while there is one; the statement is reset
    // after the last.
    bool next()
    {
        const int rc = lh::db::engine::step(st);
        if (rc == SQLITE_ROW)
            return true;
        check(rc, db, sqlite3_sql(st));
        sqlite3_reset(st);
        return false;
    }
    qint64 whole(int column) const { return sqlite3_column_int64(st, column); }
    QString string(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column));
    }
    // Runs an INSERT; returns the new row's identifier.
    qint64 insert()
    {
        run();
        return sqlite3_last_insert_rowid(db);
    }

private:
    enum class Read { Nothing, Whole, ByType };
    int step(Read read)
    {
        int rows = 0;
        int rc;
        while ((rc = lh::db::engine::step(st)) == SQLITE_ROW) {
            for (int c = 0; read != Read::Nothing && c < sqlite3_column_count(st); ++c) {
                if (read == Read::Whole)
                    (void)sqlite3_column_int64(st, c);
                else if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                    (void)sqlite3_column_int64(st, c);
                else if (sqlite3_column_type(st, c) == SQLITE_FLOAT)
                    (void)sqlite3_column_double(st, c);
                else if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    (void)sqlite3_column_text(st, c);
            }
            ++rows;
        }
        check(rc, db, sqlite3_sql(st));
        sqlite3_reset(st);
        return rows;
    }
};

} // namespace rawsql
