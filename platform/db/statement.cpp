// The connection's prepared statements (Statement, declared in
// connection.h) and the rows they give: preparing, binding, stepping and
// reading a statement's columns, shared with the connection's own calls and
// the recordsets through connection_p.h. The engine's side of a stored
// value (values.h: StoredValue) is here: read from a row or a SQL
// function's argument, and bound to a parameter.

#include "platform/db/connection.h"

#include "platform/db/connection_p.h"
#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"

#include <utility>

namespace lh::db {

// Returns the cached names and field types of the statement's result when the slot was filled at
// the engine's current reprepare count; otherwise it reads them afresh into a new object and puts
// that in the slot. A statement the engine prepared again (after a schema change, say) may give
// other columns, so the counter is the key: a slot filled at count 2 is rebuilt once the engine
// reports 3.
const ResultColumns& ResultColumns::of(sqlite3_stmt* stmt, std::shared_ptr<ResultColumns>& slot)
{
    const int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (slot && slot->reprepared == reprepared)
        return *slot;
    auto c = std::make_shared<ResultColumns>();
    c->reprepared = reprepared;
    const int n = sqlite3_column_count(stmt);
    c->names.reserve(n);
    c->types.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        c->names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
        c->types.push_back(columnFieldType(stmt, i));
    }
    slot = std::move(c);
    return *slot;
}

// Copies every column of the current row into a Row, each converted by its declared field type.
// The columns must describe this statement as it now stands, since values are read by position.
Row currentRow(sqlite3_stmt* stmt, const ResultColumns& columns)
{
    QVariantList values;
    values.reserve(columns.count());
    for (int i = 0; i < columns.count(); ++i)
        values.append(columnValue(stmt, i, columns.types[size_t(i)]));
    return Row(columns.names, std::move(values));
}

// The readers below cast the engine's type codes straight to Storage, so each Storage value must
// equal its engine counterpart.
static_assert(int(Storage::Integer) == SQLITE_INTEGER && int(Storage::Real) == SQLITE_FLOAT && int(Storage::Text) == SQLITE_TEXT
              && int(Storage::Blob) == SQLITE_BLOB && int(Storage::Null) == SQLITE_NULL);

// Reads a column of the current row as the engine stores it, without conversion. Text and blob
// bytes are views into the engine's memory, valid only until the statement steps, resets or is
// finalized; a caller that keeps them must copy them.
StoredValue storedValueAt(sqlite3_stmt* stmt, int index)
{
    StoredValue s;
    s.storage = Storage(sqlite3_column_type(stmt, index));
    switch (s.storage) {
    case Storage::Integer:
        s.integer = sqlite3_column_int64(stmt, index);
        break;
    case Storage::Real:
        s.real = sqlite3_column_double(stmt, index);
        break;
    case Storage::Text: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)); // before its size, as the engine asks
        s.bytes = QByteArrayView(p, sqlite3_column_bytes(stmt, index));
        break;
    }
    case Storage::Blob: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        s.bytes = QByteArrayView(p, sqlite3_column_bytes(stmt, index));
        break;
    }
    case Storage::Null:
        break;
    }
    return s;
}

// Reads an argument given to a SQL function in the same way; its bytes likewise live only as long
// as the engine's value.
StoredValue storedValueOf(sqlite3_value* value)
{
    StoredValue s;
    s.storage = Storage(sqlite3_value_type(value));
    switch (s.storage) {
    case Storage::Integer:
        s.integer = sqlite3_value_int64(value);
        break;
    case Storage::Real:
        s.real = sqlite3_value_double(value);
        break;
    case Storage::Text: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value)); // before its size, as the engine asks
        s.bytes = QByteArrayView(p, sqlite3_value_bytes(value));
        break;
    }
    case Storage::Blob: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
        s.bytes = QByteArrayView(p, sqlite3_value_bytes(value));
        break;
    }
    case Storage::Null:
        break;
    }
    return s;
}

namespace {

// Binds one stored value to a 1-based parameter index. SQLITE_TRANSIENT has the engine copy text
// and blob bytes, so the caller's buffers may go once this returns.
void bindStored(sqlite3_stmt* stmt, int index, const StoredValue& s)
{
    // The engine takes a text or a blob without bytes at all (no pointer)
    // as Null: an empty one is given a pointer, so it binds as itself.
    const char* bytes = s.bytes.data() ? s.bytes.data() : "";
    int rc = SQLITE_OK;
    switch (s.storage) {
    case Storage::Integer:
        rc = sqlite3_bind_int64(stmt, index, s.integer);
        break;
    case Storage::Real:
        rc = sqlite3_bind_double(stmt, index, s.real);
        break;
    case Storage::Text:
        rc = sqlite3_bind_text(stmt, index, bytes, int(s.bytes.size()), SQLITE_TRANSIENT);
        break;
    case Storage::Blob:
        rc = sqlite3_bind_blob(stmt, index, bytes, int(s.bytes.size()), SQLITE_TRANSIENT);
        break;
    case Storage::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    }
    // An index of 0 or past the statement's parameters gives SQLITE_RANGE, which is reported as an
    // invalid argument rather than translated as an engine error.
    if (rc == SQLITE_RANGE)
        raise(ErrInvalidArgument, kStmtSource);
    if (rc != SQLITE_OK)
        throw translateSqlite(sqlite3_db_handle(stmt), rc, kStmtSource);
}

} // namespace

