// One statement per text, values SQL computes read as money and dates,
// temporary tables of a connection, and no question asked while a
// transaction is open.

#include "platform/db/connection_p.h"
#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/ui/prompter.h"
#include "testsupport/errors.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QStorageInfo>
#include <QThread>
#include <memory>

using namespace lh::db;
using lh::Currency;
using lh::test::errorNumber;

namespace {

TableDef workLines(bool temporary)
{
    TableDef t;
    t.name = QStringLiteral("WorkLines");
    t.temporary = temporary;
    t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("PARID"), 25),
                FieldDef::of(QStringLiteral("Tax Amount"), FieldType::Currency, "0"),
                FieldDef::of(QStringLiteral("Use"), FieldType::Boolean, "0")};
    IndexDef ix;
    ix.name = QStringLiteral("PARID");
    ix.fields = {QStringLiteral("PARID")};
    t.indexes = {ix};
    return t;
}

class StatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path(QStringLiteral("s.db"));
        db = Connection::create(path);
        db.executeScript("CREATE TABLE T (ID INTEGER PRIMARY KEY, N INTEGER, D DATE, M CURRENCY)");
        createTable(db, workLines(false)); // the file's own table of that name
    }
    qint64 count(Connection& c, const QString& table)
    {
        return c.value(lh::test::rawSql(QStringLiteral("SELECT count(*) FROM ") + table)).toLongLong();
    }
    lh::test::ScratchDir dir;
    QString path;
    Connection db;
};

TEST_F(StatementsTest, ASecondStatementInATextIsRefusedBeforeAnythingRuns)
{
    const lh::db::SqlText two = "INSERT INTO T (N) VALUES (1); INSERT INTO T (N) VALUES (2)";
    const lh::db::SqlText readThenWrite = "SELECT count(*) FROM T; DELETE FROM T";
    db.execute("INSERT INTO T (N) VALUES (0)");
    const std::function<void()> entries[] = {
        [&] { db.execute(two); },
        [&] { db.insert(two); },
        [&] { db.value(readThenWrite); },
        [&] { db.row(readThenWrite); },
        [&] { db.rows(readThenWrite); },
        [&] { Statement(db, two).exec(); },
        [&] { db.prepare(readThenWrite); },
        [&] { db.openRecordset(readThenWrite); },
        [&] { db.execute("UPDATE T SET N=?; /* a comment */ DELETE FROM T", {5}); },
    };
    for (const auto& run : entries)
        EXPECT_EQ(errorNumber(run), ErrCharactersAfterEnd);
    EXPECT_EQ(count(db, QStringLiteral("T")), 1);
    EXPECT_EQ(db.value("SELECT N FROM T").toInt(), 0);
    try {
        db.execute(two);
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Characters found after end of SQL statement."));
    }

    // A closing ";", blanks, comments and semicolons inside quoted text are one statement.
    EXPECT_EQ(db.execute("INSERT INTO T (N) VALUES (1);  "), 1);
    EXPECT_EQ(db.execute("INSERT INTO T (N) VALUES (2); -- the second\n ; /* done */"), 1);
    EXPECT_EQ(db.value("SELECT 'a;b'; ").toString(), QStringLiteral("a;b"));
    // The script entry runs several.
    db.executeScript(two);
    EXPECT_EQ(count(db, QStringLiteral("T")), 5);
}

