#include "platform/db/recordset.h"

#include "platform/db/connection_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow_p.h"
#include "platform/db/sqltext_p.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <array>
#include <cmath>
#include <QSet>
#include <map>
#include <optional>

namespace lh::db {

namespace {
const QString kSource = QStringLiteral("Data.Recordset");

}

struct RecordsetData {
    Connection db;
    QString source;
    QVariantList params;            // values of the source's "?" parameters
    lh::SourceLocation openedAt;  // where the program opened it (statementwatch.h)
    RecordsetType type = RecordsetType::Dynaset;
    bool open = false;

    // How the rows are read.
    bool materialized = false;      // whole result in memory
    QList<QVariantList> rows;       // materialized rows (keys are their numbers)
    QList<qint64> keys;             // keyset
    QString selectList, fromClause, alias, where, tail;
    QString baseTable;              // stored name of the table or view updates go to
    bool baseIsView = false;
    QString keyExpr;                // alias."ID" or alias.rowid
    QString keyColumn;              // column that holds the key ("ID", or "rowid")
    QString keyOrder;               // a table's key as an ORDER BY list (rows without a sort follow it)
    // A saved query keyed by a text column (qFind by its parcel number):
    // the keyset holds a number per key text, given once and kept over
    // requeries, so bookmarks stay numbers and stay valid.
    bool textKeys = false;
    QByteArray keyArena;            // the key texts (UTF-8) one after another
    QList<qsizetype> keyEnds;       // key number -> where its text ends in keyArena
    QHash<QByteArray, qint64> keyIds; // key text -> key number, made when first needed
    qint64 indexedKeys = 0;         // key numbers below this are in keyIds
    bool autoIncrement = false;     // base table's key is an AUTOINCREMENT column
    bool workTable = false;         // base table is one of the connection's own temporary tables
    bool updatable = false;
    std::unique_ptr<Statement> fetch; // SELECT ... WHERE key=?

    // What a write of the base table holds: a work table's writes never
    // hold the shared file.
    Transaction::Writes writes() const
    {
        return workTable ? Transaction::Writes::WorkTablesOnly : Transaction::Writes::File;
    }

    QList<FieldInfo> fields;
    QHash<QString, int> fieldIndex; // lower-case name -> index
    QList<QString> defaults;        // default expressions per field (table sources)

    // Cursor.
    int pos = -1;
    bool currentDeleted = false;
    mutable qint64 cachedKey = 0;
    mutable bool cacheValid = false;
    mutable bool cacheMissing = false;
    mutable QVariantList cachedRow;

    // Edit buffer.
    EditMode mode = EditMode::None;
    QVariantList buffer;
    QList<bool> dirty;
    // What the clerk was shown of the current row's columns (by field), for
    // the next update() or deleteRecord(); a field set during an edit
    // without one counts the value the edit began from.
    QHash<int, QVariant> shown;
    bool shownGiven = false;     // setShown() gave some of it
    bool editReadBefore = false; // the edit began outside a transaction
    QVariantList original; // the row as the edit began from it
    qint64 newKey = 0;
    bool haveNewKey = false;

    bool noMatch = false;
    QVariant lastModified;

    std::map<int, Recordset::Listener> listeners;
    int nextListener = 1;

