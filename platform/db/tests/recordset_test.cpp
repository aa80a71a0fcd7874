// Recordsets: moving, editing, finding, requery, clones, views, snapshots
// and the bound data source with its table model.

#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

using namespace lh::db;

namespace {

// Items: a, b, c with Code 7.
Connection itemsDb(const QString& path)
{
    // Builds Items in a new file: an AutoNumber ID, Name of ten characters, Amount with a default
    // of 0, Flag with a default of false, and Code.
    Connection db = Connection::create(path);
    TableDef t;
    t.name = QStringLiteral("Items");
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Name"), 10),
                FieldDef::of(QStringLiteral("Amount"), FieldType::Currency, "0"),
                FieldDef::of(QStringLiteral("Flag"), FieldType::Boolean, "0"),
                FieldDef::of(QStringLiteral("Code"), FieldType::Long)};
    createTable(db, t);
    // The rows go in as a, b, c, so they take IDs 1, 2 and 3. The bookmark and ID checks rely on
    // these numbers.
    for (const char* n : {"a", "b", "c"})
        db.execute("INSERT INTO Items (Name, Code) VALUES (?, 7)", {QString::fromUtf8(n)});
    return db;
}

// The fixture gives each test its own Items database. Tests that open a second connection reach
// the same file through its path.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override { db = itemsDb(dir.path(QStringLiteral("r.db"))); }
    // Where the cursor stands: a row's Name, or BOF / EOF / empty / deleted.
    static QString where(const Recordset& rs)
    {
        // BOF and EOF are true together only when the recordset has no rows.
        if (rs.bof() && rs.eof())
            return QStringLiteral("empty");
        if (rs.bof())
            return QStringLiteral("BOF");
        if (rs.eof())
            return QStringLiteral("EOF");
        // Reading a current row that was deleted raises ErrRecordDeleted. That error shows as
        // "deleted", and any other error as "error".
        try {
            return rs.value(QStringLiteral("name")).toString();
        } catch (const lh::Error& e) {
            return e.number() == ErrRecordDeleted ? QStringLiteral("deleted") : QStringLiteral("error");
        }
    }
    lh::test::ScratchDir dir;
    Connection db;
};

