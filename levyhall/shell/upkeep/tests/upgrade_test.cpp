// The in-code upgrade: interim bills and receipt counters.

#include "levyhall/shell/upkeep/upgrade.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/errors.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <QMap>

#include <gtest/gtest.h>

#include <functional>

using lh::db::Connection;
using lh::db::FieldDef;
using lh::db::FieldType;

namespace {

// The exact text UpgradeDatabase hands to lh::MsgBox when ReceiptCounters was missing before it
// ran; the test compares it character for character, the two CR LF pairs included.
const QString kAlert = QStringLiteral(
    "Your Database has been updated to allow Multiple Receipt Counters. \r\n\r\n"
    "Before Posting any Payments, you must create and assign new Receipt Counters to your Tax Types.");

// A database of a release before interim bills and receipt counters.
Connection oldDatabase(const QString& path)
{
    // Built with Connection::create rather than CreateBlankDatabase, so the file holds only these
    // two tables: no ReceiptCounters, so the upgrade both seeds counters and raises its alert.
    Connection db = Connection::create(path);
    lh::db::TableDef av;
    av.name = QStringLiteral("AssessedValues");
    av.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("PARID"), 25)};
    lh::db::createTable(db, av);
    lh::db::TableDef tg;
    tg.name = QStringLiteral("TaxGroups");
    // NextStampNumber is the column the seeding step reads as each new counter's starting number.
    tg.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("GroupName"), 50),
                 FieldDef::of(QStringLiteral("NextStampNumber"), FieldType::Long)};
    lh::db::createTable(db, tg);
    db.execute("Insert Into AssessedValues (PARID) Values ('01-001')");
    // Three groups cover both seeding cases: 1201 and 55 are carried over, and the Null falls back
    // to 1 in UpgradeDatabase. The apostrophe is bound as a parameter, so it reaches the counter's
    // name unquoted.
    for (const auto& [name, next] : QList<std::pair<QString, QVariant>>{{QStringLiteral("CNTY Main"), 1201},
                                                                        {QStringLiteral("O'Hara School"), 55},
                                                                        {QStringLiteral("Street Lights"), lh::Null()}})
        db.execute("Insert Into TaxGroups (GroupName, NextStampNumber) Values (?, ?)", {name, next});
    return db;
}

// Each group with its counter's name and number.
QStringList counters(Connection& db)
{
    QStringList out;
    // The Left Join still gives a line for a group without a counter, its name and number empty.
    // Ordering by g.ID keeps the groups in insertion order, for example "Street Lights|Street
    // Lights|1".
    for (const auto& r : db.rows("Select g.GroupName, c.Name, c.NextStampNumber From TaxGroups g "
                                                 "Left Join ReceiptCounters c On c.ID = g.ReceiptCounterID Order By g.ID"))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') + r.value(2).toString();
    return out;
}

// The bills' indexes as the release before the remittances' partial
// indexes made them: the parcel index carrying Remitted, the RemittalID
// index holding every bill, no index of the printed bills.
void billIndexesOfEveryBill(Connection& db)
{
    // All three names are dropped first, so the file ends with exactly the older indexes built
    // below and none of the schema's.
    for (const char* name : {"PARID", "RemittalID", "Printed"})
        lh::db::dropIndex(db, QStringLiteral("AssessedValues"), QString::fromLatin1(name));
    lh::db::IndexDef parcel;
    parcel.name = QStringLiteral("PARID");
    parcel.fields = QStringList{QStringLiteral("PARID"), QStringLiteral("Closed"), QStringLiteral("InterimID"),
                                QStringLiteral("Remitted"), QStringLiteral("PaymentPending"), QStringLiteral("Paid")};
    lh::db::createIndex(db, QStringLiteral("AssessedValues"), parcel);
    lh::db::IndexDef remittal = BillRemittalIndex();
    // Clearing the condition makes the schema's partial index cover every bill. widenIndex
    // compares the simplified condition text, so the upgrade sees a difference and rebuilds it.
    remittal.where = {};
    lh::db::createIndex(db, QStringLiteral("AssessedValues"), remittal);
}