    // ---- helpers
    void notify(RecordsetEvent::Kind kind, int row = -1)
    {
        if (listeners.empty())
            return;
        const RecordsetEvent e{kind, row};
        auto copy = listeners;
        for (auto& [id, l] : copy)
            if (l)
                l(e);
    }
    bool hasCurrent() const { return pos >= 0 && pos < keys.size() && !currentDeleted; }
    void requireCurrent() const
    {
        if (currentDeleted)
            raise(ErrRecordDeleted, kSource);
        if (!(pos >= 0 && pos < keys.size()))
            raise(ErrNoCurrentRecord, kSource);
    }
    void dropEdit()
    {
        const bool was = mode != EditMode::None;
        mode = EditMode::None;
        buffer.clear();
        dirty.clear();
        original.clear();
        shown.clear();
        shownGiven = false;
        haveNewKey = false;
        if (was)
            notify(RecordsetEvent::EditEnded);
    }
    void moved()
    {
        currentDeleted = false;
        shown.clear();
        shownGiven = false;
        notify(RecordsetEvent::Moved, pos);
    }
    int fieldIdx(const QString& nameIn) const
    {
        QString name = sqltext::unquoteName(nameIn).toLower();
        auto it = fieldIndex.find(name);
        if (it != fieldIndex.end())
            return *it;
        // "Table.Field" or "[Table].[Field]"
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        if (dot > 0) {
            const QString last = sqltext::unquoteName(name.mid(dot + 1));
            it = fieldIndex.find(last);
            if (it != fieldIndex.end())
                return *it;
        }
        return -1;
    }
    int checkedIdx(const QString& name) const
    {
        const int i = fieldIdx(name);
        if (i < 0)
            raise(ErrItemNotFound, kSource);
        return i;
    }
    // Reads the row of a key; false when it no longer exists.
    bool readRow(qint64 key, QVariantList& out) const
    {
        if (materialized) {
            if (key < 0 || key >= rows.size())
                return false;
            out = rows.at(int(key));
            return true;
        }
        handleOf(db); // 3420 when closed
        Statement& st = *fetch;
        st.reset();
        st.bind(1, keyValue(key));
        if (!st.step()) {
            st.reset();
            return false;
        }
        out.clear();
        const int n = int(fields.size());
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out << columnValue(StatementAccess::handle(st), i, fields.at(i).type);
        st.reset();
        return true;
    }
    const QVariantList& currentRow() const
    {
        requireCurrent();
        const qint64 key = keys.at(pos);
        if (!cacheValid || cachedKey != key) {
            cacheMissing = !readRow(key, cachedRow);
            cachedKey = key;
            cacheValid = true;
        }
        if (cacheMissing)
            raise(ErrRecordDeleted, kSource);
        return cachedRow;
    }
    void invalidate() { cacheValid = false; }
    QByteArrayView keyText(qint64 key) const
    {
        const qsizetype start = key > 0 ? keyEnds.at(key - 1) : 0;
        return QByteArrayView(keyArena.constData() + start, keyEnds.at(key) - start);
    }
    // The value that finds a key's row in the source.
    QVariant keyValue(qint64 key) const
    {
        if (textKeys)
            return key >= 0 && key < keyEnds.size() ? QVariant(QString::fromUtf8(keyText(key))) : QVariant();
        return QVariant(qlonglong(key));
    }
    // Compares what was shown of the row (shown) with the row as stored,
    // inside the caller's transaction: 3197 when another workstation changed
    // one of those columns, 3167 when the row is gone (unless a gone row is
    // `goneIs` Same: a delete of a row already deleted). The edit is dropped
    // then, and the row is read again at the next look.
    void checkShown(qint64 key, ShownCheck::Status goneIs = ShownCheck::Deleted)
    {
        if (shown.isEmpty() || baseIsView)
            return;
        ShownRow row(baseTable, keyColumn, keyValue(key));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const FieldInfo& f = fields.at(it.key());
            const QString column = f.origin.isEmpty() ? f.name : f.origin;
            if (mode != EditMode::None && it.key() < dirty.size() && dirty.at(it.key()))
                row.change(column, it.value(), buffer.at(it.key()));
            else
                row.depends(column, it.value());
        }
        // What an edit begun inside the write's own transaction read, with
        // nothing given by setShown(), is the row compared with itself.
        ShownCheck::Status status = compareShown(db, row, shownGiven || editReadBefore).status;
        if (status == ShownCheck::Deleted)
            status = goneIs;
        if (status == ShownCheck::Same)
            return;
        dropEdit();
        invalidate();
        raise(status == ShownCheck::Changed ? ErrChangedElsewhere : ErrRecordDeleted, kSource);
    }
    // The key of the first column of a keyset statement's row. A text met
    // for the first time gets the next number; while no number was handed
    // out before (the first reading) that needs no look-up.
    qint64 keyOf(sqlite3_stmt* h, bool firstReading = false)
    {
        if (!textKeys)
            return sqlite3_column_int64(h, 0);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(h, 0));
        const int size = sqlite3_column_bytes(h, 0);
        if (!firstReading) {
            for (; indexedKeys < keyEnds.size(); ++indexedKeys)
                keyIds.insert(keyText(indexedKeys).toByteArray(), indexedKeys);
            if (auto it = keyIds.constFind(QByteArray::fromRawData(text, size)); it != keyIds.constEnd())
                return *it;
            keyIds.insert(QByteArray(text, size), keyEnds.size());
            ++indexedKeys;
        }
        keyArena.append(text, size);
        keyEnds << keyArena.size();
        return keyEnds.size() - 1;
    }
};

// ---- opening -------------------------------------------------------------------