TEST_F(RecordsetTest, MovesEditsAndFinds)
{
    // One scenario: the steps to run, then the cursor, the row count, the raised error and the
    // stored names that the steps must leave.
    struct Case {
        const char* name;
        std::function<void(Recordset&)> ops;
        const char* at;     // where the cursor stands afterwards
        int count;          // recordCount afterwards
        long error;         // error the last step raises, 0 for none
        const char* stored; // Names in the table afterwards
    };
    // Positions count from 0, so setting 3 on three rows is out of range and the cursor stays on
    // a. 50 percent of three rows lands on b. move(2) then move(-1) goes a to c to b. The
    // criterion "Name='C'" finds c, so the comparison ignores case. A find with no match leaves
    // the cursor where it was.
    const Case cases[] = {
        {"opens on the first row", [](Recordset&) {}, "a", 3, 0, "a,b,c"},
        {"next, next", [](Recordset& r) { r.moveNext(); r.moveNext(); }, "c", 3, 0, "a,b,c"},
        {"past the end", [](Recordset& r) { r.moveLast(); r.moveNext(); }, "EOF", 3, 0, "a,b,c"},
        {"next at EOF", [](Recordset& r) { r.moveLast(); r.moveNext(); r.moveNext(); }, "EOF", 3, ErrNoCurrentRecord, "a,b,c"},
        {"previous at BOF", [](Recordset& r) { r.movePrevious(); r.movePrevious(); }, "BOF", 3, ErrNoCurrentRecord, "a,b,c"},
        {"move by two and back", [](Recordset& r) { r.move(2); r.move(-1); }, "b", 3, 0, "a,b,c"},
        {"absolute position", [](Recordset& r) { r.setAbsolutePosition(2); }, "c", 3, 0, "a,b,c"},
        {"absolute position out of range", [](Recordset& r) { r.setAbsolutePosition(3); }, "a", 3, ErrInvalidArgument, "a,b,c"},
        {"percent position", [](Recordset& r) { r.setPercentPosition(50); }, "b", 3, 0, "a,b,c"},
        {"edit and update", [](Recordset& r) { r.moveNext(); r.edit(); r.setValue(QStringLiteral("NAME"), QStringLiteral("bb")); r.update(); },
         "bb", 3, 0, "a,bb,c"},
        {"edit then move drops the edit",
         [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("x")); r.moveNext(); }, "b", 3, 0, "a,b,c"},
        {"set without edit", [](Recordset& r) { r.setValue(QStringLiteral("Name"), QStringLiteral("x")); }, "a", 3, ErrUpdateWithoutEdit, "a,b,c"},
        {"update without edit", [](Recordset& r) { r.update(); }, "a", 3, ErrUpdateWithoutEdit, "a,b,c"},
        {"unknown field", [](Recordset& r) { r.value(QStringLiteral("Nope")); }, "a", 3, ErrItemNotFound, "a,b,c"},
        {"text too long", [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("12345678901")); }, "a", 3,
         ErrFieldTooSmall, "a,b,c"},
        {"AutoNumber cannot be set", [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("ID"), 9); }, "a", 3, ErrFieldNotUpdatable, "a,b,c"},
        {"money from text", [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Amount"), QStringLiteral("abc")); }, "a", 3,
         ErrTypeMismatch, "a,b,c"},
        {"add then update keeps the row current before",
         [](Recordset& r) { r.moveNext(); r.addNew(); r.setValue(QStringLiteral("Name"), QStringLiteral("d")); r.update(); }, "b", 4, 0,
         "a,b,c,d"},
        {"add then cancel writes nothing",
         [](Recordset& r) { r.moveLast(); r.addNew(); r.setValue(QStringLiteral("Name"), QStringLiteral("d")); r.cancelUpdate(); }, "c", 3, 0,
         "a,b,c"},
        {"delete the middle row, then next", [](Recordset& r) { r.moveNext(); r.deleteRecord(); r.moveNext(); }, "c", 2, 0, "a,c"},
        {"a deleted row stays current until the next move", [](Recordset& r) { r.deleteRecord(); }, "deleted", 2, 0, "b,c"},
        {"delete the last row, then next", [](Recordset& r) { r.moveLast(); r.deleteRecord(); r.moveNext(); }, "EOF", 2, 0, "a,b"},
        {"delete the last row, then previous", [](Recordset& r) { r.moveLast(); r.deleteRecord(); r.movePrevious(); }, "b", 2, 0, "a,b"},
        {"delete every row", [](Recordset& r) { for (int i = 0; i < 3; ++i) { r.deleteRecord(); r.moveNext(); } }, "empty", 0, 0, ""},
        {"delete twice", [](Recordset& r) { r.deleteRecord(); r.deleteRecord(); }, "deleted", 2, ErrRecordDeleted, "b,c"},
        {"find first", [](Recordset& r) { r.findFirst("Name='C'"); }, "c", 3, 0, "a,b,c"},
        {"find next from the match", [](Recordset& r) { r.findFirst("Name<>'a'"); r.findNext("Name<>'a'"); },
         "c", 3, 0, "a,b,c"},
        {"find last, find previous", [](Recordset& r) { r.findLast("Code=7"); r.findPrevious("Code=7"); },
         "b", 3, 0, "a,b,c"},
        {"no match leaves the position", [](Recordset& r) { r.moveNext(); r.findFirst("Name='zz'"); }, "b", 3, 0, "a,b,c"},
    };
    // Each case runs on its own new database, so a deletion in one case cannot change the rows of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lh::test::ScratchDir d;
        Connection cdb = itemsDb(d.path(QStringLiteral("r.db")));
        // Ordered by Name, the rows run a, b, c. That is the order the expected positions use.
        Recordset rs = cdb.openRecordset("Select * From Items Order By Name");
        // The error stays 0 unless a step throws. Because steps are run in order, the error
        // recorded is from the step that threw, and later steps do not run.
        long error = 0;
        try {
            c.ops(rs);
        } catch (const lh::Error& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
        // An edit or addNew left open by a case is cancelled first, so the cursor and the stored
        // rows are read without it.
        if (rs.editMode() != EditMode::None)
            rs.cancelUpdate();
        EXPECT_EQ(where(rs), QString::fromUtf8(c.at));
        EXPECT_EQ(rs.recordCount(), c.count);
        // Names are joined in sorted order. coalesce gives '' when every row was deleted, since
        // group_concat then returns NULL.
        EXPECT_EQ(cdb.value("SELECT coalesce(group_concat(Name), '') FROM (SELECT Name FROM Items ORDER BY Name)").toString(),
                  QString::fromUtf8(c.stored));
    }
}

