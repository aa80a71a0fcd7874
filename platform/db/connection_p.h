#pragma once
// Private state of a connection, shared by the data layer's classes.

#include "platform/db/connection.h"
#include "platform/db/enginecalls_p.h"
#include "platform/runtime/lockwait.h"
#include "platform/db/sessions.h"
#include "platform/db/statementwatch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace lh::db {

// The source named in the errors of a statement's calls (Statement and the
// connection's calls that run one).
inline const QString kStmtSource = QStringLiteral("Data.Statement");

// What a prepared statement's result columns are: their names (shared by
// every Row the statement gives) and their field types from the declared
// types, read once per statement rather than once per value. The engine
// prepares a statement again by itself after a schema change, which may
// change its columns: the description is read again then.
struct ResultColumns {
    QStringList names;
    std::vector<FieldType> types;
    int reprepared = 0; // the statement's automatic re-preparations when read

    int count() const { return int(types.size()); }
    // The description of the statement's columns as they are now; `slot`
    // keeps it between calls.
    static const ResultColumns& of(sqlite3_stmt* stmt, std::shared_ptr<ResultColumns>& slot);
};

// A statement the connection keeps for SQL text run again and again.
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<ResultColumns> columns;
};

// What opening recordsets read of their tables (recordset.cpp).
struct TablesSeen;

// What the authorizer recorded of the statement being prepared
// (statementwatch.cpp).
struct WatchRecord {
    QList<ColumnRead> reads;
    QList<TableWrite> writes;
};

// A prepared statement that writes tables of the file, kept while a
// watcher of writes is set, so each of its runs is judged
// (sharedwrites.cpp).
struct FileWrites {
    QList<TableWrite> writes;
    QString sql;
    QString preparedAt;
};

struct ConnectionData {
    ConnectionData();
    sqlite3* db = nullptr;
    std::thread::id thread = std::this_thread::get_id(); // the thread that opened it
    QString path;
    OpenOptions options;
    std::unique_ptr<Session> session;
    int savepointCounter = 0;
    int generation = 0; // counts close/reopen: statements of an older handle are stale
    QElapsedTimer busyStart; // since the current wait for a lock began
    // A statement outside a transaction changed rows of the file (the write
    // watch's update hook sets it; the step that ran it tells the watch).
    bool fileChanged = false;
    // Transactions begun on the handle: a comparison made within a declared
    // write holds for the transaction it was made in alone (sharedwrites.h).
    quint64 transactionsBegun = 0;
    // Prepared statements kept for SQL text run again and again.
    QHash<QString, CachedStatement> cache;
    QList<QString> cacheOrder;
    // While a statement watcher or a watcher of writes is set
    // (statementwatch.h, sharedwrites.h): the handle the authorizer was
    // given to, what it recorded of the statement being prepared, and the
    // prepared statements that write tables of the file.
    sqlite3* watchedHandle = nullptr;
    WatchRecord watchRecord;
    QHash<sqlite3_stmt*, FileWrites> fileWrites;
    // What opening a recordset over a table read of it (its name, key,
    // definition), kept while the file and the connection can give nothing
    // else (recordset.cpp).
    std::shared_ptr<TablesSeen> tablesSeen;

    ~ConnectionData();
    void closeHandle();
    // A reset, unbound prepared statement for the text (from the cache when
    // there); valid until the next call.
    CachedStatement& cachedStatement(const QString& sql, const QString& source);
    sqlite3* checkedHandle(const QString& source) const;
};

// Turns the last error of an engine handle into a data-layer error
// (translateSqlite in errors.h).
lh::Error translateSqlite(sqlite3* db, int resultCode, const QString& source,
                          const QString& sql = QString());

// A step refused by the check of a column's stored form (storedforms.h):
// the error naming the table, the column, the rule and the value (found by
// running the statement again with the checks set aside, in a savepoint
// rolled back); nullopt for any other refusal. Called with the step's
// error still on the handle.
std::optional<lh::Error> storedFormRefusal(ConnectionData* d, sqlite3_stmt* stmt, const QString& source);

// The engine handle of an open connection; 91 without one, 3420 when closed.
sqlite3* handleOf(const Connection& db);

// The engine statement behind a Statement (checked as its members are).
struct StatementAccess {
    static sqlite3_stmt* handle(const Statement& st)
    {
        st.check();
        return st.stmt_;
    }
};

// Gives a new engine connection the SQL functions of money (values.h:
// MoneyUnits, SumMoney).
void addMoneyFunctions(sqlite3* db);