namespace {

void indexFields(RecordsetData& d)
{
    d.fieldIndex.clear();
    for (int i = 0; i < d.fields.size(); ++i) {
        const QString key = d.fields.at(i).name.toLower();
        if (!d.fieldIndex.contains(key))
            d.fieldIndex.insert(key, i);
    }
}

// A result column as the statement describes it (name, declared type, origin).
FieldInfo describeColumn(const Statement& st, int i)
{
    FieldInfo f;
    f.name = st.columnName(i);
    f.type = st.columnType(i);
    f.size = st.columnSize(i);
    f.table = st.columnTable(i);
    f.origin = st.columnOrigin(i);
    return f;
}

void loadKeys(RecordsetData& d)
{
    d.keys.clear();
    d.rows.clear();
    if (d.materialized) {
        Statement st(d.db, sqltext::own(d.source), d.openedAt);
        st.bindAll(d.params);
        d.fields.clear();
        const int n = st.columnCount();
        for (int i = 0; i < n; ++i)
            d.fields << describeColumn(st, i);
        qint64 k = 0;
        while (st.step()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << columnValue(StatementAccess::handle(st), i, d.fields.at(i).type);
            d.rows << row;
            d.keys << k++;
        }
        // Expression columns take their kind from the first row with a value.
        indexFields(d);
        return;
    }
    QString sql = QStringLiteral("SELECT ") + d.keyExpr + QStringLiteral(" FROM ") + d.fromClause;
    if (!d.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + d.where;
    // Rows of a table without a sort of their own come in the order of its
    // key, not in that of whatever index the engine reads.
    const bool sorted = d.tail.startsWith(QLatin1String("ORDER"), Qt::CaseInsensitive);
    if (!sorted && !d.keyOrder.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + d.keyOrder;
    if (!d.tail.isEmpty())
        sql += QLatin1Char(' ') + d.tail;
    Statement st(d.db, sqltext::own(sql), d.openedAt);
    st.bindAll(d.params);
    sqlite3_stmt* h = StatementAccess::handle(st);
    const bool firstReading = d.keyEnds.isEmpty();
    while (st.step())
        d.keys << d.keyOf(h, firstReading);
}

// What opening a recordset reads of a table from the schema and the field
// metadata (LhFieldInfo, rows of the file): its name as the file spells it,
// its key and the key's columns in order, whether it is a temporary table or
// counts its key with AUTOINCREMENT, and its definition.
struct TableFacts {
    QString table, key;
    QStringList keyColumns;
    bool workTable = false, autoIncrement = false;
    std::optional<TableDef> def;
};

// The state the kept facts were read in: the connection's opening, the
// file's data and schema versions, the temporary schema's and the rows the
// connection itself has changed. Any change another workstation commits,
// any schema change and any row written here gives another. Inside a
// transaction there is none: what it changed may still be rolled back.
using TablesStamp = std::array<qint64, 5>;
std::optional<TablesStamp> tablesStamp(Connection& db)
{
    sqlite3* h = handleOf(db);
    if (!sqlite3_get_autocommit(h))
        return std::nullopt;
    return TablesStamp{db.data()->generation, db.value("PRAGMA data_version").toLongLong(),
                       db.value("PRAGMA main.schema_version").toLongLong(),
                       db.value("PRAGMA temp.schema_version").toLongLong(), sqlite3_total_changes64(h)};
}

} // namespace

struct TablesSeen {
    TablesStamp stamp{};
    QHash<QString, std::shared_ptr<const TableFacts>> tables; // by the name asked for, in lower case
};

namespace {

// The facts of the table a source names; null when it names none. Read once
// per state of the file and the connection (tablesStamp), so a screen that
// requeries its rows again and again reads its table's definition once.
std::shared_ptr<const TableFacts> tableFacts(Connection& db, const QString& source)
{
    const std::optional<TablesStamp> stamp = tablesStamp(db);
    std::shared_ptr<TablesSeen>& seen = db.data()->tablesSeen;
    const QString name = source.toLower();
    if (stamp && seen && seen->stamp == *stamp)
        if (const auto it = seen->tables.constFind(name); it != seen->tables.constEnd())
            return *it;
    const QString table = tableName(db, source);
    if (table.isEmpty())
        return nullptr;
    auto f = std::make_shared<TableFacts>();
    f->table = table;
    f->key = keyField(db, table);
    for (const Row& r : db.rows("SELECT name FROM pragma_table_info(?) WHERE pk>0 ORDER BY pk", {table}))
        f->keyColumns << r.value(0).toString();
    f->workTable = isTemporaryTable(db, table);
    if (!f->key.isEmpty() && !f->workTable) {
        const QVariant sqlText = db.value("SELECT sql FROM main.sqlite_schema WHERE type='table' AND name=?", {table});
        f->autoIncrement = sqlText.toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    f->def = tableDef(db, table);
    if (stamp) {
        if (!seen || seen->stamp != *stamp) {
            seen = std::make_shared<TablesSeen>();
            seen->stamp = *stamp;
        }
        seen->tables.insert(name, f);
    }
    return f;
}

void describeKeysetFields(RecordsetData& d, const std::optional<TableDef>& def)
{
    const QString fetchSql = QStringLiteral("SELECT ") + d.selectList + QStringLiteral(" FROM ") + d.fromClause
        + QStringLiteral(" WHERE ") + d.keyExpr + QStringLiteral("=?");
    {
        const RowsAsStored rows;
        d.fetch = std::make_unique<Statement>(d.db, sqltext::own(fetchSql), d.openedAt);
    }
    Statement& st = *d.fetch;
    QStringList viewColumns;
    if (d.baseIsView) {
        for (const Row& r : d.db.rows("SELECT name FROM pragma_table_info(?)", {d.baseTable}))
            viewColumns << r.value(0).toString();
    }
    d.fields.clear();
    d.defaults.clear();
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i) {
        FieldInfo f = describeColumn(st, i);
        QString dflt;
        if (!d.baseIsView) {
            if (f.table.compare(d.baseTable, Qt::CaseInsensitive) == 0 && !f.origin.isEmpty()) {
                if (const FieldDef* fd = def ? def->field(f.origin) : nullptr) {
                    f.type = fd->type;
                    f.size = fd->size;
                    f.autoNumber = fd->isAutoNumber();
                    f.required = fd->required;
                    f.allowZeroLength = fd->allowZeroLength;
                    dflt = fd->defaultValue.text();
                }
                f.updatable = d.updatable && !f.autoNumber;
            }
        } else {
            for (const QString& vc : std::as_const(viewColumns))
                if (vc.compare(f.name, Qt::CaseInsensitive) == 0) {
                    f.origin = vc;
                    f.table = d.baseTable;
                    f.updatable = d.updatable && vc.compare(d.keyColumn, Qt::CaseInsensitive) != 0;
                    break;
                }
        }
        d.fields << f;
        d.defaults << dflt;
    }
    indexFields(d);
}

void openData(RecordsetData& d)
{
    Connection& db = d.db;
    handleOf(db); // 91/3420 when not open
    const QString src = sqltext::stripTerminator(d.source);
    sqltext::SelectParts parts;
    std::shared_ptr<const TableFacts> table; // of the one table the source reads from
    bool tableRead = false;
    if (sqltext::isBareName(src)) {
        parts.valid = true;
        parts.simple = true;
        parts.selectList = QStringLiteral("*");
        parts.source = sqltext::unquoteName(src);
        parts.fromClause = sqltext::quotedName(parts.source);
        parts.alias = parts.source;
        // A bare name must exist as a table or view.
        table = tableFacts(db, parts.source);
        tableRead = true;
        if (!table && !queryExists(db, parts.source))
            raise(ErrTableNotFound, kSource, parts.source);
    } else {
        parts = sqltext::splitSelect(src);
        if (!parts.valid) {
            // not a SELECT (PRAGMA, WITH ...): read it whole
            parts.simple = false;
        }
    }

    d.materialized = true;
    // The keyset reads the WHERE and ORDER BY parts, the row fetch the select
    // list and FROM part: parameters must stand where both bind them alike.
    const bool paramsFit = d.params.isEmpty()
        || (!parts.selectList.contains(QLatin1Char('?')) && !parts.fromClause.contains(QLatin1Char('?')));
    if (parts.valid && parts.simple && !parts.source.isEmpty() && paramsFit) {
        if (!tableRead)
            table = tableFacts(db, parts.source);
        if (table) {
            d.baseTable = table->table;
            d.baseIsView = false;
            const QString& key = table->key;
            d.keyColumn = key.isEmpty() ? QStringLiteral("rowid") : key;
            d.keyExpr = sqltext::quotedName(parts.alias) + QLatin1Char('.') + (key.isEmpty() ? QStringLiteral("rowid") : sqltext::quotedName(key));
            // The table's key: its primary key columns, else the rowid.
            QStringList order;
            for (const QString& column : table->keyColumns)
                order << sqltext::quotedName(parts.alias) + QLatin1Char('.') + sqltext::quotedName(column);
            d.keyOrder = order.isEmpty() ? d.keyExpr : order.join(QStringLiteral(", "));
            // A file table's AutoNumber is reserved at addNew; a temporary
            // table's key is given when the row is written.
            d.workTable = table->workTable;
            d.autoIncrement = table->autoIncrement;
            d.updatable = d.type == RecordsetType::Dynaset && !db.options().readOnly;
            d.materialized = false;
        } else if (queryExists(db, parts.source)) {
            const QString key = keyField(db, parts.source);
            if (!key.isEmpty()) {
                d.baseTable = queryDef(db, parts.source)->name;
                d.baseIsView = true;
                d.keyColumn = key;
                const QVariant keyType = db.value(
                    "SELECT type FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE", {d.baseTable, key});
                d.textKeys = isTextType(fieldTypeOf(keyType.toString()));
                d.keyExpr = sqltext::quotedName(parts.alias) + QLatin1Char('.') + sqltext::quotedName(key);
                const QVariant triggers = db.value(
                    "SELECT count(*) FROM sqlite_schema WHERE type='trigger' AND tbl_name=? COLLATE NOCASE "
                    "AND sql LIKE '%INSTEAD OF UPDATE%'",
                    {d.baseTable});
                d.updatable = d.type == RecordsetType::Dynaset && triggers.toInt() > 0 && !db.options().readOnly;
                d.materialized = false;
            }
        }
    }
    if (!d.materialized) {
        d.selectList = parts.selectList;
        d.fromClause = parts.fromClause;
        d.alias = parts.alias;
        d.where = parts.where;
        d.tail = parts.tail;
        describeKeysetFields(d, table && !d.baseIsView ? table->def : std::nullopt);
    } else {
        d.updatable = false;
        d.fetch.reset();
    }
    loadKeys(d);
    d.pos = d.keys.isEmpty() ? -1 : 0;
    d.currentDeleted = false;
    d.cacheValid = false;
    d.open = true;
}

} // namespace

// ---- handle --------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(const Recordset&) = default;
Recordset& Recordset::operator=(const Recordset&) = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

Recordset::Recordset(const Connection& db, const SqlText& source, RecordsetType type, lh::SourceLocation where)
    : Recordset(db, source, QVariantList(), type, where)
{
}

Recordset::Recordset(const Connection& db, const SqlText& source, const QVariantList& params, RecordsetType type,
                     lh::SourceLocation where)
    : d_(std::make_shared<RecordsetData>())
{
    d_->openedAt = where;
    if (!db.isOpen())
        raise(ErrObjectNotSet, kSource);
    d_->db = db;
    d_->source = source.text();
    d_->params = params;
    d_->type = type;
    openData(*d_);
}

Recordset Connection::openRecordset(const SqlText& source, RecordsetType type, lh::SourceLocation where)
{
    return Recordset(*this, source, type, where);
}

Recordset Connection::openRecordset(const SqlText& source, const QVariantList& params, RecordsetType type,
                                    lh::SourceLocation where)
{
    return Recordset(*this, source, params, type, where);
}

RecordsetData& Recordset::data() const
{
    if (!d_ || !d_->open)
        raise(ErrObjectNotSet, kSource);
    return *d_;
}

bool Recordset::isOpen() const { return d_ && d_->open; }

void Recordset::close()
{
    if (!d_)
        return;
    d_->fetch.reset();
    d_->keys.clear();
    d_->rows.clear();
    d_->open = false;
}

QString Recordset::source() const { return d_ ? d_->source : QString(); }
RecordsetType Recordset::type() const { return d_ ? d_->type : RecordsetType::Dynaset; }
Connection Recordset::connection() const { return d_ ? d_->db : Connection(); }
bool Recordset::updatable() const { return d_ && d_->open && d_->updatable; }
QString Recordset::baseTable() const { return d_ ? d_->baseTable : QString(); }

// ---- position ----------------------------------------------------------------------------

bool Recordset::bof() const
{
    const RecordsetData& d = data();
    return d.keys.isEmpty() || d.pos < 0;
}

bool Recordset::eof() const
{
    const RecordsetData& d = data();
    if (d.keys.isEmpty())
        return true;
    if (d.currentDeleted)
        return false;
    return d.pos >= d.keys.size();
}

void Recordset::moveFirst()
{
    RecordsetData& d = data();
    d.dropEdit();
    if (d.keys.isEmpty())
        raise(ErrNoCurrentRecord, kSource);
    d.pos = 0;
    d.moved();
}

void Recordset::moveLast()
{
    RecordsetData& d = data();
    d.dropEdit();
    if (d.keys.isEmpty())
        raise(ErrNoCurrentRecord, kSource);
    d.pos = int(d.keys.size()) - 1;
    d.moved();
}

void Recordset::moveNext()
{
    RecordsetData& d = data();
    d.dropEdit();
    if (d.currentDeleted) {
        // the row after the deleted one has moved into its place
        d.moved();
        return;
    }
    if (d.keys.isEmpty() || d.pos >= d.keys.size())
        raise(ErrNoCurrentRecord, kSource);
    ++d.pos;
    d.moved();
}

void Recordset::movePrevious()
{
    RecordsetData& d = data();
    d.dropEdit();
    if (!d.currentDeleted && (d.keys.isEmpty() || d.pos < 0))
        raise(ErrNoCurrentRecord, kSource);
    --d.pos;
    if (d.pos >= d.keys.size())
        d.pos = int(d.keys.size()) - 1;
    d.moved();
}

void Recordset::move(int rows)
{
    RecordsetData& d = data();
    if (rows == 0)
        return;
    d.dropEdit();
    if (!d.hasCurrent() && !d.currentDeleted)
        raise(ErrNoCurrentRecord, kSource);
    int target = d.pos + rows;
    if (d.currentDeleted && rows > 0)
        target -= 1;
    d.pos = std::clamp(target, -1, int(d.keys.size()));
    d.moved();
}

int Recordset::recordCount() const
{
    return int(data().keys.size());
}

int Recordset::absolutePosition() const
{
    const RecordsetData& d = data();
    return d.hasCurrent() ? d.pos : -1;
}

void Recordset::setAbsolutePosition(int position)
{
    RecordsetData& d = data();
    if (position < 0 || position >= d.keys.size())
        raise(ErrInvalidArgument, kSource);
    d.dropEdit();
    d.pos = position;
    d.moved();
}

double Recordset::percentPosition() const
{
    const RecordsetData& d = data();
    if (!d.hasCurrent())
        return -1;
    if (d.keys.size() <= 1)
        return 0;
    return 100.0 * d.pos / double(d.keys.size() - 1);
}

void Recordset::setPercentPosition(double percent)
{
    RecordsetData& d = data();
    if (percent < 0 || percent > 100 || d.keys.isEmpty())
        raise(ErrInvalidArgument, kSource);
    setAbsolutePosition(int(std::lround(percent / 100.0 * double(d.keys.size() - 1))));
}

QVariant Recordset::bookmark() const
{
    const RecordsetData& d = data();
    if (d.mode == EditMode::AddNew)
        raise(ErrNoCurrentRecord, kSource);
    d.requireCurrent();
    return QVariant(qlonglong(d.keys.at(d.pos)));
}

int Recordset::rowOf(const QVariant& bookmark) const
{
    const RecordsetData& d = data();
    bool ok = false;
    const qint64 key = bookmark.toLongLong(&ok);
    if (!ok || !bookmark.isValid() || lh::IsNull(bookmark))
        return -1;
    // the common case: the bookmark of the current row or its neighbours
    if (d.pos >= 0 && d.pos < d.keys.size() && d.keys.at(d.pos) == key)
        return d.pos;
    return int(d.keys.indexOf(key));
}

void Recordset::setBookmark(const QVariant& bookmark)
{
    RecordsetData& d = data();
    const int row = rowOf(bookmark);
    if (row < 0)
        raise(ErrNotValidBookmark, kSource);
    d.dropEdit();
    d.pos = row;
    d.moved();
}

QVariant Recordset::bookmarkAt(int row) const
{
    const RecordsetData& d = data();
    if (row < 0 || row >= d.keys.size())
        raise(ErrNotValidBookmark, kSource);
    return QVariant(qlonglong(d.keys.at(row)));
}

QVariant Recordset::lastModified() const
{
    const RecordsetData& d = data();
    if (!d.lastModified.isValid())
        raise(ErrNoCurrentRecord, kSource);
    return d.lastModified;
}

Recordset Recordset::clone() const
{
    const RecordsetData& d = data();
    auto c = std::make_shared<RecordsetData>();
    c->db = d.db;
    c->source = d.source;
    c->params = d.params;
    c->type = d.type;
    c->open = true;
    c->materialized = d.materialized;
    c->rows = d.rows;
    c->keys = d.keys;
    c->selectList = d.selectList;
    c->fromClause = d.fromClause;
    c->alias = d.alias;
    c->where = d.where;
    c->tail = d.tail;
    c->baseTable = d.baseTable;
    c->baseIsView = d.baseIsView;
    c->keyExpr = d.keyExpr;
    c->keyColumn = d.keyColumn;
    c->keyOrder = d.keyOrder;
    c->textKeys = d.textKeys;
    c->keyArena = d.keyArena;
    c->keyEnds = d.keyEnds;
    c->keyIds = d.keyIds;
    c->indexedKeys = d.indexedKeys;
    c->autoIncrement = d.autoIncrement;
    c->workTable = d.workTable;
    c->updatable = d.updatable;
    c->fields = d.fields;
    c->fieldIndex = d.fieldIndex;
    c->defaults = d.defaults;
    c->openedAt = d.openedAt;
    c->pos = d.currentDeleted ? -1 : d.pos;
    if (c->pos >= c->keys.size())
        c->pos = int(c->keys.size());
    if (!d.materialized && d.fetch) {
        const RowsAsStored rows;
        c->fetch = std::make_unique<Statement>(d.db, sqltext::own(d.fetch->sql()), d.openedAt);
    }
    return Recordset(c);
}

void Recordset::requery() { requeryWith(nullptr); }

void Recordset::requery(const QList<qint64>& keys) { requeryWith(&keys); }

void Recordset::requeryWith(const QList<qint64>* keys)
{
    RecordsetData& d = data();
    d.dropEdit();
    handleOf(d.db);
    if (!d.materialized && d.fetch) { // the connection may have been reopened since
        const RowsAsStored rows;
        d.fetch = std::make_unique<Statement>(d.db, sqltext::own(d.fetch->sql()), d.openedAt);
    }
    if (keys && !d.materialized && !d.textKeys) {
        d.rows.clear();
        d.keys = *keys;
    } else {
        loadKeys(d);
    }
    d.pos = d.keys.isEmpty() ? -1 : 0;
    d.currentDeleted = false;
    d.invalidate();
    d.noMatch = false;
    d.notify(RecordsetEvent::Requeried);
}

void Recordset::resync()
{
    data().invalidate();
}

// ---- fields ------------------------------------------------------------------------------

int Recordset::fieldCount() const { return int(data().fields.size()); }
QList<FieldInfo> Recordset::fields() const { return data().fields; }
int Recordset::fieldIndex(const QString& name) const { return data().fieldIdx(name); }

FieldInfo Recordset::field(const QString& name) const
{
    const RecordsetData& d = data();
    return d.fields.at(d.checkedIdx(name));
}

QVariant Recordset::value(int index) const
{
    const RecordsetData& d = data();
    if (index < 0 || index >= d.fields.size())
        raise(ErrItemNotFound, kSource);
    if (d.mode != EditMode::None)
        return d.buffer.at(index);
    return d.currentRow().at(index);
}

QVariant Recordset::value(const QString& name) const
{
    return value(data().checkedIdx(name));
}

QVariant Recordset::valueAt(int row, int field) const
{
    const RecordsetData& d = data();
    if (row < 0 || row >= d.keys.size() || field < 0 || field >= d.fields.size())
        raise(ErrInvalidArgument, kSource);
    const qint64 key = d.keys.at(row);
    if (d.mode != EditMode::None && d.mode == EditMode::Edit && row == d.pos)
        return d.buffer.at(field);
    if (!d.cacheValid || d.cachedKey != key) {
        d.cacheMissing = !d.readRow(key, d.cachedRow);
        d.cachedKey = key;
        d.cacheValid = true;
    }
    if (d.cacheMissing)
        return lh::Null();
    return d.cachedRow.at(field);
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
    setValue(data().checkedIdx(name), value);
}

void Recordset::setValue(int index, const QVariant& value)
{
    RecordsetData& d = data();
    if (index < 0 || index >= d.fields.size())
        raise(ErrItemNotFound, kSource);
    if (d.mode == EditMode::None)
        raise(ErrUpdateWithoutEdit, kSource);
    const FieldInfo& f = d.fields.at(index);
    if (!f.updatable)
        raise(ErrFieldNotUpdatable, kSource);
    QVariant v = coerceForField(value, f.type);
    if (f.type == FieldType::Text && f.size > 0 && v.typeId() == QMetaType::QString && v.toString().size() > f.size)
        raise(ErrFieldTooSmall, kSource);
    if (d.mode == EditMode::Edit && !d.shown.contains(index) && index < d.original.size())
        d.shown.insert(index, d.original.at(index));
    d.buffer[index] = v;
    d.dirty[index] = true;
}

void Recordset::setShown(const QString& name, const QVariant& value)
{
    setShown(data().checkedIdx(name), value);
}

void Recordset::setShown(int index, const QVariant& value)
{
    RecordsetData& d = data();
    if (index < 0 || index >= d.fields.size())
        raise(ErrItemNotFound, kSource);
    if (d.mode == EditMode::AddNew)
        return; // a new row was shown to nobody
    d.requireCurrent();
    d.shown.insert(index, value);
    d.shownGiven = true;
}

// ---- editing -------------------------------------------------------------------------------

EditMode Recordset::editMode() const { return data().mode; }

namespace {

// The next identifier of an AUTOINCREMENT table, taken at once so that no
// other connection gets it (and it is never given again).
qint64 reserveIdentifier(Connection& db, const QString& table, const QString& keyColumn)
{
    Transaction tx(db);
    const QVariant seq = db.value("SELECT seq FROM main.sqlite_sequence WHERE name=?", {table});
    const QVariant maxId = db.value("SELECT max(" + quoteName(keyColumn) + ") FROM main." + quoteName(table));
    qint64 next = std::max(seq.isValid() && !lh::IsNull(seq) ? seq.toLongLong() : 0,
                           maxId.isValid() && !lh::IsNull(maxId) ? maxId.toLongLong() : 0) + 1;
    if (seq.isValid())
        db.execute("UPDATE main.sqlite_sequence SET seq=? WHERE name=?", {next, table});
    else
        db.execute("INSERT INTO main.sqlite_sequence(name, seq) VALUES(?, ?)", {table, next});
    tx.commit();
    return next;
}

} // namespace

void Recordset::addNew()
{
    RecordsetData& d = data();
    if (!d.updatable || d.baseIsView)
        raise(ErrReadOnly, kSource);
    d.dropEdit();
    const int n = int(d.fields.size());
    d.buffer = QVariantList(n, lh::Null());
    d.dirty = QList<bool>(n, false);
    // Defaults, evaluated in one statement.
    QStringList exprs;
    QList<int> at;
    for (int i = 0; i < n; ++i)
        if (!d.defaults.at(i).isEmpty()) {
            exprs << d.defaults.at(i);
            at << i;
        }
    if (!exprs.isEmpty()) {
        if (auto r = d.db.row(sqltext::own(QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", "))))) {
            for (int k = 0; k < at.size(); ++k) {
                const int i = at.at(k);
                try {
                    d.buffer[i] = coerceForField(r->value(k), d.fields.at(i).type);
                } catch (const lh::Error&) {
                    d.buffer[i] = r->value(k);
                }
            }
        }
    }
    d.haveNewKey = false;
    if (d.autoIncrement) {
        d.newKey = reserveIdentifier(d.db, d.baseTable, d.keyColumn);
        d.haveNewKey = true;
        for (int i = 0; i < n; ++i)
            if (d.fields.at(i).autoNumber)
                d.buffer[i] = QVariant(qlonglong(d.newKey));
    }
    d.mode = EditMode::AddNew;
    d.notify(RecordsetEvent::EditBegun);
}