TEST_F(RecordsetTest, AddNewKnowsItsIdentifierBeforeUpdateAndNeverReusesIt)
{
    // A bare table name opens the whole table.
    Recordset rs = db.openRecordset("Items");
    rs.addNew();
    // addNew reserves the next AutoNumber at once, so the new row's ID can be read before update:
    // 4 after the three fixture rows.
    const qint64 id = rs.value(QStringLiteral("ID")).toLongLong();
    EXPECT_EQ(id, 4);
    EXPECT_EQ(rs.value(QStringLiteral("Amount")).value<lh::Currency>(), lh::Currency()); // default shown at once
    EXPECT_EQ(rs.value(QStringLiteral("Flag")), QVariant(false));
    // another workstation inserting meanwhile gets the next number, not ours
    Connection other = Connection::open(db.path());
    // The number is already taken, so an insert from another connection on the same file gets 5.
    EXPECT_EQ(other.insert("INSERT INTO Items (Name) VALUES ('x')"), id + 1);
    rs.setValue(QStringLiteral("Name"), QStringLiteral("new"));
    // Currency is parsed from text with a dollar sign and a thousands separator.
    rs.setValue(QStringLiteral("Amount"), QStringLiteral("$1,234.50"));
    rs.update();
    // After the update, lastModified gives the new row's bookmark, which for this table equals its
    // ID.
    EXPECT_EQ(rs.lastModified().toLongLong(), id);
    rs.setBookmark(rs.lastModified());
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("new"));
    // "$1,234.50" reads back as 12345000 units, so one dollar is 10000 units.
    EXPECT_EQ(rs.value(QStringLiteral("Amount")).value<lh::Currency>(), lh::Currency::fromUnits(12345000));
    // a cancelled new row uses up its number too
    rs.addNew();
    const qint64 cancelled = rs.value(QStringLiteral("ID")).toLongLong();
    rs.cancelUpdate();
    // Cancelling the new row does not return its number: the next insert skips it.
    EXPECT_EQ(db.insert("INSERT INTO Items (Name) VALUES ('y')"), cancelled + 1);
}

TEST_F(RecordsetTest, RequerySeesAnotherConnectionsRowsAndDeletedRowsReadAsDeleted)
{
    // The recordset takes its three matching keys when it opens. Rows added elsewhere join only
    // after requery.
    Recordset rs = db.openRecordset("Select * From Items Where Code=7");
    Connection other = Connection::open(db.path());
    other.execute("INSERT INTO Items (Name, Code) VALUES ('d', 7)");
    other.execute("UPDATE Items SET Name='B2' WHERE Name='b'");
    other.execute("DELETE FROM Items WHERE Name='c'");
    // The count stays 3 until requery, even though one row was added and one deleted on the other
    // connection.
    EXPECT_EQ(rs.recordCount(), 3);
    rs.moveNext();
    // Row values are read when the row becomes current, so b shows the other connection's change.
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("B2")); // changes show when read
    rs.moveNext();
    EXPECT_EQ(where(rs), QStringLiteral("deleted"));
    rs.requery();
    // Requery gives a, B2 and the new d. The deleted c is gone.
    EXPECT_EQ(rs.recordCount(), 3);
    rs.moveLast();
    // With no sort of their own, the rows follow the key, so the last row is d (ID 4).
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("d"));
}

