#include "platform/db/statementwatch.h"

#include "platform/db/connection_p.h"
#include "platform/db/sqltext_p.h"

#include <QHash>

#include <algorithm>

#include <atomic>
#include <mutex>

namespace lh::db {

namespace {

std::atomic<bool> g_watching{false};
std::mutex g_watcherMutex;
StatementWatcher g_watcher;

void recordWrite(WatchRecord* record, const char* table, TableWrite::Kind kind, const char* database)
{
    TableWrite w{QString::fromUtf8(table), kind, qstrcmp(database, "temp") == 0};
    for (const TableWrite& seen : std::as_const(record->writes))
        if (seen.kind == w.kind && seen.temporary == w.temporary && seen.table.compare(w.table, Qt::CaseInsensitive) == 0)
            return;
    record->writes.append(std::move(w));
}

int recordAction(void* user, int action, const char* table, const char* column, const char* database, const char* through)
{
    auto* record = static_cast<WatchRecord*>(user);
    switch (action) {
    case SQLITE_READ:
        record->reads.append({QString::fromUtf8(table), QString::fromUtf8(column), QString::fromUtf8(through)});
        break;
    case SQLITE_INSERT:
        recordWrite(record, table, TableWrite::Insert, database);
        break;
    case SQLITE_UPDATE:
        recordWrite(record, table, TableWrite::Update, database);
        break;
    case SQLITE_DELETE:
        recordWrite(record, table, TableWrite::Delete, database);
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
        // Marked by a read of no table: a definition names columns, it
        // asks nothing of them.
        record->reads.append({QString(), QString(), QString()});
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// An insert whose program deletes (Insert Or Replace, Replace Into, or a
// table whose key says On Conflict Replace) replaces the rows its keys
// meet: the engine's program for it is asked (Explain), since the
// authorizer names such a statement an insert alone. An upsert's Do Update
// deletes too, as its update: it is named an update already.
void markReplaces(sqlite3* db, const QString& sql, QList<TableWrite>& writes)
{
    const auto alsoChanged = [&](const TableWrite& insert) {
        return std::any_of(writes.cbegin(), writes.cend(), [&](const TableWrite& w) {
            return w.kind != TableWrite::Insert && w.temporary == insert.temporary &&
                   w.table.compare(insert.table, Qt::CaseInsensitive) == 0;
        });
    };
    const auto insert = std::find_if(writes.begin(), writes.end(), [&](const TableWrite& w) {
        return w.kind == TableWrite::Insert && !w.temporary && !alsoChanged(w);
    });
    if (insert == writes.end())
        return;
    const QByteArray explain = (QStringLiteral("EXPLAIN ") + sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    bool deletes = false;
    if (engine::prepare(db, explain.constData(), int(explain.size()), &st) == SQLITE_OK && st)
        while (!deletes && engine::step(st) == SQLITE_ROW)
            deletes = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "Delete") == 0;
    sqlite3_finalize(st);
    if (!deletes)
        return;
    for (TableWrite& w : writes)
        if (w.kind == TableWrite::Insert && !w.temporary && !alsoChanged(w))
            w.kind = TableWrite::Replace;
}

// Whether the name is a view's or a trigger's of the connection's files.
bool isDefinition(sqlite3* db, const QString& name)
{
    sqlite3_stmt* st = nullptr;
    bool found = false;
    const char* sql = "Select 1 From main.sqlite_schema Where name=?1 And type In ('view','trigger') "
                      "Union All Select 1 From temp.sqlite_schema Where name=?1 And type In ('view','trigger')";
    if (engine::prepare(db, sql, -1, &st) == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        found = engine::step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// A column of a view, as the table's column it gives as stored; nullopt
// for a column the view computes.
std::optional<ColumnRead> originOf(sqlite3* db, const ColumnRead& viewColumn)
{
    const QByteArray sql = QStringLiteral("Select %1 From %2").arg(sqltext::quotedName(viewColumn.column), sqltext::quotedName(viewColumn.table)).toUtf8();
    sqlite3_stmt* st = nullptr;
    std::optional<ColumnRead> out;
    if (engine::prepare(db, sql.constData(), int(sql.size()), &st) == SQLITE_OK && st) {
        const char* table = sqlite3_column_table_name(st, 0);
        const char* column = sqlite3_column_origin_name(st, 0);
        if (table && column)
            out = ColumnRead{QString::fromUtf8(table), QString::fromUtf8(column), QString()};
    }
    sqlite3_finalize(st);
    return out;
}

// What the authorizer recorded, read as the watcher is told it. The
// authorizer runs inside the engine's preparation, where nothing else may
// be prepared; the views, triggers and common table expressions it named
// are looked up here, after. Reads of a statement's own common table
// expression are its own; a column of a view is the table column it gives.
StatementReads readingOf(sqlite3* db, sqlite3_stmt* stmt, QList<ColumnRead> recorded)
{
    StatementReads out;
    QHash<QString, bool> definitions; // through-names looked up
    for (ColumnRead& r : recorded) {
        if (r.table.isEmpty()) {
            out.definition = true;
            continue;
        }
        if (!r.through.isEmpty()) {
            auto it = definitions.find(r.through);
            if (it == definitions.end())
                it = definitions.insert(r.through, isDefinition(db, r.through));
            if (!*it)
                r.through.clear();
        }
        if (r.through.isEmpty() && !r.column.isEmpty()) {
            if (auto it = definitions.find(r.table); it == definitions.end() ? isDefinition(db, r.table) : *it) {
                definitions.insert(r.table, true);
                if (std::optional<ColumnRead> origin = originOf(db, r)) {
                    out.reads.append(*origin);
                    continue;
                }
            }
        }
        out.reads.append(std::move(r));
    }
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* column = sqlite3_column_origin_name(stmt, i);
        out.results.append({QString::fromUtf8(table), QString::fromUtf8(column), QString()});
    }
    return out;
}

thread_local std::optional<lh::SourceLocation> t_origin;
thread_local bool t_rowsAsStored = false;

} // namespace

StatementOrigin::StatementOrigin(const lh::SourceLocation& where) : outermost_(!t_origin)
{
    if (outermost_)
        t_origin = where;
}

StatementOrigin::~StatementOrigin()
{
    if (outermost_)
        t_origin.reset();
}

QString StatementOrigin::current()
{
    if (!t_origin)
        return {};
    return QStringLiteral("%1:%2").arg(QString::fromUtf8(t_origin->file_name())).arg(t_origin->line());
}

RowsAsStored::RowsAsStored() : was_(std::exchange(t_rowsAsStored, true)) {}

RowsAsStored::~RowsAsStored() { t_rowsAsStored = was_; }

SqlText homeTerm(const SqlText& home, const SqlText& term)
{
    return SqlText("/*%1:*/%2/*:%1*/").arg(home, term);
}

std::optional<QString> withoutHomeTerms(const QString& sql, QStringView home)
{
    const QString open = QStringLiteral("/*%1:*/").arg(home);
    const QString close = QStringLiteral("/*:%1*/").arg(home);
    QString out = sql;
    for (;;) {
        const qsizetype end = out.indexOf(close);
        if (end < 0)
            break;
        // The innermost part: the last opening before the first closing.
        const qsizetype start = out.lastIndexOf(open, end);
        if (start < 0)
            return std::nullopt;
        out.replace(start, end + close.size() - start, QStringLiteral("(1)"));
    }
    if (out.contains(open))
        return std::nullopt;
    return out;
}

void watchStatements(StatementWatcher watcher)
{
    std::lock_guard lock(g_watcherMutex);
    g_watcher = std::move(watcher);
    g_watching = bool(g_watcher);
}

bool statementsWatched() { return g_watching.load(std::memory_order_relaxed) || writesWatched(); }

void startWatch(ConnectionData* d)
{
    if (d->watchedHandle != d->db) {
        sqlite3_set_authorizer(d->db, &recordAction, &d->watchRecord);
        d->watchedHandle = d->db;
    }
    d->watchRecord = {};
}

void reportWatch(ConnectionData* d, sqlite3_stmt* stmt, const QString& sql)
{
    WatchRecord recorded = std::exchange(d->watchRecord, {});
    // A definition writes the schema's catalogue (a table dropped is
    // "deleted"), no rows.
    if (std::any_of(recorded.reads.cbegin(), recorded.reads.cend(), [](const ColumnRead& r) { return r.table.isEmpty(); }))
        recorded.writes.clear();
    // A view written is no table: the rows its trigger writes are the
    // statement's writes, reported with it.
    recorded.writes.removeIf([&](const TableWrite& w) { return isDefinition(d->db, w.table); });
    markReplaces(d->db, sql, recorded.writes);
    rememberFileWrites(d, stmt, sql, recorded.writes);
    StatementWatcher watcher;
    {
        std::lock_guard lock(g_watcherMutex);
        watcher = g_watcher;
    }
    if (!watcher)
        return;
    PreparedStatement st;
    st.sql = sql;
    st.preparedAt = StatementOrigin::current();
    st.reading = readingOf(d->db, stmt, std::move(recorded.reads));
    st.writes = std::move(recorded.writes);
    st.rowsAsStored = t_rowsAsStored;
    sqlite3* db = d->db;
    WatchRecord* buffer = &d->watchRecord;
    st.readingOf = [db, buffer](const QString& text) -> std::optional<StatementReads> {
        const WatchRecord kept = std::exchange(*buffer, {});
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt* probe = nullptr;
        const int rc = engine::prepare(db, utf8.constData(), int(utf8.size()), &probe);
        std::optional<StatementReads> out;
        if (rc == SQLITE_OK && probe) {
            QList<ColumnRead> reads = std::exchange(*buffer, {}).reads;
            sqlite3_set_authorizer(db, nullptr, nullptr); // the look-ups record nothing
            out = readingOf(db, probe, std::move(reads));
            sqlite3_set_authorizer(db, &recordAction, buffer);
        }
        *buffer = kept;
        sqlite3_finalize(probe);
        return out;
    };
    watcher(st);
}

} // namespace lh::db