// The table's index PARID as files made before it was widened have it.
void indexOnTheParcelAlone(Connection& db, const QString& table)
{
    // Same name, fewer fields: widenIndex finds the index by name, sees that sameFields fails, and
    // drops and recreates it in one transaction.
    lh::db::dropIndex(db, table, QStringLiteral("PARID"));
    lh::db::IndexDef old;
    old.name = QStringLiteral("PARID");
    old.fields = {QStringLiteral("PARID")};
    lh::db::createIndex(db, table, old);
}

// The raw name and SQL of every schema object, sorted by name: a stricter snapshot than
// structure(), used to show that a second run changes no text at all.
QStringList schema(Connection& db)
{
    QStringList out;
    for (const auto& r : db.rows("Select name, sql From sqlite_schema Order By name"))
        out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString();
    return out;
}

// What the schema comparison looks at: every table, its columns with type,
// text size, default and leave to hold an empty text, the checks of its
// stored forms, and its indexes.
// Names are compared without regard to case, as the program matches them;
// the order of columns is not compared (an added column comes last).
QStringList structure(Connection& db)
{
    // A normalised view, so that a file grown by ALTER and a blank file can compare equal.
    QStringList out;
    for (const lh::db::TableDef& t : lh::db::tableDefs(db)) {
        // Names are lowered to match the upgrade's case-insensitive lookups of fields and indexes.
        const QString table = t.name.toLower();
        out << QStringLiteral("table ") + table;
        for (const FieldDef& f : t.fields) {
            const bool text = f.type == FieldType::Text;
            out << QStringLiteral("%1.%2 type %3%4 default '%5'%6")
                       .arg(table, f.name.toLower())
                       .arg(int(f.type))
                       .arg(text ? QStringLiteral("(%1)").arg(f.size) : QString())
                       .arg(f.defaultValue.text().trimmed())
                       .arg(lh::db::isTextType(f.type) && f.allowZeroLength ? QStringLiteral(" zero length") : QString());
        }
        // Records per table whether the stored-form checks are in place, so the case without them
        // only passes once the upgrade adds them.
        out << QStringLiteral("%1 keeps its stored forms: %2").arg(table).arg(lh::db::keepsStoredForms(db, t.name));
        for (const lh::db::IndexDef& ix : t.indexes)
            out << QStringLiteral("%1 index %2 (%3)%4%5%6")
                       .arg(table, ix.name.toLower(), ix.fields.join(QLatin1Char(',')).toLower())
                       .arg(ix.unique ? QStringLiteral(" unique") : QString())
                       .arg(ix.primary ? QStringLiteral(" primary") : QString())
                       .arg(ix.where.isEmpty() ? QString() : QStringLiteral(" where ") + ix.where.text().simplified());
    }
    // Sorting drops column and index order, which differs when addField appends a column last.
    out.sort();
    return out;
}

// A file as the last release's upgrade left it: receipt counters whose
// interim flag has no default, seeded with the flag Null.
Connection upgradedByTheLastRelease(const QString& path)
{
    // Starts from the current schema, then undoes the single change the last release's upgrade
    // lacked: the interim flag's default.
    Connection db = CreateBlankDatabase(path);
    FieldDef flag = *SchemaTable(QStringLiteral("ReceiptCounters"))->field(QStringLiteral("InterimCounter"));
    // With no default, the inserts below leave InterimCounter Null.
    flag.defaultValue = {};
    lh::db::setFieldProperties(db, QStringLiteral("ReceiptCounters"), flag);
    for (const char* group : {"CNTY Main", "O'Hara School", "Street Lights"}) {
        // InterimCounter is left out, so each of the three counters is stored with the flag Null.
        const qint64 counter = db.insert("Insert Into ReceiptCounters ([Name], [NextStampNumber]) Values (?, 1)",
                                         {QString::fromUtf8(group)});
        db.execute("Insert Into TaxGroups (GroupName, ReceiptCounterID) Values (?, ?)", {QString::fromUtf8(group), counter});
    }
    return db;
}

// The counters the Tax Groups screen offers (its list's own condition).
int listedCounters(Connection& db)
{
    // A Null flag fails InterimCounter=False as well as True, so counters seeded with Null are
    // left out of this count.
    return db.value("Select Count(*) From ReceiptCounters Where InterimCounter=False").toInt();
}

} // namespace

