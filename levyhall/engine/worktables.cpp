#include "levyhall/engine/worktables.h"

#include "levyhall/shell/data/schema.h"

using lh::db::FieldDef;
using lh::db::FieldType;
using lh::db::TableDef;

namespace lh::engine {

namespace {

FieldDef of(const char* name, FieldType type, const char* dflt = nullptr)
{
    return FieldDef::of(QString::fromLatin1(name), type, dflt ? QString::fromLatin1(dflt) : QString());
}
FieldDef text(const char* name, int size) { return FieldDef::text(QString::fromLatin1(name), size); }

TableDef table(const char* name, QList<FieldDef> fields)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID"))};
    t.fields << fields;
    return t;
}

} // namespace

QList<TableDef> ConnectionOnlyWorkTableDefs()
{
    return {
        // The refund of the payment being posted, until Post stores it in Refunds.
        table("TempRefunds", {text("Owner", 100), text("Address", 255), text("Notes", 255), of("Amount", FieldType::Currency)}),
    };
}

void CreateWorkTables(lh::db::Connection& db)
{
    for (TableDef def : SchemaWorkTables() + ConnectionOnlyWorkTableDefs()) {
        if (lh::db::isTemporaryTable(db, def.name))
            continue;
        def.temporary = true;
        // The builder's copy of each listed bill's amount paid and posting
        // date, so that reading the list and marking a range of dates do
        // not go back to the bills (the file's copies have no such columns).
        if (def.name == QLatin1String("TempRemittals"))
            def.fields << of("AmountPaid", FieldType::Currency, "0") << of("DatePosted", FieldType::Date);
        lh::db::createTable(db, def);
    }
    // The remittance builder finds a listed bill by its identifier and reads
    // the list in report order: without these a join of the list with the
    // bills scans the list once per bill.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.TempRemittals_Order ON TempRemittals (ReceiptNumber, ParID, "
                              "AssessedValuesID)"));
}

} // namespace lh::engine