void Recordset::edit()
{
    RecordsetData& d = data();
    if (!d.updatable)
        raise(ErrReadOnly, kSource);
    const QVariantList row = d.currentRow();
    // What the clerk was shown before the edit began stays the condition.
    const QHash<int, QVariant> shown = d.shown;
    const bool given = d.shownGiven;
    d.dropEdit();
    d.buffer = row;
    d.original = row;
    d.shown = shown;
    d.shownGiven = given;
    d.editReadBefore = !d.db.inTransaction();
    d.dirty = QList<bool>(row.size(), false);
    d.mode = EditMode::Edit;
    d.notify(RecordsetEvent::EditBegun);
}

void Recordset::update()
{
    RecordsetData& d = data();
    if (d.mode == EditMode::None)
        raise(ErrUpdateWithoutEdit, kSource);
    // Column rules the engine does not keep.
    for (int i = 0; i < d.fields.size(); ++i) {
        const FieldInfo& f = d.fields.at(i);
        if (!f.updatable || f.autoNumber)
            continue;
        const QVariant& v = d.buffer.at(i);
        const QString qualified = d.baseTable + QLatin1Char('.') + f.name;
        if (f.required && lh::IsNull(v) && (d.mode == EditMode::AddNew || d.dirty.at(i)))
            raise(ErrRequired, kSource, qualified);
        if (!f.allowZeroLength && isTextType(f.type) && d.dirty.at(i) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
            raise(ErrZeroLength, kSource, qualified);
    }
    QStringList cols;
    QVariantList params;
    for (int i = 0; i < d.fields.size(); ++i) {
        if (!d.dirty.at(i))
            continue;
        cols << sqltext::quotedName(d.fields.at(i).origin.isEmpty() ? d.fields.at(i).name : d.fields.at(i).origin);
        params << d.buffer.at(i);
    }
    if (d.mode == EditMode::AddNew) {
        if (d.haveNewKey) {
            cols.prepend(sqltext::quotedName(d.keyColumn));
            params.prepend(qlonglong(d.newKey));
        }
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqltext::quotedName(d.baseTable));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(sqltext::quotedName(d.baseTable), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        d.db.execute(sqltext::own(sql), params, d.openedAt);
        const qint64 key = d.haveNewKey ? d.newKey : d.db.lastInsertId();
        // A new row joins the end of the keyset; the row current before stays current.
        d.keys.append(key);
        d.lastModified = QVariant(qlonglong(key));
        d.mode = EditMode::None;
        d.buffer.clear();
        d.dirty.clear();
        d.haveNewKey = false;
        d.invalidate();
        d.notify(RecordsetEvent::EditEnded);
        d.notify(RecordsetEvent::Added, int(d.keys.size()) - 1);
        return;
    }
    // Edit: written only while the row still holds what was shown of it,
    // compared in the write's own transaction.
    const qint64 key = d.keys.at(d.pos);
    if (!cols.isEmpty()) {
        std::optional<SharedWrite::Scope> writing;
        if (!SharedWrite::current())
            writing.emplace(DeclaredWrites::RecordsetUpdate);
        Transaction tx(d.db, d.writes());
        d.checkShown(key);
        QStringList sets;
        for (const QString& c : std::as_const(cols))
            sets << c + QStringLiteral("=?");
        params << d.keyValue(key);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                .arg(sqltext::quotedName(d.baseTable), sets.join(QStringLiteral(", ")),
                                     d.keyColumn == QLatin1String("rowid") ? QStringLiteral("rowid") : sqltext::quotedName(d.keyColumn));
        const qint64 n = d.db.execute(sqltext::own(sql), params, d.openedAt);
        if (n == 0 && !d.baseIsView) {
            d.dropEdit();
            d.invalidate();
            raise(ErrRecordDeleted, kSource);
        }
        tx.commit();
    }
    d.lastModified = QVariant(qlonglong(key));
    d.mode = EditMode::None;
    d.buffer.clear();
    d.dirty.clear();
    d.invalidate();
    d.notify(RecordsetEvent::EditEnded);
    d.notify(RecordsetEvent::Updated, d.pos);
}

void Recordset::cancelUpdate()
{
    RecordsetData& d = data();
    if (d.mode == EditMode::None)
        raise(ErrUpdateWithoutEdit, kSource);
    d.dropEdit();
}

void Recordset::deleteRecord()
{
    RecordsetData& d = data();
    if (!d.updatable || d.baseIsView)
        raise(ErrReadOnly, kSource);
    if (d.mode != EditMode::None)
        d.dropEdit();
    d.requireCurrent();
    const qint64 key = d.keys.at(d.pos);
    qint64 n = 0;
    {
        std::optional<SharedWrite::Scope> writing;
        if (!SharedWrite::current())
            writing.emplace(DeclaredWrites::RecordsetUpdate);
        Transaction tx(d.db, d.writes());
        d.checkShown(key, ShownCheck::Same);
        n = d.db.execute("DELETE FROM " + quoteName(d.baseTable) + " WHERE "
                             + (d.keyColumn == QLatin1String("rowid") ? SqlText("rowid") : quoteName(d.keyColumn)) + "=?",
                         {d.keyValue(key)}, d.openedAt);
        tx.commit();
    }
    const int row = d.pos;
    d.keys.removeAt(row);
    d.currentDeleted = true;
    d.shown.clear();
    d.invalidate();
    d.notify(RecordsetEvent::Deleted, row);
    // A row another workstation deleted first is gone all the same; the
    // caller hears that it was not this delete that took it.
    if (n == 0 && !d.baseIsView)
        raise(ErrRecordDeleted, kSource);
}

// ---- finding -------------------------------------------------------------------------------

namespace {

enum class FindDir { First, Last, Next, Previous };

// The rows (keyset positions) that match, tested in SQL.
QSet<qint64> matchingKeys(RecordsetData& d, const QString& condition, const QVariantList& params)
{
    QString sql = QStringLiteral("SELECT ") + d.keyExpr + QStringLiteral(" FROM ") + d.fromClause + QStringLiteral(" WHERE ");
    if (!d.where.isEmpty())
        sql += QLatin1Char('(') + d.where + QStringLiteral(") AND ");
    sql += QLatin1Char('(') + condition + QLatin1Char(')');
    Statement st(d.db, sqltext::own(sql), d.openedAt);
    st.bindAll(d.params + params);
    QSet<qint64> out;
    while (st.step())
        out.insert(d.keyOf(StatementAccess::handle(st)));
    return out;
}

void find(RecordsetData& d, const QString& condition, const QVariantList& params, FindDir dir)
{
    const int n = int(d.keys.size());
    int start = 0, step = 1;
    switch (dir) {
    case FindDir::First: start = 0; step = 1; break;
    case FindDir::Last: start = n - 1; step = -1; break;
    case FindDir::Next: start = d.currentDeleted ? d.pos : d.pos + 1; step = 1; break;
    case FindDir::Previous: start = d.pos - 1; step = -1; break;
    }
    int found = -1;
    if (!d.materialized) {
        const QSet<qint64> hits = matchingKeys(d, condition, params);
        if (!hits.isEmpty())
            for (int i = start; i >= 0 && i < n; i += step)
                if (hits.contains(d.keys.at(i))) {
                    found = i;
                    break;
                }
    } else if (n > 0 && start >= 0 && start < n) {
        // Rows in memory: test the condition on each row's values.
        QStringList cols;
        for (int i = 0; i < d.fields.size(); ++i)
            cols << QStringLiteral("?%1 AS %2").arg(i + 1).arg(sqltext::quotedName(d.fields.at(i).name));
        Statement st(d.db, sqltext::own(QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE %2").arg(cols.join(QStringLiteral(", ")), condition)),
                     d.openedAt);
        for (int i = start; i >= 0 && i < n; i += step) {
            st.reset();
            // the row's values are ?1..?n; the condition's own "?" follow them
            st.bindAll(d.rows.at(int(d.keys.at(i))) + params);
            if (st.step()) {
                found = i;
                break;
            }
        }
    }
    d.noMatch = found < 0;
    if (found >= 0) {
        d.dropEdit();
        d.pos = found;
        d.moved();
    }
}

} // namespace

namespace {

void findFor(RecordsetData& d, const QString& condition, const QVariantList& params, FindDir dir, const lh::SourceLocation& where)
{
    const StatementOrigin origin(where);
    find(d, condition, params, dir);
}

} // namespace

void Recordset::findFirst(const SqlText& condition, const QVariantList& params, lh::SourceLocation where)
{
    findFor(data(), condition.text(), params, FindDir::First, where);
}
void Recordset::findLast(const SqlText& condition, const QVariantList& params, lh::SourceLocation where)
{
    findFor(data(), condition.text(), params, FindDir::Last, where);
}
void Recordset::findNext(const SqlText& condition, const QVariantList& params, lh::SourceLocation where)
{
    findFor(data(), condition.text(), params, FindDir::Next, where);
}
void Recordset::findPrevious(const SqlText& condition, const QVariantList& params, lh::SourceLocation where)
{
    findFor(data(), condition.text(), params, FindDir::Previous, where);
}
bool Recordset::noMatch() const { return data().noMatch; }

int Recordset::addListener(Listener listener)
{
    RecordsetData& d = data();
    const int id = d.nextListener++;
    d.listeners.emplace(id, std::move(listener));
    return id;
}

void Recordset::removeListener(int id)
{
    if (d_)
        d_->listeners.erase(id);
}

} // namespace lh::db
