#pragma once
// Table, field, index and saved-query definitions: reading them from a
// database, creating tables, adding, renaming and dropping columns, creating
// indexes, rebuilding a table for a change SQLite cannot make in place, and
// saved queries (views).
//
// SQLite lacks some column properties the system's tables are described by. A
// small metadata table, LhFieldInfo, keeps them per table and column: the
// field type (finer than SQLite's storage classes) and text size,
// AllowZeroLength, Required and the attributes.
// Every change made through this header keeps it up to date; a column the
// table has but LhFieldInfo does not know is described from its declared
// type (AllowZeroLength true, Required = NOT NULL). LhFieldInfo also holds
// the key column of a saved query (a view has no row identifier of its own),
// which lets a recordset over the view keep a keyset.
//
// Names: tables, fields and queries are matched without regard to case.
// Index names are global in SQLite, so an index "PARID" of table
// "InterimBills" is stored as "InterimBills_PARID"; indexDefs() gives the
// names back without the prefix.
//
// Text and memo columns are created COLLATE NOCASE; an AutoNumber field is
// INTEGER PRIMARY KEY AUTOINCREMENT (a deleted identifier never comes back).
//
// Temporary tables. A table created with TableDef::temporary is private to
// the connection that made it and gone when it closes (CREATE TEMP TABLE):
// other connections, this workstation's or another's, never see its rows.
// Its name hides a table of the same name in the file for this connection,
// as SQL names resolve, and the functions here follow that rule: tableName,
// tableExists, tableDef, fieldDefs, keyField and recordsets opened by name
// or by a SELECT find the temporary table first. tableNames and tableDefs
// list the file's own tables only. A temporary table keeps no metadata rows
// (its fields are described from their declared types), and its AutoNumber
// is a plain INTEGER PRIMARY KEY: identifiers of a private work table need
// not be kept from coming back.

#include "platform/db/connection.h"
#include "platform/db/values.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace lh::db {

// Field attributes. LhFieldInfo stores these numbers, so they never change.
enum FieldAttribute : int {
    FixedField = 0x1,
    VariableField = 0x2,
    AutoIncrField = 0x10,
    UpdatableField = 0x20,
};

// Table attributes: 0 for an ordinary table; system tables (LhFieldInfo,
// sqlite_sequence) carry SystemObject and are skipped by structure updates.
enum TableAttribute : int {
    SystemObject = int(0x80000002u),
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;               // Text only (characters); 0 means 255
    bool allowZeroLength = true; // Text and Memo
    bool required = false;
    SqlText defaultValue;        // an SQL expression as written after DEFAULT ("0", "'U'"); empty for none
    int attributes = 0;          // AutoIncrField for an AutoNumber
    bool primaryKey = false;     // single-column primary key (an AutoNumber is always one)
    // The column converts nothing written to it (its declared type has no
    // affinity): a value keeps the storage form it comes in, and a write of
    // any column of the row, which rebuilds the row, converts it no more.
    // The field still reads as its type. For Date fields of temporary
    // tables only: a work table copying values from a Date column of the
    // file keeps them exactly as that column holds them, while the file's
    // own tables keep the declared type every workstation reads. Creating
    // a column with it otherwise is refused (ErrInvalidArgument).
    bool keptAsWritten = false;

    bool isAutoNumber() const { return (attributes & AutoIncrField) != 0; }
    static FieldDef autoNumber(const QString& name);
    static FieldDef text(const QString& name, int size, const SqlText& defaultValue = {});
    static FieldDef of(const QString& name, FieldType type, const SqlText& defaultValue = {});
};

struct IndexDef {
    QString name;        // without the table prefix
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool ignoreNulls = false; // kept for callers; SQLite indexes always take Nulls
    bool required = false;
    // A partial index: the rows it holds, an SQL condition over the table's
    // columns as written after WHERE ("RemittalID>0"); empty: every row. A
    // statement can use the index only when its own Where has this
    // condition among its terms, written the same way.
    SqlText where;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    int attributes = 0;
    bool temporary = false; // a temporary table of the connection (see above)

