// Writes of a row a clerk was shown, on two connections to one file: what
// was shown is compared with what is stored in the write's own transaction,
// through SaveShown and through a recordset's update and delete; and two
// processes writing the same rows from what they were shown never both land.

#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/sqltext.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using namespace lh::db;

namespace {

QDateTime day(int d) { return QDateTime(QDate(2026, 5, d), QTime(0, 0), Qt::UTC); }
QVariant usd(const char* t) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(t))); }

class ShownRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        here = Connection::create(dir.path(QStringLiteral("s.db")));
        TableDef t;
        t.name = QStringLiteral("Items");
        t.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::text(QStringLiteral("Name"), 20),
                    FieldDef::of(QStringLiteral("Amount"), FieldType::Currency, "0"),
                    FieldDef::of(QStringLiteral("Sent"), FieldType::Boolean, "0"),
                    FieldDef::of(QStringLiteral("Mailed"), FieldType::Date),
                    FieldDef::of(QStringLiteral("Code"), FieldType::Long)};
        createTable(here, t);
        for (int i = 0; i < 3; ++i)
            here.execute("INSERT INTO Items (Name, Amount, Sent, Mailed, Code) VALUES ('shown', 60, 0, ?, 7)",
                         {day(11)});
        there = Connection::open(here.path());
    }
    QVariant stored(const char* column, qint64 id = 1)
    {
        return here.value(lh::test::rawSql(QStringLiteral("SELECT %1 FROM Items WHERE ID=?").arg(QString::fromLatin1(column))), {id});
    }
    lh::test::ScratchDir dir;
    Connection here;
    Connection there; // the other workstation
};

// Each column kind: what another workstation stored since the clerk was
// shown the row stops the write; a value stored the same way, or a change
// of a column the write does not depend on, does not.
TEST_F(ShownRowTest, AWriteLandsOnlyWhileWhatItDependsOnHoldsWhatWasShown)
{
    const struct {
        const char* name;
        const char* elsewhere; // the other workstation's change, before the write
        ShownCheck::Status status;
        QStringList changed;
    } cases[] = {
        {"nothing changed", "", ShownCheck::Same, {}},
        {"a column the write does not depend on", "UPDATE Items SET Code=8 WHERE ID=1", ShownCheck::Same, {}},
        {"the same amount stored again", "UPDATE Items SET Amount=60.0 WHERE ID=1", ShownCheck::Same, {}},
        {"the written column", "UPDATE Items SET Name='other' WHERE ID=1", ShownCheck::Changed, {"Name"}},
        {"the written column, to what this write puts there", "UPDATE Items SET Name='typed' WHERE ID=1", ShownCheck::Same, {}},
        {"only its case", "UPDATE Items SET Name='SHOWN' WHERE ID=1", ShownCheck::Changed, {"Name"}},
        {"money it depends on", "UPDATE Items SET Amount=50 WHERE ID=1", ShownCheck::Changed, {"Amount"}},
        {"a flag", "UPDATE Items SET Sent=1 WHERE ID=1", ShownCheck::Changed, {"Sent"}},
        {"a date emptied", "UPDATE Items SET Mailed=NULL WHERE ID=1", ShownCheck::Changed, {"Mailed"}},
        {"deleted", "DELETE FROM Items WHERE ID=1", ShownCheck::Deleted, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        here.execute("UPDATE Items SET Name='shown', Amount=60, Sent=0, Mailed=?, Code=7 WHERE ID=1", {day(11)});
        if (!here.value("SELECT ID FROM Items WHERE ID=1").isValid())
            here.execute("INSERT INTO Items (ID, Name, Amount, Sent, Mailed, Code) VALUES (1, 'shown', 60, 0, ?, 7)",
                         {day(11)});
        if (*c.elsewhere)
            there.execute(lh::test::rawSql(QString::fromLatin1(c.elsewhere)));
        ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), 1);
        row.change(QStringLiteral("Name"), QStringLiteral("shown"), QStringLiteral("typed"))
            .depends(QStringLiteral("Amount"), usd("60.00"))
            .depends(QStringLiteral("Sent"), false)
            .depends(QStringLiteral("Mailed"), day(11));
        const ShownCheck check = SaveShown(here, row);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.changed, c.changed);
        EXPECT_FALSE(here.inTransaction());
        if (c.status == ShownCheck::Same) {
            EXPECT_EQ(stored("Name").toString(), "typed");
        } else if (c.status == ShownCheck::Changed) {
            // Nothing written; what is stored comes back to be shown.
            const QVariant now = stored(qPrintable(c.changed.first()));
            EXPECT_EQ(check.stored.value(c.changed.first()), now);
            EXPECT_NE(stored("Name").toString(), "typed");
        }
    }
}

