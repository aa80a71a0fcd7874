// The watch of the writes of the shared file (sharedwrites.h): the engine's
// own report of each statement names every update, delete and replace of a
// table of the file however the statement is spelled or built, and one run
// outside any declared write (the shown-row mechanism's own included) is a
// fault; so is a declared write of a table its row does not name, and one
// its guard does not keep: a shown-row write that writes before it
// compared, a write of new rows that replaces or deletes, a rechecked write
// before its comparison or outside a transaction.
// And the comparison of a shown row is made inside the write's own
// transaction: another workstation that writes the row just before that
// transaction begins is seen, never written over.

#include "platform/db/connection_p.h"
#include "platform/db/db.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/statementwatch.h"
#include "testsupport/plantedwrites.h"
#include "testsupport/printers.h"
#include "testsupport/scratch.h"
#include "testsupport/statereads.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace lh::db;

namespace {

class SharedWritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Connection::create(dir.path(QStringLiteral("w.db")));
        TableDef t;
        t.name = QStringLiteral("Items");
        t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Name"), 20),
                    FieldDef::of(QStringLiteral("Code"), FieldType::Long)};
        createTable(db, t);
        db.execute("INSERT INTO Items (ID, Name, Code) VALUES (1, 'shown', 7), (2, 'other', 8)");
        db.execute("CREATE VIEW ItemNames AS SELECT ID, Name FROM Items");
        db.execute("CREATE TRIGGER ItemNames_Name INSTEAD OF UPDATE OF Name ON ItemNames "
                   "BEGIN UPDATE Items SET Name = NEW.Name WHERE ID = OLD.ID; END");
        db.execute("CREATE TEMP TABLE TempItems (ID INTEGER PRIMARY KEY, Name TEXT)");
    }
    // The faults the work runs into, whoever prepared its statements (the
    // tests' own are passed over only by the test programs' watcher).
    QStringList faultsOf(const std::function<void()>& work)
    {
        QStringList faults;
        watchSharedWrites([&](const SharedWriteFault& f) { faults << f.what; });
        struct Restore {
            ~Restore() { lh::test::checkEveryStatement(); }
        } restore;
        work();
        return faults;
    }
    lh::test::ScratchDir dir;
    Connection db;
};

const SharedWrite kPlantedUpkeep = PlantedWrites::make("planted upkeep", WriteGuard::Upkeep, {"Items"});
const SharedWrite kPlantedShownRow = PlantedWrites::make("planted shown-row write", WriteGuard::ShownRow, {"Items"});
const SharedWrite kPlantedRechecked =
    PlantedWrites::make("planted rechecked write", WriteGuard::Rechecked, {"Items"}, "the item's code");
const SharedWrite kPlantedNewRows = PlantedWrites::make("planted new rows", WriteGuard::NewRows, {"Items"});