TEST_F(StatementsTest, ValuesSqlComputesReadAsMoneyAndDates)
{
    for (int i = 0; i < 10; ++i)
        db.execute("INSERT INTO T (N, D, M) VALUES (?, ?, ?)",
                   {i, QDateTime(QDate(2026, 3, 1 + i), QTime(9, 30), Qt::UTC), QVariant::fromValue(Currency::parse("0.10"))});
    const lh::db::SqlText sum = "SELECT Sum(M) FROM T";
    EXPECT_NE(db.value(sum).toDouble(), 1.0); // the engine's REAL sum
    EXPECT_EQ(db.currencyValue(sum), Currency::fromWhole(1));
    EXPECT_EQ(db.row("SELECT Sum(M) AS Total, Max(D) AS Last FROM T")->currency(QStringLiteral("Total")),
              Currency::fromWhole(1));
    EXPECT_EQ(db.dateValue("SELECT Max(D) FROM T"), QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC));
    Statement st(db, "SELECT Sum(M) * 3, Min(D) FROM T");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.currency(0), Currency::fromWhole(3));
    EXPECT_EQ(st.date(1), QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));

    // Nothing to sum is 0; no date is none.
    EXPECT_EQ(db.currencyValue("SELECT Sum(M) FROM T WHERE N > 99"), Currency());
    EXPECT_EQ(db.currencyValue("SELECT M FROM T WHERE N > 99"), Currency());
    EXPECT_EQ(db.dateValue("SELECT Max(D) FROM T WHERE N > 99"), std::nullopt);
    // Text that is no amount or date is a type mismatch, not 0.
    EXPECT_EQ(errorNumber([&] { db.currencyValue("SELECT 'twelve'"); }), ErrTypeMismatch);
    EXPECT_EQ(errorNumber([&] { db.dateValue("SELECT 12.5"); }), ErrTypeMismatch);
    EXPECT_EQ(db.currencyValue("SELECT '$1,234.50'"), Currency::parse("1234.5"));
}

// Every way of reading gives one answer for what a date column holds: the
// two stored forms as dates (read without a text between), other date text
// as the general reader takes it, and anything else as the text itself.
TEST_F(StatementsTest, EveryReaderTakesADateColumnsTextAlike)
{
    const QDateTime afternoon(QDate(2006, 3, 5), QTime(16, 5, 9), Qt::UTC);
    const QDateTime midnight(QDate(2006, 3, 5), QTime(0, 0), Qt::UTC);
    const struct {
        const char* stored;
        QVariant read;
    } cases[] = {
        {"2006-03-05 16:05:09", afternoon},
        {"2006-03-05", midnight},
        {"2006-03-05T16:05:09", afternoon},
        {"2006-3-5 16:05:09", afternoon},
        {" 2006-03-05", midnight},
        {"03/05/2006 4:05:09 PM", afternoon},
        {"2006-02-30 00:00:00", QStringLiteral("2006-02-30 00:00:00")},
        {"2006-03-05 24:00:00", QStringLiteral("2006-03-05 24:00:00")},
        {"2006/03/05 16:05:09", afternoon}, // year first, as the one date reader takes it
        {"2006-03-05 16:05:0x", QStringLiteral("2006-03-05 16:05:0x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db.execute("DELETE FROM T");
        db.execute("INSERT INTO T (ID, D) VALUES (1, ?)", {QString::fromLatin1(c.stored)});
        const lh::db::SqlText sql = "SELECT D FROM T";
        EXPECT_EQ(db.value(sql), c.read);
        EXPECT_EQ(db.row(sql)->value(0), c.read);
        EXPECT_EQ(db.rows(sql).value(0).value(0), c.read);
        Statement st(db, sql);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.value(0), c.read);
        EXPECT_EQ(db.openRecordset(sql).value(0), c.read);
    }
}

// A statement's columns are described once, and again when the engine
// prepared the statement anew after a schema change: a kept statement then
// reads the new column's type and name, never the old one's.
TEST_F(StatementsTest, AKeptStatementReadsTheColumnsOfTheSchemaAsItIsNow)
{
    db.executeScript("CREATE TABLE S (X VARCHAR(20)); INSERT INTO S VALUES ('2006-03-05')");
    const lh::db::SqlText sql = "SELECT * FROM S";
    Statement kept(db, sql);
    ASSERT_TRUE(kept.step());
    EXPECT_EQ(kept.value(0), QVariant(QStringLiteral("2006-03-05")));
    EXPECT_EQ(db.value(sql), QVariant(QStringLiteral("2006-03-05")));
    EXPECT_EQ(db.row(sql)->names(), QStringList{QStringLiteral("X")});
    EXPECT_EQ(db.rows(sql).value(0).names(), QStringList{QStringLiteral("X")});
    EXPECT_EQ(errorNumber([&] { (void)kept.integerAt(1); }), ErrItemNotFound);
    kept.reset(); // its read lock goes; the statement stays prepared

    // Another workstation rebuilds the table with the column as a date.
    Connection other = Connection::open(path);
    other.executeScript("DROP TABLE S; CREATE TABLE S (Y DATETIME, Z INTEGER); "
                        "INSERT INTO S VALUES ('2006-03-05', 7)");
    const QVariant date = QDateTime(QDate(2006, 3, 5), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(kept.step());
    EXPECT_EQ(kept.columnCount(), 2);
    EXPECT_EQ(kept.columnName(0), QStringLiteral("Y"));
    EXPECT_EQ(kept.value(0), date);
    EXPECT_EQ(kept.value(QStringLiteral("Z")), QVariant(7));
    // The long reads' accessors take the columns as the step prepared them.
    EXPECT_EQ(kept.integerAt(1), 7);
    EXPECT_EQ(kept.storedAt(1).integer, 7);
    EXPECT_EQ(kept.textAt(0).value_or(QByteArrayView()).toByteArray(), QByteArray("2006-03-05"));
    EXPECT_EQ(db.value(sql), date);
    const std::optional<Row> row = db.row(sql);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->names(), (QStringList{QStringLiteral("Y"), QStringLiteral("Z")}));
    EXPECT_EQ(row->value(QStringLiteral("Y")), date);
    const QList<Row> rows = db.rows(sql);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().names(), (QStringList{QStringLiteral("Y"), QStringLiteral("Z")}));
    EXPECT_EQ(rows.first().value(0), date);
}

