#include "platform/db/storedforms.h"

#include "platform/db/connection_p.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/statementwatch.h"
#include "platform/runtime/variant.h"

#include <QRegularExpression>

namespace lh::db {

namespace {

const QString kSource = QStringLiteral("Data.StoredForms");

// Rows read and written at a time: the scan is not kept open while the
// rows it found are written.
constexpr int kBatch = 2000;

// A table of the file, by its name as stored: the file's own, also where
// a connection's temporary table of that name hides it from SQL names.
QString fileTable(Connection& db, const QString& table)
{
    const QVariant stored = db.value("SELECT name FROM main.sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE",
                                     {table});
    if (!stored.isValid())
        raise(ErrTableNotFound, kSource, table);
    return stored.toString();
}

SqlText qualified(const QString& table) { return "main." + quoteName(table); }

// The stored forms' home as its terms name it.
SqlText storedFormsHome() { return sqltext::own(kStoredFormsHome.toString()); }

// A column with a stored form, by its field type (as the metadata keeps
// it, else as declared; definitions.h), from its name, its declared type
// and the metadata's type (0 or Null: none); nullopt for another column.
std::optional<FieldDef> formColumn(const Row& r, int at)
{
    FieldDef f;
    f.name = r.value(at).toString();
    f.type = fieldTypeOf(r.value(at + 1).toString(), nullptr, &f.keptAsWritten);
    if (const int stored = r.value(at + 2).toInt(); stored != 0)
        f.type = FieldType(stored);
    if (!hasStoredForm(f.type) || f.keptAsWritten)
        return std::nullopt;
    return f;
}

bool hasMetadata(Connection& db)
{
    return db.value("SELECT count(*) FROM main.sqlite_schema WHERE type='table' AND name=?", {metadataTableName()})
               .toInt() > 0;
}

// The columns of the file's table that have a stored form.
QList<FieldDef> formColumns(Connection& db, const QString& table)
{
    const QList<Row> rows = db.rows(
        hasMetadata(db) ? SqlText("SELECT p.name, p.type, m.FieldType FROM pragma_table_info(?1, 'main') p "
                                  "LEFT JOIN main.LhFieldInfo m ON m.TableName=?1 AND m.FieldName=p.name ORDER BY p.cid")
                        : SqlText("SELECT name, type, Null FROM pragma_table_info(?1, 'main') ORDER BY cid"),
        {table});
    QList<FieldDef> out;
    for (const Row& r : rows)
        if (const std::optional<FieldDef> f = formColumn(r, 0))
            out << *f;
    return out;
}

// Whether the definition carries the check of each column, as this release writes it.
bool keepsForms(const QString& table, const QString& sql, const QList<FieldDef>& columns)
{
    for (const FieldDef& f : columns)
        if (!sql.contains(storedFormConstraint(table, f)))
            return false;
    return true;
}

QString definitionOf(Connection& db, const QString& table)
{
    return db.value("SELECT sql FROM main.sqlite_schema WHERE type='table' AND name=?", {table}).toString();
}

QString kindName(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("a flag");
    case FieldType::Date: return QStringLiteral("a date");
    default: return QStringLiteral("an amount");
    }
}

// Where a value lies, in words: "The table PaymentPeriods holds the value
// '0000-04-30 00:00:00' in its column DiscountEnd, in the row whose ID is 3".
QString placeOf(Connection& db, const QString& table, const FieldDef& field, qint64 rowid)
{
    // The value as SQL writes it, a term of the stored forms' own (see writeStoredForms).
    const SqlText quoted = homeTerm(storedFormsHome(), "quote(" + quoteName(field.name) + ")");
    const QString value = db.value("SELECT " + quoted + " FROM " + qualified(table) + " WHERE rowid=?", {rowid}).toString();
    const QList<Row> keys = db.rows("SELECT name FROM pragma_table_info(?, 'main') WHERE pk>0 AND type LIKE 'INTEGER'", {table});
    const QString key = keys.size() == 1 ? keys.first().value(0).toString() : QString();
    const QString row = key.isEmpty() ? QStringLiteral("row %1").arg(rowid) : QStringLiteral("the row whose %1 is %2").arg(key).arg(rowid);
    return QStringLiteral("The table %1 holds the value %2 in its column %3, in %4").arg(table, value, field.name, row);
}

[[noreturn]] void raiseNoReading(Connection& db, const QString& table, const FieldDef& field, qint64 rowid)
{
    throw dbError(ErrNoReading, kSource,
                  QStringLiteral("%1: it cannot be read as %2 (%3). Nothing in the database was changed. Mend the value (the "
                                 "README says how) and start the program again.")
                      .arg(placeOf(db, table, field, rowid), kindName(field.type), storedFormRule(field.type)));
}

// The check a release before this one wrote for the column, which this
// release's replaces: the date's, which took the year 0000.
QString supersededConstraint(const QString& table, const FieldDef& field)
{
    if (field.type != FieldType::Date || field.keptAsWritten)
        return QString();
    const QString c = sqltext::quotedName(field.name);
    return QStringLiteral("CONSTRAINT %1 CHECK (datetime(%2,'+0 days') IS %2)")
        .arg(sqltext::quotedName(table + QLatin1Char('.') + field.name +
                       QStringLiteral(": a date is the text YYYY-MM-DD HH:MM:SS of a day and time or Null")),
             c);
}

// Writes every value of `columns` that is not in its stored form in it,
// row by row, in order of the rows.
void writeStoredForms(Connection& db, const QString& table, const QList<FieldDef>& columns, const StoredFormProgress& progress)
{
    QStringList names, outside, sets;
    for (const FieldDef& f : columns) {
        const QString c = sqltext::quotedName(f.name);
        names << c;
        // Marked as the stored forms' own term: it asks what a value is made
        // of, as the file's check does, not what state it holds (the test
        // programs' watch of state reads passes it, as a definition).
        outside << QStringLiteral("NOT (%1)").arg(homeTerm(storedFormsHome(), sqltext::own(storedFormSql(f.type, c))).text());
        sets << c + QStringLiteral("=?");
    }
    const QString t = qualified(table).text();
    const qint64 last = db.value("SELECT max(rowid) FROM " + qualified(table)).toLongLong();
    // Each value is taken as stored and read here as the program reads it
    // (storedFormOf), whatever column it lies in: the data layer's own
    // reading of rows as stored, a state column among them.
    Statement scan = [&] {
        const RowsAsStored asStored;
        return Statement(db, sqltext::own(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid>? AND (%3) ORDER BY rowid LIMIT %4")
                                              .arg(names.join(QStringLiteral(", ")), t, outside.join(QStringLiteral(" OR ")))
                                              .arg(kBatch)));
    }();
    Statement write(db, sqltext::own(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(t, sets.join(QStringLiteral(", ")))));
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        QList<std::pair<qint64, QVariantList>> found;
        scan.bind(1, after);
        while (scan.step()) {
            const qint64 rowid = scan.integerAt(0);
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i) {
                const std::optional<QVariant> v = storedFormOf(columns.at(i).type, scan.storedAt(i + 1));
                if (!v) {
                    scan.reset();
                    raiseNoReading(db, table, columns.at(i), rowid);
                }
                values << *v;
            }
            found.append({rowid, values});
        }
        scan.reset();
        for (const auto& [rowid, values] : std::as_const(found)) {
            write.bindAll(values);
            write.bind(int(values.size()) + 1, rowid);
            write.exec();
        }
        const bool end = found.size() < kBatch;
        if (progress)
            progress(end ? last : found.last().first, last);
        if (end)
            return;
        after = found.last().first;
    }
}

} // namespace

