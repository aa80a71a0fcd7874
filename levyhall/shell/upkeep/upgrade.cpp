#include "levyhall/shell/upkeep/upgrade.h"

#include "levyhall/shell/data/datahelpers.h"
#include "levyhall/shell/data/schema.h"
#include "platform/db/errors.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

using lh::db::FieldDef;
using lh::db::FieldType;
using lh::db::TableDef;

namespace upkeep {

namespace {

FieldDef text(const QString& name, int size) { return FieldDef::text(name, size); }
FieldDef of(const QString& name, FieldType type) { return FieldDef::of(name, type); }

void allowZeroLength(lh::db::Connection& db, const QString& table, const QStringList& fields)
{
    const auto def = lh::db::tableDef(db, table);
    if (!def)
        return;
    for (const QString& name : fields) {
        const FieldDef* f = def->field(name);
        if (!f || f->allowZeroLength || !lh::db::isTextType(f->type))
            continue;
        FieldDef p = *f;
        p.allowZeroLength = true;
        lh::db::setFieldProperties(db, def->name, p);
    }
}

} // namespace

void widenIndex(lh::db::Connection& db, const QString& table, const lh::db::IndexDef& wanted)
{
    for (const QString& f : wanted.fields)
        if (!lh::db::fieldExists(db, table, f))
            return;
    bool found = false;
    for (const lh::db::IndexDef& ix : lh::db::indexDefs(db, table)) {
        if (ix.name.compare(wanted.name, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        if (ix.fields.size() == wanted.fields.size()) {
            bool same = true;
            for (qsizetype i = 0; i < ix.fields.size(); ++i)
                same = same && ix.fields[i].compare(wanted.fields[i], Qt::CaseInsensitive) == 0;
            if (same)
                return;
        }
    }
    lh::db::Transaction tx(db);
    if (found)
        lh::db::dropIndex(db, table, wanted.name);
    lh::db::createIndex(db, table, wanted);
    tx.commit();
}

void createCurrentOwners(lh::db::Connection& db)
{
    if (!lh::db::tableExists(db, QStringLiteral("Owners")))
        return;
    const lh::db::QueryDef wanted = CurrentOwnersQuery();
    const auto have = lh::db::queryDef(db, wanted.name);
    if (!have || have->sql.trimmed() != wanted.sql)
        lh::db::createQuery(db, wanted);
}

TableDef interimBillsTable()
{
    TableDef t;
    t.name = QStringLiteral("InterimBills");
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")),
                text(QStringLiteral("PARID"), 25),
                text(QStringLiteral("LOCATION"), 50),
                text(QStringLiteral("CLASS"), 5),
                text(QStringLiteral("LUC"), 5),
                text(QStringLiteral("District"), 5),
                text(QStringLiteral("SCHOOLCODE"), 5),
                text(QStringLiteral("OWNER"), 50),
                text(QStringLiteral("ADDR1"), 50),
                text(QStringLiteral("ADDR2"), 50),
                text(QStringLiteral("ADDR3"), 50),
                of(QStringLiteral("Book"), FieldType::Long),
                of(QStringLiteral("Page"), FieldType::Long),
                of(QStringLiteral("County/Muni Date"), FieldType::Date),
                of(QStringLiteral("C/M Months"), FieldType::Long),
                of(QStringLiteral("School Date"), FieldType::Date),
                of(QStringLiteral("School Months"), FieldType::Long),
                text(QStringLiteral("B/T"), 50),
                text(QStringLiteral("Reason"), 50),
                of(QStringLiteral("Prev Land"), FieldType::Long),
                of(QStringLiteral("Prev BLDG"), FieldType::Long),
                of(QStringLiteral("Prev Total"), FieldType::Long),
                of(QStringLiteral("Curr Land"), FieldType::Long),
                of(QStringLiteral("Curr BLDG"), FieldType::Long),
                of(QStringLiteral("Curr Total"), FieldType::Long),
                of(QStringLiteral("ASMT Change Land"), FieldType::Long),
                of(QStringLiteral("ASMT Change BLDG"), FieldType::Long),
                of(QStringLiteral("ASMT Change Total"), FieldType::Long),
                of(QStringLiteral("CNTY TX Dollars"), FieldType::Currency),
                of(QStringLiteral("MUNI TX Dollars"), FieldType::Currency),
                of(QStringLiteral("School TX Dollars"), FieldType::Currency)};
    lh::db::IndexDef ix;
    ix.name = QStringLiteral("IX_PARID");
    ix.fields = {QStringLiteral("PARID")};
    t.indexes << ix;
    return t;
}

TableDef receiptCountersTable()
{
    TableDef t;
    t.name = QStringLiteral("ReceiptCounters");
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), text(QStringLiteral("Name"), 25),
                of(QStringLiteral("NextStampNumber"), FieldType::Long), of(QStringLiteral("InterimCounter"), FieldType::Boolean),
                of(QStringLiteral("FiscalYear"), FieldType::Long), text(QStringLiteral("FiscalSubYear"), 2)};
    return t;
}

} // namespace upkeep