// A list read again through its kept statement takes the values of each
// call and none left from the call before.
TEST_F(StatementsTest, AListReadAgainTakesItsOwnValues)
{
    db.executeScript("INSERT INTO T (N) VALUES (1), (2), (3)");
    const lh::db::SqlText sql = "SELECT N FROM T WHERE N>=? ORDER BY N";
    for (const auto& [from, count] : {std::pair{2, 2}, std::pair{1, 3}, std::pair{4, 0}, std::pair{3, 1}})
        EXPECT_EQ(db.rows(sql, {from}).size(), count) << from;
    EXPECT_TRUE(db.rows(sql).isEmpty()); // no value: Null, which no row passes
    EXPECT_EQ(db.rows(sql, {3}).value(0).value(0), QVariant(3));
}

// A long read takes a row's values as stored: a whole number as SQL casts
// it, a text's bytes only for a text, the stored value with the bytes of a
// text or a blob; and a kept statement tells whether it can still run once
// its connection is closed or opened again.
TEST_F(StatementsTest, AStatementGivesValuesAsStoredAndTellsWhetherItCanStillRun)
{
    db.executeScript("CREATE TABLE V (X); INSERT INTO V VALUES (42), (2.75), ('17 apples'), ('2026-03-04 10:30:00'), "
                     "(NULL), (x'4142')");
    using S = Storage;
    struct Stored {
        qint64 integer;
        std::optional<QByteArray> text;
        S storage;
        double real = 0;
        QByteArray blob = {};
    };
    const Stored expected[] = {{42, std::nullopt, S::Integer},
                               {2, std::nullopt, S::Real, 2.75},
                               {17, QByteArray("17 apples"), S::Text},
                               {2026, QByteArray("2026-03-04 10:30:00"), S::Text},
                               {0, std::nullopt, S::Null},
                               {0, std::nullopt, S::Blob, 0, QByteArray("AB")}};
    Statement st(db, "SELECT X FROM V ORDER BY rowid");
    for (const Stored& e : expected) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integerAt(0), e.integer);
        const std::optional<QByteArrayView> text = st.textAt(0);
        EXPECT_EQ(text.has_value(), e.text.has_value());
        if (text && e.text) {
            EXPECT_EQ(text->toByteArray(), *e.text);
        }
        const StoredValue stored = st.storedAt(0);
        EXPECT_EQ(stored.storage, e.storage);
        EXPECT_EQ(stored.integer, e.storage == S::Integer ? e.integer : 0);
        EXPECT_EQ(stored.real, e.real);
        EXPECT_EQ(stored.bytes.toByteArray(), e.text.value_or(e.blob));
    }
    EXPECT_FALSE(st.step());
    EXPECT_EQ(errorNumber([&] { (void)st.integerAt(1); }), ErrItemNotFound);
    EXPECT_EQ(errorNumber([&] { (void)st.storedAt(1); }), ErrItemNotFound);

    EXPECT_TRUE(st.isUsable());
    db.reopen();
    EXPECT_FALSE(st.isUsable());
    EXPECT_EQ(errorNumber([&] { st.reset(); }), ErrObjectInvalid);
    Statement again(db, "SELECT X FROM V");
    EXPECT_TRUE(again.isUsable());
    db.close();
    EXPECT_FALSE(again.isUsable());
    EXPECT_FALSE(Statement().isUsable());
}