// Keys handed in are the rows, read when shown; a recordset that cannot
// take them (read whole) reads its rows itself.
TEST_F(RecordsetTest, RequeryWithKeysTakesThemAsItsRows)
{
    Recordset rs = db.openRecordset("Select * From Items Order By ID");
    int events = 0;
    // The listener counts only Requeried events, so the check below proves that requery with keys
    // raises exactly one.
    rs.addListener([&](const RecordsetEvent& e) { events += e.kind == RecordsetEvent::Requeried ? 1 : 0; });
    db.execute("INSERT INTO Items (Name, Code) VALUES ('d', 7)");
    db.execute("UPDATE Items SET Name='C2' WHERE Name='c'");
    rs.moveLast();
    // The keys given become the rows in that order: ID 3 (now C2), ID 4 (d), ID 1 (a). The first
    // of them becomes current.
    rs.requery({3, 4, 1});
    EXPECT_EQ(events, 1);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(where(rs), QStringLiteral("C2")); // the first row current, read as it stands now
    // valueAt reads any row by its index without moving the cursor.
    EXPECT_EQ(rs.valueAt(1, rs.fieldIndex(QStringLiteral("Name"))).toString(), QStringLiteral("d"));
    EXPECT_EQ(rs.valueAt(2, rs.fieldIndex(QStringLiteral("Name"))).toString(), QStringLiteral("a"));
    // An empty key list leaves the recordset with no rows.
    rs.requery(QList<qint64>{});
    EXPECT_EQ(where(rs), QStringLiteral("empty"));

    // A grouped query cannot take keys, so its requery ignores them and reads again. All four
    // Items rows have Code 7, which gives one group with N 4.
    Recordset whole = db.openRecordset("Select Code, Count(*) As N From Items Group By Code");
    whole.requery({5, 6, 7, 8});
    ASSERT_EQ(whole.recordCount(), 1);
    EXPECT_EQ(whole.value(QStringLiteral("N")).toInt(), 4);
}

// A recordset opened again over a table describes the table as it is now:
// its definition read once is kept only while nothing can have changed it,
// here (a field added, a field's property, a change rolled back) or on
// another workstation.
TEST_F(RecordsetTest, ARecordsetOpenedAgainDescribesItsTableAsItIsNow)
{
    // A second connection on the same file stands in for another workstation.
    Connection other = Connection::open(dir.path(QStringLiteral("r.db")));
    const QString source = QStringLiteral("Select * From Items Where Code=7 Order By ID");
    // Reads the field's definition on the given connection, sets its Required flag and writes it
    // back on that connection.
    const auto required = [](Connection& on, const char* field, bool value) {
        FieldDef f = *tableDef(on, QStringLiteral("Items"))->field(QString::fromLatin1(field));
        f.required = value;
        setFieldProperties(on, QStringLiteral("Items"), f);
    };
    // Each call opens a new recordset over the same source.
    const auto opened = [&] { return db.openRecordset(lh::test::rawSql(source)); };
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool(const Recordset&)> seen;
    } cases[] = {
        {"a field added here", [&] { db.execute("ALTER TABLE Items ADD COLUMN Here INTEGER"); },
         [](const Recordset& rs) { return rs.fieldIndex(QStringLiteral("Here")) >= 0; }},
        {"a field required here", [&] { required(db, "Name", true); },
         [](const Recordset& rs) { return rs.field(QStringLiteral("Name")).required; }},
        {"a field added elsewhere", [&] { other.execute("ALTER TABLE Items ADD COLUMN There INTEGER"); },
         [](const Recordset& rs) { return rs.fieldIndex(QStringLiteral("There")) >= 0; }},
        {"a field required elsewhere", [&] { required(other, "Code", true); },
         [](const Recordset& rs) { return rs.field(QStringLiteral("Code")).required; }},
        {"a field required here and rolled back",
         [&] {
             // The earlier case made Code required, so this case depends on the cases running in
             // order. Inside the transaction Code is not required. After the rollback it is
             // required again, which the recordset opened after the rollback must show.
             Transaction tx(db);
             required(db, "Code", false);
             EXPECT_FALSE(opened().field(QStringLiteral("Code")).required); // inside, as it stands there
             tx.rollback();
         },
         [](const Recordset& rs) { return rs.field(QStringLiteral("Code")).required; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The source is opened twice before each change, so its description has been read and
        // could be kept. The open after the change must still see the change.
        ASSERT_EQ(opened().recordCount(), 3); // described before the change
        (void)opened();                      // and again, unchanged
        c.change();
        const Recordset rs = opened();
        EXPECT_TRUE(c.seen(rs));
        EXPECT_EQ(rs.recordCount(), 3);
    }
}

TEST_F(RecordsetTest, ReopenedConnectionLeavesOldCursorsInvalidUntilRequery)
{
    // The recordset is opened before the reopen, so its cursor belongs to the connection as it
    // stood before.
    Recordset rs = db.openRecordset("Items");
    Connection copy = db; // every copy of the handle follows the reopen
    copy.reopen();
    // The move itself succeeds, but reading any value from the old cursor raises ErrObjectInvalid.
    rs.moveNext();
    try {
        rs.value(QStringLiteral("Name"));
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrObjectInvalid);
    }
    rs.requery();
    // Requery opens the recordset on the reopened connection and starts again from the first row.
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("a"));
    EXPECT_EQ(db.value("SELECT count(*) FROM Items").toInt(), 3);
    // Closing one handle closes every copy of it. After that, requery fails as well.
    db.close();
    EXPECT_FALSE(copy.isOpen());
    try {
        rs.requery();
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrObjectInvalid);
    }
}