TEST(Upgrade, EveryOlderFileComesOutAsABlankFileIs)
{
    lh::test::ScratchDir dir;
    // The wanted structure comes from a fresh blank file, made from the same SchemaTables the
    // upgrade applies.
    Connection blank = CreateBlankDatabase(dir.path(QStringLiteral("Blank.db")));
    const QStringList wanted = structure(blank);
    struct Case {
        const char* what;
        // A std::function, so both the plain builders above and the lambdas below fit one table.
        std::function<Connection(const QString&)> make;
    };
    const Case cases[] = {
        {"a release before interim bills and receipt counters", oldDatabase},
        {"receipt counters as the last release's upgrade made them", upgradedByTheLastRelease},
        {"parcel indexes on the parcel number alone, no current-owners query", [](const QString& path) {
             Connection db = CreateBlankDatabase(path);
             indexOnTheParcelAlone(db, QStringLiteral("AssessedValues"));
             indexOnTheParcelAlone(db, QStringLiteral("Owners"));
             lh::db::dropQuery(db, QStringLiteral("qCurrentOwners"));
             return db;
         }},
        {"bills indexed before the remittances' partial indexes", [](const QString& path) {
             Connection db = CreateBlankDatabase(path);
             billIndexesOfEveryBill(db);
             return db;
         }},
        {"tables without the checks of the stored forms", [](const QString& path) {
             Connection db = CreateBlankDatabase(path);
             lh::test::WithoutStoredForms(db);
             return db;
         }},
        {"none of the schema's indexes yet", [](const QString& path) {
             Connection db = CreateBlankDatabase(path);
             for (const lh::db::TableDef& t : SchemaTables())
                 for (const lh::db::IndexDef& ix : t.indexes)
                     lh::db::dropIndex(db, t.name, ix.name);
             return db;
         }},
    };
    // Numbers each case's file, so every older form is upgraded in a file of its own.
    int n = 0;
    for (const Case& c : cases) {
        // Names the case in any failure message from this iteration.
        SCOPED_TRACE(c.what);
        Connection db = c.make(dir.path(QStringLiteral("Older%1.db").arg(++n)));
        // Kept alive across the upgrade; the later tests read the prompts it recorded from asked.
        lh::test::ScriptedPrompter prompter;
        UpgradeDatabase(db);
        EXPECT_EQ(structure(db), wanted);
    }
}

