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
        // The bills the remittance builder's standing print put on paper, as
        // printed: amount paid, payment and receipt number. Its ID is the
        // bill's line in report order (1, 2, ...: the table is emptied and
        // filled in that order, and a temporary table's ID is the row's
        // number). Print, Accept and Cancel set the bills' marks from it in
        // one statement each.
        table("TempRemittalPrint", {of("AssessedValuesID", FieldType::Long), of("AmountPaid", FieldType::Currency),
                                    of("PaymentID", FieldType::Long), of("ReceiptNumber", FieldType::Long)}),
    };
}

void CreateWorkTables(lh::db::Connection& db)
{
    for (TableDef def : SchemaWorkTables() + ConnectionOnlyWorkTableDefs()) {
        if (lh::db::isTemporaryTable(db, def.name))
            continue;
        def.temporary = true;
        // The builder's copy of each listed bill's amount paid, posting
        // date and payment, so that reading the list, marking a range of
        // dates and numbering a print do not go back to the bills (the
        // file's copies have no such columns).
        if (def.name == QLatin1String("TempRemittals"))
            def.fields << of("AmountPaid", FieldType::Currency, "0") << of("DatePosted", FieldType::Date)
                       << of("PaymentID", FieldType::Long, "0");
        lh::db::createTable(db, def);
    }
    // The remittance builder finds a listed bill by its identifier and reads
    // the list in report order: without these a join of the list with the
    // bills scans the list once per bill.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.TempRemittals_Order ON TempRemittals (ReceiptNumber, ParID, "
                              "AssessedValuesID)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS temp.TempRemittalPrint_Bill ON TempRemittalPrint (AssessedValuesID)"));
}

} // namespace lh::engine