TEST_F(StatementsTest, TemporaryTablesAreTheConnectionsOwn)
{
    Connection other = Connection::open(path);
    createTable(db, workLines(true));
    createTable(other, workLines(true));
    EXPECT_EQ(errorNumber([&] { createTable(db, workLines(true)); }), ErrTableExists);

    // Definitions see the temporary table first; the file's list does not hold it.
    EXPECT_TRUE(isTemporaryTable(db, QStringLiteral("worklines")));
    EXPECT_EQ(temporaryTableNames(db), QStringList{QStringLiteral("WorkLines")});
    EXPECT_EQ(tableNames(db).count(QStringLiteral("WorkLines")), 1);
    const auto def = tableDef(db, QStringLiteral("WorkLines"));
    ASSERT_TRUE(def);
    EXPECT_TRUE(def->temporary);
    EXPECT_TRUE(def->field(QStringLiteral("ID"))->isAutoNumber());
    EXPECT_EQ(def->field(QStringLiteral("Tax Amount"))->type, FieldType::Currency);
    EXPECT_EQ(indexDefs(db, QStringLiteral("WorkLines")).size(), 2); // the key and PARID

    // Each connection fills its own through an editable recordset, by name
    // and through a SELECT, and through a bound data source.
    auto fill = [](Connection& c, const QString& source, const QString& parId, const char* amount) {
        Recordset rs = c.openRecordset(lh::test::rawSql(source));
        ASSERT_TRUE(rs.updatable()) << source.toStdString();
        rs.addNew();
        rs.setValue(QStringLiteral("PARID"), parId);
        rs.setValue(QStringLiteral("Tax Amount"), QVariant::fromValue(Currency::parse(QString::fromLatin1(amount))));
        rs.update();
    };
    fill(db, QStringLiteral("WorkLines"), QStringLiteral("mine-1"), "10.00");
    fill(db, QStringLiteral("Select * From WorkLines Where PARID Like 'mine%'"), QStringLiteral("mine-2"), "20.00");
    fill(other, QStringLiteral("WorkLines"), QStringLiteral("theirs-1"), "5.00");
    DataSource src;
    src.setConnection(other);
    src.setRecordSource("Select * From WorkLines Order By ID");
    src.refresh();
    RecordsetModel model(&src);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.setData(model.index(0, model.columnOf(QStringLiteral("Tax Amount"))),
                              QVariant::fromValue(Currency::parse("7.50"))));

    auto parcels = [](Connection& c) {
        QStringList out;
        for (const Row& r : c.rows("SELECT PARID FROM WorkLines ORDER BY ID"))
            out << r.value(0).toString();
        return out;
    };
    EXPECT_EQ(parcels(db), (QStringList{QStringLiteral("mine-1"), QStringLiteral("mine-2")}));
    EXPECT_EQ(parcels(other), QStringList{QStringLiteral("theirs-1")});
    EXPECT_EQ(db.currencyValue("SELECT Sum([Tax Amount]) FROM WorkLines"), Currency::fromWhole(30));
    EXPECT_EQ(other.currencyValue("SELECT Sum([Tax Amount]) FROM WorkLines"), Currency::parse("7.50"));
    // The file's table of that name, and its AutoNumber counter, are untouched.
    EXPECT_EQ(count(db, QStringLiteral("main.WorkLines")), 0);
    EXPECT_EQ(db.value("SELECT count(*) FROM main.sqlite_sequence WHERE name='WorkLines'").toInt(), 0);

    // A third connection, and a reopened one, start with none.
    Connection third = Connection::open(path);
    EXPECT_FALSE(isTemporaryTable(third, QStringLiteral("WorkLines")));
    other.reopen();
    EXPECT_FALSE(isTemporaryTable(other, QStringLiteral("WorkLines")));
    dropTable(db, QStringLiteral("WorkLines"));
    EXPECT_FALSE(isTemporaryTable(db, QStringLiteral("WorkLines")));
    EXPECT_TRUE(tableExists(db, QStringLiteral("WorkLines"))); // the file's is still there
}

