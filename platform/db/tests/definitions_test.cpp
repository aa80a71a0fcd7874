// Table, field, index and query definitions: what the structure update and
// the in-code upgrade read and change.

#include "platform/db/db.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

using namespace lh::db;

namespace {

class DefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a new file database, so changes made by one test never reach
        // another.
        db = Connection::create(dir.path(QStringLiteral("d.db")));
        TableDef t;
        t.name = QStringLiteral("Counters");
        FieldDef name = FieldDef::text(QStringLiteral("Name"), 50);
        // The test ReadsBackWhatWasCreated checks this flag as false, and
        // FieldPropertiesAndQueries turns it back on, so it must start false.
        name.allowZeroLength = false;
        // The tests read these fields back by position (0 ID, 1 Name, 2 Next Stamp, 3 Interim), so
        // this order must stay as it is.
        t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), name, FieldDef::of(QStringLiteral("Next Stamp"), FieldType::Long, "1"),
                    FieldDef::of(QStringLiteral("Interim"), FieldType::Boolean, "0")};
        // The primary flag is left unset, so this index reads back as a plain index beside the
        // primary key that the AutoNumber field brings.
        IndexDef ix;
        ix.name = QStringLiteral("Name");
        ix.fields = {QStringLiteral("Name")};
        t.indexes << ix;
        createTable(db, t);
        // The two rows take IDs 1 and 2 in the order of their VALUES, so 'County and Township' is
        // ID 1 with a Next Stamp of 1201, and 'School' is ID 2.
        db.execute("INSERT INTO Counters (Name, [Next Stamp]) VALUES ('County and Township', 1201), ('School', 5)");
        db.execute("DELETE FROM Counters WHERE Name='School'"); // its number 2 must never come back
        // The query's key field is ID. queryDef and keyField report it back in the first test.
        createQuery(db, {QStringLiteral("qCounters"), "SELECT ID, Name FROM Counters", QStringLiteral("ID"), {}});
    }
    // dir is declared before db, so the scratch directory is built before the connection that
    // lives in it and destroyed only after that connection.
    lh::test::ScratchDir dir;
    Connection db;
};

TEST_F(DefinitionsTest, ReadsBackWhatWasCreated)
{
    // Without the second argument, tableNames leaves out system tables. With true, it includes the
    // metadata table.
    EXPECT_EQ(tableNames(db), QStringList{QStringLiteral("Counters")}); // system tables apart
    EXPECT_TRUE(tableNames(db, true).contains(metadataTableName()));
    // Table lookup ignores case: "counters" finds the table, and the definition gives the name as
    // it was stored.
    auto def = tableDef(db, QStringLiteral("counters"));
    ASSERT_TRUE(def.has_value());
    EXPECT_EQ(def->name, QStringLiteral("Counters"));
    ASSERT_EQ(def->fields.size(), 4);
    EXPECT_TRUE(def->fields.at(0).isAutoNumber());
    EXPECT_EQ(def->fields.at(1).type, FieldType::Text);
    EXPECT_EQ(def->fields.at(1).size, 50);
    EXPECT_FALSE(def->fields.at(1).allowZeroLength);
    EXPECT_EQ(def->fields.at(2).name, QStringLiteral("Next Stamp"));
    // A default value reads back as the SQL text it was given. Here "1" comes back as "1".
    EXPECT_EQ(def->fields.at(2).defaultValue.text(), QStringLiteral("1"));
    EXPECT_EQ(def->fields.at(3).type, FieldType::Boolean);
    // the index under its own name (stored with the table's name in front), and the key
    QStringList names;
    // A star marks each primary index, so the expected list checks the name and the primary flag
    // together. The primary key reads back as "PrimaryKey" and comes before the Name index.
    for (const IndexDef& ix : def->indexes)
        names << ix.name + (ix.primary ? QStringLiteral("*") : QString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("PrimaryKey*"), QStringLiteral("Name")}));
    // In the engine's schema the index is stored as table name, underscore, index name. For this
    // table that gives Counters_Name.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_schema WHERE type='index' AND name='Counters_Name'").toInt(), 1);
    // Query lookup ignores case too: "QCOUNTERS" finds qCounters.
    auto q = queryDef(db, QStringLiteral("QCOUNTERS"));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->sql.text(), QStringLiteral("SELECT ID, Name FROM Counters"));
    EXPECT_EQ(q->keyField, QStringLiteral("ID"));
    EXPECT_EQ(keyField(db, QStringLiteral("Counters")), QStringLiteral("ID"));
    // Creating a table that already exists raises ErrTableExists and leaves the existing table
    // alone. If no error is raised, ADD_FAILURE records the miss.
    try {
        createTable(db, *def);
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrTableExists);
    }
}

