#pragma once
// A connection to the shared database file, prepared statements and
// transactions.
//
//   auto db = lh::db::Connection::open(path);              // shared, as every workstation opens it
//   db.execute("Update Checks Set Selected=? Where ID=?", {true, id});
//   QVariant n = db.value("Select Count(*) From Parcels");  // Empty when no row
//   qint64 id = db.insert("Insert Into Payments (DatePosted, CashAmount) Values (?,?)",
//                         {lh::appClock().now(), QVariant::fromValue(cash)});
//   {
//       lh::db::Transaction tx(db);                         // BEGIN IMMEDIATE
//       ...                                                 // statements
//       tx.commit();                                        // else rolled back on scope exit
//   }
//
// Every value from a user, a file, a setting or another table goes in as a
// bound parameter ("?", "?NNN", ":name", "@name"); the values map as
// values.h says. SQL text may carry #mm/dd/yyyy# date literals outside
// quoted text; they become the stored date text. Errors are lh::Error with
// the numbers of errors.h.
//
// Connection is a handle: copies share one open database, which stays open
// until close() or until the last copy, recordset and statement are gone.
// A connection is used by one thread. Opening registers the workstation in
// the lock file beside the database (sessions.h); a shared open is refused
// with 3045 while another connection holds the file exclusively, an
// exclusive open with 3356 while any other connection holds it.

#include "platform/db/sql.h"
#include "platform/db/values.h"
#include "platform/runtime/error.h"
#include "platform/runtime/sourcelocation.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace lh::db {

class Recordset;
class Statement;
struct ConnectionData;
struct ResultColumns;

enum class OpenMode {
    Shared,    // several workstations at once (the normal case)
    Exclusive, // nobody else: compaction, structure update
};

// The bound of a connection's page cache of its file for a workstation's
// work on a county's file (connection.cpp says why so).
constexpr qint64 kPageCacheBytes = qint64(128) << 20;

struct OpenOptions {
    OpenMode mode = OpenMode::Shared;
    bool readOnly = false;
    // How long a statement waits for another workstation's lock before it
    // fails with 3218.
    int busyTimeoutMs = 10000;
    // The bound of the connection's page cache, set when it opens and kept
    // for its life (an import's connection takes its own).
    qint64 pageCacheBytes = kPageCacheBytes;
};

// While it lives, a wait on this thread for another workstation's lock ends
// after `ms` (or the connection's busy timeout, if that is shorter), with
// 3218 as at the end of the timeout. The runner of a clerk's writes
// (RunDataStep) tries its step so, and then shows the clerk that it waits,
// and for what, while it tries again, instead of standing still for the
// whole timeout.
class BusyWaitBound {
public:
    explicit BusyWaitBound(int ms);
    ~BusyWaitBound();
    BusyWaitBound(const BusyWaitBound&) = delete;
    BusyWaitBound& operator=(const BusyWaitBound&) = delete;

private:
    int previous_;
};

// While it lives, the outermost transaction of a write of the file on this
// thread that still meets another workstation's lock once its busy wait
// (bounded by BusyWaitBound) has passed, at its BEGIN IMMEDIATE or at its
// COMMIT, hands the wait over to `wait` instead of failing: `wait` gets one
// more try of that statement (true once it went through; another error than
// the lock goes on to the caller) and answers whether it went through in
// the end; false raises 3218 as at the end of the busy timeout, and the
// transaction rolls back as it ends. At the COMMIT the transaction stays
// open meanwhile, holding the engine's pending lock, which lets no new
// reader in: the write keeps its place behind the readers already reading,
// as the engine's own busy wait keeps it. A write standing alone outside any
// transaction (Connection::execute) is taken as a transaction of its own
// meanwhile, so that it keeps its place too. The runner of a clerk's writes
// (RunDataStep) shows its wait window so, over the one place in the queue.
// While `wait` runs no other handover is in force on the thread.
class LockWaitHandover {
public:
    using Wait = std::function<bool(const std::function<bool()>& tryAgain)>;
    explicit LockWaitHandover(Wait wait);
    ~LockWaitHandover();
    LockWaitHandover(const LockWaitHandover&) = delete;
    LockWaitHandover& operator=(const LockWaitHandover&) = delete;

private:
    Wait wait_;
    const Wait* previous_;
};