TEST_F(StatementsTest, TemporaryTablesDoNotWaitForAnotherWorkstationsLock)
{
    Connection writer = Connection::open(path);
    Transaction held(writer); // another workstation holds the file for writing
    db.setBusyTimeout(200);
    createTable(db, workLines(true));
    db.execute("INSERT INTO WorkLines (PARID) VALUES ('x')");
    Recordset rs = db.openRecordset("WorkLines");
    rs.addNew();
    rs.setValue(QStringLiteral("PARID"), QStringLiteral("y"));
    rs.update();
    EXPECT_EQ(count(db, QStringLiteral("WorkLines")), 2);
    // A write to the file still waits, and says so.
    EXPECT_EQ(errorNumber([&] { db.execute("INSERT INTO T (N) VALUES (1)"); }), ErrLocked);
}

// The runner's first try of a step waits for another workstation's lock a
// moment only (BusyWaitBound), whatever the connection's busy timeout: a
// minute here, the bound a tenth of a second. The bound is the thread's
// while it lives, the one before it back afterwards.
TEST_F(StatementsTest, ABoundedWaitForALockGivesUpLongBeforeTheBusyTimeout)
{
    Connection writer = Connection::open(path);
    Transaction held(writer); // another workstation holds the file for writing
    db.setBusyTimeout(60000);
    QElapsedTimer waited;
    waited.start();
    {
        const BusyWaitBound outer(100);
        {
            const BusyWaitBound inner(50);
        }
        EXPECT_EQ(errorNumber([&] { db.execute("INSERT INTO T (N) VALUES (1)"); }), ErrLocked);
    }
    EXPECT_LT(waited.elapsed(), 30000);
}

// The write watch sees a connection begin each write of its file, and
// nothing else: a transaction's BEGIN IMMEDIATE (not the statements inside
// it), a statement outside one that changed the file's rows (a recordset's
// too), but no read, no write of the connection's own temporary tables and
// no statement that changed nothing.
QStringList g_watched;
void watchWrite(const QString& sql) { g_watched << sql; }