QString storedFormConstraint(const QString& table, const FieldDef& field)
{
    if (!hasStoredForm(field.type) || field.keptAsWritten)
        return QString();
    return QStringLiteral("CONSTRAINT %1 CHECK (%2)")
        .arg(sqltext::quotedName(table + QLatin1Char('.') + field.name + QStringLiteral(": ") + storedFormRule(field.type)),
             storedFormSql(field.type, sqltext::quotedName(field.name)));
}

bool keepsStoredForms(Connection& db, const QString& table)
{
    const QString name = fileTable(db, table);
    return keepsForms(name, definitionOf(db, name), formColumns(db, name));
}

QStringList tablesWithoutStoredForms(Connection& db, const QStringList& tables)
{
    // Every table's definition and columns in one statement: the door asks
    // this at each opening of the file (measured on a county's file, about
    // 4 ms beside the opening's 1 ms; four statements per table took 7).
    const bool meta = hasMetadata(db);
    const QList<Row> rows = db.rows(
        SqlText("SELECT m.name, m.sql, p.name, p.type, %1 FROM main.sqlite_schema m JOIN pragma_table_info(m.name, 'main') p "
                "%2 WHERE m.type='table' ORDER BY m.rowid, p.cid")
            .arg(meta ? SqlText("i.FieldType") : SqlText("Null"),
                 meta ? SqlText("LEFT JOIN main.LhFieldInfo i ON i.TableName=m.name AND i.FieldName=p.name") : SqlText()));
    QStringList out;
    for (qsizetype i = 0; i < rows.size();) {
        const QString name = rows.at(i).value(0).toString(), sql = rows.at(i).value(1).toString();
        QList<FieldDef> columns;
        for (; i < rows.size() && rows.at(i).value(0).toString() == name; ++i)
            if (const std::optional<FieldDef> f = formColumn(rows.at(i), 2))
                columns << *f;
        if (tables.contains(name, Qt::CaseInsensitive) && !keepsForms(name, sql, columns))
            out << name;
    }
    return out;
}