TEST_F(RecordsetTest, CloneHasItsOwnPositionAndBookmarksFindRows)
{
    Recordset rs = db.openRecordset("Items");
    rs.moveNext();
    // A clone starts on the source's current row but moves on its own.
    Recordset c = rs.clone();
    EXPECT_EQ(c.value(QStringLiteral("Name")).toString(), QStringLiteral("b"));
    c.moveLast();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("b"));
    // A bookmark taken on the clone is valid on the source, because both cover the same rows.
    const QVariant mark = c.bookmark();
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("c"));
    try {
        // 99 is not the bookmark of any row in the recordset, so setting it raises
        // ErrNotValidBookmark.
        rs.setBookmark(QVariant(qlonglong(99)));
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrNotValidBookmark);
    }
    // copies of the handle share the cursor
    Recordset same = rs;
    same.moveFirst();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("a"));
}

TEST_F(RecordsetTest, GroupedQueriesAreReadOnlySnapshotsThatStillFind)
{
    // A second 'a' row, so the group for a counts 2.
    db.execute("INSERT INTO Items (Name, Code) VALUES ('a', 8)");
    Recordset rs = db.openRecordset("SELECT Name, Count(*) AS N FROM Items GROUP BY Name ORDER BY Name;");
    EXPECT_FALSE(rs.updatable());
    // The groups are a (2), b (1) and c (1).
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.value(QStringLiteral("n")).toInt(), 2);
    // Find works on the computed column N as well. Only c has N=1 and a Name after 'b'.
    rs.findFirst("N=1 And Name>'b'");
    EXPECT_FALSE(rs.noMatch());
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("c"));
    // Each change attempt on the read-only result raises ErrReadOnly.
    for (auto op : {std::function<void()>([&] { rs.edit(); }), std::function<void()>([&] { rs.addNew(); }),
                    std::function<void()>([&] { rs.deleteRecord(); })}) {
        try {
            op();
            ADD_FAILURE();
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), ErrReadOnly);
        }
    }
    // A snapshot is not updatable even over a plain table.
    Recordset snap = db.openRecordset("Items", RecordsetType::Snapshot);
    EXPECT_FALSE(snap.updatable());
    // an empty result: BOF and EOF, and moves raise 3021
    Recordset none = db.openRecordset("Select * From Items Where Code=99");
    EXPECT_TRUE(none.bof() && none.eof());
    EXPECT_EQ(none.recordCount(), 0);
    try {
        none.moveFirst();
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrNoCurrentRecord);
    }
}