TEST(Upgrade, CountersSeededWithoutTheInterimFlagAreListedAgain)
{
    lh::test::ScratchDir dir;
    Connection db = upgradedByTheLastRelease(dir.path(QStringLiteral("Levy.db")));
    // Precondition: before the upgrade, all three Null-flag counters are hidden from the list.
    ASSERT_EQ(listedCounters(db), 0);
    lh::test::ScriptedPrompter prompter;
    UpgradeDatabase(db);
    // The upgrade's Update sets the Null flags to 0, so all three counters are listed.
    EXPECT_EQ(listedCounters(db), 3);
    // A counter added as the imports add theirs is an ordinary one too.
    db.execute("Insert Into ReceiptCounters ([Name], NextStampNumber) Values ('School', 1)");
    EXPECT_EQ(listedCounters(db), 4);
    // ReceiptCounters existed before the run (hadCounters), so no alert is raised.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST(Upgrade, OldDatabaseGetsInterimBillsAndSeededCounters)
{
    lh::test::ScratchDir dir;
    Connection db = oldDatabase(dir.path(QStringLiteral("Old.mdb")));
    lh::test::ScriptedPrompter prompter;
    UpgradeDatabase(db);

    // Exactly one prompt: the alert, because the old file had no ReceiptCounters table.
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, kAlert);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Database Update Alert"));
    EXPECT_EQ(prompter.asked[0].style, lh::vbInformation);

    // The upgrade must leave the caller's connection open.
    ASSERT_TRUE(db.isOpen());
    const auto av = lh::db::tableDef(db, QStringLiteral("AssessedValues"));
    EXPECT_EQ(av->field(QStringLiteral("Notes"))->type, FieldType::Memo);
    EXPECT_EQ(av->field(QStringLiteral("InterimID"))->type, FieldType::Long);
    const auto ib = lh::db::tableDef(db, QStringLiteral("InterimBills"));
    ASSERT_TRUE(ib);
    // The schema's InterimBills has 33 columns; createTable made the whole table in one step.
    EXPECT_EQ(ib->fields.size(), 33);
    EXPECT_EQ(ib->field(QStringLiteral("County/Muni Date"))->type, FieldType::Date);
    EXPECT_EQ(ib->field(QStringLiteral("School TX Dollars"))->type, FieldType::Currency);
    EXPECT_EQ(ib->field(QStringLiteral("Source"))->size, 255);
    EXPECT_EQ(ib->field(QStringLiteral("FiscalSubYear"))->size, 2);
    // Every text column of the new table must accept an empty text, which the insert below relies
    // on.
    for (const FieldDef& f : ib->fields) {
        if (lh::db::isTextType(f.type)) {
            EXPECT_TRUE(f.allowZeroLength) << f.name.toStdString();
        }
    }
    // Any index named IX_PARID on PARID alone passes, wherever it sits among the table's indexes.
    bool indexed = false;
    for (const auto& ix : ib->indexes)
        indexed = indexed || (ix.name == QStringLiteral("IX_PARID") && ix.fields == QStringList{QStringLiteral("PARID")});
    EXPECT_TRUE(indexed);
    // An empty text goes into the interim bills' text columns.
    EXPECT_NO_THROW(db.execute("Insert Into InterimBills (PARID, [B/T]) Values ('', '')"));

    // Counters take the group names, and numbers 1201 and 55 carried over; Street Lights' Null
    // becomes 1.
    EXPECT_EQ(counters(db), (QStringList{QStringLiteral("CNTY Main|CNTY Main|1201"),
                                         QStringLiteral("O'Hara School|O'Hara School|55"),
                                         QStringLiteral("Street Lights|Street Lights|1")}));
    // Seeded with InterimCounter 0, so all three appear in the Tax Groups list.
    EXPECT_EQ(listedCounters(db), 3) << "seeded counters are ordinary ones";
    // Bringing the table in line keeps the existing bill.
    EXPECT_EQ(db.value("Select Count(*) From AssessedValues").toInt(), 1);
}

TEST(Upgrade, SecondRunChangesNothing)
{
    lh::test::ScratchDir dir;
    Connection db = oldDatabase(dir.path(QStringLiteral("Old.mdb")));
    lh::test::ScriptedPrompter prompter;
    UpgradeDatabase(db);
    // Both the schema text and the counters are captured, so neither a rebuilt object nor a second
    // seeding goes unseen.
    const QStringList before = schema(db) + counters(db);
    // Cleared so that only the second run's prompts are checked.
    prompter.asked.clear();
    UpgradeDatabase(db);
    // Counters now exist, so the second run raises no alert and seeds nothing.
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(schema(db) + counters(db), before);
}

TEST(Upgrade, TheParcelSearchListGetsItsKey)
{
    lh::test::ScratchDir dir;
    Connection db = oldDatabase(dir.path(QStringLiteral("Old.mdb")));
    db.execute("Create Table Parcels (ParID VARCHAR(25) COLLATE NOCASE PRIMARY KEY, Location VARCHAR(100))");
    lh::db::QueryDef q{QStringLiteral("qFind"), "SELECT Parcels.ParID AS PARID, Parcels.Location FROM Parcels", {}, {}};
    lh::db::createQuery(db, q);
    lh::test::ScriptedPrompter prompter;
    UpgradeDatabase(db);
    EXPECT_EQ(lh::db::keyField(db, QStringLiteral("qFind")), QStringLiteral("PARID"));
    // Only the key is added; the query's SQL is written back unchanged.
    EXPECT_EQ(lh::db::queryDef(db, QStringLiteral("qFind"))->sql, q.sql);
}

