// The check every program runs over every statement it prepares
// (levyhall/shell/rules/statementchecks.h): a state read outside its home's
// terms is found however it is written, a state taken as a result for C++
// to judge too; the terms themselves, the homes' reader columns, the data
// layer's readings of rows as stored, definitions and the tests' own SQL
// pass.

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/checkstates_p.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/recordset.h"
#include "platform/db/shownrow.h"
#include "platform/db/values.h"
#include "testsupport/printers.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/statereads.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <functional>
#include <ostream>

namespace {

using lh::engine::detail::BillStates;
using lh::engine::detail::CheckStates;
using lh::engine::detail::RefundStates;

// Every statement the work prepares, as the watcher is told it, with the
// place a program source would give.
QList<lh::db::PreparedStatement> preparedBy(const std::function<void()>& work)
{
    QList<lh::db::PreparedStatement> seen;
    lh::db::watchStatements([&](const lh::db::PreparedStatement& st) { seen << st; });
    struct Restore {
        ~Restore() { lh::test::checkEveryStatement(); }
    } restore;
    work();
    for (lh::db::PreparedStatement& st : seen)
        st.preparedAt = QStringLiteral("levyhall/engine/planted.cpp:12");
    return seen;
}

// What the check finds outside the homes in the statements the work prepares.
QStringList stateReadsFoundIn(const QList<lh::db::PreparedStatement>& statements)
{
    QStringList out;
    for (const lh::db::PreparedStatement& st : statements)
        out << lh::checks::stateReadsOutsideHomes(st);
    return out;
}

struct PlantedRead {
    const char* name;
    lh::db::SqlText sql;
    QStringList found; // the columns named, "Table.Column"
};
void PrintTo(const PlantedRead& p, std::ostream* os) { *os << p.name; }

class StateReadsPlanted : public ::testing::TestWithParam<PlantedRead> {
protected:
    lh::test::ScratchDatabase sdb;
};

// Second spellings of a state, each in a statement as a program source
// would prepare it: the check names each column read outside its home.
const std::vector<PlantedRead>& plantedReads()
{
    const BillStates bare;
    static const std::vector<PlantedRead> rows = {
        {"IfNull", "Select ID From AssessedValues Where ParID=? And IfNull(Paid,0)=0", {"AssessedValues.Paid"}},
        {"Coalesce", "Select ID From AssessedValues Where coalesce(PaymentPending,0)<>0",
         {"AssessedValues.PaymentPending"}},
        {"BoundState", "Select ID From AssessedValues Where RemittalID=?", {"AssessedValues.RemittalID"}},
        {"CaseWhen", "Select Case Paid When 0 Then 'Open' Else 'Paid' End From AssessedValues",
         {"AssessedValues.Paid"}},
        {"NotFlag", "Select ID From AssessedValues Where Not Remitted", {"AssessedValues.Remitted"}},
        {"InList", "Select ID From AssessedValues Where Closed In (0, '')", {"AssessedValues.Closed"}},
        {"IsNull", "Select ID From AssessedValues Where Selected Is Null", {"AssessedValues.Selected"}},
        {"OrderBy", "Select ID From AssessedValues Order By Paid", {"AssessedValues.Paid"}},
        {"Aggregate", "Select ParID, Max(PaymentPending) From AssessedValues Group By ParID",
         {"AssessedValues.PaymentPending"}},
        {"ComputedResult", "Select ID, coalesce(Remitted,0)<>0 From AssessedValues", {"AssessedValues.Remitted"}},
        {"Join", "Select d.ID From BankDeposits d Join Checks c On c.BankDepositID=d.ID", {"Checks.BankDepositID"}},
        {"CheckFlags", "Select Count(*) From Checks Where Deposited<>0 Or ClearedBank",
         {"Checks.Deposited", "Checks.ClearedBank"}},
        {"RefundSent", "Delete From Refunds Where PaymentID=? And Sent=0", {"Refunds.Sent"}},
        {"ViewColumn", "Select ID From qAssessedValues Where Paid=0", {"AssessedValues.Paid"}},
        {"CommonTable", "With b As (Select ID, Paid From AssessedValues) Select ID From b Where Paid=0",
         {"AssessedValues.Paid"}},
        {"Subquery", "Select ParID From Parcels Where ParID In (Select ParID From AssessedValues Where PaymentPending<>0)",
         {"AssessedValues.PaymentPending"}},
        {"UpdateCondition", "Update AssessedValues Set RemittalID=0 Where Selected=0 And RemittalID<1",
         {"AssessedValues.RemittalID", "AssessedValues.Selected"}},
        // A join after From in an update reads every column of the joined
        // tables, so a condition there is never seen apart: the statement
        // is one the check refuses as it stands.
        {"UpdateFromJoin",
         "Update Payments Set CashAmount=0 From AssessedValues a Left Join TaxTypes t On t.ID=a.TaxTypeID "
                        "Where a.PaymentID=Payments.ID",
         {"AssessedValues.Paid", "AssessedValues.PaymentPending", "AssessedValues.Remitted", "AssessedValues.RemittalID",
          "AssessedValues.Closed", "AssessedValues.Selected"}},
        // Beside a term of the home, or beside another home's term.
        // A state taken as a result, for C++ to judge past the home's readers.
        {"ResultColumn", "Select ID, PaymentPending From AssessedValues Where ID=?",
         {"AssessedValues.PaymentPending"}},
        {"ResultOrderedByPosition", "Select ID, Paid From AssessedValues Order By 2", {"AssessedValues.Paid"}},
        {"WholeRow", "Select * From AssessedValues Where ParID=?",
         {"AssessedValues.Paid", "AssessedValues.PaymentPending", "AssessedValues.Remitted", "AssessedValues.RemittalID",
          "AssessedValues.Closed", "AssessedValues.Selected"}},
        {"ViewResult", "Select ID, RemittalID From qAssessedValues Where ID=?", {"AssessedValues.RemittalID"}},
        {"CheckResults", "Select BankDepositID, Deposited, ClearedBank From Checks Where ID=?",
         {"Checks.BankDepositID", "Checks.Deposited", "Checks.ClearedBank"}},
        {"RefundResult", "Select Sent, DateCheckMailed From Refunds Where ID=?", {"Refunds.Sent"}},
        {"BesideATerm", "Select ID From AssessedValues Where " + bare.open() + " And Remitted=0",
         {"AssessedValues.Remitted"}},
        {"BesideAnotherHomesTerm",
         "Select a.ID From AssessedValues a Join Checks k On k.PaymentID=a.PaymentID Where " +
             CheckStates("k").onHand() + " And a.Paid<>0",
         {"AssessedValues.Paid"}},
    };
    return rows;
}

TEST_P(StateReadsPlanted, TheCheckNamesEachColumnReadOutsideItsHome)
{
    const PlantedRead& p = GetParam();
    const QStringList found = stateReadsFoundIn(preparedBy([&] { lh::db::Statement st(sdb.db(), p.sql); }));
    QStringList columns;
    for (const QString& line : found)
        columns << line.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(columns, p.found) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Every, StateReadsPlanted, ::testing::ValuesIn(plantedReads()),
                         [](const ::testing::TestParamInfo<PlantedRead>& info) { return std::string(info.param.name); });

class StateReads : public ::testing::Test {
protected:
    lh::test::ScratchDatabase sdb;
};

// "Paid=0" alone, handed to a recordset's find: the statement the data
// layer prepares for it is the program's, and is found.
TEST_F(StateReads, AConditionHandedToAFindIsFound)
{
    lh::db::Recordset rs = sdb.db().openRecordset("Select * From AssessedValues");
    const QStringList found = stateReadsFoundIn(preparedBy([&] { rs.findFirst("Paid=0"); }));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().startsWith(QStringLiteral("AssessedValues.Paid: read outside BillStates"))) << found.first().toStdString();
}

