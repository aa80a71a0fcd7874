/*
 * Runs a caller's function once on the connection's engine handle and reports the engine's work
 * meanwhile: instructions counted by a progress handler, page-cache misses read from the
 * connection's status, or statement text gathered by a trace callback. A local guard's destructor
 * removes the handler or trace even when the function throws.
 */
#include "testsupport/enginework.h"

#include "platform/db/connection_p.h"

namespace lh::test {

qint64 EngineInstructions(lh::db::Connection& db, const std::function<void()>& fn)
{
    qint64 n = 0;
    sqlite3* h = lh::db::handleOf(db);
    // With an interval of 1 the callback runs at about every instruction; returning 0 lets the
    // statement go on, where nonzero would interrupt it.
    sqlite3_progress_handler(
        h, 1,
        [](void* count) {
            ++*static_cast<qint64*>(count);
            return 0;
        },
        &n);
    struct Off {
        sqlite3* h;
        ~Off() { sqlite3_progress_handler(h, 0, nullptr, nullptr); }
    } off{h};
    fn();
    return n;
}

qint64 PagesRead(lh::db::Connection& db, const std::function<void()>& fn)
{
    sqlite3* h = lh::db::handleOf(db);
    sqlite3_db_release_memory(h);
    int misses = 0, highest = 0;
    // The reset flag 1 zeroes the miss count here, so the second call reads only the misses of fn.
    sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
    fn();
    sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
    return misses;
}

QStringList StatementsRun(lh::db::Connection& db, const std::function<void()>& fn)
{
    QStringList run;
    sqlite3* h = lh::db::handleOf(db);
    sqlite3_trace_v2(
        h, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            static_cast<QStringList*>(out)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))));
            return 0;
        },
        &run);
    struct Off {
        sqlite3* h;
        ~Off() { sqlite3_trace_v2(h, 0, nullptr, nullptr); }
    } off{h};
    fn();
    return run;
}

} // namespace lh::test
