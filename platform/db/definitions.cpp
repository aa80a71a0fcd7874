#include "platform/db/definitions.h"

#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/variant.h"

#include <QRegularExpression>

namespace lh::db {

namespace {

// Source name passed to every raise in this file.
const QString kSource = QStringLiteral("Data.TableDef");
// Name of the metadata table; ensureMetadata creates it and hasMetadata looks for it in main.
const QString kMeta = QStringLiteral("LhFieldInfo");

// Tables SQLite keeps for itself plus the metadata table, both matched case-insensitively;
// tableNames leaves them out unless asked, and tableDef marks them SystemObject.
bool isSystemTable(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || name.compare(kMeta, Qt::CaseInsensitive) == 0;
}

// Index names in the file are prefixed with their table, e.g. table Orders and index ByDate give
// Orders_ByDate; tableDef strips the prefix back off and dropIndex accepts either form.
QString physicalIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('_') + index;
}

// The condition of a partial index from its CREATE INDEX statement: what
// follows WHERE after the column list (quoted names and texts skipped);
// empty for an index of every row.
QString partialCondition(const QString& createSql)
{
    int depth = 0;
    bool seenList = false;
    for (qsizetype i = 0; i < createSql.size(); ++i) {
        const QChar c = createSql.at(i);
        // A quoted name or text is skipped whole by jumping to its closing character, so brackets
        // or WHERE inside it are never counted; a doubled quote ('') just closes one span and
        // opens the next.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            i = createSql.indexOf(close, i + 1);
            // An unterminated quote gives no condition.
            if (i < 0)
                return QString();
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0 && !seenList) {
            seenList = true;
            const QString rest = createSql.mid(i + 1).trimmed();
            if (!rest.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
                return QString();
            // Drops the five letters of WHERE.
            return rest.mid(5).trimmed();
        }
    }
    return QString();
}

// Builds the DEFAULT clause: nothing for a blank expression, the text as written for a literal or
// keyword default or text already in parentheses, and otherwise the text wrapped in parentheses,
// the form SQLite requires for an expression default. "5" gives " DEFAULT 5"; "date('now')" gives
// " DEFAULT (date('now'))".
QString defaultClause(const SqlText& expr)
{
    const QString e = expr.text().trimmed();
    if (e.isEmpty())
        return QString();
    static const QRegularExpression literal(QStringLiteral(
        "^(?:[-+]?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?|'(?:[^']|'')*'|NULL|TRUE|FALSE|CURRENT_TIMESTAMP|CURRENT_DATE|CURRENT_TIME|\\(.*\\))$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (literal.match(e).hasMatch())
        return QStringLiteral(" DEFAULT ") + e;
    return QStringLiteral(" DEFAULT (") + e + QLatin1Char(')');
}

// A column's definition; one of a file's table (`checkTable`, its name)
// carries the check of its stored form, if it has one (storedforms.h).
QString columnSql(const FieldDef& f, bool singlePrimary, bool temporary, const QString& checkTable)
{
    QString s = sqltext::quotedName(f.name) + QLatin1Char(' ');
    // An AutoNumber column is only the integer key: no type from fieldTypeDeclaration, no
    // collation, default or check. AUTOINCREMENT is left off in a temporary table.
    if (f.isAutoNumber())
        return s + (temporary ? QStringLiteral("INTEGER PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    // A type kept as written is accepted only for a Date field of a temporary table; anything else
    // raises ErrInvalidArgument naming the field.
    if (f.keptAsWritten && (!temporary || f.type != FieldType::Date))
        raise(ErrInvalidArgument, kSource, f.name);
    s += fieldTypeDeclaration(f.type, f.size, f.keptAsWritten);
    // The key goes on the column only when it is the single key column; a key over several columns
    // is added by createTableSql as a table constraint.
    if (f.primaryKey && singlePrimary)
        s += QStringLiteral(" PRIMARY KEY");
    // Text columns compare without regard to case.
    if (isTextType(f.type))
        s += QStringLiteral(" COLLATE NOCASE");
    s += defaultClause(f.defaultValue);
    // Temporary tables carry no stored-form check.
    if (!temporary) {
        const QString check = storedFormConstraint(checkTable, f);
        if (!check.isEmpty())
            s += QLatin1Char(' ') + check;
    }
    return s;
}

void writeMetadata(Connection& db, const QString& table, const FieldDef& f)
{
    // One row per field, replaced on conflict with the (TableName, FieldName) key. Size is the
    // text length, 255 when not positive, and 0 for other types, e.g. Text of size 0 records 255
    // and Long records 0. IsKey is always 0 here; only createQuery sets it.
    db.execute("INSERT OR REPLACE INTO LhFieldInfo (TableName, FieldName, FieldType, Size, AllowZeroLength, "
               "Required, Attributes, IsKey) VALUES (?,?,?,?,?,?,?,0)",
               {table, f.name, int(f.type), f.type == FieldType::Text ? (f.size > 0 ? f.size : 255) : 0,
                f.allowZeroLength, f.required, f.attributes});
}

void raiseNoTable(const QString& name)
{
    raise(ErrTableNotFound, kSource, name);
}

// Runs `fn` with the legacy rename rule on, so that renaming a rebuilt table
// does not re-check views that read it while it is briefly missing.
template <class Fn>
void withLegacyAlter(Connection& db, Fn fn)
{
    db.execute("PRAGMA legacy_alter_table=ON");
    try {
        fn();
    } catch (...) {
        db.execute("PRAGMA legacy_alter_table=OFF");
        throw;
    }
    db.execute("PRAGMA legacy_alter_table=OFF");
}

} // namespace

// ---- FieldDef / TableDef helpers ---------------------------------------------

FieldDef FieldDef::autoNumber(const QString& name)
{
    // An AutoNumber is a Long key that is not required, with AutoIncrField and FixedField set.
    FieldDef f;
    f.name = name;
    f.type = FieldType::Long;
    f.attributes = AutoIncrField | FixedField;
    f.primaryKey = true;
    f.required = false;
    return f;
}

// The size is kept as given; writeMetadata records 255 for a size of 0.
FieldDef FieldDef::text(const QString& name, int size, const SqlText& defaultValue)
{
    FieldDef f;
    f.name = name;
    f.type = FieldType::Text;
    f.size = size;
    f.defaultValue = defaultValue;
    f.attributes = VariableField;
    return f;
}

FieldDef FieldDef::of(const QString& name, FieldType type, const SqlText& defaultValue)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    // Text gets 255 by default, every other type 0; text types are VariableField and the rest
    // FixedField.
    f.size = type == FieldType::Text ? 255 : 0;
    f.defaultValue = defaultValue;
    f.attributes = isTextType(type) ? VariableField : FixedField;
    return f;
}

// Returns the first field whose name matches case-insensitively, or null. The pointer is into
// `fields` and is only good while that list is unchanged.
const FieldDef* TableDef::field(const QString& n) const
{
    for (const FieldDef& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Same lookup, but mutable so callers such as setFieldProperties and createIndex can edit the
// field in place.
FieldDef* TableDef::field(const QString& n)
{
    for (FieldDef& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// ---- metadata -----------------------------------------------------------------

QString metadataTableName()
{
    return kMeta;
}

void ensureMetadata(Connection& db)
{
    // Created only if absent. Both key columns are NOCASE, so fields whose names differ only in
    // case share a row and INSERT OR REPLACE overwrites it.
    db.execute("CREATE TABLE IF NOT EXISTS LhFieldInfo (TableName TEXT NOT NULL COLLATE NOCASE, FieldName TEXT NOT NULL COLLATE NOCASE, "
        "FieldType INTEGER, Size INTEGER, AllowZeroLength INTEGER, Required INTEGER, Attributes INTEGER, IsKey INTEGER DEFAULT 0, "
        "PRIMARY KEY (TableName, FieldName))");
}

namespace {

// Readers call this rather than ensureMetadata so that reading never creates the table.
bool hasMetadata(Connection& db)
{
    return db.value("SELECT count(*) FROM main.sqlite_schema WHERE type='table' AND name='LhFieldInfo'").toInt() > 0;
}

// Where a table name resolves: the connection's temporary table first, then
// the file's, as SQL names resolve.
struct TableAt {
    QString schema; // "temp" or "main"; empty when there is no such table
    QString name;   // as stored

    // The schema's name in SQL.
    SqlText schemaSql() const { return schema == QLatin1String("temp") ? SqlText("temp") : SqlText("main"); }
};

TableAt locateTable(Connection& db, const QString& name)
{
    // The name is unquoted and matched case-insensitively, and the stored spelling is returned;
    // e.g. [orders] finds Orders. Neither schema holding it gives an empty TableAt.
    const QString n = sqltext::unquoteName(name);
    if (const QVariant v = db.value("SELECT name FROM temp.sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE", {n}); v.isValid())
        return {QStringLiteral("temp"), v.toString()};
    if (const QVariant v = db.value("SELECT name FROM main.sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE", {n}); v.isValid())
        return {QStringLiteral("main"), v.toString()};
    return {};
}

} // namespace

// ---- reading ------------------------------------------------------------------

QStringList tableNames(Connection& db, bool includeSystem)
{
    QStringList out;
    // Only tables of main, in sqlite_schema rowid order.
    for (const Row& r : db.rows("SELECT name FROM main.sqlite_schema WHERE type='table' ORDER BY rowid")) {
        const QString n = r.value(0).toString();
        if (includeSystem || !isSystemTable(n))
            out << n;
    }
    return out;
}

QStringList temporaryTableNames(Connection& db)
{
    QStringList out;
    // Every table of the temp schema, with no system filter.
    for (const Row& r : db.rows("SELECT name FROM temp.sqlite_schema WHERE type='table' ORDER BY rowid"))
        out << r.value(0).toString();
    return out;
}

QString tableName(Connection& db, const QString& name)
{
    return locateTable(db, name).name;
}

bool isTemporaryTable(Connection& db, const QString& name)
{
    // True only when the name resolves to the temp schema first; a temporary table hides a file
    // table of the same name.
    return locateTable(db, name).schema == QLatin1String("temp");
}

bool tableExists(Connection& db, const QString& name)
{
    return !tableName(db, name).isEmpty();
}

bool fieldExists(Connection& db, const QString& table, const QString& field)
{
    const TableAt t = locateTable(db, table);
    if (t.name.isEmpty())
        return false;
    return db.value("SELECT count(*) FROM pragma_table_info(?, ?) WHERE name=? COLLATE NOCASE",
                    {t.name, t.schema, sqltext::unquoteName(field)}).toInt() > 0;
}

// For a table the key is its single INTEGER primary-key column; a key over several columns or of
// another type gives an empty result. A name that is no table is looked up as a view in
// LhFieldInfo, where createQuery stores its key with IsKey=1.
QString keyField(Connection& db, const QString& tableOrView)
{
    const TableAt t = locateTable(db, tableOrView);
    if (!t.name.isEmpty()) {
        const QList<Row> pk = db.rows("SELECT name, type FROM pragma_table_info(?, ?) WHERE pk>0", {t.name, t.schema});
        if (pk.size() == 1 && pk.first().value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            return pk.first().value(0).toString();
        return QString();
    }
    if (!hasMetadata(db))
        return QString();
    const QVariant k = db.value("SELECT FieldName FROM LhFieldInfo WHERE TableName=? AND IsKey=1",
                                {sqltext::unquoteName(tableOrView)});
    return k.isValid() ? k.toString() : QString();
}

std::optional<TableDef> tableDef(Connection& db, const QString& name)
{
    const TableAt at = locateTable(db, name);
    const QString& t = at.name;
    if (t.isEmpty())
        return std::nullopt;
    TableDef def;
    def.name = t;
    def.temporary = at.schema == QLatin1String("temp");
    def.attributes = isSystemTable(t) ? SystemObject : 0;
    // A temporary table keeps no metadata; its integer key counts up as an AutoNumber does.
    const bool meta = !def.temporary && hasMetadata(db);
    const QString createSql = db.value(SqlText("SELECT sql FROM %1.sqlite_schema WHERE type='table' AND name=?").arg(at.schemaSql()),
                                       {t}).toString();
    // A file table counts as AutoNumber only when its CREATE text contains AUTOINCREMENT.
    const bool autoinc = def.temporary || createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    const QList<Row> cols = db.rows(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?) ORDER BY cid", {t, at.schema});
    // Counts key columns first, so primaryKey is set on a field only when the key has exactly one
    // column; a key over several columns shows up only as the PrimaryKey index read below.
    int pkCount = 0;
    for (const Row& c : cols)
        if (c.value(4).toInt() > 0)
            ++pkCount;
    QString integerKey;
    for (const Row& c : cols) {
        FieldDef f;
        f.name = c.value(0).toString();
        int size = 0;
        // fieldTypeOf maps the declared type to a FieldType and also yields its size and whether
        // the type is kept as written.
        f.type = fieldTypeOf(c.value(1).toString(), &size, &f.keptAsWritten);
        f.size = size;
        f.required = c.value(2).toInt() != 0;
        // The default is kept as the text SQLite stored for it; a null default gives an empty
        // SqlText.
        f.defaultValue = lh::IsNull(c.value(3)) ? SqlText() : sqltext::own(c.value(3).toString());
        f.primaryKey = pkCount == 1 && c.value(4).toInt() > 0;
        f.attributes = isTextType(f.type) ? VariableField : FixedField;
        // Only a single INTEGER key column is recorded as integerKey, and it gets AutoIncrField
        // only when autoinc holds.
        if (f.primaryKey && c.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            integerKey = f.name;
            if (autoinc)
                f.attributes |= AutoIncrField;
        }
        // A metadata column overrides what was read only when it is not null; a FieldType of 0 is
        // ignored so the declared type stands.
        if (meta) {
            if (auto m = db.row("SELECT FieldType, Size, AllowZeroLength, Required, Attributes FROM LhFieldInfo "
                                "WHERE TableName=? AND FieldName=?", {t, f.name})) {
                if (!lh::IsNull(m->value(0)) && m->value(0).toInt() != 0)
                    f.type = FieldType(m->value(0).toInt());
                if (!lh::IsNull(m->value(1)))
                    f.size = m->value(1).toInt();
                if (!lh::IsNull(m->value(2)))
                    f.allowZeroLength = m->value(2).toBool();
                if (!lh::IsNull(m->value(3)))
                    f.required = m->value(3).toBool();
                if (!lh::IsNull(m->value(4)))
                    f.attributes = m->value(4).toInt();
            }
        }
        def.fields << f;
    }
    if (!integerKey.isEmpty()) {
        IndexDef pk;
        pk.name = QStringLiteral("PrimaryKey");
        pk.fields = {integerKey};
        pk.primary = pk.unique = pk.required = true;
        def.indexes << pk;
    }
    for (const Row& ix : db.rows("SELECT name, \"unique\", origin FROM pragma_index_list(?, ?) ORDER BY seq", {t, at.schema})) {
        IndexDef idx;
        const QString phys = ix.value(0).toString();
        const QString origin = ix.value(2).toString();
        idx.unique = ix.value(1).toInt() != 0;
        idx.primary = origin == QLatin1String("pk");
        if (idx.primary)
            idx.name = QStringLiteral("PrimaryKey");
        else if (phys.startsWith(t + QLatin1Char('_'), Qt::CaseInsensitive))
            idx.name = phys.mid(t.size() + 1);
        else
            idx.name = phys;
        idx.required = idx.primary;
        for (const Row& c : db.rows("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno", {phys, at.schema}))
            idx.fields << c.value(0).toString();
        // Only non-key indexes are read for a partial condition; an index SQLite made itself has
        // no stored sql, which gives an empty text and so no condition.
        if (!idx.primary)
            idx.where = sqltext::own(partialCondition(
                db.value(SqlText("SELECT sql FROM %1.sqlite_schema WHERE type='index' AND name=?").arg(at.schemaSql()), {phys})
                    .toString()));
        def.indexes << idx;
    }
    return def;
}

QList<TableDef> tableDefs(Connection& db, bool includeSystem)
{
    QList<TableDef> out;
    for (const QString& n : tableNames(db, includeSystem))
        if (auto d = tableDef(db, n))
            out << *d;
    return out;
}

QList<FieldDef> fieldDefs(Connection& db, const QString& table)
{
    auto d = tableDef(db, table);
    // Raises ErrTableNotFound when the name resolves to no table.
    if (!d)
        raiseNoTable(table);
    return d->fields;
}

QList<IndexDef> indexDefs(Connection& db, const QString& table)
{
    auto d = tableDef(db, table);
    // Raises ErrTableNotFound when the name resolves to no table.
    if (!d)
        raiseNoTable(table);
    return d->indexes;
}

QStringList queryNames(Connection& db)
{
    QStringList out;
    for (const Row& r : db.rows("SELECT name FROM sqlite_schema WHERE type='view' ORDER BY rowid"))
        out << r.value(0).toString();
    return out;
}

bool queryExists(Connection& db, const QString& name)
{
    return db.value("SELECT count(*) FROM sqlite_schema WHERE type='view' AND name=? COLLATE NOCASE",
                    {sqltext::unquoteName(name)}).toInt() > 0;
}

std::optional<QueryDef> queryDef(Connection& db, const QString& name)
{
    auto r = db.row("SELECT name, sql FROM sqlite_schema WHERE type='view' AND name=? COLLATE NOCASE",
                    {sqltext::unquoteName(name)});
    if (!r)
        return std::nullopt;
    QueryDef q;
    q.name = r->value(0).toString();
    // Strips CREATE [TEMP] VIEW [IF NOT EXISTS] name [(columns)] AS and keeps the SELECT, e.g.
    // CREATE VIEW "v" AS SELECT 1 gives SELECT 1; when the pattern does not match, the whole
    // statement is kept.
    static const QRegularExpression re(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP\\w*\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                       "(?:\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|\\S+)\\s*(?:\\([^)]*\\)\\s*)?AS\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(r->value(1).toString());
    q.sql = sqltext::own(m.hasMatch() ? m.captured(1).trimmed() : r->value(1).toString());
    q.keyField = keyField(db, q.name);
    // Triggers on the view are kept as full CREATE TRIGGER statements, in rowid order, so
    // createQuery can run them again as they are.
    for (const Row& t : db.rows("SELECT sql FROM sqlite_schema WHERE type='trigger' AND tbl_name=? ORDER BY rowid", {q.name}))
        q.triggers << sqltext::own(t.value(0).toString());
    return q;
}

QList<QueryDef> queryDefs(Connection& db)
{
    QList<QueryDef> out;
    for (const QString& n : queryNames(db))
        if (auto q = queryDef(db, n))
            out << *q;
    return out;
}

// ---- changing ------------------------------------------------------------------

namespace {

// The CREATE TABLE statement, each column's check named after `checkTable`
// (a table rebuilt is made under another name first).
QString createTableSql(const TableDef& def, const QString& checkTable)
{
    // The key columns come from the last index marked primary.
    QStringList pkFields;
    for (const IndexDef& ix : def.indexes)
        if (ix.primary)
            pkFields = ix.fields;
    // singles counts fields flagged as key or AutoNumber.
    int singles = 0;
    for (const FieldDef& f : def.fields)
        if (f.primaryKey || f.isAutoNumber())
            ++singles;
    const bool singlePrimary = singles == 1;
    bool pkInColumns = false;
    QStringList parts;
    for (const FieldDef& f : def.fields) {
        FieldDef g = f;
        // With no flagged field, the one column of a single-column PrimaryKey index is promoted so
        // its key is written on the column.
        if (pkFields.size() == 1 && pkFields.first().compare(f.name, Qt::CaseInsensitive) == 0 && singles == 0)
            g.primaryKey = true;
        // A column may carry PRIMARY KEY when exactly one field is flagged or the promoted column
        // is the only key column.
        parts << columnSql(g, singlePrimary || (singles == 0 && pkFields.size() == 1), def.temporary, checkTable);
        if (g.primaryKey || g.isAutoNumber())
            pkInColumns = true;
    }
    // A key over several columns becomes a table constraint, but only when no field is flagged as
    // key or AutoNumber. E.g. key fields A and B give PRIMARY KEY ("A", "B") after the columns.
    if (!pkInColumns && pkFields.size() > 1) {
        QStringList q;
        for (const QString& f : std::as_const(pkFields))
            q << sqltext::quotedName(f);
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(q.join(QStringLiteral(", ")));
    }
    return (def.temporary ? QStringLiteral("CREATE TEMP TABLE %1 (%2)") : QStringLiteral("CREATE TABLE %1 (%2)"))
        .arg(sqltext::quotedName(def.name), parts.join(QStringLiteral(", ")));
}

} // namespace

SqlText createTableSql(const TableDef& def)
{
    // Checks are named after the table itself, since nothing is renamed here.
    return sqltext::own(createTableSql(def, def.name));
}

namespace {

void createIndexes(Connection& db, const TableDef& def)
{
    for (const IndexDef& ix : def.indexes) {
        // A primary index is already part of CREATE TABLE.
        if (ix.primary)
            continue;
        QStringList cols;
        for (const QString& f : ix.fields)
            cols << sqltext::quotedName(f);
        const QString where = ix.where.text().trimmed();
        // Each index is created under its physical name (table_index), with the partial condition
        // appended when there is one.
        db.execute(sqltext::own(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
                                    .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                         sqltext::quotedName(physicalIndexName(def.name, ix.name)), sqltext::quotedName(def.name),
                                         cols.join(QStringLiteral(", ")), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)));
    }
}

} // namespace

void createTable(Connection& db, const TableDef& def)
{
    // A blank name or a table with no fields raises ErrInvalidArgument.
    if (def.name.trimmed().isEmpty() || def.fields.isEmpty())
        raise(ErrInvalidArgument, kSource);
    if (def.temporary) {
        // Only the temp schema is checked, so a temporary table may shadow a file table of the
        // same name; no metadata is written for it.
        if (isTemporaryTable(db, def.name))
            raise(ErrTableExists, kSource, def.name);
        // Only the connection's temporary store changes: a savepoint, not
        // BEGIN IMMEDIATE, so no other workstation waits for it.
        db.execute("SAVEPOINT lh_temp_table");
        try {
            db.execute(createTableSql(def));
            createIndexes(db, def);
        } catch (...) {
            // The savepoint is both rolled back and released so it does not stay open after a
            // failure.
            db.execute("ROLLBACK TO lh_temp_table");
            db.execute("RELEASE lh_temp_table");
            throw;
        }
        db.execute("RELEASE lh_temp_table");
        return;
    }
    // A file table may not share its name with any table that resolves, temporary ones included,
    // or with a view.
    if (tableExists(db, def.name) || queryExists(db, def.name))
        raise(ErrTableExists, kSource, def.name);
    Transaction tx(db);
    ensureMetadata(db);
    db.execute(createTableSql(def));
    // Clears stale metadata rows left under this name before writing one row per field.
    db.execute("DELETE FROM LhFieldInfo WHERE TableName=?", {def.name});
    for (const FieldDef& f : def.fields)
        writeMetadata(db, def.name, f);
    createIndexes(db, def);
    tx.commit();
}

void dropTable(Connection& db, const QString& name)
{
    const TableAt at = locateTable(db, name);
    const QString& t = at.name;
    if (t.isEmpty())
        raiseNoTable(name);
    // A temporary table has no metadata and is dropped without a transaction.
    if (at.schema == QLatin1String("temp")) {
        db.execute("DROP TABLE temp." + quoteName(t));
        return;
    }
    Transaction tx(db);
    db.execute("DROP TABLE " + quoteName(t));
    // Removes the table's metadata rows only when LhFieldInfo exists.
    if (hasMetadata(db))
        db.execute("DELETE FROM LhFieldInfo WHERE TableName=?", {t});
    tx.commit();
}

void addField(Connection& db, const QString& table, const FieldDef& field)
{
    const QString t = tableName(db, table);
    if (t.isEmpty())
        raiseNoTable(table);
    if (fieldExists(db, t, field.name))
        raise(ErrDuplicateField, kSource);
    // AutoNumber and key fields are refused, since ADD COLUMN cannot add a PRIMARY KEY column.
    if (field.isAutoNumber() || field.primaryKey)
        raise(ErrNotSupported, kSource);
    Transaction tx(db);
    ensureMetadata(db);
    // The stored-form check is named after the table being changed.
    db.execute("ALTER TABLE " + quoteName(t) + " ADD COLUMN " + sqltext::own(columnSql(field, false, false, t)));
    writeMetadata(db, t, field);
    tx.commit();
}

void renameField(Connection& db, const QString& table, const QString& from, const QString& to)
{
    const QString t = tableName(db, table);
    if (t.isEmpty())
        raiseNoTable(table);
    if (!fieldExists(db, t, from))
        raise(ErrItemNotFound, kSource);
    Transaction tx(db);
    // Renames the metadata row in the same transaction so it still matches the column.
    db.execute("ALTER TABLE " + quoteName(t) + " RENAME COLUMN " + quoteName(from) + " TO " + quoteName(to));
    if (hasMetadata(db))
        db.execute("UPDATE LhFieldInfo SET FieldName=? WHERE TableName=? AND FieldName=?", {to, t, from});
    tx.commit();
}

void dropField(Connection& db, const QString& table, const QString& field)
{
    auto def = tableDef(db, table);
    if (!def)
        raiseNoTable(table);
    const FieldDef* f = def->field(field);
    if (!f)
        raise(ErrItemNotFound, kSource);
    const QString fname = f->name;
    // A column is indexed if it is the key or appears in any index; SQLite refuses DROP COLUMN on
    // such a column.
    bool indexed = f->primaryKey;
    for (const IndexDef& ix : def->indexes)
        for (const QString& c : ix.fields)
            if (c.compare(fname, Qt::CaseInsensitive) == 0)
                indexed = true;
    if (!indexed) {
        Transaction tx(db);
        db.execute("ALTER TABLE " + quoteName(def->name) + " DROP COLUMN " + quoteName(fname));
        if (hasMetadata(db))
            db.execute("DELETE FROM LhFieldInfo WHERE TableName=? AND FieldName=?", {def->name, fname});
        tx.commit();
        return;
    }
    // Indexed columns need a rebuild: the field goes, and so does every index that uses it, e.g.
    // dropping B from an index on (A, B) drops that whole index.
    TableDef next = *def;
    next.fields.removeIf([&](const FieldDef& x) { return x.name.compare(fname, Qt::CaseInsensitive) == 0; });
    next.indexes.removeIf([&](const IndexDef& ix) {
        for (const QString& c : ix.fields)
            if (c.compare(fname, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
    rebuildTable(db, next);
}

void setFieldProperties(Connection& db, const QString& table, const FieldDef& props)
{
    auto def = tableDef(db, table);
    if (!def)
        raiseNoTable(table);
    FieldDef* f = def->field(props.name);
    if (!f)
        raise(ErrItemNotFound, kSource);
    // Only allowZeroLength, required and the default are taken from props; the type and size of
    // the stored field stay as read. Defaults are compared after trimming.
    const bool defaultChanged = f->defaultValue.text().trimmed() != props.defaultValue.text().trimmed();
    f->allowZeroLength = props.allowZeroLength;
    f->required = props.required;
    // SQLite cannot change a column's default in place, so a new default means rebuilding the
    // table.
    if (defaultChanged) {
        f->defaultValue = props.defaultValue;
        rebuildTable(db, *def);
        return;
    }
    // Otherwise only the field's LhFieldInfo row is rewritten and the table itself is left as it
    // is.
    Transaction tx(db);
    ensureMetadata(db);
    writeMetadata(db, def->name, *f);
    tx.commit();
}

void createIndex(Connection& db, const QString& table, const IndexDef& index)
{
    auto def = tableDef(db, table);
    if (!def)
        raiseNoTable(table);
    // A name already used (case-insensitively) or a second primary index raises ErrIndexExists,
    // and any unknown column raises ErrItemNotFound.
    for (const IndexDef& ix : def->indexes)
        if (ix.name.compare(index.name, Qt::CaseInsensitive) == 0 || (ix.primary && index.primary))
            raise(ErrIndexExists, kSource);
    for (const QString& c : index.fields)
        if (!def->field(c))
            raise(ErrItemNotFound, kSource);
    // A primary key can only be set by rebuilding; a single column is also flagged so
    // createTableSql writes the key on that column.
    if (index.primary) {
        def->indexes << index;
        if (index.fields.size() == 1)
            def->field(index.fields.first())->primaryKey = true;
        rebuildTable(db, *def);
        return;
    }
    // A TableDef holding only the name and the new index gives it the same physical naming
    // createIndexes uses.
    TableDef one;
    one.name = def->name;
    one.indexes << index;
    createIndexes(db, one);
}

void dropIndex(Connection& db, const QString& table, const QString& index)
{
    const QString t = tableName(db, table);
    if (t.isEmpty())
        raiseNoTable(table);
    // Accepts either the logical or the physical name: index ByDate on Orders matches
    // Orders_ByDate or ByDate, and the stored name found is the one dropped.
    QString phys = physicalIndexName(t, index);
    const QVariant found = db.value("SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=? AND "
                                    "(name=? COLLATE NOCASE OR name=? COLLATE NOCASE)",
                                    {t, phys, index});
    if (!found.isValid())
        raise(ErrItemNotFound, kSource);
    db.execute("DROP INDEX " + quoteName(found.toString()));
}

void rebuildTable(Connection& db, const TableDef& newDef, const QMap<QString, SqlText>& sourceExpressions)
{
    // The old definition is read fresh, and the target takes the stored spelling of the name.
    auto old = tableDef(db, newDef.name);
    if (!old)
        raiseNoTable(newDef.name);
    const QString name = old->name;
    TableDef target = newDef;
    target.name = name;
    const QString tmp = QStringLiteral("lh_rebuild_") + name;
    withLegacyAlter(db, [&] {
        Transaction tx(db);
        ensureMetadata(db);
        // The copy carries the checks of the stored forms: the rows of a
        // table an earlier release made come to their forms first.
        if (!old->temporary)
            bringToStoredForms(db, name);
        // The AUTOINCREMENT counter is saved first because dropping the table removes its
        // sqlite_sequence row.
        const QVariant seq = db.value("SELECT seq FROM sqlite_sequence WHERE name=?", {name});
        TableDef t = target;
        t.name = tmp;
        // The copy is made as lh_rebuild_<name>, but its checks are named after the final name it
        // takes on the rename.
        db.execute(sqltext::own(createTableSql(t, name)));
        QStringList cols, exprs;
        // Each column is filled from a matching entry of sourceExpressions (last case-insensitive
        // match wins), else from the old column of the same name; a new column with neither is
        // left out and takes its default.
        for (const FieldDef& f : target.fields) {
            QString expr;
            for (auto it = sourceExpressions.begin(); it != sourceExpressions.end(); ++it)
                if (it.key().compare(f.name, Qt::CaseInsensitive) == 0)
                    expr = it.value().text();
            if (expr.isEmpty())
                if (const FieldDef* o = old->field(f.name))
                    expr = sqltext::quotedName(o->name);
            if (expr.isEmpty())
                continue;
            cols << sqltext::quotedName(f.name);
            exprs << expr;
        }
        // With no column to copy the new table stays empty.
        if (!cols.isEmpty())
            db.execute(sqltext::own(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                                        .arg(sqltext::quotedName(tmp), cols.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")),
                                             sqltext::quotedName(name))));
        // Dropping the old table also drops its indexes, so they are created again after the
        // rename under the final name.
        db.execute("DROP TABLE " + quoteName(name));
        db.execute("ALTER TABLE " + quoteName(tmp) + " RENAME TO " + quoteName(name));
        // The counter is restored with max so it never goes back below ids already issued, or
        // inserted when the table has no sqlite_sequence row after the copy.
        if (seq.isValid() && !lh::IsNull(seq)) {
            const QVariant now = db.value("SELECT seq FROM sqlite_sequence WHERE name=?", {name});
            if (now.isValid())
                db.execute("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE name=?", {seq, name});
            else
                db.execute("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)", {name, seq});
        }
        // Metadata is written fresh from the target's fields.
        db.execute("DELETE FROM LhFieldInfo WHERE TableName=?", {name});
        for (const FieldDef& f : target.fields)
            writeMetadata(db, name, f);
        createIndexes(db, target);
        tx.commit();
    });
}

void createQuery(Connection& db, const QueryDef& def)
{
    // A blank name or blank SQL raises ErrInvalidArgument, and a table of that name raises
    // ErrTableExists.
    if (def.name.trimmed().isEmpty() || def.sql.text().trimmed().isEmpty())
        raise(ErrInvalidArgument, kSource);
    if (tableExists(db, def.name))
        raise(ErrTableExists, kSource, def.name);
    Transaction tx(db);
    ensureMetadata(db);
    // An existing view of the same name is replaced: it is dropped along with its metadata rows.
    if (auto old = queryDef(db, def.name)) {
        db.execute("DROP VIEW " + quoteName(old->name));
        db.execute("DELETE FROM LhFieldInfo WHERE TableName=?", {old->name});
    }
    // Any trailing terminator is stripped so the text fits after AS.
    db.execute("CREATE VIEW " + quoteName(def.name) + " AS " + sqltext::own(sqltext::stripTerminator(def.sql.text())));
    // Trigger statements are run as scripts, in the order given, after the view exists.
    for (const SqlText& trig : def.triggers)
        db.executeScript(trig);
    // The key is kept as a metadata row with IsKey=1 and no other values, where keyField finds it.
    if (!def.keyField.isEmpty())
        db.execute("INSERT OR REPLACE INTO LhFieldInfo (TableName, FieldName, IsKey) VALUES (?,?,1)",
                   {def.name, def.keyField});
    tx.commit();
}

void dropQuery(Connection& db, const QString& name)
{
    auto q = queryDef(db, name);
    // A name that is not a view raises ErrItemNotFound.
    if (!q)
        raise(ErrItemNotFound, kSource);
    Transaction tx(db);
    db.execute("DROP VIEW " + quoteName(q->name));
    if (hasMetadata(db))
        db.execute("DELETE FROM LhFieldInfo WHERE TableName=?", {q->name});
    tx.commit();
}

} // namespace lh::db