// The columns watched are those the states' declaration names (StateHomes,
// schema.h): each, read bare, is found, so a state column declared there is
// watched with nothing else to add; and a home's term that reads a column
// of its table the declaration lacks is found too, so a term over a new
// state column fails until the column is declared (and so watched).
TEST_F(StateReads, EveryDeclaredStateColumnIsWatchedAndATermReadsItsHomesColumnsAlone)
{
    for (const StateHome& home : StateHomes())
        for (const QString& column : home.columns) {
            const lh::db::SqlText sql = "Select 1 From " + lh::db::quoteName(home.table) + " Where " + lh::db::quoteName(column) + " Is Null";
            EXPECT_EQ(stateReadsFoundIn(preparedBy([&] { lh::db::Statement st(sdb.db(), sql); })),
                      QStringList{QStringLiteral("%1.%2: read outside %3 (%4)").arg(home.table, column, home.name, home.header)})
                << sql.text().toStdString();
        }
    const lh::db::SqlText sql = "Select ID From AssessedValues Where " +
                                lh::db::homeTerm("BillStates", "coalesce(Land,0)=0 And coalesce(Paid,0)=0");
    EXPECT_EQ(stateReadsFoundIn(preparedBy([&] { lh::db::Statement st(sdb.db(), sql); })),
              QStringList{QStringLiteral("AssessedValues.Land: read by a term of BillStates, which declares no such state "
                                         "(StateHomes, levyhall/shell/rules/schema.cpp)")});
}