// Each spelling of a write of a row of the file, run outside any declared
// write: named by its kind and table. The rest pass.
TEST_F(SharedWritesTest, EveryWriteOfTheFileOutsideADeclaredWriteIsAFault)
{
    const QString up = QStringLiteral("Up");
    const struct {
        QString sql;
        QString fault; // empty: passes
    } cases[] = {
        {QStringLiteral("Update Items Set Name='x' Where ID=1"), QStringLiteral("an update of Items")},
        {QStringLiteral("  update\n  items   set name = ?  where id = 1"), QStringLiteral("an update of Items")},
        {up + QStringLiteral("date ") + quoteName(QStringLiteral("Items")).text() + QStringLiteral(" Set Code=Code+1"),
         QStringLiteral("an update of Items")},
        {QStringLiteral("With t As (Select 1 As ID) Update Items Set Code=0 Where ID In (Select ID From t)"),
         QStringLiteral("an update of Items")},
        {QStringLiteral("Delete From Items Where ID=2"), QStringLiteral("a delete from Items")},
        {QStringLiteral("Insert Or Replace Into Items (ID, Name) Values (1, 'x')"), QStringLiteral("a replace into Items")},
        {QStringLiteral("REPLACE INTO Items (ID, Name) VALUES (1, 'x')"), QStringLiteral("a replace into Items")},
        {QStringLiteral("Insert /* or */ Or /* replace */ Replace Into Items (ID, Name) Select 2, 'x'"),
         QStringLiteral("a replace into Items")},
        {QStringLiteral("Insert Into Items (ID, Name) Values (1, 'x') On Conflict (ID) Do Update Set Name=excluded.Name"),
         QStringLiteral("an update of Items")},
        {QStringLiteral("Update ItemNames Set Name='x' Where ID=1"), QStringLiteral("an update of Items")},
        // New rows, the connection's own tables, the data layer's own.
        {QStringLiteral("Insert Into Items (Name) Values ('new')"), QString()},
        {QStringLiteral("Insert Or Ignore Into Items (ID, Name) Values (1, 'x')"), QString()},
        {QStringLiteral("Insert Or Replace Into TempItems (ID, Name) Values (1, 'x')"), QString()},
        {QStringLiteral("Update temp.TempItems Set Name='y'"), QString()},
        {QStringLiteral("Update sqlite_sequence Set seq=seq Where name='Items'"), QString()},
        {QStringLiteral("Select Name From Items Where ID=1"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const QStringList faults = faultsOf([&] { db.execute(lh::test::rawSql(c.sql), c.sql.contains(QLatin1Char('?')) ? QVariantList{"x"} : QVariantList{}); });
        if (c.fault.isEmpty()) {
            EXPECT_EQ(faults, QStringList());
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults.first().contains(c.fault + QStringLiteral(" outside the shown-row mechanism")))
            << faults.first().toStdString();
        // Declared, it passes.
        EXPECT_EQ(faultsOf([&] {
                      const SharedWrite::Scope writing(kPlantedUpkeep);
                      db.execute(lh::test::rawSql(c.sql), c.sql.contains(QLatin1Char('?')) ? QVariantList{QStringLiteral("x")} : QVariantList{});
                  }),
                  QStringList());
    }
}

// A statement prepared once and run again is judged at each run, under
// what stands then.
TEST_F(SharedWritesTest, EachRunOfAStatementIsJudged)
{
    Statement st(db, "Update Items Set Code=Code+1 Where ID=1");
    EXPECT_EQ(faultsOf([&] {
                  const SharedWrite::Scope writing(kPlantedUpkeep);
                  st.exec();
              }),
              QStringList());
    EXPECT_EQ(faultsOf([&] { st.exec(); }).size(), 1);
}

// Each guard is held to what it claims, and each declared write to its
// tables: the unguarded update declared rechecked, the replace declared as
// new rows, the write of a table its row does not name are faults; the
// same writes kept as their guards say pass.
TEST_F(SharedWritesTest, EachDeclaredWriteIsHeldToItsGuardAndItsTables)
{
    db.execute("CREATE TABLE Others (ID INTEGER PRIMARY KEY, Name TEXT)");
    const struct {
        const char* what;
        std::function<void()> write;
        QString fault; // empty: passes
    } cases[] = {
        {"an update declared rechecked, with no comparison",
         [&] {
             const SharedWrite::Scope writing(kPlantedRechecked);
             Transaction tx(db);
             db.execute("Update Items Set Name='x' Where ID=1");
             tx.commit();
         },
         QStringLiteral("an update of Items in planted rechecked write, a rechecked write, before its comparison the "
                        "item's code was made in its transaction")},
        {"a rechecked write whose comparison names another",
         [&] {
             const SharedWrite::Scope writing(kPlantedRechecked);
             Transaction tx(db);
             ComparedAgain(db, "another comparison");
             db.execute("Update Items Set Name='x' Where ID=1");
             tx.commit();
         },
         QStringLiteral("before its comparison the item's code was made")},
        {"a rechecked write compared outside a transaction",
         [&] {
             const SharedWrite::Scope writing(kPlantedRechecked);
             ComparedAgain(db, "the item's code");
             db.execute("Update Items Set Name='x' Where ID=1");
         },
         QStringLiteral("a rechecked write, outside a transaction")},
        {"a rechecked write whose comparison was made in an earlier transaction",
         [&] {
             const SharedWrite::Scope writing(kPlantedRechecked);
             Transaction first(db);
             ComparedAgain(db, "the item's code");
             first.commit();
             Transaction tx(db);
             db.execute("Update Items Set Name='x' Where ID=1");
             tx.commit();
         },
         QStringLiteral("before its comparison the item's code was made in its transaction")},
        {"a shown-row write whose comparison was made in an earlier transaction",
         [&] {
             const SharedWrite::Scope writing(kPlantedShownRow);
             ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
             row.change(QStringLiteral("Name"), QStringLiteral("x"), QStringLiteral("y"));
             Transaction first(db);
             static_cast<void>(CompareShown(db, row)); // compared, whatever it finds
             first.commit();
             Transaction tx(db);
             db.execute("Update Items Set Name='y' Where ID=1");
             tx.commit();
         },
         QStringLiteral("a write of a shown row, before it compared what the clerk was shown in its transaction")},
        {"a rechecked write after its comparison",
         [&] {
             const SharedWrite::Scope writing(kPlantedRechecked);
             Transaction tx(db);
             if (db.value("Select Code From Items Where ID=1").toInt() == 7)
                 ComparedAgain(db, "the item's code");
             db.execute("Update Items Set Name='x' Where ID=1");
             tx.commit();
         },
         QString()},
        {"a replace declared as new rows",
         [&] {
             const SharedWrite::Scope writing(kPlantedNewRows);
             db.execute("Insert Or Replace Into Items (ID, Name) Values (1, 'x')");
         },
         QStringLiteral("a replace into Items in planted new rows, a write of new rows alone: a replace or a delete "
                        "reaches rows it did not make")},
        {"a delete declared as new rows",
         [&] {
             const SharedWrite::Scope writing(kPlantedNewRows);
             db.execute("Delete From Items Where ID=2");
         },
         QStringLiteral("a delete from Items in planted new rows, a write of new rows alone")},
        {"new rows inserted and marked",
         [&] {
             const SharedWrite::Scope writing(kPlantedNewRows);
             db.execute("Insert Into Items (Name, Code) Values ('new', 0)");
             db.execute("Update Items Set Code=9 Where Code=0");
         },
         QString()},
        {"a table its row does not name",
         [&] {
             const SharedWrite::Scope writing(kPlantedUpkeep);
             db.execute("Insert Into Others (Name) Values ('x')");
         },
         QStringLiteral("an insert into Others in planted upkeep, which may write Items alone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList faults = faultsOf(c.write);
        if (c.fault.isEmpty()) {
            EXPECT_EQ(faults, QStringList());
            continue;
        }
        EXPECT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(!faults.isEmpty() && faults.first().contains(c.fault)) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// A declared write of a shown row writes only after it compared what the
// clerk was shown, in its transaction: before, even an insert is a fault.
TEST_F(SharedWritesTest, ADeclaredShownRowWriteThatWritesBeforeItComparesIsAFault)
{
    const QStringList before = faultsOf([&] {
        const SharedWrite::Scope writing(kPlantedShownRow);
        Transaction tx(db);
        db.execute("Insert Into Items (Name) Values ('new')");
        db.execute("Update Items Set Name='x' Where ID=1");
        tx.commit();
    });
    ASSERT_EQ(before.size(), 2) << before.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(before.at(0), QStringLiteral("an insert into Items in planted shown-row write, a write of a shown row, before it "
                                           "compared what the clerk was shown in its transaction"));

    EXPECT_EQ(faultsOf([&] {
                  const SharedWrite::Scope writing(kPlantedShownRow);
                  Transaction tx(db);
                  ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
                  row.change(QStringLiteral("Name"), QStringLiteral("x"), QStringLiteral("y"));
                  ASSERT_TRUE(CompareShown(db, row).same());
                  WriteShown(db, row);
                  db.execute("Insert Into Items (Name) Values ('new')");
                  tx.commit();
              }),
              QStringList());
}

// The mechanism's own writes pass: SaveShown, a recordset's update and
// delete with what was shown. A recordset's edit begun inside the write's
// transaction with nothing shown given compares the row with itself: a
// fault, as a write compared with nothing.
TEST_F(SharedWritesTest, TheShownRowMechanismsOwnWritesPassAndAnEditReadInsideItsTransactionDoesNot)
{
    EXPECT_EQ(faultsOf([&] {
                  ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
                  row.change(QStringLiteral("Name"), QStringLiteral("shown"), QStringLiteral("saved"));
                  EXPECT_TRUE(SaveShown(db, row).same());
                  Recordset rs = db.openRecordset("SELECT * FROM Items ORDER BY ID");
                  rs.edit();
                  rs.setValue(QStringLiteral("Code"), 70);
                  rs.update();
                  rs.moveNext();
                  rs.setShown(QStringLiteral("Name"), QStringLiteral("other"));
                  rs.deleteRecord();
              }),
              QStringList());
    const QStringList inside = faultsOf([&] {
        Transaction tx(db);
        Recordset rs = db.openRecordset("SELECT * FROM Items ORDER BY ID");
        rs.edit();
        rs.setValue(QStringLiteral("Code"), 71);
        rs.update();
        tx.commit();
    });
    ASSERT_EQ(inside.size(), 1);
    EXPECT_TRUE(inside.first().startsWith(QStringLiteral("an update of Items in Recordset::update"))) << inside.first().toStdString();
}

// The test programs' watcher fails a test on a program's write, and passes
// over the tests' own (their raw SQL is the baseline).
SharedWriteFault g_plantedWrite;

TEST_F(SharedWritesTest, AProgramsWriteFailsItsTestAndTheTestsOwnPass)
{
    g_plantedWrite = {QStringLiteral("an update of Items outside the shown-row mechanism"), QStringLiteral("Update Items Set Name='x'"),
                      QStringLiteral("./levyhall/funds/frmplanted.cpp:12")};
    EXPECT_NONFATAL_FAILURE(lh::test::reportSharedWrite(g_plantedWrite), "levyhall/funds/frmplanted.cpp:12");
    g_plantedWrite.at = QStringLiteral("./levyhall/funds/tests/planted_test.cpp:12");
    lh::test::reportSharedWrite(g_plantedWrite);
}

// ---- the comparison inside the write's transaction -----------------------------------------

// The other workstation, which writes the row at the moment this one's
// write begins its transaction: after whatever was compared before it.
Connection* g_elsewhere = nullptr;
void writeElsewhereAtBegin(const QString& sql)
{
    if (g_elsewhere && sql == QLatin1String("BEGIN IMMEDIATE")) {
        Connection* other = std::exchange(g_elsewhere, nullptr);
        other->execute("UPDATE Items SET Name='elsewhere' WHERE ID=1");
    }
}

// A moment of a write as it begins its transaction (momentAtBegin).
std::function<void()>* g_atBegin = nullptr;
void momentAtBegin(const QString& sql)
{
    if (g_atBegin && sql == QLatin1String("BEGIN IMMEDIATE"))
        (*g_atBegin)();
}

class CompareInsideTheTransaction : public SharedWritesTest {
protected:
    void SetUp() override
    {
        SharedWritesTest::SetUp();
        other = Connection::open(db.path());
        kept = writeWatch();
        setWriteWatch(&writeElsewhereAtBegin);
        g_elsewhere = &other;
    }
    void TearDown() override
    {
        g_elsewhere = nullptr;
        setWriteWatch(kept);
    }
    QString storedName() { return db.value("SELECT Name FROM Items WHERE ID=1").toString(); }
    Connection other;
    WriteWatch kept = nullptr;
};

TEST_F(CompareInsideTheTransaction, ARecordsetsUpdateSeesAWriteJustBeforeItsTransaction)
{
    Recordset rs = db.openRecordset("SELECT * FROM Items ORDER BY ID");
    rs.edit();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("typed"));
    long error = 0;
    try {
        rs.update();
    } catch (const lh::Error& e) {
        error = e.number();
    }
    EXPECT_EQ(g_elsewhere, nullptr); // the other workstation wrote
    EXPECT_EQ(error, ErrChangedElsewhere);
    EXPECT_EQ(storedName(), QStringLiteral("elsewhere"));
}

TEST_F(CompareInsideTheTransaction, ARecordsetsDeleteSeesAWriteJustBeforeItsTransaction)
{
    Recordset rs = db.openRecordset("SELECT * FROM Items ORDER BY ID");
    rs.setShown(QStringLiteral("Name"), QStringLiteral("shown"));
    long error = 0;
    try {
        rs.deleteRecord();
    } catch (const lh::Error& e) {
        error = e.number();
    }
    EXPECT_EQ(g_elsewhere, nullptr);
    EXPECT_EQ(error, ErrChangedElsewhere);
    EXPECT_EQ(storedName(), QStringLiteral("elsewhere"));
}

TEST_F(CompareInsideTheTransaction, SaveShownSeesAWriteJustBeforeItsTransaction)
{
    ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
    row.change(QStringLiteral("Name"), QStringLiteral("shown"), QStringLiteral("typed"));
    const ShownCheck check = SaveShown(db, row);
    EXPECT_EQ(g_elsewhere, nullptr);
    EXPECT_EQ(check.status, ShownCheck::Changed);
    EXPECT_EQ(check.changed, QStringList{QStringLiteral("Name")});
    EXPECT_EQ(storedName(), QStringLiteral("elsewhere"));
}

// Another workstation writes the row at one moment of this one's write:
// as the n-th statement the write prepares is prepared, or its n-th BEGIN
// is issued, before it runs (the engine's report of each statement and the
// write watch give the moments), with no wait for a lock, for every n the
// write has. Before the write holds the file it
// lands, and the comparison inside the transaction sees it: nothing saved,
// the other's value stays. Once the write holds the file it is refused as
// locked, and the write lands. A comparison made ahead of the transaction
// that writes (in a transaction of its own, or none) leaves a moment where
// the other's write lands and is written over.
TEST_F(CompareInsideTheTransaction, AnotherWorkstationsWriteAtEveryStatementOfAShownWriteIsSeenOrRefused)
{
    // A write's save, begun on the row as shown; its call answers true when
    // saved, false when refused as changed elsewhere.
    using Save = std::function<bool()>;
    auto savesUnlessChanged = [](const std::function<void()>& write) {
        try {
            write();
            return true;
        } catch (const lh::Error& e) {
            if (e.number() != ErrChangedElsewhere)
                throw;
            return false;
        }
    };
    struct Path {
        const char* name;
        std::function<Save(Connection&)> show;
        QString saved; // the row's Name once saved ("": gone)
    };
    const Path paths[] = {
        {"Recordset::update",
         [&](Connection& c) {
             auto rs = std::make_shared<Recordset>(c.openRecordset("SELECT * FROM Items ORDER BY ID"));
             rs->edit();
             rs->setValue(QStringLiteral("Name"), QStringLiteral("typed"));
             return Save([=] { return savesUnlessChanged([&] { rs->update(); }); });
         },
         QStringLiteral("typed")},
        {"Recordset::deleteRecord",
         [&](Connection& c) {
             auto rs = std::make_shared<Recordset>(c.openRecordset("SELECT * FROM Items ORDER BY ID"));
             rs->setShown(QStringLiteral("Name"), QStringLiteral("shown"));
             return Save([=] { return savesUnlessChanged([&] { rs->deleteRecord(); }); });
         },
         QString()},
        {"SaveShown",
         [](Connection& c) {
             ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
             row.change(QStringLiteral("Name"), QStringLiteral("shown"), QStringLiteral("typed"));
             return Save([&c, row] { return SaveShown(c, row).same(); });
         },
         QStringLiteral("typed")},
    };
    g_elsewhere = nullptr; // this test's other workstation writes at a statement, not at BEGIN
    other.setBusyTimeout(0);
    struct Moment {
        bool armed = false;
        int at = 0;   // the statement of the write the other writes at
        int seen = 0; // the write's statements prepared so far
        bool tried = false;
        bool landed = false;
    } m;
    std::function<void()> moment = [&] {
        if (!m.armed || m.tried || m.seen++ != m.at)
            return;
        m.tried = true;
        // The other workstation on a thread of its own, as apart from this
        // one's write as another process.
        std::thread elsewhere([&] {
            try {
                other.execute("UPDATE Items SET Name='elsewhere' WHERE ID=1");
                m.landed = true;
            } catch (const lh::Error& e) {
                EXPECT_EQ(e.number(), ErrLocked) << e.description().toStdString();
            }
        });
        elsewhere.join();
    };
    // The moments: each statement the write prepares, and each BEGIN it
    // issues (a statement the connection has prepared before is run again
    // from its cache, unreported).
    lh::db::watchStatements([&](const PreparedStatement& st) {
        lh::test::reportStateReads(st);
        moment();
    });
    g_atBegin = &moment;
    setWriteWatch(&momentAtBegin);
    struct Restore {
        ~Restore()
        {
            g_atBegin = nullptr;
            lh::test::checkEveryStatement();
        }
    } restore;
    for (const Path& p : paths) {
        int landed = 0;
        int refused = 0;
        for (int at = 0;; ++at) {
            SCOPED_TRACE(QStringLiteral("%1, the other writing at statement %2").arg(QLatin1String(p.name)).arg(at).toStdString());
            db.execute("INSERT OR REPLACE INTO Items (ID, Name, Code) VALUES (1, 'shown', 7)");
            // A connection of its own each time, so that each of the
            // write's statements is prepared (and reported) anew.
            Connection writer = Connection::open(db.path());
            const Save save = p.show(writer);
            m = Moment{};
            m.at = at;
            m.armed = true;
            const bool saved = save();
            m.armed = false;
            if (!m.tried)
                break; // the write has fewer statements
            EXPECT_EQ(saved, !m.landed);
            EXPECT_EQ(storedName(), m.landed ? QStringLiteral("elsewhere") : p.saved);
            ++(m.landed ? landed : refused);
        }
        SCOPED_TRACE(p.name);
        EXPECT_GE(landed, 1);  // at its BEGIN
        EXPECT_GE(refused, 2); // at its comparison and its write
    }
}

// A comparison outside any transaction proves nothing about the write
// after it: refused.
TEST_F(SharedWritesTest, AComparisonOutsideATransactionIsRefused)
{
    ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
    row.depends(QStringLiteral("Name"), QStringLiteral("shown"));
    try {
        CompareShown(db, row);
        ADD_FAILURE() << "compared outside a transaction";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrNotInTransaction);
    }
}

} // namespace
