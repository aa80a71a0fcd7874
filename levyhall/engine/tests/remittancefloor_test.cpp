// The floor remittance_bench holds the builder to (the plainest statements
// of levyhall/engine/bench/remittancefloor.h) reads the bills as the
// builder's own statements do, by the engine's plans: each step that walks
// the list reads the listed bills alone, each by its key, Print and Accept
// in the order the bills lie in the file. A floor that read every bill of
// the tax type and year, or wrote them in receipt order, would measure the
// builder against other work than its own.

#include "levyhall/engine/bench/remittancefloor.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/tests/remittancefixture.h"

#include "platform/db/connection_p.h"
#include "testsupport/enginework.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

namespace {

using namespace lh::engine;

// The steps of a plan that read the bills, the name the statement gives
// them left out: what each side reads of the bills, whatever it calls them.
QStringList floorBillReads(const QStringList& plan)
{
    static const QRegularExpression bills(QStringLiteral(R"(^(SCAN|SEARCH) (a|AssessedValues)( |$))"));
    QStringList out;
    for (const QString& step : plan)
        if (bills.match(step.trimmed()).hasMatch())
            out << step.trimmed().replace(bills, QStringLiteral("\\1 bills\\3"));
    return out;
}

TEST(RemittanceFloor, ThePlainStatementsReadTheBillsAsTheBuildersDo)
{
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    lh::test::RemittanceFixture fixture(db);
    for (int i = 0; i < 8; ++i) {
        lh::test::BillSpec paid{QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0'))};
        paid.receipt = 900 - i; // paid in the other order than the file's
        fixture.add(paid);
        fixture.add({QStringLiteral("05-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), 1, 2026, lh::test::BillState::Open});
        fixture.addOwner(paid.parcel, QStringLiteral("Owner %1").arg(i), lh::test::remittanceDay(2020, 1, 1));
    }
    const RemittanceCriteria county{1, 2026, QString(), BillKind::AllBills, false};
    RemittanceBuilder builder(db);
    const QStringList run = lh::test::StatementsRun(db, [&] {
        ASSERT_EQ(builder.Build(county).count, 8);
        builder.MarkAll(true);
        builder.Refresh();
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        builder.Cancel();
        builder.Build(county);
        builder.MarkAll(true);
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        ASSERT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted);
    });

    rawsql::Database plain(sdb.path());
    rawsql::exec(plain, remittancefloor::kList);
    rawsql::exec(plain, remittancefloor::kListIndex);
    struct Step {
        const char* name;
        QString program;   // how the builder's statement begins|what else it says
        QByteArray floor;  // the plain statement
        QString walked;    // the index by bill of the list the builder's statement walks
        bool fileOrder;
    };
    const Step steps[] = {
        {"Refresh: the listed bills as they stand", QStringLiteral("Select t.ID, coalesce(t.Selected,0), a.ID Is Null|TempRemittals"),
         remittancefloor::changedRows(), QString(), false},
        {"Print: its lines", QStringLiteral("Select a.ID, a.ReceiptNumber|TempRemittalPrint q"),
         remittancefloor::printedLines(), QStringLiteral("TempRemittalPrint_Bill"), true},
        {"Print: its marks", QStringLiteral("Update AssessedValues Set RemittalID=-1|TempRemittalPrint"), remittancefloor::kPrintMarks,
         QStringLiteral("TempRemittalPrint_Bill"), true},
        {"Cancel",
         QStringLiteral("Update AssessedValues|Set RemittalID=0, ReportPage=0 Where ID In (Select AssessedValuesID From TempRemittalPrint"),
         remittancefloor::kRelease, QStringLiteral("TempRemittalPrint_Bill"), true},
        {"Accept", QStringLiteral("Update AssessedValues As a|Set Remitted=1"), remittancefloor::remit(),
         QStringLiteral("TempRemittalPrint_Bill"), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const QStringList floorPlan = remittancefloor::planOf(plain, s.floor);
        EXPECT_EQ(remittancefloor::walkOfTheBills(floorPlan, QStringLiteral("List_Bill"), s.fileOrder), QString())
            << qPrintable(floorPlan.join(u'\n'));
        int seen = 0;
        for (const QString& sql : run) {
            if (!sql.startsWith(s.program.section(u'|', 0, 0)) || !sql.contains(s.program.section(u'|', 1)))
                continue;
            ++seen;
            const QStringList plan = remittancefloor::planOf(lh::db::handleOf(db), sql.toUtf8());
            EXPECT_EQ(remittancefloor::walkOfTheBills(plan, s.walked, s.fileOrder), QString()) << qPrintable(plan.join(u'\n'));
            EXPECT_EQ(floorBillReads(floorPlan), floorBillReads(plan))
                << "the floor:\n" << qPrintable(floorPlan.join(u'\n')) << "\nthe builder:\n" << qPrintable(plan.join(u'\n'));
        }
        EXPECT_GT(seen, 0) << "the builder ran no statement of this step";
    }
}

} // namespace