// A value as the engine holds it (values.h: StoredValue): a column of the
// statement's current row, or an argument of a SQL function; the bytes are
// the engine's, valid until the next step (the function's return).
StoredValue storedValueAt(sqlite3_stmt* stmt, int index);
StoredValue storedValueOf(sqlite3_value* value);
// Binds one program value as the stored value it is made (values.h:
// toStoredValue); the engine copies the bytes of a text or a blob.
void bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads one column of the current row as the program sees it.
QVariant columnValue(sqlite3_stmt* stmt, int index, FieldType type);
// The current row as the program sees it, by the statement's columns.
Row currentRow(sqlite3_stmt* stmt, const ResultColumns& columns);
// The field type of a result column from its declared type.
FieldType columnFieldType(sqlite3_stmt* stmt, int index, int* size = nullptr);
// A workstation that stopped part way through a change leaves its journal
// behind, and the next writable connection to read the file rolls the
// change back. A read-only connection cannot, and the engine answers it
// "read-only" (SQLITE_READONLY_ROLLBACK) until one has: its read waits and
// tries again as for another workstation's lock, up to the busy timeout,
// and is then reported as locked (3218), as a busy read is.
//
//   LeftoverJournalWait wait(d->options.busyTimeoutMs);
//   while ((rc = attempt()) != SQLITE_OK && wait.again(rc)) {}
class LeftoverJournalWait {
public:
    explicit LeftoverJournalWait(int timeoutMs) : wait_(timeoutMs) {}
    // True, after a short wait, when the result is that journal and the
    // timeout has not passed.
    bool again(int resultCode) { return resultCode == SQLITE_READONLY_ROLLBACK && wait_.again(); }

private:
    LockWait wait_;
};

// The write watch in use (setWriteWatch); nullptr when none.
WriteWatch writeWatch();
// Lets the watch see the connection's writes (after it is opened).
void watchWrites(ConnectionData* d);

// The memory map a connection reads its file through, by the type of the
// file system the file lies on (statfs's f_type; nullopt: unknown): none on
// a network file system or one that cannot be told (an I/O error under the
// map would end the program at the read instead of reaching its error box),
// else the whole file.
qint64 memoryMapBytesFor(std::optional<quint32> fileSystemType);
// Where a connection being opened learns its file's file-system type: the
// system's statfs, unless another reader is put in its place (a test's
// network file system, which no test can mount; SizeCachesAsOnAShare puts
// one that answers NFS). Returns the reader it replaced; null puts the
// system's back.
using FileSystemTypeReader = std::optional<quint32> (*)(const QString& path);
FileSystemTypeReader setFileSystemTypeReader(FileSystemTypeReader reader);

// The statement watcher (statementwatch.h): whether one (or a watcher of
// writes) is set; before a statement is prepared, the connection's
// authorizer given and its record cleared; after, what it recorded handed
// to the watcher, and what it writes of the file kept.
bool statementsWatched();
void startWatch(ConnectionData* d);
void reportWatch(ConnectionData* d, sqlite3_stmt* stmt, const QString& sql);

// While it stands, the statements this thread prepares are the data
// layer's own readings of whole rows as stored (PreparedStatement::
// rowsAsStored): a recordset's row by its key, a shown row's comparison.
class RowsAsStored {
public:
    RowsAsStored();
    ~RowsAsStored();
    RowsAsStored(const RowsAsStored&) = delete;
    RowsAsStored& operator=(const RowsAsStored&) = delete;

private:
    bool was_;
};

// The watcher of writes (sharedwrites.h): whether one is set; a prepared
// statement's writes of the file kept for its runs; a run judged, before
// its first step; a statement finalized (always through this, so a new
// statement at the same address is never taken for it).
bool writesWatched();
void rememberFileWrites(ConnectionData* d, sqlite3_stmt* stmt, const QString& sql, const QList<TableWrite>& writes);
void judgeWrites(ConnectionData* d, sqlite3_stmt* stmt);
void finalizeStatement(ConnectionData* d, sqlite3_stmt* stmt);
// Within a declared write of a shown row: what the clerk was shown was
// compared, inside the write's transaction on `d` (shownrow.cpp), of a row
// of `table` (empty: rows the write reads itself, ComparedAsShown).
void noteShownCompared(const ConnectionData* d, const QString& table);
// Counts a transaction begun by a statement just run on `d` (the handle
// outside one before it ran, inside one after).
inline void noteTransactionBegun(ConnectionData* d, bool wasOutside)
{
    if (wasOutside && sqlite3_get_autocommit(d->db) == 0)
        ++d->transactionsBegun;
}

// Where the program called the data layer with the text of the statement
// being prepared: set by each call that takes SQL (its `where`), kept while
// the call runs; the outermost call of the thread wins, so a statement the
// data layer prepares on the program's behalf (a recordset's keyset, a find)
// is told the program's place, never the data layer's own.
class StatementOrigin {
public:
    explicit StatementOrigin(const lh::SourceLocation& where);
    ~StatementOrigin();
    StatementOrigin(const StatementOrigin&) = delete;
    StatementOrigin& operator=(const StatementOrigin&) = delete;
    // "file:line" of the outermost call running on this thread; empty outside one.
    static QString current();

private:
    bool outermost_;
};

// Prepares a statement or raises the translated error.
sqlite3_stmt* prepareStatement(ConnectionData* d, const QString& sql, const QString& source);
// Steps once; true for a row, false when done; raises on error.
bool stepStatement(ConnectionData* d, sqlite3_stmt* stmt, const QString& source, const QString& sql);

} // namespace lh::db