TEST_F(RecordsetTest, ParametersAreBoundOnOpenRequeryAndFind)
{
    // This text is only ever bound as a value. The final tableExists check shows it never ran as
    // SQL.
    const QString evil = QStringLiteral("'; DROP TABLE Items; --");
    db.execute("INSERT INTO Items (Name, Code) VALUES (?, 8)", {QStringLiteral("o'brien")});
    // a keyset over one table with its WHERE and ORDER BY values bound, still editable
    Recordset rs = db.openRecordset("Select * From Items Where Code=? Or Name=? Order By Name Desc", {7, evil});
    EXPECT_TRUE(rs.updatable());
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("c"));
    // Find binds its own values. "A" finds a, so the comparison ignores case.
    rs.findFirst("Name=?", {QStringLiteral("A")});
    ASSERT_FALSE(rs.noMatch());
    rs.edit();
    // Only the first ten characters are written, since Name holds ten.
    rs.setValue(QStringLiteral("Name"), evil.left(10));
    rs.update();
    EXPECT_EQ(db.value("SELECT Name FROM Items WHERE ID=1").toString(), evil.left(10));
    // requery binds the same values again: another workstation's matching row joins
    Connection other = Connection::open(db.path());
    other.execute("INSERT INTO Items (Name, Code) VALUES ('d', 7)");
    rs.requery();
    // The count is 4: the renamed ID 1 row (still Code 7), b, c and the new d.
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(rs.clone().recordCount(), 4);
    rs.findFirst("Name=?", {QStringLiteral("o'brien")});
    // o'brien has Code 8 and does not equal the bound text, so it is not in the recordset and find
    // reports no match.
    EXPECT_TRUE(rs.noMatch()); // not in the recordset
    // a grouped query is read whole with its values, and finds with its own
    Recordset grouped = db.openRecordset("SELECT Code, Count(*) AS N FROM Items WHERE Name<>? GROUP BY Code ORDER BY Code",
                                         {QStringLiteral("d")});
    EXPECT_FALSE(grouped.updatable());
    // Leaving out d gives two groups: Code 7 (three rows) and Code 8 (o'brien alone).
    EXPECT_EQ(grouped.recordCount(), 2);
    grouped.findFirst("Code=? And N=?", {8, 1});
    ASSERT_FALSE(grouped.noMatch());
    EXPECT_EQ(grouped.value(QStringLiteral("Code")).toInt(), 8);
    EXPECT_TRUE(tableExists(db, QStringLiteral("Items")));
}

TEST_F(RecordsetTest, KeyedViewWithUpdateTriggerIsEditable)
{
    QueryDef q;
    q.name = QStringLiteral("qItems");
    q.sql = "SELECT Items.ID, Items.Name, Items.Flag AS [Use] FROM Items";
    q.keyField = QStringLiteral("ID");
    // The INSTEAD OF trigger writes a change to Use through to Items.Flag. With the key field,
    // this is what makes the view editable.
    q.triggers << "CREATE TRIGGER qItems_Update INSTEAD OF UPDATE OF [Use] ON qItems "
                  "BEGIN UPDATE Items SET Flag=NEW.[Use] WHERE ID=OLD.ID; END";
    createQuery(db, q);
    // Name<>'a' leaves b and c. With no sort of their own they follow the key, so moveLast lands
    // on c.
    Recordset rs = db.openRecordset("Select * From qItems Where Name<>'a'");
    EXPECT_TRUE(rs.updatable());
    EXPECT_EQ(rs.recordCount(), 2);
    rs.moveLast();
    rs.edit();
    // Field names ignore case, so "use" sets the Use column.
    rs.setValue(QStringLiteral("use"), true);
    rs.update();
    EXPECT_EQ(db.value("SELECT Flag FROM Items WHERE Name='c'"), QVariant(true));
    EXPECT_EQ(rs.value(QStringLiteral("Use")), QVariant(true));
    EXPECT_EQ(queryDef(db, QStringLiteral("QITEMS"))->keyField, QStringLiteral("ID"));
}

TEST_F(RecordsetTest, DataSourceAnnouncesChangesAndItsModelFollows)
{
    // The data source opens its recordset on refresh. The model reads rows and columns from that
    // recordset.
    DataSource src;
    src.setConnection(db);
    src.setRecordSource("Select * From Items Order By Name");
    src.refresh();
    RecordsetModel model(&src);
    EXPECT_EQ(model.rowCount(), 3);
    // Columns follow the table's order: 0 ID, 1 Name, 3 Flag. A Boolean column offers a check
    // state.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("c"));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // The AutoNumber column is not editable in the model.
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable)); // AutoNumber

    QSignalSpy moved(&src, &DataSource::currentChanged);
    QSignalSpy added(&src, &DataSource::rowAdded);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    Recordset& rs = src.recordset();
    // One move raises currentChanged once.
    rs.moveNext();
    EXPECT_EQ(moved.count(), 1);
    rs.addNew();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("d"));
    rs.update();
    // Adding a row raises rowAdded once. The model grows to 4 rows and resets at least once.
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_GE(reset.count(), 1);

    // a grid edit writes the row without moving the screen's cursor
    ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("cc")));
    // The edit goes through without moving the data source's cursor, which stays on b.
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("b"));
    EXPECT_EQ(db.value("SELECT count(*) FROM Items WHERE Name='cc'").toInt(), 1);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("cc"));
    // A value longer than the ten characters Name holds is refused. The model keeps the error for
    // lastError.
    EXPECT_FALSE(model.setData(model.index(2, 1), QStringLiteral("far too long a name")));
    EXPECT_EQ(model.lastError().number(), ErrFieldTooSmall);
}

