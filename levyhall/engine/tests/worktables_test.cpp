// The posting and remittance work tables are private to each connection.

#include "levyhall/engine/worktables.h"
#include "levyhall/shell/rules/schema.h"

#include "platform/db/datasource.h"
#include "platform/db/definitions.h"
#include "platform/db/recordset.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkTables, EachConnectionFillsAndSeesOnlyItsOwnLines)
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection mine = sdb.db();
    lh::db::Connection theirs = lh::db::Connection::open(sdb.path());
    lh::engine::CreateWorkTables(mine);
    lh::engine::CreateWorkTables(theirs);

    auto addLine = [](lh::db::Connection& c, qint64 bill, const QString& parId) {
        lh::db::Recordset rs = c.openRecordset("TempParcels");
        ASSERT_TRUE(rs.updatable());
        rs.addNew();
        rs.setValue(QStringLiteral("AssessedValuesID"), bill);
        rs.setValue(QStringLiteral("PARID"), parId);
        rs.update();
    };
    addLine(mine, 1, QStringLiteral("01-001-001.0-001.00"));
    addLine(mine, 2, QStringLiteral("01-001-001.0-001.00"));
    addLine(theirs, 3, QStringLiteral("05-002-003.0-004.00"));
    // A bound data source of the posting screen over its own lines.
    lh::db::DataSource src;
    src.setConnection(theirs);
    src.setRecordSource("Select * From TempParcels Order By ID");
    src.refresh();
    src.recordset().edit();
    src.recordset().setValue(QStringLiteral("Use"), true);
    src.recordset().update();

    auto bills = [](lh::db::Connection& c) {
        QList<qint64> out;
        for (const auto& r : c.rows("Select AssessedValuesID From TempParcels Order By ID"))
            out << r.value(0).toLongLong();
        return out;
    };
    EXPECT_EQ(bills(mine), (QList<qint64>{1, 2}));
    EXPECT_EQ(bills(theirs), QList<qint64>{3});
    EXPECT_EQ(theirs.value("Select Use From TempParcels").toBool(), true);

    // Emptying one's lines leaves the other's alone; the file's tables stay empty.
    mine.execute("Delete From TempParcels");
    EXPECT_EQ(bills(theirs), QList<qint64>{3});
    for (const char* t : {"TempParcels", "TempChecks", "TempRemittals"})
        EXPECT_EQ(mine.value(lh::test::rawSql(QStringLiteral("Select Count(*) From main.%1").arg(QLatin1String(t)))).toInt(), 0) << t;

    // Creating them again keeps what the connection has, and makes again
    // only a table it no longer has.
    lh::engine::CreateWorkTables(theirs);
    EXPECT_EQ(bills(theirs), QList<qint64>{3});
    theirs.execute("Drop Table temp.TempChecks");
    lh::engine::CreateWorkTables(theirs);
    EXPECT_EQ(bills(theirs), QList<qint64>{3});
    EXPECT_TRUE(lh::db::isTemporaryTable(theirs, QStringLiteral("TempChecks")));
}

} // namespace

namespace {

// Each connection's tables are the schema's definitions whole, indexes
// included; the file keeps its shorter shared copies.
TEST(WorkTables, AConnectionsTablesAreTheSchemasDefinitions)
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection db = sdb.db();
    lh::engine::CreateWorkTables(db);
    for (const lh::db::TableDef& def : ConnectionWorkTables()) {
        QStringList columns;
        for (const auto& r : db.rows("Select name From pragma_table_info(?, 'temp') Order By cid", {def.name}))
            columns << r.value(0).toString();
        QStringList defined;
        for (const lh::db::FieldDef& f : def.fields)
            defined << f.name;
        EXPECT_EQ(columns, defined) << def.name.toStdString();
        // Each column reads back as the field it was made from, one that
        // converts nothing written to it included.
        const std::optional<lh::db::TableDef> made = lh::db::tableDef(db, def.name);
        ASSERT_TRUE(made && made->temporary) << def.name.toStdString();
        for (const lh::db::FieldDef& f : def.fields) {
            const lh::db::FieldDef* back = made->field(f.name);
            ASSERT_TRUE(back) << f.name.toStdString();
            EXPECT_EQ(back->type, f.type) << f.name.toStdString();
            EXPECT_EQ(back->keptAsWritten, f.keptAsWritten) << f.name.toStdString();
        }
        for (const lh::db::IndexDef& ix : def.indexes)
            EXPECT_EQ(db.value("Select Count(*) From temp.sqlite_master Where type='index' And name=?",
                               {def.name + QLatin1Char('_') + ix.name})
                          .toInt(),
                      1)
                << def.name.toStdString() << " " << ix.name.toStdString();
    }
    EXPECT_EQ(db.value("Select Count(*) From pragma_table_info('TempRemittals', 'main')").toInt(), 6);
    db.execute("Insert Into TempRemittals (AssessedValuesID) Values (7)");
    EXPECT_THROW(db.execute("Insert Into TempRemittals (AssessedValuesID) Values (7)"), lh::Error);
}

} // namespace