TEST_F(StatementsTest, TheWriteWatchSeesEachWriteOfTheFileBegin)
{
    setWriteWatch(&watchWrite);
    struct Off {
        ~Off() { setWriteWatch(nullptr); }
    } off;
    g_watched.clear();
    Connection c = Connection::open(path);
    createTable(c, workLines(true));
    c.execute("INSERT INTO WorkLines (PARID) VALUES ('temp')");
    c.value("SELECT count(*) FROM T");
    c.execute("UPDATE T SET N = 1 WHERE ID = -1");
    EXPECT_TRUE(g_watched.isEmpty()) << g_watched.join(u'|').toStdString();

    c.execute("INSERT INTO T (N) VALUES (1)");
    {
        Transaction tx(c);
        c.execute("INSERT INTO T (N) VALUES (2)");
        Transaction nested(c); // a savepoint: the file is held already
        nested.commit();
        tx.commit();
    }
    Recordset rs = c.openRecordset("Select * From T Where N = 2");
    rs.edit();
    rs.setValue(QStringLiteral("N"), 3);
    rs.update();
    c.reopen(); // a reopened connection is watched as well
    c.execute("DELETE FROM T WHERE N = 3");
    // A recordset's update compares what it showed with what is stored in
    // its own transaction: it is seen as that transaction's begin.
    EXPECT_EQ(g_watched, (QStringList{QStringLiteral("INSERT INTO T (N) VALUES (1)"), QStringLiteral("BEGIN IMMEDIATE"),
                                      QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("DELETE FROM T WHERE N = 3")}));
}

// A county's file is read through a memory map of the whole file where it
// lies on a local disk, each connection has its one page cache, whose
// bound is also that of a transaction's changed pages kept in memory, and
// its work tables are kept in memory: every way of opening gets them,
// read-only and reopened too.
TEST_F(StatementsTest, EveryConnectionGetsThePageCacheAndTheMemoryMapOfACountysFile)
{
    OpenOptions readOnly;
    readOnly.readOnly = true;
    Connection reader = Connection::open(path, readOnly);
    Connection reopened = Connection::open(path);
    reopened.reopen();
    const QByteArray fs = QStorageInfo(QFileInfo(path).absolutePath()).fileSystemType();
    const bool local = QList<QByteArray>{"ext4", "ext3", "xfs", "btrfs", "tmpfs", "overlay", "zfs", "f2fs"}.contains(fs);
    // The pages the cache's bound holds (each page has a header of a few
    // hundred bytes beside it), which is also where a transaction's changed
    // pages begin to be written ahead of the commit.
    const auto cachePages = [](Connection* c) {
        const qint64 pageSize = c->value("PRAGMA main.page_size").toLongLong();
        const qint64 spill = c->value("PRAGMA main.cache_spill").toLongLong();
        return spill > kPageCacheBytes / (pageSize + 1024) && spill <= kPageCacheBytes / pageSize;
    };
    for (Connection* c : {&db, &reader, &reopened}) {
        EXPECT_EQ(c->value("PRAGMA main.cache_size").toLongLong(), -kPageCacheBytes / 1024);
        EXPECT_TRUE(cachePages(c));
        EXPECT_EQ(c->value("PRAGMA temp_store").toLongLong(), 2); // memory
        // (SQLite takes up to its build's bound: 2 GiB less 64 KiB on Debian.)
        if (local) {
            EXPECT_GE(c->value("PRAGMA main.mmap_size").toLongLong(), qint64(1) << 30) << fs.constData();
        }
    }
    // Read as on a network file system (what the benchmarks measure the
    // office's shared folder by): no map, the same page caches.
    SizeCachesAsOnAShare(true);
    Connection shared = Connection::open(path);
    SizeCachesAsOnAShare(false);
    EXPECT_EQ(shared.value("PRAGMA main.mmap_size").toLongLong(), 0);
    EXPECT_EQ(shared.value("PRAGMA main.cache_size").toLongLong(), -kPageCacheBytes / 1024);
    EXPECT_TRUE(cachePages(&shared));
    // A connection opened with a cache of its own (an import's) keeps it,
    // reopened too.
    OpenOptions own;
    own.pageCacheBytes = qint64(2) << 20;
    Connection import = Connection::open(path, own);
    import.reopen();
    EXPECT_EQ(import.value("PRAGMA main.cache_size").toLongLong(), -2048);
}