// The homes' terms, wherever a statement puts them, their reader columns
// (BillStateOf's, CheckStateOf's), definitions and writes pass.
TEST_F(StateReads, TermsReaderColumnsDefinitionsAndWritesPass)
{
    const BillStates a("a");
    const BillStates bare;
    const CheckStates k("k");
    const QList<lh::db::SqlText> statements = {
        "Select ID From AssessedValues Where ParID=? And " + bare.open(),
        "Select a.ID From AssessedValues a Where " + a.paidOrPending() + " And " + a.notHeld() +
            " And " + a.notClosed() + " Order By a.ID",
        "Select SumMoney(AmountPaid) Filter (Where " + bare.dashboardPending() + "), Count(*) Filter (Where " +
            bare.dashboardCleared() + ") From AssessedValues",
        "Select Case When " + bare.held() + " Then 1 Else 0 End From AssessedValues",
        "Select ID From AssessedValues Where " + bare.onRemittance() + " Order By ReceiptNumber",
        "Update AssessedValues Set RemittalID=0 Where " + bare.printed(),
        "Select k.ID From Checks k Where " + k.onDeposit() + " And " + k.notCleared(),
        "Select Count(*) From Checks k Where " + k.depositedNotCleared(),
        "Delete From Refunds Where PaymentID=? And " + RefundStates().notSent(),
        "Select ID, " + bare.readerColumns() + " From AssessedValues Where ID=?",
        "Select a.ID, " + a.readerColumns() + ", " + a.holdingRemittance() +
            " From qAssessedValues a Where a.ID=?",
        "Select " + k.readerColumns() + ", " + k.cleared() + " From Checks k Where k.ID=?",
        "Update AssessedValues Set Paid=1, PaymentPending=0 Where ID=?",
        "Create Index If Not Exists AssessedValues_Planted On AssessedValues (Paid, Remitted)",
    };
    for (const lh::db::SqlText& sql : statements) {
        const QStringList found = stateReadsFoundIn(preparedBy([&] { lh::db::Statement st(sdb.db(), sql); }));
        EXPECT_TRUE(found.isEmpty()) << sql.text().toStdString() << "\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }
}

// The data layer's own readings of whole rows as stored pass: a
// recordset's rows over the bills (what a record screen's boxes and grids
// show), a shown row's comparison and a row read again as stored.
TEST_F(StateReads, TheDataLayersReadingsOfRowsAsStoredPass)
{
    sdb.db().execute("Insert Into AssessedValues (ID, ParID, Paid) Values (1, '01', 1)");
    sdb.db().execute("Insert Into Refunds (ID, Sent) Values (1, 0)");
    const QStringList found = stateReadsFoundIn(preparedBy([&] {
        lh::db::Recordset rs = sdb.db().openRecordset("Select * From AssessedValues Order By ID");
        EXPECT_TRUE(lh::db::asFlag(rs.value(QStringLiteral("Paid"))));
        lh::db::Recordset bills = sdb.db().openRecordset("qAssessedValues");
        EXPECT_TRUE(lh::db::asFlag(bills.value(QStringLiteral("Paid"))));
        lh::db::Transaction tx(sdb.db());
        lh::db::ShownRow refund(QStringLiteral("Refunds"), QStringLiteral("ID"), 1);
        refund.depends(QStringLiteral("Sent"), false);
        EXPECT_TRUE(lh::db::CompareShown(sdb.db(), refund).same());
        EXPECT_TRUE(lh::db::ReadStoredRow(sdb.db(), QStringLiteral("Refunds"), QStringLiteral("ID"), 1, {QStringLiteral("Sent")}));
    }));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// A term cut in two, or one whose statement does not stand without it,
// is reported rather than passed.
TEST_F(StateReads, ATermThatIsNotWholeIsReported)
{
    const QString open = BillStates().open().text();
    const QString cut = QStringLiteral("Select ID From AssessedValues Where ") + open.left(open.size() - 3);
    QList<lh::db::PreparedStatement> seen = preparedBy([&] { lh::db::Statement st(sdb.db(), "Select Paid From AssessedValues Where Paid<>0"); });
    ASSERT_EQ(seen.size(), 1);
    seen.first().sql = cut; // as a statement would carry it
    const QStringList found = lh::checks::stateReadsOutsideHomes(seen.first());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().contains(QStringLiteral("opened and not closed"))) << found.first().toStdString();
}

// The tests' own SQL is their baseline; the same statement from a program
// source fails the test that prepared it.
lh::db::PreparedStatement g_plantedStatement;

TEST_F(StateReads, TheTestsOwnStatementsPassAndAProgramsFailsItsTest)
{
    QList<lh::db::PreparedStatement> seen =
        preparedBy([&] { lh::db::Statement st(sdb.db(), "Select ID From AssessedValues Where IfNull(Paid,0)=0"); });
    ASSERT_EQ(seen.size(), 1);
    g_plantedStatement = seen.first();
    const QString root = lh::test::sourceDir();
    for (const QString& tests : {QStringLiteral("levyhall/engine/tests/posting_test.cpp:40"), QStringLiteral("./testsupport/enginework.cpp:7"),
                                 QStringLiteral("tests/month/month.cpp:3"), QStringLiteral("../bench/countydb.cpp:9"),
                                 root + QStringLiteral("/levyhall/funds/tests/x_test.cpp:5")}) {
        g_plantedStatement.preparedAt = tests;
        EXPECT_TRUE(lh::checks::preparedByTests(g_plantedStatement.preparedAt)) << tests.toStdString();
        EXPECT_TRUE(lh::checks::stateReadsOutsideHomes(g_plantedStatement).isEmpty()) << tests.toStdString();
    }
    // A program source, also in a clone under a folder named tests.
    for (const QString& program : {QStringLiteral("./levyhall/funds/frmcontests.cpp:88"), root + QStringLiteral("/levyhall/funds/frmcontests.cpp:88")}) {
        g_plantedStatement.preparedAt = program;
        EXPECT_FALSE(lh::checks::preparedByTests(g_plantedStatement.preparedAt)) << program.toStdString();
    }
    g_plantedStatement.preparedAt = QStringLiteral("./levyhall/funds/frmcontests.cpp:88");
    EXPECT_NONFATAL_FAILURE(lh::test::reportStateReads(g_plantedStatement), "levyhall/funds/frmcontests.cpp:88");
}

// The watcher is told where the program called the data layer, also for a
// statement the data layer prepares on its behalf.
TEST_F(StateReads, WhereAStatementWasPreparedIsTheCallersPlace)
{
    lh::db::Recordset rs = sdb.db().openRecordset("Select * From AssessedValues");
    QList<lh::db::PreparedStatement> seen;
    lh::db::watchStatements([&](const lh::db::PreparedStatement& st) { seen << st; });
    const int line = __LINE__ + 1;
    rs.findFirst("ID=1");
    sdb.db().value("Select Count(*) From Parcels");
    lh::test::checkEveryStatement();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).preparedAt.endsWith(QStringLiteral("levyhall/engine/tests/statereads_test.cpp:%1").arg(line)))
        << seen.at(0).preparedAt.toStdString();
    EXPECT_TRUE(seen.at(1).preparedAt.endsWith(QStringLiteral("statereads_test.cpp:%1").arg(line + 1))) << seen.at(1).preparedAt.toStdString();
}

} // namespace
