#include "levyhall/shell/upkeep/upgrade.h"

#include "levyhall/shell/rules/schema.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/errors.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

using lh::db::FieldDef;
using lh::db::IndexDef;
using lh::db::TableDef;

namespace upkeep {

namespace {

bool sameFields(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace

void bringTableInLine(lh::db::Connection& db, const TableDef& wanted)
{
    const auto have = lh::db::tableDef(db, wanted.name);
    if (!have) {
        lh::db::createTable(db, wanted);
        return;
    }
    for (const FieldDef& want : wanted.fields) {
        const FieldDef* f = have->field(want.name);
        if (!f) {
            lh::db::addField(db, have->name, want);
            continue;
        }
        // A column's type stays as the file has it; its default and its
        // leave to hold an empty text follow the schema.
        const bool defaultDiffers = f->defaultValue.text().trimmed() != want.defaultValue.text().trimmed();
        const bool zeroLength = lh::db::isTextType(f->type) && want.allowZeroLength && !f->allowZeroLength;
        if (defaultDiffers || zeroLength) {
            FieldDef mended = *f;
            mended.defaultValue = want.defaultValue;
            mended.allowZeroLength = mended.allowZeroLength || zeroLength;
            lh::db::setFieldProperties(db, have->name, mended);
        }
    }
    for (const IndexDef& ix : wanted.indexes)
        widenIndex(db, have->name, ix);
}

void widenIndex(lh::db::Connection& db, const QString& table, const IndexDef& wanted)
{
    for (const QString& f : wanted.fields)
        if (!lh::db::fieldExists(db, table, f))
            return;
    bool found = false;
    for (const IndexDef& ix : lh::db::indexDefs(db, table)) {
        if (ix.name.compare(wanted.name, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        if (sameFields(ix.fields, wanted.fields) && ix.unique == wanted.unique
            && ix.where.text().simplified() == wanted.where.text().simplified())
            return;
    }
    lh::db::Transaction tx(db);
    if (found)
        lh::db::dropIndex(db, table, wanted.name);
    lh::db::createIndex(db, table, wanted);
    tx.commit();
}

void bringTablesToStoredForms(lh::db::Connection& db, const QStringList& tables, const UpkeepMessage& progress)
{
    for (qsizetype i = 0; i < tables.size(); ++i) {
        int shown = -1;
        auto show = [&](int percent) {
            if (!progress || percent == shown)
                return;
            shown = percent;
            progress(QStringLiteral("Bringing the stored values to one form: %1 (%2 of %3), %4%")
                         .arg(tables.at(i))
                         .arg(i + 1)
                         .arg(tables.size())
                         .arg(percent));
        };
        // Each table is named as its reading begins: a large one reads a
        // while before its first figure.
        show(0);
        lh::db::bringToStoredForms(db, tables.at(i), [&](qint64 done, qint64 total) {
            show(total > 0 ? int(done * 100 / total) : 100);
        });
    }
}

void createCurrentOwners(lh::db::Connection& db)
{
    if (!lh::db::tableExists(db, QStringLiteral("Owners")))
        return;
    const lh::db::QueryDef wanted = CurrentOwnersQuery();
    const auto have = lh::db::queryDef(db, wanted.name);
    if (!have || have->sql.text().trimmed() != wanted.sql.text())
        lh::db::createQuery(db, wanted);
}

} // namespace upkeep

void UpgradeDatabase(lh::db::Connection& db, const UpgradeSteps& steps)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::Upgrade);
    if (!db.isOpen())
        return;
    const bool hadCounters = lh::db::tableExists(db, QStringLiteral("ReceiptCounters"));
    // The tables an earlier release made hold flags, dates and amounts in
    // other forms too: the file is copied before anything changes. Only
    // the program's own tables: one an office added stays as it is.
    const QStringList earlier = lh::db::tablesWithoutStoredForms(db, SchemaTableNames());
    if (!earlier.isEmpty() && steps.backupFirst)
        steps.backupFirst();
    // The whole upgrade lands in one transaction or not at all (a failure
    // seeds no counter, adds no half of the tables, leaves every value as
    // it was); the alert comes after.
    lh::db::Transaction tx(db);
    // Every value in its one form before anything else reads it.
    // A value with no reading stops it here: the copy taken first wrote
    // nothing into the file, so its refusal says truly that nothing in the
    // database was changed.
    upkeep::bringTablesToStoredForms(db, earlier, steps.progress);
    // Every table, column and index as the schema defines it: the one
    // definition a blank file is made from.
    if (!earlier.isEmpty() && steps.progress)
        steps.progress(QStringLiteral("Bringing the tables in line with this release"));
    for (const TableDef& t : SchemaTables())
        upkeep::bringTableInLine(db, t);
    upkeep::createCurrentOwners(db);

    // Counters that an earlier upgrade seeded without the interim flag are
    // ordinary counters: the screens and the imports look them up by
    // InterimCounter=0.
    db.execute("Update ReceiptCounters Set InterimCounter=0 Where InterimCounter Is Null");

    // Seeding: the first time there is no counter at all, every tax group
    // gets its own.
    if (db.value("Select Count(*) From ReceiptCounters").toLongLong() == 0) {
        const QList<lh::db::Row> groups = db.rows("Select ID, GroupName, NextStampNumber From TaxGroups Order By ID");
        for (const lh::db::Row& g : groups) {
            QVariant next = g.value(2);
            if (!next.isValid() || lh::IsNull(next) || next.toString().trimmed().isEmpty())
                next = 1;
            const qint64 id = db.insert(
                "Insert Into ReceiptCounters ([Name], [NextStampNumber], [InterimCounter]) Values (?, ?, 0)",
                {g.value(1), next});
            db.execute("Update TaxGroups Set ReceiptCounterID=? Where ID=?", {id, g.value(0)});
        }
    }

    // The parcel search list of an older database gets its key, so that the
    // record finder keeps a keyset over it instead of reading it whole.
    if (auto q = lh::db::queryDef(db, QStringLiteral("qFind")); q && q->keyField.isEmpty()
        && db.value("SELECT count(*) FROM pragma_table_info('qFind') WHERE name='PARID' COLLATE NOCASE").toInt() == 1) {
        q->keyField = QStringLiteral("PARID");
        lh::db::createQuery(db, *q);
    }
    // The commit writes every changed page: on a county's file a while.
    if (!earlier.isEmpty() && steps.progress)
        steps.progress(QStringLiteral("Writing the update into the database"));
    tx.commit();

    if (!hadCounters)
        lh::MsgBox(QStringLiteral("Your Database has been updated to allow Multiple Receipt Counters. \r\n\r\n"
                                  "Before Posting any Payments, you must create and assign new Receipt Counters to your Tax Types."),
                   lh::vbInformation, QStringLiteral("Database Update Alert"));
}