TEST_F(DefinitionsTest, AddRenameAndDropColumns)
{
    // fieldExists matches both the table name and the field name regardless of case, as "COUNTERS"
    // and "fiscalsubyear" show.
    addField(db, QStringLiteral("Counters"), FieldDef::text(QStringLiteral("FiscalSubYear"), 2));
    EXPECT_TRUE(fieldExists(db, QStringLiteral("COUNTERS"), QStringLiteral("fiscalsubyear")));
    try {
        // The duplicate check also ignores case: "name" clashes with the existing "Name", even
        // though the type differs.
        addField(db, QStringLiteral("Counters"), FieldDef::of(QStringLiteral("name"), FieldType::Memo));
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrDuplicateField);
    }
    try {
        addField(db, QStringLiteral("Nowhere"), FieldDef::of(QStringLiteral("X"), FieldType::Long));
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrTableNotFound);
    }
    // A rename keeps the column's data (ID 1 still holds 1201) and its Long type.
    renameField(db, QStringLiteral("Counters"), QStringLiteral("Next Stamp"), QStringLiteral("NextStampNumber"));
    EXPECT_EQ(db.value("SELECT NextStampNumber FROM Counters").toInt(), 1201);
    EXPECT_EQ(tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("NextStampNumber"))->type, FieldType::Long);
    // an indexed column cannot be dropped in place: the table is rebuilt without it and its index
    dropField(db, QStringLiteral("Counters"), QStringLiteral("Name"));
    // After the drop, only one index is left, the primary key, because the Name index went with
    // its column. Row 1 keeps its other values.
    EXPECT_FALSE(fieldExists(db, QStringLiteral("Counters"), QStringLiteral("Name")));
    EXPECT_EQ(indexDefs(db, QStringLiteral("Counters")).size(), 1);
    EXPECT_EQ(db.value("SELECT NextStampNumber FROM Counters WHERE ID=1").toInt(), 1201);
}

TEST_F(DefinitionsTest, RebuildChangesWhatCannotBeAlteredInPlaceAndKeepsRowsViewsAndNumbers)
{
    // The current definition is copied and changed. rebuildTable then makes the table match the
    // copy.
    TableDef next = *tableDef(db, QStringLiteral("Counters"));
    next.field(QStringLiteral("Name"))->size = 6;                    // narrower
    next.field(QStringLiteral("Next Stamp"))->defaultValue = "100";
    // The map gives, for each named field, the SQL that fills the new column from the old row.
    // Name is cut to 6 characters, so 'County and Township' becomes 'County'. Fields not named in
    // the map are copied as they are.
    rebuildTable(db, next, {{QStringLiteral("Name"), SqlText("substr(\"Name\", 1, 6)")}});
    EXPECT_EQ(db.value("SELECT Name FROM Counters WHERE ID=1").toString(), QStringLiteral("County"));
    EXPECT_EQ(tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("Name"))->size, 6);
    EXPECT_EQ(db.value("SELECT Name FROM qCounters").toString(), QStringLiteral("County")); // the view still reads it
    const qint64 id = db.insert("INSERT INTO Counters (Name) VALUES ('x')");
    EXPECT_EQ(id, 3); // the deleted 2 does not come back
    // The new default of 100 applies to rows inserted after the rebuild.
    EXPECT_EQ(db.value("SELECT [Next Stamp] FROM Counters WHERE ID=?", {id}).toInt(), 100);
    const QList<IndexDef> indexes = indexDefs(db, QStringLiteral("Counters"));
    // The rebuild recreates the table's own indexes, so the Name index is there again.
    EXPECT_TRUE(std::any_of(indexes.begin(), indexes.end(), [](const IndexDef& i) { return i.name == QLatin1String("Name"); }));

    // text to memo keeps every value whole; Null becomes "" by the expression given
    db.execute("INSERT INTO Counters (Name) VALUES (NULL)");
    // The definition is read again, so this rebuild starts from the first rebuild's result (size
    // 6, default 100).
    next = *tableDef(db, QStringLiteral("Counters"));
    next.field(QStringLiteral("Name"))->type = FieldType::Memo;
    // coalesce turns the NULL inserted just above into ''. Every other Name is copied unchanged
    // into the memo column.
    rebuildTable(db, next, {{QStringLiteral("Name"), SqlText("coalesce(\"Name\", '')")}});
    EXPECT_EQ(tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("Name"))->type, FieldType::Memo);
    // Only the row inserted with NULL holds '' afterwards.
    EXPECT_EQ(db.value("SELECT count(*) FROM Counters WHERE Name=''").toInt(), 1);

    // a rebuild that fails part-way changes nothing
    next.fields << FieldDef::of(QStringLiteral("Broken"), FieldType::Long);
    // no_such_function makes the copy step fail after the rebuild has begun. The checks below show
    // that nothing of it remains.
    try {
        rebuildTable(db, next, {{QStringLiteral("Broken"), SqlText("no_such_function(1)")}});
        ADD_FAILURE();
    } catch (const lh::Error&) {
    }
    EXPECT_FALSE(fieldExists(db, QStringLiteral("Counters"), QStringLiteral("Broken")));
    // The rebuild works through a table named lh_rebuild_ plus the table's name. After the failure
    // that table is gone.
    EXPECT_FALSE(tableExists(db, QStringLiteral("lh_rebuild_Counters")));
    // The three rows are ID 1, the 'x' row (ID 3) and the row that went from NULL to ''.
    EXPECT_EQ(db.value("SELECT count(*) FROM Counters").toInt(), 3);
}