    const FieldDef* field(const QString& name) const; // without regard to case
    FieldDef* field(const QString& name);
};

struct QueryDef {
    QString name;
    SqlText sql;          // the SELECT
    QString keyField;     // column that identifies a row (for keysets); may be empty
    QList<SqlText> triggers; // full CREATE TRIGGER statements on the view (e.g. INSTEAD OF UPDATE)
};

// The metadata table's name.
QString metadataTableName();
// Creates the metadata table when missing.
void ensureMetadata(Connection& db);

// ---- reading -------------------------------------------------------------
// Tables of the database file (not views, not temporary tables), optionally
// with the system tables.
QStringList tableNames(Connection& db, bool includeSystem = false);
// The connection's temporary tables.
QStringList temporaryTableNames(Connection& db);
// The table's name as stored, found without regard to case, a temporary
// table of the connection first; empty when none.
QString tableName(Connection& db, const QString& name);
bool tableExists(Connection& db, const QString& name);
// Whether the name resolves to a temporary table of the connection.
bool isTemporaryTable(Connection& db, const QString& name);
bool fieldExists(Connection& db, const QString& table, const QString& field);
// Full definition; nullopt when there is no such table.
std::optional<TableDef> tableDef(Connection& db, const QString& name);
QList<TableDef> tableDefs(Connection& db, bool includeSystem = false);
// Raise 3078 when the table does not exist.
QList<FieldDef> fieldDefs(Connection& db, const QString& table);
QList<IndexDef> indexDefs(Connection& db, const QString& table);

QStringList queryNames(Connection& db);
bool queryExists(Connection& db, const QString& name);
std::optional<QueryDef> queryDef(Connection& db, const QString& name);
QList<QueryDef> queryDefs(Connection& db);
// The key field recorded for a table or view: a table's INTEGER PRIMARY KEY
// column (empty when it has none), a view's recorded key.
QString keyField(Connection& db, const QString& tableOrView);

// ---- changing ------------------------------------------------------------
// The CREATE TABLE (or CREATE TEMP TABLE) statement for a definition (the
// columns; indexes apart).
SqlText createTableSql(const TableDef& def);
// Creates the table with its indexes and metadata, in one transaction.
// 3010 when it exists. A temporary table is created beside a file table of
// the same name (3010 only when the connection has such a temporary table
// already), without taking the file's write lock.
void createTable(Connection& db, const TableDef& def);
void dropTable(Connection& db, const QString& name);
// Adds a column (ALTER TABLE ADD COLUMN). 3078 no table, 3191 column exists.
void addField(Connection& db, const QString& table, const FieldDef& field);
void renameField(Connection& db, const QString& table, const QString& from, const QString& to);
// Drops a column; rebuilds the table when SQLite cannot drop it in place
// (an indexed column).
void dropField(Connection& db, const QString& table, const QString& field);
// Sets AllowZeroLength, Required and the default of an existing column; a
// changed default rebuilds the table.
void setFieldProperties(Connection& db, const QString& table, const FieldDef& props);
void createIndex(Connection& db, const QString& table, const IndexDef& index);
void dropIndex(Connection& db, const QString& table, const QString& index);
// Rebuilds a table to a new definition inside one transaction: a new table
// is created, rows are copied (each new field from the old field of the
// same name, or from the SQL expression given for it in `sourceExpressions`,
// e.g. {"Name", "substr(\"Name\",1,25)"}), the old table dropped and the new
// one renamed; indexes and metadata follow the new definition. Views that
// read the table keep working. Nothing changes when any step fails.
void rebuildTable(Connection& db, const TableDef& newDef, const QMap<QString, SqlText>& sourceExpressions = {});

// Creates (or replaces) a saved query as a view, with its key and triggers.
void createQuery(Connection& db, const QueryDef& def);
void dropQuery(Connection& db, const QString& name);

} // namespace lh::db