TEST(Upgrade, CountersAreSeededAgainWhenAllWereDeleted)
{
    lh::test::ScratchDir dir;
    // A blank file already has an empty ReceiptCounters table, so the count-zero condition, not
    // the table's absence, drives seeding here.
    Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb")));
    db.execute("Insert Into TaxGroups (GroupName, NextStampNumber) Values ('School', 900)");
    lh::test::ScriptedPrompter prompter;
    UpgradeDatabase(db);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "both tables exist: no alert";
    // The counter starts at the group's 900, the value seeding reads from NextStampNumber.
    EXPECT_EQ(counters(db), QStringList{QStringLiteral("School|School|900")});
}

TEST(Upgrade, AnUpgradeThatFailsPartWayLeavesTheFileAsItWas)
{
    lh::test::ScratchDir dir;
    Connection db = oldDatabase(dir.path(QStringLiteral("Old.mdb")));
    // Creating the counter table beforehand makes hadCounters true, so even a successful run would
    // raise no alert.
    lh::db::createTable(db, *SchemaTable(QStringLiteral("ReceiptCounters")));
    // A counter name that is already taken makes the third group's insert fail.
    lh::db::IndexDef unique;
    unique.name = QStringLiteral("UX_Name");
    unique.fields = {QStringLiteral("Name")};
    unique.unique = true;
    lh::db::createIndex(db, QStringLiteral("ReceiptCounters"), unique);
    // Two groups now share "CNTY Main": ordered by ID, the third group's counter insert hits
    // UX_Name after two counters were already written.
    db.execute("Update TaxGroups Set GroupName='CNTY Main' Where GroupName='Street Lights'");

    lh::test::ScriptedPrompter prompter;
    try {
        UpgradeDatabase(db);
        // Reached only if the upgrade returns instead of raising.
        FAIL() << "seeding should fail";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), lh::db::ErrDuplicateKey);
    }
    // Nothing of the upgrade landed: no counter, no new table or column.
    EXPECT_EQ(db.value("Select Count(*) From ReceiptCounters").toInt(), 0);
    // Columns and tables added earlier in the same transaction are gone too, not just the seeding.
    EXPECT_FALSE(lh::db::fieldExists(db, QStringLiteral("TaxGroups"), QStringLiteral("ReceiptCounterID")));
    EXPECT_FALSE(lh::db::tableExists(db, QStringLiteral("InterimBills")));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST(Upgrade, TheBillsParcelIndexGetsTheirStatesOnce)
{
    // A file whose bills are indexed on the parcel number alone.
    lh::test::ScratchDir dir;
    Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Bills.db")));
    indexOnTheParcelAlone(db, QStringLiteral("AssessedValues"));
    // One paid bill, so the count below shows that rebuilding the index kept the row.
    db.execute("Insert Into AssessedValues (PARID, TaxTypeID, [Tax Amount], Paid) Values ('01-001', 1, 10, 1)");
    lh::test::ScriptedPrompter prompter;

    UpgradeDatabase(db);
    // Returns an empty list when no PARID index exists, which then fails the comparison.
    auto parcelIndex = [&] {
        for (const lh::db::IndexDef& ix : lh::db::indexDefs(db, QStringLiteral("AssessedValues")))
            if (ix.name == QStringLiteral("PARID"))
                return ix.fields;
        return QStringList();
    };
    EXPECT_EQ(parcelIndex(), BillParcelIndex().fields);
    EXPECT_EQ(db.value("Select Count(*) From AssessedValues Where Paid=1").toInt(), 1);
    // A count of parcels by the states posting writes reads the index alone.
    const QString plan = db.rows("Explain Query Plan Select Max(Paid), Max(PaymentPending) From AssessedValues "
                                 "Where coalesce(Closed,0)=0 Group By PARID").last().value(3).toString();
    // COVERING INDEX means the grouped query reads the widened index alone, never the table.
    EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX"))) << plan.toStdString();
    const QStringList before = schema(db);
    UpgradeDatabase(db);
    // The widened index already matches, so widenIndex returns before opening its transaction.
    EXPECT_EQ(schema(db), before);
}