TEST_F(ShownRowTest, ValuesCompareAsTheirColumnReadsThem)
{
    EXPECT_TRUE(SameShownValue(lh::Null(), QVariant(), FieldType::Text));
    EXPECT_FALSE(SameShownValue(QString(), lh::Null(), FieldType::Text)); // an empty text is a value
    EXPECT_TRUE(SameShownValue(60, usd("60.0000"), FieldType::Currency));
    EXPECT_FALSE(SameShownValue(usd("60.00"), usd("60.0001"), FieldType::Currency));
    EXPECT_TRUE(SameShownValue(QDate(2026, 5, 11), day(11), FieldType::Date));
    EXPECT_TRUE(SameShownValue(-1, true, FieldType::Boolean));
    EXPECT_TRUE(SameShownValue(QStringLiteral("7"), 7, FieldType::Long));
    EXPECT_FALSE(SameShownValue(QStringLiteral("seven"), 7, FieldType::Long));
}

// A recordset's edit is written only while each field it writes holds what
// the edit began from, or what setShown said the clerk was shown; a field
// changed elsewhere that the edit does not write stays as stored.
TEST_F(ShownRowTest, ARecordsetWritesOnlyOverWhatWasShown)
{
    struct Case {
        const char* name;
        std::function<void(Recordset&)> edit;
        const char* elsewhere;
        long error; // 0: written
        QString name1, code1;
    };
    const Case cases[] = {
        {"written", [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("typed")); }, "", 0, "typed", "7"},
        {"another field changed elsewhere stays",
         [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("typed")); },
         "UPDATE Items SET Code=8 WHERE ID=1", 0, "typed", "8"},
        {"the field written changed elsewhere",
         [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("typed")); },
         "UPDATE Items SET Name='other' WHERE ID=1", ErrChangedElsewhere, "other", "7"},
        {"shown before it was read again",
         [](Recordset& r) {
             r.setShown(QStringLiteral("Name"), QStringLiteral("older"));
             r.edit();
             r.setValue(QStringLiteral("Name"), QStringLiteral("typed"));
         },
         "", ErrChangedElsewhere, "shown", "7"},
        {"a field it depends on", [](Recordset& r) {
             r.edit();
             r.setShown(QStringLiteral("Code"), 7);
             r.setValue(QStringLiteral("Name"), QStringLiteral("typed"));
         },
         "UPDATE Items SET Code=9 WHERE ID=1", ErrChangedElsewhere, "shown", "9"},
        {"deleted elsewhere", [](Recordset& r) { r.edit(); r.setValue(QStringLiteral("Name"), QStringLiteral("typed")); },
         "DELETE FROM Items WHERE ID=1", ErrRecordDeleted, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        here.execute("DELETE FROM Items WHERE ID=1");
        here.execute("INSERT INTO Items (ID, Name, Code) VALUES (1, 'shown', 7)");
        Recordset rs = here.openRecordset("SELECT * FROM Items ORDER BY ID");
        EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), "shown"); // the row as shown
        c.edit(rs);
        if (*c.elsewhere)
            there.execute(lh::test::rawSql(QString::fromLatin1(c.elsewhere)));
        long error = 0;
        try {
            rs.update();
        } catch (const lh::Error& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(rs.editMode(), EditMode::None);
        EXPECT_FALSE(here.inTransaction());
        EXPECT_EQ(stored("Name").toString(), c.name1);
        EXPECT_EQ(stored("Code").toString(), c.code1);
    }
}