// The file system the file lies on, as a test tells it (a network file
// system no test can mount).
std::optional<quint32> fileSystemToldByTheTest;

// A file on a network file system, or on one that cannot be told, is read
// without the memory map (an I/O error under it, a share that goes away,
// would end the program at the read); on a local one through the map.
// Every way of opening decides so.
TEST_F(StatementsTest, TheMemoryMapIsLeftOffOnANetworkFileSystem)
{
    const struct {
        const char* what;
        std::optional<quint32> type;
        bool mapped;
    } cases[] = {
        {"NFS", 0x6969u, false},   {"SMB", 0x517Bu, false},   {"CIFS", 0xFF534D42u, false}, {"SMB2", 0xFE534D42u, false},
        {"sshfs", 0x65735546u, false}, {"9P", 0x01021997u, false}, {"AFS", 0x5346414Fu, false}, {"Ceph", 0x00C36400u, false},
        {"not told", std::nullopt, false}, {"ext4", 0xEF53u, true}, {"xfs", 0x58465342u, true}, {"tmpfs", 0x01021994u, true},
    };
    const FileSystemTypeReader system = setFileSystemTypeReader([](const QString&) { return fileSystemToldByTheTest; });
    OpenOptions readOnly;
    readOnly.readOnly = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fileSystemToldByTheTest = c.type;
        Connection writer = Connection::open(path);
        Connection reader = Connection::open(path, readOnly);
        Connection reopened = Connection::open(path);
        reopened.reopen();
        for (Connection* each : {&writer, &reader, &reopened}) {
            const qint64 map = each->value("PRAGMA main.mmap_size").toLongLong();
            if (c.mapped) {
                EXPECT_GE(map, qint64(1) << 30);
            } else {
                EXPECT_EQ(map, 0);
            }
        }
    }
    setFileSystemTypeReader(system);
}

TEST_F(StatementsTest, NoQuestionIsAskedWhileATransactionIsOpen)
{
    lh::test::ScriptedPrompter prompter;
    prompter.expectRefusals = true;
    {
        Transaction tx(db);
        db.execute("INSERT INTO T (N) VALUES (1)");
        try {
            lh::MsgBox(QStringLiteral("Post this payment?"), lh::vbYesNo);
            ADD_FAILURE() << "the question was not refused";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
        EXPECT_EQ(errorNumber([&] { lh::prompter().inputBox(QStringLiteral("Receipt number")); }), 5);
        EXPECT_EQ(errorNumber([&] { lh::prompter().openFileName(QStringLiteral("Import"), QString()); }), 5);
        // left uncommitted: the error that ends the action rolls it back
    }
    ASSERT_EQ(prompter.refused.size(), 3);
    EXPECT_EQ(prompter.refused.at(0).text, QStringLiteral("Post this payment?"));
    EXPECT_TRUE(prompter.asked.isEmpty()); // nothing was shown
    EXPECT_EQ(count(db, QStringLiteral("T")), 0);

    // Once the database is free the question is put; another thread's
    // transaction does not stop this thread's questions.
    prompter.answer(lh::vbYes);
    EXPECT_EQ(lh::MsgBox(QStringLiteral("Post this payment?"), lh::vbYesNo), lh::vbYes);
    QSemaphore held, asked;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        Connection c = Connection::open(path);
        Transaction tx(c);
        held.release();
        asked.tryAcquire(1, 60000);
    }));
    worker->start();
    EXPECT_TRUE(held.tryAcquire(1, 60000)); // the other thread holds its transaction
    EXPECT_EQ(lh::MsgBox(QStringLiteral("Print the receipt?")), lh::vbOK);
    asked.release();
    worker->wait();
}

} // namespace
