// BrennaFunctions' database lookups: GSV / GetSQLValue and SetDataControls.

#include "platform/db/db.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/brennafunctions.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class LookupsTest : public ::testing::Test {
protected:
    // Each fixture gets its own scratch database; sdb.db() is the connection handed to every
    // lookup and sdb.path() is its file path.
    lh::test::ScratchDatabase sdb;
    // Records every message box the functions show and replays the answers queued with answer() in
    // order, so a test can prove whether a box appeared and what it said.
    lh::test::ScriptedPrompter prompter;
    BrennaFunctions bf;
};

TEST_F(LookupsTest, FirstRowAsOneText)
{
    lh::db::Connection& db = sdb.db();
    struct Case {
        const char* sql;
        const char* text;
    };
    // On empty tables Count still returns a row and gives "0", while Max over no rows and a plain
    // column with no row both come back as empty text.
    const Case empty[] = {
        {"Select Count(*) From Checks", "0"},
        {"Select Max(ID) From Checks", ""},
        {"Select Number From Checks", ""},
    };
    for (const Case& c : empty)
        EXPECT_EQ(bf.GSV(lh::test::rawSql(QString::fromUtf8(c.sql)), db), QVariant(QString::fromUtf8(c.text))) << c.sql;

    // The Number text is stored with its spaces and Owner is Null; Amount of 12345000 units reads
    // back as 1234.5, so a currency unit is ten thousand units.
    db.execute("INSERT INTO Checks (Number, Amount, Selected, Owner, DateReceived) VALUES (?,?,?,?,?)",
               {QStringLiteral(" Smith "), QVariant::fromValue(lh::Currency::fromUnits(12345000)), true, lh::Null(),
                QDate(2006, 3, 5)});
    db.execute("INSERT INTO Refunds (Owner, Amount) VALUES ('a|b', 0.5)");
    db.execute("INSERT INTO TaxTypes (Type) VALUES ('County')");
    // Columns of the first row join with "|": true reads as -1, Null as empty, a date as
    // month/day/year without zero padding, a value below one loses its leading zero, and the
    // padded text comes back trimmed.
    const Case rows[] = {
        {"Select Number, Amount, Selected From Checks", "Smith|1234.5|-1"},
        {"Select Owner, DateReceived From Checks", "|3/5/2006"},
        {"Select Type, [Use] From TaxTypes", "County|0"},
        {"Select Amount From Refunds", ".5"},
        {"Select -Amount From Refunds", "-.5"},
        {"Select Owner From Refunds", "a|b"}, // a "|" in a value splits the result for callers
        {"Select Sum(Amount) From Checks", "1234.5"},
        {"Select x'00' AS B, Number From Checks", "Smith"}, // binary gives no item
    };
    for (const Case& c : rows)
        EXPECT_EQ(bf.GetSQLValue(lh::test::rawSql(QString::fromUtf8(c.sql)), db), QString::fromUtf8(c.text)) << c.sql;
    // The third argument binds to "?", and the value must match the padded text as stored; the ID
    // comes back as text.
    EXPECT_EQ(bf.GSV("Select ID From Checks Where Number=?", db, {QStringLiteral(" Smith ")}), QVariant(QStringLiteral("1")));
    // No lookup here may show a box, the empty-table ones included.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(LookupsTest, FailureShowsTheLibrarysBoxAndEndsTheLookup)
{
    lh::db::Connection& db = sdb.db();
    // Both failing lookups below show a box; whether the answer is Ignore or Abort, the lookup
    // returns empty text.
    prompter.answer(lh::vbIgnore).answer(lh::vbAbort);
    const lh::db::SqlText sql = "Select Nowt From Checks";
    EXPECT_EQ(bf.GetSQLValue(sql, db), QString());
    EXPECT_EQ(bf.GetSQLValue("Select x'00'", db), QString()); // no item at all: error 5
    ASSERT_EQ(prompter.asked.size(), 2);
    const lh::test::Asked& first = prompter.asked.at(0);
    // The box text names the function and the SQL, then a blank line, then the error details with
    // a Source line; the title carries the error number.
    EXPECT_TRUE(first.text.startsWith(QStringLiteral("Error in Toolvane Function GetSQLValue \r\nSQL String=") + sql.text() + QStringLiteral("\r\n\r\n")));
    EXPECT_TRUE(first.text.contains(QStringLiteral("\r\rSource: ")));
    EXPECT_EQ(first.title, QStringLiteral("Error:3061"));
    EXPECT_EQ(first.style, lh::vbAbortRetryIgnore | lh::vbCritical);
    EXPECT_EQ(prompter.asked.at(1).title, QStringLiteral("Error:5"));

    // The checked form reports a status and keeps the error, so a caller can tell a failed query
    // from one that simply returned no row.
    const tv::SqlLookup checked = bf.GetSQLValueChecked(sql, db);
    EXPECT_TRUE(checked.failed());
    EXPECT_EQ(checked.error.number(), 3061);
    EXPECT_EQ(bf.GetSQLValueChecked("Select Number From Checks", db).status, tv::SqlLookup::NoRow);

    // inside a transaction the failure is raised, with no box, and the
    // transaction rolls back
    prompter.asked.clear();
    // Inside an open transaction the failure is thrown, so commit is never reached and the
    // Transaction object rolls back the insert as it leaves scope; Checks is empty afterwards.
    try {
        lh::db::Transaction tx(db);
        db.execute("INSERT INTO Checks (Number) VALUES ('kept?')");
        bf.GetSQLValue(sql, db);
        tx.commit();
        ADD_FAILURE() << "the failed lookup did not raise";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3061);
    }
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(db.value("Select count(*) From Checks").toInt(), 0);

    // A default-built connection has no database; GetSQLValue shows its own short message instead
    // of the error box and returns empty text.
    lh::db::Connection none;
    EXPECT_EQ(bf.GetSQLValue("Select 1", none), QString());
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("GetSQLValue Error: No DB set!"));
    EXPECT_EQ(prompter.lastMessage()->title, QStringLiteral("GetSQLValue Error!"));
}

TEST_F(LookupsTest, SetDataControlsPointsAllButDontSetAndRefreshesAfterwards)
{
    // The data sources are children of form, which is all SetDataControls is given, and form
    // deletes them when it goes out of scope.
    QWidget form;
    auto* a = new lh::db::DataSource(&form);
    a->setRecordSource("Checks");
    auto* kept = new lh::db::DataSource(&form);
    // A source tagged "don't set" is skipped and keeps an empty database name; any other tag, such
    // as "Other", does not exclude it.
    kept->setTag(QStringLiteral("don't set"));
    auto* b = new lh::db::DataSource(&form);
    b->setTag(QStringLiteral("Other"));
    b->setRecordSource("Refunds");
    // Every source not excluded gets the path and is refreshed, so both open a recordset.
    bf.SetDataControls(&form, sdb.path());
    EXPECT_TRUE(a->hasRecordset());
    EXPECT_TRUE(b->hasRecordset());
    EXPECT_EQ(a->databaseName(), sdb.path());
    EXPECT_TRUE(kept->databaseName().isEmpty());
    // no path and no default: the refresh fails and reaches the caller
    try {
        bf.SetDataControls(&form);
        ADD_FAILURE();
    } catch (const lh::Error& e) {
        // The refresh error keeps its number as it passes out of SetDataControls.
        EXPECT_EQ(e.number(), 91);
    }
}

} // namespace