TEST_F(RecordsetTest, DataSourceBindsItsRecordSourceParametersAtEveryRefresh)
{
    DataSource src;
    src.setConnection(db);
    // The value is bound as a parameter, never joined into the SQL, so its quote and OR match no
    // Name.
    src.setRecordSource("Select * From Items Where Name=? Order By ID", {QStringLiteral("b' OR Name<>'")});
    src.refresh();
    EXPECT_TRUE(src.recordset().isEmpty()); // the value is bound, never joined in
    src.setRecordSource("Select * From Items Where Name=? Order By ID", {QStringLiteral("b")});
    src.refresh();
    EXPECT_EQ(src.recordset().recordCount(), 1);
    db.execute("INSERT INTO Items (Name) VALUES ('b')");
    // Refresh runs the query again with the bound "b", so the row just inserted joins.
    src.refresh();
    EXPECT_EQ(src.recordset().recordCount(), 2);
    src.recordset().edit();
    src.recordset().setValue(QStringLiteral("Code"), 9);
    src.recordset().update(); // still updatable
    // Setting a record source without values clears the values from before.
    src.setRecordSource("Items");
    EXPECT_TRUE(src.recordSourceParams().isEmpty());
}

TEST_F(RecordsetTest, RequiredAndZeroLengthRulesAreKept)
{
    FieldDef code = FieldDef::text(QStringLiteral("Code"), 5);
    code.required = true;
    code.allowZeroLength = false;
    TableDef t;
    t.name = QStringLiteral("Strict");
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), code};
    createTable(db, t);
    Recordset rs = db.openRecordset("Strict");
    rs.addNew();
    // A Null value raises ErrRequired and an empty string raises ErrZeroLength. After each failed
    // update the row stays in add mode, so setValue can go on without another addNew.
    for (auto [value, number] : {std::pair<QVariant, long>{lh::Null(), ErrRequired}, {QString(""), ErrZeroLength}}) {
        rs.setValue(QStringLiteral("Code"), value);
        try {
            rs.update();
            ADD_FAILURE();
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), number);
        }
    }
    rs.setValue(QStringLiteral("Code"), QStringLiteral("X"));
    rs.update();
    // Only the final update with "X" wrote a row.
    EXPECT_EQ(db.value("SELECT count(*) FROM Strict").toInt(), 1);
}