// A file from before the remittances' indexes: its bills indexed on the tax
// type alone and not on the remittance. The upgrade makes both as the
// schema has them, once, and the review reads a remittance's bills in
// report order from its index alone.
TEST(Upgrade, TheBillsGetTheRemittanceIndexesOnce)
{
    lh::test::ScratchDir dir;
    Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Bills.db")));
    // RemittalID is removed and TaxTypeID narrowed, so the upgrade must both create one index and
    // rebuild another.
    lh::db::dropIndex(db, QStringLiteral("AssessedValues"), QStringLiteral("RemittalID"));
    lh::db::dropIndex(db, QStringLiteral("AssessedValues"), QStringLiteral("TaxTypeID"));
    lh::db::IndexDef old;
    old.name = QStringLiteral("TaxTypeID");
    old.fields = {QStringLiteral("TaxTypeID")};
    lh::db::createIndex(db, QStringLiteral("AssessedValues"), old);
    lh::test::ScriptedPrompter prompter;

    UpgradeDatabase(db);
    QMap<QString, lh::db::IndexDef> indexed;
    for (const lh::db::IndexDef& ix : lh::db::indexDefs(db, QStringLiteral("AssessedValues")))
        indexed[ix.name] = ix;
    EXPECT_EQ(indexed.value(QStringLiteral("TaxTypeID")).fields, BillTaxTypeIndex().fields);
    for (const lh::db::IndexDef& wanted : {BillRemittalIndex(), BillPrintedIndex()}) {
        EXPECT_EQ(indexed.value(wanted.name).fields, wanted.fields) << qPrintable(wanted.name);
        // The partial conditions must match the schema's as well as the fields.
        EXPECT_EQ(indexed.value(wanted.name).where, wanted.where) << qPrintable(wanted.name);
    }
    QString plan;
    // Each plan step's detail text is joined into one string, so the checks below see every step.
    for (const lh::db::Row& r : db.rows("Explain Query Plan Select ID From AssessedValues Where RemittalID=? "
                                        "And RemittalID>0 Order By ReceiptNumber, ParID, ID",
                                        {7}))
        plan += r.value(3).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX AssessedValues_RemittalID"))) << plan.toStdString();
    // No TEMP B-TREE: the Order By follows the index order, with no separate sort.
    EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    const QStringList before = schema(db);
    UpgradeDatabase(db);
    EXPECT_EQ(schema(db), before);
}

TEST(Upgrade, AFileOfEarlierOwnersGetsTheCurrentOwnersQueryAndIndexOnce)
{
    // A file made before qCurrentOwners, its owners indexed on the parcel number alone.
    lh::test::ScratchDir dir;
    Connection db = CreateBlankDatabase(dir.path(QStringLiteral("Owners.db")));
    lh::db::dropQuery(db, QStringLiteral("qCurrentOwners"));
    indexOnTheParcelAlone(db, QStringLiteral("Owners"));
    // Two owners of one parcel; NEW has the later EffectiveDate.
    db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001', 'OLD', '2020-01-01 00:00:00')");
    db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001', 'NEW', '2021-01-01 00:00:00')");
    lh::test::ScriptedPrompter prompter;

    UpgradeDatabase(db);
    // The recreated query picks the owner with the latest effective date.
    EXPECT_EQ(db.value("Select [Owner 1] From qCurrentOwners Where PARID='01-001'").toString(), QStringLiteral("NEW"));
    QStringList indexed;
    for (const lh::db::IndexDef& ix : lh::db::indexDefs(db, QStringLiteral("Owners")))
        if (ix.name == QStringLiteral("PARID"))
            indexed = ix.fields;
    EXPECT_EQ(indexed, OwnerParcelIndex().fields);
    // The current owner is the last index entry of the parcel: no sort per parcel.
    QString plan;
    for (const lh::db::Row& r : db.rows("Explain Query Plan Select [Owner 1] From qCurrentOwners Where PARID=?", {QStringLiteral("01-001")}))
        plan += r.value(3).toString() + QLatin1Char('\n');
    // The widened Owners index orders a parcel's rows, so the query needs no temporary sort.
    EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    const QStringList before = schema(db);
    UpgradeDatabase(db);
    EXPECT_EQ(schema(db), before);
    // A blank file already has ReceiptCounters, so neither run raises the alert.
    EXPECT_TRUE(prompter.asked.isEmpty());
}