// A recordset over one of the connection's own work tables (a workstation's
// list of lines) compares and writes without holding the file: a mark typed
// on a line never waits for, or fails at, another workstation's writer.
TEST_F(ShownRowTest, AWorkTablesRecordsetWritesWhileAnotherWorkstationHoldsTheFile)
{
    TableDef lines;
    lines.name = QStringLiteral("Lines");
    lines.temporary = true;
    lines.fields = {FieldDef::autoNumber(QStringLiteral("ID")), FieldDef::of(QStringLiteral("Use"), FieldType::Boolean, "0")};
    createTable(here, lines);
    here.execute("INSERT INTO Lines (Use) VALUES (0), (0)");
    there.execute("BEGIN IMMEDIATE");
    Recordset rs = here.openRecordset("Select * From Lines Order By ID");
    rs.edit();
    rs.setValue(QStringLiteral("Use"), true);
    rs.update();
    rs.moveNext();
    rs.deleteRecord();
    there.execute("ROLLBACK");
    EXPECT_EQ(here.value("SELECT group_concat(ID || ':' || Use) FROM Lines").toString(), QStringLiteral("1:1"));
    EXPECT_FALSE(here.inTransaction());
}

TEST_F(ShownRowTest, ADeleteOfARowChangedOrDeletedElsewhereSaysSo)
{
    Recordset rs = here.openRecordset("SELECT * FROM Items ORDER BY ID");
    rs.setShown(QStringLiteral("Name"), QStringLiteral("shown"));
    there.execute("UPDATE Items SET Name='other' WHERE ID=1");
    try {
        rs.deleteRecord();
        ADD_FAILURE() << "deleted";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrChangedElsewhere);
    }
    EXPECT_EQ(stored("Name").toString(), "other");
    EXPECT_EQ(rs.recordCount(), 3);

    rs.moveNext();
    there.execute("DELETE FROM Items WHERE ID=2");
    try {
        rs.deleteRecord();
        ADD_FAILURE() << "no word of the row gone";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), ErrRecordDeleted);
    }
    EXPECT_EQ(rs.recordCount(), 2); // gone all the same
}

// Two workstations write the same rows, each from the value both were
// shown: each row takes one writer's value, and each writer counts exactly
// the rows it wrote.
TEST_F(ShownRowTest, TwoProcessesWritingFromWhatTheyWereShownNeverBothLand)
{
    const int n = 40;
    for (int i = 4; i <= n; ++i)
        here.execute("INSERT INTO Items (Name) VALUES ('shown')");
    there.close();
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/db_peer"),
               {QStringLiteral("shown"), here.path(), QStringLiteral("PEER"), QString::number(n)});
    ASSERT_TRUE(peer.waitForStarted(10000));
    here.setBusyTimeout(120000);
    int landed = 0;
    for (qint64 id = 1; id <= n; ++id) {
        ShownRow row(QStringLiteral("Items"), QStringLiteral("ID"), id);
        row.change(QStringLiteral("Name"), QStringLiteral("shown"), QStringLiteral("HERE"));
        if (SaveShown(here, row).same())
            ++landed;
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    bool ok = false;
    const int there = QString::fromLatin1(peer.readAllStandardOutput()).trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(landed + there, n);
    EXPECT_EQ(here.value("SELECT Count(*) FROM Items WHERE Name='HERE'").toInt(), landed);
    EXPECT_EQ(here.value("SELECT Count(*) FROM Items WHERE Name='PEER'").toInt(), there);
}

} // namespace