// room is handed to toStoredValue and stays alive until bindStored, which copies text and blobs,
// has returned.
void bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    StoredRoom room;
    bindStored(stmt, index, toStoredValue(value, room));
}

// Maps the column's declared type to a FieldType and fills size when asked. An expression has no
// declared type (the engine gives null), which yields Unknown and a size of 0.
FieldType columnFieldType(sqlite3_stmt* stmt, int index, int* size)
{
    const char* decl = sqlite3_column_decltype(stmt, index);
    if (!decl) {
        if (size)
            *size = 0;
        return FieldType::Unknown;
    }
    return fieldTypeOf(QString::fromUtf8(decl), size);
}

QVariant columnValue(sqlite3_stmt* stmt, int index, FieldType type)
{
    return toProgramValue(storedValueAt(stmt, index), type);
}

// Prepares one statement on the connection's open handle after its date literals are converted. A
// failed prepare is tried again for as long as wait.again accepts the code, within the
// connection's busy timeout. When statements are watched, the record is restarted before each try
// and reported after success. The caller owns the returned statement.
sqlite3_stmt* prepareStatement(ConnectionData* d, const QString& sqlIn, const QString& source)
{
    sqlite3* db = d->checkedHandle(source);
    const QString sql = convertDateLiterals(sqlIn);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    LeftoverJournalWait wait(d->options.busyTimeoutMs);
    const bool watched = statementsWatched();
    int rc;
    do {
        if (watched)
            startWatch(d);
        rc = engine::prepare(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    } while (rc != SQLITE_OK && wait.again(rc));
    // The error carries the text as given, before date conversion.
    if (rc != SQLITE_OK)
        throw translateSqlite(db, rc, source, sqlIn);
    // A text of blanks or comments alone prepares without error but yields no statement.
    if (!stmt)
        raise(ErrSyntax, source, sqlIn); // empty statement
    // One statement per text: what follows it may be blanks, ";" and
    // comments only. A second statement is refused before anything runs
    // (only executeScript runs several).
    if (tail && *tail) {
        const QString rest = QString::fromUtf8(tail);
        // For "SELECT 1; -- done" the tail "; -- done" is accepted: the ';' and the blank are
        // skipped, and skipQuoted passes the comment. For "SELECT 1; SELECT 2" the loop stops at
        // 'S', which skipQuoted does not move past, so the text is refused.
        for (int i = 0; i < rest.size();) {
            const QChar c = rest.at(i);
            if (c.isSpace() || c == QLatin1Char(';')) {
                ++i;
                continue;
            }
            const int after = sqltext::skipQuoted(rest, i);
            // skipQuoted also passes quoted text, so a part it moves past that starts with neither
            // '-' nor '/' (a string or a quoted name) counts as a second statement.
            const bool comment = after > i && (c == QLatin1Char('-') || c == QLatin1Char('/'));
            if (!comment) {
                // No caller receives the statement, so it is finalized before raising.
                sqlite3_finalize(stmt);
                raise(ErrCharactersAfterEnd, source);
            }
            i = after;
        }
    }
    // reportWatch may throw. The statement is then finalized through the connection before the
    // error passes on, since nobody else holds it.
    if (watched) {
        try {
            reportWatch(d, stmt, sql);
        } catch (...) {
            finalizeStatement(d, stmt);
            throw;
        }
    }
    return stmt;
}

// Steps once and answers true for a row, false when done. judgeWrites sees the statement before it
// runs. After the step, noteTransactionBegun learns whether the handle was in autocommit
// beforehand. A failed step is reset and retried while the wait allows.
bool stepStatement(ConnectionData* d, sqlite3_stmt* stmt, const QString& source, const QString& sql)
{
    judgeWrites(d, stmt);
    const bool wasOutside = sqlite3_get_autocommit(d->db) != 0;
    LeftoverJournalWait wait(d->options.busyTimeoutMs);
    int rc;
    while ((rc = engine::step(stmt)) != SQLITE_ROW && rc != SQLITE_DONE && wait.again(rc))
        sqlite3_reset(stmt); // no row was read: the read had not begun
    noteTransactionBegun(d, wasOutside);
    // The flag is read after the step whatever its outcome, so even a failing step clears it and
    // tells the write watch of the SQL.
    if (d->fileChanged) {
        d->fileChanged = false;
        if (const WriteWatch watch = writeWatch())
            watch(sql);
    }
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // On a failed CHECK constraint, storedFormRefusal may give the program's own error. That error
    // is thrown after a reset, in place of the engine's.
    if (sqlite3_extended_errcode(d->db) == SQLITE_CONSTRAINT_CHECK)
        if (std::optional<lh::Error> refused = storedFormRefusal(d, stmt, source)) {
            sqlite3_reset(stmt);
            throw *refused;
        }
    // The error is built before the reset, since a reset can replace the handle's error code and
    // message.
    const lh::Error e = translateSqlite(d->db, rc, source, sql);
    sqlite3_reset(stmt);
    throw e;
}

// ---- Row ------------------------------------------------------------------------

int Row::indexOf(const QString& name) const
{
    // Names compare without regard to case, and the first match wins, so of two columns named
    // alike only the first is found.
    for (int i = 0; i < names_.size(); ++i)
        if (names_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Row::value(int index) const
{
    if (index < 0 || index >= values_.size())
        raise(ErrItemNotFound, QStringLiteral("Data.Fields"));
    return values_.at(index);
}

QVariant Row::value(const QString& name) const
{
    // A qualified name such as "Orders.Total" that is not itself a column is looked up again by
    // its last part, "Total".
    int i = indexOf(name);
    if (i < 0)
        i = indexOf(name.section(QLatin1Char('.'), -1));
    if (i < 0)
        raise(ErrItemNotFound, QStringLiteral("Data.Fields"));
    return values_.at(i);
}

// ---- Statement --------------------------------------------------------------------

Statement::Statement() = default;

// While no outer origin is set, StatementOrigin keeps the caller's place for the length of the
// preparation, so a watcher learns where the statement was prepared. The connection's generation
// is kept to tell later whether the handle was closed since.
Statement::Statement(const Connection& db, const SqlText& sql, lh::SourceLocation where) : db_(db.data()), sql_(sql.text())
{
    const StatementOrigin origin(where);
    if (!db_)
        raise(ErrObjectNotSet, kStmtSource);
    stmt_ = prepareStatement(db_.get(), sql_, kStmtSource);
    generation_ = db_->generation;
    columnCount_ = sqlite3_column_count(stmt_);
}

Statement::~Statement()
{
    if (stmt_)
        finalizeStatement(db_.get(), stmt_);
}

// The moved-from statement keeps no handle, so only one of the two ever finalizes it.
Statement::Statement(Statement&& o) noexcept
    : db_(std::move(o.db_)), stmt_(std::exchange(o.stmt_, nullptr)), sql_(std::move(o.sql_)), done_(o.done_),
      generation_(o.generation_), columnCount_(o.columnCount_), columns_(std::move(o.columns_))
{
}

// The statement held before is finalized first; a self-move changes nothing.
Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        if (stmt_)
            finalizeStatement(db_.get(), stmt_);
        db_ = std::move(o.db_);
        stmt_ = std::exchange(o.stmt_, nullptr);
        sql_ = std::move(o.sql_);
        done_ = o.done_;
        generation_ = o.generation_;
        columnCount_ = o.columnCount_;
        columns_ = std::move(o.columns_);
    }
    return *this;
}

// Each use checks that a statement is held, that the connection is open (checkedHandle raises
// otherwise), and that the handle was not closed and reopened since preparation, as the generation
// counts.
void Statement::check() const
{
    if (!stmt_ || !db_)
        raise(ErrObjectNotSet, kStmtSource);
    db_->checkedHandle(kStmtSource);
    // prepared on a handle that was closed since (close, reopen)
    if (generation_ != db_->generation)
        raise(ErrObjectInvalid, kStmtSource);
}

// Runs the same tests as check but answers them instead of raising.
bool Statement::isUsable() const
{
    return stmt_ && db_ && db_->db && generation_ == db_->generation;
}

Statement& Statement::bind(int index, const QVariant& value)
{
    check();
    bindVariant(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    check();
    // A name is looked up as given, such as ":id" or "@id". A bare name starting with a letter,
    // such as "id", is tried again with ':' in front.
    int idx = sqlite3_bind_parameter_index(stmt_, name.toUtf8().constData());
    if (idx == 0 && !name.isEmpty() && name.at(0).isLetter())
        idx = sqlite3_bind_parameter_index(stmt_, (QStringLiteral(":") + name).toUtf8().constData());
    if (idx == 0)
        raise(ErrItemNotFound, kStmtSource);
    bindVariant(stmt_, idx, value);
    return *this;
}

// Binds UTF-8 text without going through QVariant, and the bind copies the bytes. An empty view
// with no data still binds as empty text, not Null.
Statement& Statement::bindText(int index, QUtf8StringView text)
{
    check();
    StoredValue s;
    s.storage = Storage::Text;
    s.bytes = QByteArrayView(reinterpret_cast<const char*>(text.data()), text.size());
    bindStored(stmt_, index, s);
    return *this;
}

// Binds the values in order to parameters 1, 2 and so on. Parameters beyond the list keep their
// earlier bindings, and a value beyond the statement's parameters raises.
Statement& Statement::bindAll(const QVariantList& values)
{
    check();
    for (int i = 0; i < values.size(); ++i)
        bindVariant(stmt_, i + 1, values.at(i));
    return *this;
}

// Once the statement is done, later calls answer false without stepping until reset, so the
// statement is not run a second time.
bool Statement::step()
{
    check();
    if (done_)
        return false;
    const bool row = stepStatement(db_.get(), stmt_, kStmtSource, sql_);
    columnCount_ = sqlite3_column_count(stmt_); // prepared again within the step, its columns may differ
    done_ = !row;
    return row;
}

// Runs to the end and discards the rows. It then reads the handle's count of rows changed by the
// last completed insert, update or delete, and resets for another run.
qint64 Statement::exec()
{
    check();
    while (step()) {
    }
    const qint64 n = sqlite3_changes64(db_->db);
    reset();
    return n;
}

void Statement::reset()
{
    check();
    // Bindings survive a reset; clearBindings sets them all to Null.
    sqlite3_reset(stmt_);
    done_ = false;
}

void Statement::clearBindings()
{
    check();
    sqlite3_clear_bindings(stmt_);
}

bool Statement::readsOnly() const
{
    check();
    return sqlite3_stmt_readonly(stmt_) != 0;
}

// The columns are cached in columns_ and read again only when the engine has prepared the
// statement anew.
const ResultColumns& Statement::columns() const
{
    check();
    return ResultColumns::of(stmt_, columns_);
}

int Statement::columnCount() const
{
    return columns().count();
}

QString Statement::columnName(int index) const
{
    const ResultColumns& c = columns();
    // An index out of range gives an empty name rather than an error, as columnType gives Unknown.
    return index >= 0 && index < c.count() ? c.names.at(index) : QString();
}

FieldType Statement::columnType(int index) const
{
    const ResultColumns& c = columns();
    return index >= 0 && index < c.count() ? c.types[size_t(index)] : FieldType::Unknown;
}

// The size comes from the declared type as fieldTypeOf reads it; a column with no declared type
// gives 0.
int Statement::columnSize(int index) const
{
    check();
    int size = 0;
    columnFieldType(stmt_, index, &size);
    return size;
}

// Gives the table a result column was read from, or an empty string for an expression, for which
// the engine gives null.
QString Statement::columnTable(int index) const
{
    check();
    const char* t = sqlite3_column_table_name(stmt_, index);
    return t ? QString::fromUtf8(t) : QString();
}

QString Statement::columnOrigin(int index) const
{
    check();
    const char* t = sqlite3_column_origin_name(stmt_, index);
    return t ? QString::fromUtf8(t) : QString();
}

int Statement::columnIndex(const QString& name) const
{
    const ResultColumns& c = columns();
    for (int i = 0; i < c.count(); ++i)
        if (c.names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Raises for an index outside the result, then converts the value by the column's declared field
// type.
QVariant Statement::value(int index) const
{
    const ResultColumns& c = columns();
    if (index < 0 || index >= c.count())
        raise(ErrItemNotFound, kStmtSource);
    return columnValue(stmt_, index, c.types[size_t(index)]);
}

QVariant Statement::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        raise(ErrItemNotFound, kStmtSource);
    return value(i);
}

// Copies all columns of the current row, which has meaning only after step has answered true.
Row Statement::row() const
{
    return currentRow(stmt_, columns());
}

// The index is tested against columnCount_, refreshed at each step. The integer is read as the
// engine converts it, without regard to the declared type.
qint64 Statement::integerAt(int index) const
{
    check();
    if (index < 0 || index >= columnCount_)
        raise(ErrItemNotFound, kStmtSource);
    return sqlite3_column_int64(stmt_, index);
}

// The stored value's bytes point into the engine's row and last only until the next step, reset or
// finalize.
StoredValue Statement::storedAt(int index) const
{
    check();
    if (index < 0 || index >= columnCount_)
        raise(ErrItemNotFound, kStmtSource);
    return storedValueAt(stmt_, index);
}

// Gives nullopt for any value not stored as text, Null included; an empty text gives an empty
// view.
std::optional<QByteArrayView> Statement::textAt(int index) const
{
    const StoredValue s = storedAt(index);
    if (s.storage != Storage::Text)
        return std::nullopt;
    return s.bytes;
}

} // namespace lh::db