void UpgradeDatabase(lh::db::Connection& db)
{
    if (!db.isOpen())
        return;
    AddFieldIfMissing(db, QStringLiteral("AssessedValues"), QStringLiteral("Notes"), 12, -1);
    AddFieldIfMissing(db, QStringLiteral("AssessedValues"), QStringLiteral("InterimID"), 4, -1);
    upkeep::widenIndex(db, QStringLiteral("AssessedValues"), BillParcelIndex());
    upkeep::widenIndex(db, QStringLiteral("Owners"), OwnerParcelIndex());
    upkeep::createCurrentOwners(db);

    if (!lh::db::tableExists(db, QStringLiteral("InterimBills")))
        lh::db::createTable(db, upkeep::interimBillsTable());
    upkeep::allowZeroLength(db, QStringLiteral("InterimBills"),
                            {QStringLiteral("PARID"), QStringLiteral("LOCATION"), QStringLiteral("Class"), QStringLiteral("LUC"),
                             QStringLiteral("District"), QStringLiteral("SchoolCode"), QStringLiteral("Owner"),
                             QStringLiteral("Addr1"), QStringLiteral("Addr2"), QStringLiteral("Addr3"), QStringLiteral("B/T"),
                             QStringLiteral("Reason")});
    AddFieldIfMissing(db, QStringLiteral("InterimBills"), QStringLiteral("Source"), 10, 255);
    AddFieldIfMissing(db, QStringLiteral("InterimBills"), QStringLiteral("FiscalSubYear"), 10, 2);
    AddFieldIfMissing(db, QStringLiteral("TaxGroups"), QStringLiteral("ReceiptCounterID"), 4, -1);

    if (!lh::db::tableExists(db, QStringLiteral("ReceiptCounters"))) {
        lh::db::createTable(db, upkeep::receiptCountersTable());
        lh::MsgBox(QStringLiteral("Your Database has been updated to allow Multiple Receipt Counters. \r\n\r\n"
                                  "Before Posting any Payments, you must create and assign new Receipt Counters to your Tax Types."),
                   lh::vbInformation, QStringLiteral("Database Update Alert"));
    }

    // Seeding: the first time there is no counter at all, every tax group
    // gets its own, in one transaction, so a failure seeds none.
    {
        lh::db::Transaction tx(db);
        if (db.value(QStringLiteral("Select Count(*) From ReceiptCounters")).toLongLong() == 0) {
            const bool hasOld = lh::db::fieldExists(db, QStringLiteral("TaxGroups"), QStringLiteral("NextStampNumber"));
            const QList<lh::db::Row> groups =
                db.rows(hasOld ? QStringLiteral("Select ID, GroupName, NextStampNumber From TaxGroups Order By ID")
                               : QStringLiteral("Select ID, GroupName, Null As NextStampNumber From TaxGroups Order By ID"));
            for (const lh::db::Row& g : groups) {
                QVariant next = g.value(2);
                if (!next.isValid() || lh::IsNull(next) || next.toString().trimmed().isEmpty())
                    next = 1;
                const qint64 id = db.insert(QStringLiteral("Insert Into ReceiptCounters ([Name], [NextStampNumber]) Values (?, ?)"),
                                            {g.value(1), next});
                db.execute(QStringLiteral("Update TaxGroups Set ReceiptCounterID=? Where ID=?"), {id, g.value(0)});
            }
        }
        tx.commit();
    }
    upkeep::allowZeroLength(db, QStringLiteral("ReceiptCounters"), {QStringLiteral("Name")});

    // The parcel search list of an older database gets its key, so that the
    // record finder keeps a keyset over it instead of reading it whole.
    if (auto q = lh::db::queryDef(db, QStringLiteral("qFind")); q && q->keyField.isEmpty()
        && db.value(QStringLiteral("SELECT count(*) FROM pragma_table_info('qFind') WHERE name='PARID' COLLATE NOCASE")).toInt() == 1) {
        q->keyField = QStringLiteral("PARID");
        lh::db::createQuery(db, *q);
    }
}