// A partial index is read back with its condition, which a rebuild of the
// table keeps, and a statement whose Where has the condition uses it.
TEST_F(DefinitionsTest, APartialIndexKeepsItsCondition)
{
    // The name has a space and parentheses. The condition holds a quoted ') WHERE ', so reading it
    // back must return the whole condition and not stop at that text.
    IndexDef partial;
    partial.name = QStringLiteral("Interim (held)");
    partial.fields = {QStringLiteral("Next Stamp")};
    partial.where = "Interim<>0 And Name<>'a) WHERE b'";
    createIndex(db, QStringLiteral("Counters"), partial);
    // Reads the index list again on each call, so it sees what is stored now. "(missing)" makes a
    // lost index fail the comparison instead of matching.
    const auto where = [&] {
        for (const IndexDef& ix : indexDefs(db, QStringLiteral("Counters")))
            if (ix.name == partial.name)
                return ix.where;
        return SqlText("(missing)");
    };
    EXPECT_EQ(where(), partial.where);
    // The primary key and the Name index have no condition, so theirs read back empty.
    for (const IndexDef& ix : indexDefs(db, QStringLiteral("Counters"))) {
        if (ix.name != partial.name) {
            EXPECT_TRUE(ix.where.isEmpty()) << qPrintable(ix.name);
        }
    }
    // A rebuild with no expressions still recreates the partial index with its condition.
    rebuildTable(db, *tableDef(db, QStringLiteral("Counters")));
    EXPECT_EQ(where(), partial.where);

    // Adds a row that meets the condition, with Next Stamp 7.
    db.execute("INSERT INTO Counters (Name, [Next Stamp], Interim) VALUES ('x', 7, 1)");
    // In EXPLAIN QUERY PLAN output, column 3 is the detail text. The last plan row names the index
    // the engine chose.
    const QString plan = db.rows("EXPLAIN QUERY PLAN SELECT [Next Stamp] FROM Counters WHERE [Next Stamp]=7 AND " + partial.where)
                             .last()
                             .value(3)
                             .toString();
    EXPECT_TRUE(plan.contains(QStringLiteral("Counters_Interim (held)"))) << qPrintable(plan);
}