void bringToStoredForms(Connection& db, const QString& table, const StoredFormProgress& progress)
{
    const QString name = fileTable(db, table);
    const QString sql = definitionOf(db, name);
    QList<FieldDef> missing;
    QString checked = sql;
    QStringList added;
    for (const FieldDef& f : formColumns(db, name)) {
        const QString clause = storedFormConstraint(name, f);
        if (sql.contains(clause))
            continue;
        missing << f;
        // An earlier check of the column gives way where it stands (a
        // column's own or after the columns); a new one closes the list.
        if (const QString earlier = supersededConstraint(name, f); !earlier.isEmpty() && checked.contains(earlier))
            checked.replace(earlier, clause);
        else
            added << clause;
    }
    if (missing.isEmpty())
        return;
    const SharedWrite::Scope writing(DeclaredWrites::BringToStoredForms);
    Transaction tx(db);
    writeStoredForms(db, name, missing, progress);
    if (!added.isEmpty()) {
        // The checks close the column list: before the definition's last ")".
        const qsizetype close = checked.lastIndexOf(QLatin1Char(')'));
        if (close < 0)
            raise(ErrSyntax, kSource, sql);
        checked = checked.left(close) + QStringLiteral(", ") + added.join(QStringLiteral(", ")) + checked.mid(close);
    }
    const qint64 version = db.value("PRAGMA schema_version").toLongLong();
    db.execute("PRAGMA writable_schema=ON");
    try {
        db.execute("UPDATE main.sqlite_schema SET sql=? WHERE type='table' AND name=?", {checked, name});
        // Every connection reads the definitions again, this one too.
        db.execute("PRAGMA schema_version=" + wholeNumberSql(version + 1));
    } catch (...) {
        db.execute("PRAGMA writable_schema=OFF");
        throw;
    }
    db.execute("PRAGMA writable_schema=OFF");
    tx.commit();
}

QString valueOutsideItsForm(Connection& db, const QString& table)
{
    const QString name = fileTable(db, table);
    const QString sql = definitionOf(db, name);
    QList<FieldDef> checked;
    QStringList which;
    for (const FieldDef& f : formColumns(db, name))
        if (sql.contains(storedFormConstraint(name, f))) {
            // The first column outside its form, by its place in `checked`.
            which << QStringLiteral("WHEN NOT (%1) THEN %2").arg(storedFormSql(f.type, sqltext::quotedName(f.name))).arg(checked.size());
            checked << f;
        }
    if (checked.isEmpty())
        return QString();
    // The conditions are the stored forms' own terms, and the rows are read
    // as stored (see writeStoredForms).
    const SqlText outside = homeTerm(storedFormsHome(), sqltext::own(QStringLiteral("CASE %1 END").arg(which.join(QLatin1Char(' ')))));
    const std::optional<Row> found = [&] {
        const RowsAsStored asStored;
        return db.row(SqlText("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL LIMIT 1").arg(outside, qualified(name)));
    }();
    if (!found)
        return QString();
    const FieldDef& field = checked.at(found->value(1).toInt());
    return QStringLiteral("%1: %2.").arg(placeOf(db, name, field, found->value(0).toLongLong()), storedFormRule(field.type));
}

// ---- the refusal, with its value ------------------------------------------------

std::optional<lh::Error> storedFormRefusal(ConnectionData* d, sqlite3_stmt* stmt, const QString& source)
{
    static const QRegularExpression named(QStringLiteral("^CHECK constraint failed: ([^.]+)\\.(.+?): (.+)$"));
    const QRegularExpressionMatch m = named.match(QString::fromUtf8(sqlite3_errmsg(d->db)));
    if (!m.hasMatch())
        return std::nullopt;
    const QString table = m.captured(1), column = m.captured(2), rule = m.captured(3);
    FieldType type = FieldType::Unknown;
    for (const FieldType t : {FieldType::Boolean, FieldType::Date, FieldType::Currency})
        if (storedFormRule(t) == rule)
            type = t;
    if (type == FieldType::Unknown)
        return std::nullopt;
    // The value is found by running the statement again with the checks set
    // aside, inside a savepoint that is then rolled back, and reading the
    // one value of the column outside its form (every other row keeps it).
    QString value;
    sqlite3* db = d->db;
    sqlite3_reset(stmt);
    if (engine::exec(db, "SAVEPOINT lh_refused; PRAGMA ignore_check_constraints=ON") == SQLITE_OK) {
        int rc;
        while ((rc = engine::step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
        const QByteArray find = QStringLiteral("SELECT quote(%1) FROM main.%2 WHERE NOT (%3) LIMIT 1")
                                    .arg(sqltext::quotedName(column), sqltext::quotedName(table), storedFormSql(type, sqltext::quotedName(column)))
                                    .toUtf8();
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_DONE && engine::prepare(db, find.constData(), int(find.size()), &st, nullptr) == SQLITE_OK
            && engine::step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    engine::exec(db, "PRAGMA ignore_check_constraints=OFF; ROLLBACK TO lh_refused; RELEASE lh_refused");
    const QString where = table + QLatin1Char('.') + column;
    return dbError(ErrValidation, source,
                   (value.isEmpty() ? QStringLiteral("A value cannot be stored in %1: %2.").arg(where, rule)
                                    : QStringLiteral("The value %1 cannot be stored in %2: %3.").arg(value, where, rule)));
}

} // namespace lh::db