TEST_F(RecordsetTest, RowsOfATableWithoutASortFollowItsKey)
{
    // Check rows whose PaymentID falls as their ID rises, with an index on
    // PaymentID narrower than the table, which the engine would rather read.
    db.executeScript("CREATE TABLE Checks (ID INTEGER PRIMARY KEY AUTOINCREMENT, PaymentID INTEGER, Memo TEXT);"
        "CREATE INDEX Checks_PaymentID ON Checks (PaymentID);"
        "CREATE TABLE Parcels (ParID VARCHAR(25) COLLATE NOCASE PRIMARY KEY, Owner TEXT);");
    {
        Transaction tx(db);
        // The inserts run in one transaction that commits at the end.
        for (int i = 1; i <= 300; ++i)
            db.execute("INSERT INTO Checks (PaymentID, Memo) VALUES (?, ?)", {1000 - i, QString(200, QLatin1Char('m'))});
        for (const char* p : {"03-001", "01-002", "02-001", "01-001"})
            db.execute("INSERT INTO Parcels (ParID) VALUES (?)", {QString::fromLatin1(p)});
        tx.commit();
    }
    // rs is taken by value, but copies share the cursor, so these moves also move the caller's
    // recordset. At most count values are read, from the first row on.
    auto ids = [](Recordset rs, const char* field, int count) {
        QStringList out;
        for (rs.moveFirst(); !rs.eof() && out.size() < count; rs.moveNext())
            out << rs.value(QString::fromLatin1(field)).toString();
        return out.join(QLatin1Char(','));
    };
    // A query with no sort, the bare table name and a filter on the indexed PaymentID all read
    // rows in ID order.
    for (const char* source : {"Select * From Checks", "Checks", "Select ID, Memo From Checks Where PaymentID > 0"}) {
        Recordset rs = db.openRecordset(lh::test::rawSql(QString::fromLatin1(source)));
        EXPECT_EQ(ids(rs, "ID", 3), QStringLiteral("1,2,3")) << source;
        rs.moveLast();
        EXPECT_EQ(rs.value(QStringLiteral("ID")).toInt(), 300) << source;
    }
    // a limit takes the first rows by key; a sort of the caller's own holds
    EXPECT_EQ(ids(db.openRecordset("Select * From Checks Limit 2"), "ID", 5), QStringLiteral("1,2"));
    // The lowest PaymentID, 700, belongs to ID 300, then 701 to ID 299.
    EXPECT_EQ(ids(db.openRecordset("Select * From Checks Order By PaymentID"), "ID", 2), QStringLiteral("300,299"));
    // a table keyed by text follows that key, not the order rows were added in
    EXPECT_EQ(ids(db.openRecordset("Parcels"), "ParID", 5), QStringLiteral("01-001,01-002,02-001,03-001"));
}

TEST_F(RecordsetTest, ASavedQueryKeyedByTextIsReadAsAKeyset)
{
    db.executeScript("CREATE TABLE Parcels (ParID VARCHAR(25) COLLATE NOCASE PRIMARY KEY, Location TEXT);"
        "INSERT INTO Parcels VALUES ('01-002', 'Hill'), ('01-001', 'Mill'), ('02-001', 'Dale');");
    QueryDef q;
    q.name = QStringLiteral("qFindLike");
    q.sql = "SELECT Parcels.ParID AS PARID, Parcels.Location FROM Parcels";
    q.keyField = QStringLiteral("PARID");
    createQuery(db, q);
    // Although a snapshot is asked for, this query over a text-keyed view is read as a keyset. In
    // descending PARID order the rows are 01-002 (Hill), then 01-001 (Mill). Dale is filtered out.
    Recordset rs = db.openRecordset("Select * From qFindLike Where Location <> 'Dale' Order By PARID DESC",
                                    RecordsetType::Snapshot);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("PARID")).toString(), QStringLiteral("01-002"));
    // rows are read when they become current: another workstation's change shows
    db.execute("UPDATE Parcels SET Location='Ridge' WHERE ParID='01-001'");
    rs.moveLast();
    // The last row is read when it becomes current, so it shows Ridge instead of Mill.
    EXPECT_EQ(rs.value(QStringLiteral("Location")).toString(), QStringLiteral("Ridge"));
    EXPECT_EQ(rs.valueAt(0, 1).toString(), QStringLiteral("Hill"));
    // bookmarks are numbers that find their rows, also after a requery
    const QVariant mark = rs.bookmark();
    // findFirst moves to the first row whose Location is Hill, which is 01-002.
    rs.findFirst("Location = ?", {QStringLiteral("Hill")});
    EXPECT_FALSE(rs.noMatch());
    EXPECT_EQ(rs.value(QStringLiteral("PARID")).toString(), QStringLiteral("01-002"));
    rs.requery();
    rs.setBookmark(mark);
    // The bookmark taken before the requery still finds 01-001 afterwards.
    EXPECT_EQ(rs.value(QStringLiteral("PARID")).toString(), QStringLiteral("01-001"));
    Recordset copy = rs.clone();
    // A clone opens on its source's current row, so it reads Ridge.
    EXPECT_EQ(copy.value(QStringLiteral("Location")).toString(), QStringLiteral("Ridge"));
    // a row deleted meanwhile reads as deleted
    db.execute("DELETE FROM Parcels WHERE ParID='01-001'");
    // resync reads the current row again, and finds it gone.
    rs.resync();
    try {
        rs.value(QStringLiteral("Location"));
        ADD_FAILURE() << "deleted row read";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrRecordDeleted);
    }
}

} // namespace