// Watches every connection opened from then on as it begins a write of its
// database file: before the BEGIN IMMEDIATE of an outermost Transaction,
// and after a statement run outside any transaction changed rows of the
// file (not of the connection's temporary tables), with the statement's
// text. The tests keep a rule with it: every write a clerk's press starts
// runs under the one runner (RunDataStep, levyhall/shell/rules). The watch
// runs on the connection's thread and returns normally; nullptr: none.
using WriteWatch = void (*)(const QString& sql);
void setWriteWatch(WriteWatch watch);

// How Connection::snapshotInto takes its copy.
struct SnapshotSteps {
    // Pages copied in one step, under one read lock; 0: as many as take
    // about a twentieth of a second, found as the copy goes.
    int pagesPerStep = 0;
    // Called between two steps, while the copy holds no lock on the file,
    // with the pages still to copy and all of them (a progress display).
    std::function<void(int remaining, int total)> betweenSteps;
    // How long the copy goes on starting again while writes keep landing
    // between its steps before it takes the rest in one step under one
    // read lock (five minutes: an office has a quiet moment long enough
    // for the copy well within that).
    int patienceMs = 300000;
    // Asked before every step (a step tried again after a writer held the
    // file included): once it answers true the copy stops, its file is
    // removed and lh::Error 18 (interrupted) is raised (a program that
    // closes does not wait for it).
    std::function<bool()> stopped;
};

// One row of a result: values by position or by name (without regard to case).
class Row {
public:
    Row() = default;
    Row(QStringList names, QVariantList values) : names_(std::move(names)), values_(std::move(values)) {}
    int size() const { return int(values_.size()); }
    const QStringList& names() const { return names_; }
    const QVariantList& values() const { return values_; }
    QVariant value(int index) const;
    // Raises 3265 when there is no column of that name.
    QVariant value(const QString& name) const;
    QVariant operator[](int index) const { return value(index); }
    QVariant operator[](const QString& name) const { return value(name); }
    int indexOf(const QString& name) const;
    // A value as money or as a date, also when SQL computed it (values.h:
    // asCurrency, asDate): Sum(Amount) as Currency, Max(DatePosted) as a date.
    lh::Currency currency(int index) const { return asCurrency(value(index)); }
    lh::Currency currency(const QString& name) const { return asCurrency(value(name)); }
    std::optional<QDateTime> date(int index) const { return asDate(value(index)); }
    std::optional<QDateTime> date(const QString& name) const { return asDate(value(name)); }

private:
    QStringList names_;
    QVariantList values_;
};

} // namespace lh::db

// A Row moves in memory as its two lists do (large QList<Row> grow by a copy of bytes).
Q_DECLARE_TYPEINFO(lh::db::Row, Q_RELOCATABLE_TYPE);

namespace lh::db {

// Kind of recordset a caller asks for.
enum class RecordsetType {
    Dynaset,  // updatable when it reads one table (or a view with an update trigger)
    Snapshot, // read-only
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&);
    Connection& operator=(const Connection&);
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Opens an existing database file. 3024 when there is no such file, 3051
    // when it cannot be opened for writing (read-only file, no permission),
    // 3343 when it is not a database, 3045/3356 as above.
    static Connection open(const QString& path, const OpenOptions& options = {});
    // Creates a new, empty database file and opens it (shared), filled by
    // `fill` when given. 3204 when the file exists already; 3044 when its
    // folder does not exist. The file is made and filled in a folder of the
    // user's alone (lh::PrivateWork: `fill`'s connection is to that file)
    // and then put at `path` whole, a new file of its folder for its maker
    // and the folder's group (lh::PlaceFile); when the filling fails nothing
    // is put there and the error is raised.
    static Connection create(const QString& path, const std::function<void(Connection&)>& fill = {});
    // A private database in memory (tests and scratch work); no lock file.
    static Connection openMemory();

    bool isOpen() const;
    // True when both are open on the same engine connection (one is a copy
    // of the other, and neither was reopened since).
    bool isSameConnection(const Connection& other) const;
    // Closes this connection for every copy of the handle; recordsets and
    // statements still around then fail with 3420.
    void close();
    // Closes and opens the same file again with the same options.
    void reopen();