TEST_F(DefinitionsTest, FieldPropertiesAndQueries)
{
    // A copy of Name's stored definition with two flags changed. setFieldProperties writes those
    // flags back to the table.
    FieldDef p = *tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("Name"));
    p.allowZeroLength = true;
    p.required = true;
    setFieldProperties(db, QStringLiteral("Counters"), p);
    const FieldDef back = *tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("Name"));
    EXPECT_TRUE(back.allowZeroLength);
    EXPECT_TRUE(back.required);
    // replacing a query keeps one view with the new SQL
    createQuery(db, {QStringLiteral("QCounters"), "SELECT ID, [Next Stamp] FROM Counters", QString(), {}});
    EXPECT_EQ(queryNames(db), QStringList{QStringLiteral("QCounters")});
    EXPECT_TRUE(queryDef(db, QStringLiteral("qcounters"))->keyField.isEmpty());
    // The drop finds the query under another case as well.
    dropQuery(db, QStringLiteral("qCounters"));
    EXPECT_TRUE(queryDefs(db).isEmpty());
}

// A date column of a temporary table that converts nothing written to it:
// each value keeps its storage form through a write of another column of
// the row, and reads as a date. Asked of a file's table or of a field that
// is not a date, it is refused and nothing is made.
TEST_F(DefinitionsTest, ADateKeptAsWrittenConvertsNothingAndBelongsToTemporaryTablesOnly)
{
    // A date that keeps what is written to it. The test shows this is only accepted on a temporary
    // table.
    FieldDef posted = FieldDef::of(QStringLiteral("Posted"), FieldType::Date);
    posted.keptAsWritten = true;
    TableDef work;
    work.name = QStringLiteral("Work");
    work.temporary = true;
    work.fields = {FieldDef::autoNumber(QStringLiteral("ID")), posted, FieldDef::of(QStringLiteral("Mark"), FieldType::Boolean)};
    // This create succeeds only because work.temporary is true. The copy made below with temporary
    // false is refused.
    createTable(db, work);
    const FieldDef back = *tableDef(db, QStringLiteral("Work"))->field(QStringLiteral("Posted"));
    EXPECT_EQ(back.type, FieldType::Date);
    EXPECT_TRUE(back.keptAsWritten);
    // Only that declaration reads back so (none, a blob, a plain date do not).
    db.execute("CREATE TEMP TABLE Raw (A, B BLOB, C DATETIME, D DATETIME BLOB, E datetime blob)");
    const TableDef raw = *tableDef(db, QStringLiteral("Raw"));
    QList<bool> kept;
    for (const FieldDef& f : raw.fields)
        kept << f.keptAsWritten;
    EXPECT_EQ(kept, (QList<bool>{false, false, false, true, true}));

    const QDateTime noon = lh::naive(QDate(2026, 3, 4), QTime(12, 0));
    // Four storage forms go into the one column: a bound date and time, a number as text, a real
    // number, and ISO text.
    db.execute("INSERT INTO Work (ID, Posted) VALUES (1, ?), (2, '46085'), (3, 46085.5), (4, '2026-03-04')", {noon});
    // This writes another column of every row. The typeof check below shows Posted keeps its
    // storage class through that update.
    db.execute("UPDATE Work SET Mark=1");
    QStringList kinds;
    for (const Row& r : db.rows("SELECT typeof(Posted) FROM Work ORDER BY ID"))
        kinds << r.value(0).toString();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("real"), QStringLiteral("text")}));
    // The bound date and time, stored as text, still reads back as the same QDateTime.
    EXPECT_EQ(db.value("SELECT Posted FROM Work WHERE ID=1"), QVariant(noon));

    // Two refused definitions follow: a copy of the work table that is not temporary, and a
    // temporary table whose memo field is marked kept as written.
    FieldDef memo = FieldDef::of(QStringLiteral("Notes"), FieldType::Memo);
    memo.keptAsWritten = true;
    TableDef file = work;
    file.name = QStringLiteral("FileWork");
    file.temporary = false;
    TableDef notes = work;
    notes.name = QStringLiteral("Notes");
    notes.fields = {memo};
    // Each refused create raises lh::Error and leaves no table under that name.
    for (const TableDef& refused : {file, notes}) {
        EXPECT_THROW(createTable(db, refused), lh::Error) << refused.name.toStdString();
        EXPECT_FALSE(tableDef(db, refused.name)) << refused.name.toStdString();
    }
    // Adding the kept date to the file's Counters table is refused too, and the field is not
    // added.
    EXPECT_THROW(addField(db, QStringLiteral("Counters"), posted), lh::Error);
    EXPECT_FALSE(tableDef(db, QStringLiteral("Counters"))->field(QStringLiteral("Posted")));
}

} // namespace
