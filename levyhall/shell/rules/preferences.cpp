/*
 * Reads and writes program preferences as the columns of the first row of the Preferences table.
 * Reads fall back to the caller's default when the database is closed, the table or column is
 * missing, or the value is Null. Writes go through SetPreferences: it adds any missing column,
 * then writes every value into one row inside a single transaction. The overloads without a
 * connection use ProgramDatabase().
 */
#include "levyhall/shell/rules/preferences.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/sharedwrites.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

namespace {

const QString kTable = QStringLiteral("Preferences");

} // namespace

std::optional<lh::db::Row> ReadPreferencesRow(lh::db::Connection& db)
{
    if (!db.isOpen() || !lh::db::tableExists(db, kTable))
        return std::nullopt;
    // The rowid is given an explicit name beside *, and the lowest rowid is taken as the first
    // row.
    return db.row("Select rowid As rowid, * From Preferences Order By rowid Limit 1");
}

QVariant GetPreference(const QString& name, const QVariant& defaultValue, lh::db::Connection& db)
{
    if (!db.isOpen())
        return defaultValue;
    try {
        lh::db::Recordset rs = db.openRecordset(lh::db::quoteName(kTable), lh::db::RecordsetType::Snapshot);
        if (GetRecordsetCount(rs) == 0)
            return defaultValue;
        rs.moveFirst();
        const QVariant v = rs.value(name);
        // A Null value and an invalid QVariant both return the default rather than an empty value.
        if (lh::IsNull(v) || !v.isValid())
            return defaultValue;
        return v;
    } catch (const lh::Error& e) {
        // Only a missing table or a missing name gives the default; any other database error
        // reaches the caller.
        if (e.number() == lh::db::ErrTableNotFound || e.number() == lh::db::ErrItemNotFound)
            return defaultValue;
        throw;
    }
}

QVariant GetPreference(const QString& name, const QVariant& defaultValue)
{
    return GetPreference(name, defaultValue, ProgramDatabase());
}

void SetPreference(const QString& name, const QVariant& value, lh::db::Connection& db)
{
    SetPreferences({{name, value}}, db);
}

void SetPreferences(const QList<QPair<QString, QVariant>>& values, lh::db::Connection& db)
{
    // The first name is used only in the message boxes; an empty list shows an empty name.
    const QString first = values.isEmpty() ? QString() : values.first().first;
    if (!db.isOpen()) {
        lh::MsgBox(QStringLiteral("Can't save preference, database not open!\rPreference='%1'").arg(first));
        return;
    }
    if (!lh::db::tableExists(db, kTable)) {
        lh::MsgBox(QStringLiteral("Preference Field '%1' does not exist!").arg(first), lh::vbCritical,
                   QStringLiteral("Preference Error!"));
        return;
    }
    // The write is declared under SetPreferences for as long as this scope lives, which covers the
    // transaction below.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::SetPreferences);
    // The only commit is at the end, so an exception from a column addition or a value skips it.
    lh::db::Transaction tx(db);
    // A new preference gets its column first, so its first save is kept.
    for (const auto& nv : values)
        if (!lh::db::fieldExists(db, kTable, nv.first))
            AddFieldIfMissing(db, kTable, nv.first, int(lh::db::FieldType::Text), 255);
    lh::db::Recordset rs = db.openRecordset(lh::db::quoteName(kTable));
    // An empty table gets a new row; otherwise the lowest row is edited, and no further rows are
    // touched.
    if (rs.recordCount() == 0) {
        rs.addNew();
    } else {
        rs.moveFirst();
        rs.edit();
    }
    for (const auto& nv : values)
        rs.setValue(nv.first, nv.second);
    // All values set above are written together by this one update.
    rs.update();
    tx.commit();
}

void SetPreference(const QString& name, const QVariant& value)
{
    SetPreference(name, value, ProgramDatabase());
}