    // The database file's full path (empty for an in-memory database).
    QString path() const;
    OpenOptions options() const;

    // One statement per text. execute, value, row, rows, insert, prepare and
    // Statement refuse a text that holds a second statement with 3142
    // ("Characters found after end of SQL statement.") before anything runs;
    // a trailing ";" and comments are allowed. executeScript runs several.
    //
    // Each of these calls, and Statement, Recordset and DataSource, notes
    // where the program called it (`where`, given by the compiler), for the
    // statement watcher (statementwatch.h); callers never pass it.
    //
    // Runs one statement to its end and returns the number of rows it
    // changed (inserted, updated or deleted).
    qint64 execute(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    // Runs several statements separated by ";" (no parameters), for schema scripts.
    void executeScript(const SqlText& sql, lh::SourceLocation where = lh::SourceLocation::current());
    // The first column of the first row; Empty (an invalid QVariant) when
    // the query gives no row.
    QVariant value(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    // The first column of the first row as money (0 when there is no row or
    // it is Null) or as a date (nullopt then), also for values SQL computed:
    //   Currency total = db.currencyValue("Select SumMoney(Amount) From Checks Where PaymentID=?", {id});
    //   auto last = db.dateValue("Select Max(DatePosted) From Payments");
    lh::Currency currencyValue(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    std::optional<QDateTime> dateValue(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    // The first row; nullopt when the query gives no row.
    std::optional<Row> row(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    // Every row (for small results; use a recordset or Statement for large ones).
    // Like execute, value and row, it keeps its statement prepared on the
    // connection for the next call with the same text.
    QList<Row> rows(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    QList<Row> rows(const Sql& sql, lh::SourceLocation where = lh::SourceLocation::current()) { return rows(sql.text, sql.params, where); }
    // Runs an INSERT and returns the new row's identifier (its rowid: the
    // value of an INTEGER PRIMARY KEY / AutoNumber column). Never Max(ID).
    qint64 insert(const SqlText& sql, const QVariantList& params = {}, lh::SourceLocation where = lh::SourceLocation::current());
    // The identifier of the last row this connection inserted.
    qint64 lastInsertId() const;
    // Rows changed by the last statement.
    qint64 changes() const;

    Statement prepare(const SqlText& sql, lh::SourceLocation where = lh::SourceLocation::current());
    // Opens a recordset over a table, a view (saved query) or a SELECT.
    Recordset openRecordset(const SqlText& source, RecordsetType type = RecordsetType::Dynaset, lh::SourceLocation where = lh::SourceLocation::current());
    // The same for a SELECT whose WHERE / ORDER BY take "?" parameters:
    //   db.openRecordset("Select * From AssessedValues Where PARID=? Order By ID", {parid});
    Recordset openRecordset(const SqlText& source, const QVariantList& params, RecordsetType type = RecordsetType::Dynaset,
                            lh::SourceLocation where = lh::SourceLocation::current());

    bool inTransaction() const;
    void setBusyTimeout(int ms);

    // Workstations that hold this database now (machine names, one per open
    // connection, this one included; see sessions.h).
    QStringList activeMachines() const;
    // True when another connection (of this or another workstation) holds it.
    bool inUseElsewhere() const;

    // Writes a consistent copy of the database into a new file (compaction).
    // Refused while a statement of this connection is still stepping.
    void vacuumInto(const QString& targetPath);
    // Writes a page-for-page copy of the database into a new file with the
    // engine's online backup. The copy goes in steps, each under a read
    // lock held briefly (a few hundredths of a second), so a write of this
    // or another workstation waits for one step at most, never for the
    // whole copy. The copy is one consistent state of the file: a write
    // landing between two steps starts it again from the first page (after
    // a short pause). When writes keep coming, the copy is taken in one
    // step under one read lock once it has started again three times if
    // the whole copy takes half a second at most at the pace its steps
    // went, else once it has been starting again for `patienceMs`. A writer
    // holding the file is waited for up to the busy timeout. Refused while
    // this connection has a transaction open (the copy would carry
    // uncommitted work); a failed copy leaves no file behind. The copy is a
    // working file (an archive or a mailed copy is made of it): it is not
    // forced to the disk.
    void snapshotInto(const QString& targetPath, const SnapshotSteps& steps = {});

    // The shared state, for the data layer's own classes (connection_p.h).
    std::shared_ptr<ConnectionData> data() const { return d_; }
    explicit Connection(std::shared_ptr<ConnectionData> d) : d_(std::move(d)) {}

private:
    std::shared_ptr<ConnectionData> d_;
};

// A prepared statement. Values are bound by position (1-based, as SQL
// numbers them) or by name (":name"); step() moves to the next row.
class Statement {
public:
    Statement();
    Statement(const Connection& db, const SqlText& sql, lh::SourceLocation where = lh::SourceLocation::current());
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    Statement& bind(int index, const QVariant& value);
    Statement& bind(const QString& name, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // A text given as its UTF-8 bytes, bound as they are, no QString made
    // of it (the values of a tax file, which the import holds in UTF-8).
    Statement& bindText(int index, QUtf8StringView text);
    // Whether the statement can run: prepared, on a connection still open
    // and not closed or opened again since (else its calls fail with 3420).
    bool isUsable() const;
    // The next row: true while there is one. Statements without rows run on the first step.
    bool step();
    // Runs to the end; returns the rows changed.
    qint64 exec();
    // Back to the start; bindings stay.
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int index) const;
    // The column's declared type (Unknown for expressions).
    FieldType columnType(int index) const;
    int columnSize(int index) const;
    // The table and column a result column comes from (empty for expressions).
    QString columnTable(int index) const;
    QString columnOrigin(int index) const;
    int columnIndex(const QString& name) const;
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    // The current row's value as money or as a date (see Row::currency).
    lh::Currency currency(int index) const { return asCurrency(value(index)); }
    std::optional<QDateTime> date(int index) const { return asDate(value(index)); }
    Row row() const;
    // The current row's value as stored, without a program value made of
    // it, for long reads of plain columns: a whole number (0 for Null, a
    // real or a text as SQL casts it), and the bytes of a text (nullopt for
    // a value stored as anything else), valid until the next step.
    qint64 integerAt(int index) const;
    std::optional<QByteArrayView> textAt(int index) const;
    // The same as it lies in the row (values.h: StoredValue, the bytes of
    // a text or a blob viewed in the engine's row, valid until the next
    // step), for a reader that takes the usual forms itself and hands the
    // rest to value().
    StoredValue storedAt(int index) const;
    QString sql() const { return sql_; }
    // True when running the statement writes nothing to the database (a
    // SELECT; not an INSERT, UPDATE, DELETE, CREATE, ...).
    bool readsOnly() const;

private:
    friend struct StatementAccess; // the data layer's own classes (connection_p.h)
    void check() const;
    const ResultColumns& columns() const;
    std::shared_ptr<ConnectionData> db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
    bool done_ = false;
    int generation_ = 0;
    // The number of result columns as of the last prepare or step: the
    // engine prepares a statement again only within a step, so the long
    // reads' accessors check an index against it without asking each time.
    int columnCount_ = 0;
    mutable std::shared_ptr<ResultColumns> columns_; // read on first use (connection_p.h)
};

// A transaction that lands whole or not at all: BEGIN IMMEDIATE on
// construction (waiting up to the busy timeout for other workstations),
// COMMIT on commit(), ROLLBACK when it goes out of scope uncommitted (an
// exception passing through included). Nested transactions on the same
// connection become savepoints inside the outer one.
class Transaction {
public:
    // What the transaction writes: the shared file (BEGIN IMMEDIATE, the
    // file held for the whole of it), or only the connection's own work
    // tables, which no other connection can change: that one takes no hold
    // on the file, so marking a line of a workstation's own list never
    // waits for another workstation's writer.
    enum class Writes { File, WorkTablesOnly };
    explicit Transaction(Connection& db, Writes writes = Writes::File);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return active_; }

private:
    Connection db_;
    SqlText savepoint_; // empty for the outermost transaction
    bool active_ = false;
};

// For the benchmarks: every connection opened after SizeCachesAsOnAShare(true)
// is read as one on a network file system is (no memory map, the page
// cache of a shared folder), whatever file system its file lies on.
void SizeCachesAsOnAShare(bool on);

} // namespace lh::db
