// Stand-in for the data layer's preference procedures, column helper and
// error box until levyhall/shell/data provides them.
#include "levyhall/shell/upkeep/datalayer_p.h"

#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

namespace upkeep::data {

// Reads one column of the Preferences table's first row, whatever its name: a closed database, an
// empty table or a null value gives back `defaultValue`.
QVariant GetPreference(const QString& name, const QVariant& defaultValue, lh::db::Connection& db)
{
    if (!db.isOpen())
        return defaultValue;
    try {
        const auto row = db.row(QStringLiteral("Select * From Preferences Limit 1"));
        if (!row)
            return defaultValue;
        const QVariant v = row->value(name);
        return lh::IsNull(v) ? defaultValue : v;
    } catch (const lh::Error& e) {
        // A missing column or table also reads as the default; any other data error goes on to the
        // caller.
        if (e.number() == lh::db::ErrItemNotFound || e.number() == lh::db::ErrTableNotFound)
            return defaultValue;
        throw;
    }
}

// Writes one column of the single Preferences row, inserting that row when the table is empty.
void SetPreference(const QString& name, const QVariant& value, lh::db::Connection& db)
{
    if (!db.isOpen()) {
        lh::MsgBox(QStringLiteral("Can't save preference, database not open!\rPreference='") + name + QLatin1Char('\''));
        return;
    }
    // An unknown name gets its column added (type 10, size 255), but this call still stores
    // nothing and says so; a later call with the same name finds the column and saves.
    if (!lh::db::fieldExists(db, QStringLiteral("Preferences"), name)) {
        AddFieldIfMissing(db, QStringLiteral("Preferences"), name, 10, 255);
        lh::MsgBox(QStringLiteral("Preference Field '") + name + QStringLiteral("' does not exist!"), lh::vbCritical,
                   QStringLiteral("Preference Error!"));
        return;
    }
    // The rowid lookup and the update or insert run in one transaction, committed only once the
    // write has succeeded.
    lh::db::Transaction tx(db);
    const QVariant id = db.value(QStringLiteral("Select rowid From Preferences Limit 1"));
    if (id.isValid())
        db.execute(QStringLiteral("Update Preferences Set %1=? Where rowid=?").arg(lh::db::quoteName(name)), {value, id});
    else
        db.execute(QStringLiteral("Insert Into Preferences (%1) Values (?)").arg(lh::db::quoteName(name)), {value});
    tx.commit();
}

void AddFieldIfMissing(lh::db::Connection& db, const QString& table, const QString& field, int type, int size)
{
    try {
        if (lh::db::fieldExists(db, table, field))
            return;
        lh::db::FieldDef f = lh::db::FieldDef::of(field, lh::db::FieldType(type));
        // A size of -1 keeps the field type's own size.
        if (size != -1)
            f.size = size;
        // Lets the field hold empty strings.
        f.allowZeroLength = true;
        lh::db::addField(db, table, f);
    } catch (const lh::Error&) {
    }
}

int ShowDataError(const lh::Error& e)
{
    // Returns the button chosen; the title carries the error number.
    return lh::MsgBox(e.description() + QStringLiteral("\r\rSource: ") + e.source(), lh::vbAbortRetryIgnore | lh::vbCritical,
                      QStringLiteral("Error:") + QString::number(e.number()));
}

} // namespace upkeep::data
