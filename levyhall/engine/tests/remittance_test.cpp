// The remittance engine over small fixtures: which bills a set of criteria
// lists, marking, printing and accepting, and what another connection or
// process may do in between.

#include "levyhall/engine/remittance.h"
#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/engine/tests/remittancefixture.h"

#include "platform/db/definitions.h"
#include "platform/db/recordset.h"
#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/enginework.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <thread>
#include <tuple>

namespace {

using lh::test::at;
using lh::test::usd;

using lh::Currency;
using namespace lh::engine;

QVariant money(const char* text) { return lh::test::RemittanceFixture::money(text); }

using lh::test::BillSpec;
using State = lh::test::BillState;

class Remittance : public ::testing::Test {
protected:
    lh::db::Connection& db() { return sdb_.db(); }

    qint64 addBill(const BillSpec& s) { return fixture_.add(s); }
    qint64 paidBill(const QString& parcel, const char* paid = "100.00", QDateTime posted = at(2026, 3, 2))
    {
        return fixture_.paid(parcel, paid, posted);
    }

    static RemittanceCriteria county(const QString& districts = QString(), bool uncleared = false,
                                     BillKind kind = BillKind::AllBills)
    {
        return RemittanceCriteria{1, 2026, districts, kind, uncleared};
    }

    QList<qint64> listed()
    {
        QList<qint64> ids;
        for (const auto& r : db().rows("Select AssessedValuesID From TempRemittals Order By AssessedValuesID"))
            ids << r.value(0).toLongLong();
        return ids;
    }
    // Everything Accept and Print may write, as text, to compare before and after.
    QString snapshot()
    {
        QStringList out;
        for (const auto& r : db().rows("Select ID, Paid, PaymentPending, RemittalID, Remitted, ReportPage, Selected, "
                                       "AmountPaid From AssessedValues Order By ID")) {
            QStringList v;
            for (const QVariant& x : r.values())
                v << x.toString();
            out << v.join(QLatin1Char(','));
        }
        for (const auto& r : db().rows("Select ID, [Date], TaxTypeID From Remittals Order By ID"))
            out << QStringLiteral("R%1 %2 %3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        return out.join(QLatin1Char('\n'));
    }
    qint64 count(const QString& sql) { return db().value(lh::test::rawSql(sql)).toLongLong(); }
    qint64 remittalIdOf(qint64 bill) { return count(QStringLiteral("Select RemittalID From AssessedValues Where ID=%1").arg(bill)); }

    lh::test::ScratchDatabase sdb_;
    lh::test::RemittanceFixture fixture_{sdb_.db()};
};

// ---- criteria ---------------------------------------------------------------------

TEST_F(Remittance, CriteriaSelectTheBillsOfTheTaxTypeYearDistrictsKindAndPaidState)
{
    QMap<QString, qint64> bill;
    auto add = [&](const char* name, BillSpec s) { bill[QString::fromLatin1(name)] = addBill(s); };
    add("A", {"01-001-001.0-001.00"});
    add("B", {"05-001-001.0-001.00"});
    add("C", {"01-002-001.0-001.00", 1, 2026, State::Paid, "100.00", at(2026, 3, 2), true});
    add("D", {"05-002-001.0-001.00", 1, 2026, State::Pending});
    add("E", {"01-003-001.0-001.00", 1, 2025});
    add("F", {"01-004-001.0-001.00", 2});
    add("G", {"01-005-001.0-001.00", 1, 2026, State::Open});
    add("H", {"01-006-001.0-001.00", 1, 2026, State::Paid, "100.00", at(2026, 3, 2), false, true});
    add("I", {"01-007-001.0-001.00", 1, 2026, State::Paid, "100.00", at(2026, 3, 2), false, false, 3});
    add("J", {"07-001-001.0-001.00"});
    add("L", {"05-003-001.0-001.00", 1, 2026, State::Paid, "100.00", at(2026, 3, 2), false, false, -1});

    struct Case {
        RemittanceCriteria criteria;
        QString expected;
    };
    const Case cases[] = {
        {county(), "A B C J L"},
        {county("ALL", true), "A B C D J L"},
        {county("1"), "A C"},
        {county("5", true, BillKind::NormalOnly), "B D L"},
        {county("1,5", false, BillKind::InterimOnly), "C"},
        {county(" 1 , 5 ", false, BillKind::NormalOnly), "A B L"},
        {county("5,1", true), "A B C D L"},
        {{1, 2025, "", BillKind::AllBills, false}, "E"},
        {{2, 2026, "all", BillKind::AllBills, true}, "F"},
        {{1, 2024, "", BillKind::AllBills, true}, ""},
        {county("8", true), ""}, // district 8's prefix "0%" is a prefix, not a pattern
    };
    for (const Case& c : cases) {
        RemittanceBuilder builder(db());
        const RemittanceBuildOutcome out = builder.Build(c.criteria);
        ASSERT_EQ(out.status, RemittanceFilterOutcome::Ready) << c.criteria.districts.toStdString();
        QStringList names;
        for (qint64 id : listed())
            names << bill.key(id);
        names.sort();
        EXPECT_EQ(names.join(QLatin1Char(' ')), c.expected)
            << "tax type " << c.criteria.taxTypeId << " year " << c.criteria.fiscalYear << " districts '"
            << c.criteria.districts.toStdString() << "' kind " << int(c.criteria.kind) << " uncleared " << c.criteria.allowUncleared;
        EXPECT_EQ(out.count, names.size());
    }
}

TEST_F(Remittance, ADistrictThatIsNoNumberOrHasNoPrefixIsRefusedAndListsNothing)
{
    paidBill(QStringLiteral("01-001-001.0-001.00"));
    struct Case {
        RemittanceCriteria criteria;
        RemittanceFilterOutcome::Status status;
        QString district;
    };
    const Case cases[] = {
        {county("3"), RemittanceFilterOutcome::UnknownDistrict, "3"},            // no Districts row
        {county("1,9"), RemittanceFilterOutcome::UnknownDistrict, "9"},          // a row without a prefix
        {county("1,x"), RemittanceFilterOutcome::BadDistrict, "x"},
        {county("1 or 1=1"), RemittanceFilterOutcome::BadDistrict, "1 or 1=1"},
        {county("1') Or ('1'='1"), RemittanceFilterOutcome::BadDistrict, "1') Or ('1'='1"},
        {county(","), RemittanceFilterOutcome::BadDistrict, ","},
        {{0, 2026, "", BillKind::AllBills, false}, RemittanceFilterOutcome::NoTaxType, ""},
        {{1, 0, "", BillKind::AllBills, false}, RemittanceFilterOutcome::NoFiscalYear, ""},
    };
    for (const Case& c : cases) {
        RemittanceBuilder builder(db());
        builder.Build(county());
        builder.MarkAll(true);
        const RemittanceBuildOutcome out = builder.Build(c.criteria);
        EXPECT_EQ(out.status, c.status) << c.criteria.districts.toStdString();
        EXPECT_EQ(out.district, c.district);
        EXPECT_FALSE(builder.IsBuilt());
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_FALSE(RefusalText(out).isEmpty());
        EXPECT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::NotBuilt);
    }
}

TEST_F(Remittance, ListsOfferEnabledTaxTypesByNameAndYearsWithUnremittedBills)
{
    addBill({"01-001-001.0-001.00", 1, 2026, State::Open});
    addBill({"01-001-001.0-001.00", 1, 2025});
    addBill({"01-001-001.0-001.00", 1, 2020, State::Paid, "100.00", at(2020, 3, 2), false, false, 4});
    EXPECT_EQ(ReadUnremittedFiscalYears(db()), (QList<int>{2025, 2026}));
    EXPECT_EQ(ReadTaxTypeChoices(db()), (QList<TaxTypeChoice>{{1, "County"}, {2, "School"}}));
}

// ---- marking ---------------------------------------------------------------------

TEST_F(Remittance, ARangeMarksTheBillsWhosePaymentWasPostedInItBothEndsCounting)
{
    const qint64 before = paidBill(QStringLiteral("01-001-001.0-001.00"), "10.00", at(2026, 3, 1));
    const qint64 start = paidBill(QStringLiteral("01-002-001.0-001.00"), "20.00", at(2026, 3, 2));
    const qint64 startLater = paidBill(QStringLiteral("01-003-001.0-001.00"), "30.00", at(2026, 3, 4, 10, 30));
    const qint64 end = paidBill(QStringLiteral("01-004-001.0-001.00"), "40.00", at(2026, 3, 4));
    const qint64 after = paidBill(QStringLiteral("01-005-001.0-001.00"), "50.00", at(2026, 3, 5));
    // A paid bill whose payment row is gone is never in a range.
    const qint64 orphan = paidBill(QStringLiteral("01-006-001.0-001.00"), "60.00", at(2026, 3, 3));
    db().execute("Update AssessedValues Set PaymentID=999 Where ID=?", {orphan});

    RemittanceBuilder builder(db());
    ASSERT_EQ(builder.Build(county()).count, 6);
    EXPECT_EQ(builder.PostingDateSpan(), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 5)));
    EXPECT_EQ(builder.MarkRange(QDate(2026, 3, 2), QDate(2026, 3, 4), true), 2);
    for (qint64 id : {before, startLater, after, orphan})
        EXPECT_FALSE(builder.IsMarked(id)) << id;
    EXPECT_TRUE(builder.IsMarked(start));
    EXPECT_TRUE(builder.IsMarked(end));
    RemittanceTotals t = builder.Totals();
    EXPECT_EQ(t.listed, 6);
    EXPECT_EQ(t.listedPaid, usd("210.00"));
    EXPECT_EQ(t.marked, 2);
    EXPECT_EQ(t.markedPaid, usd("60.00"));

    EXPECT_EQ(builder.MarkAll(true), 4);
    // From the start of 3/4 to the start of 3/5: end, startLater and after.
    EXPECT_EQ(builder.MarkRange(QDate(2026, 3, 4), QDate(2026, 3, 5), false), 3);
    t = builder.Totals();
    EXPECT_EQ(t.marked, 3);
    EXPECT_EQ(t.markedPaid, usd("90.00"));
    builder.SetMarked(before, false);
    EXPECT_EQ(builder.Totals().markedPaid, usd("80.00"));
    EXPECT_EQ(builder.MarkAll(false), 2);
    EXPECT_EQ(builder.Totals().marked, 0);
    // The shared marks on the bills are not the builder's.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where Selected<>0")), 0);
}

// The list's copy in memory finds a range by the posting times it read;
// the table's rows are written by a statement comparing the stored texts.
// Whatever form an earlier release's file held a posting time in (a date
// alone, a "T" between, the clerk's month first), brought to the stored
// form by the upgrade, the copy, the table and the totals agree, as they
// do with every posting time written in the stored form.
TEST_F(Remittance, ARangeMarksTheSameBillsInTheListsCopyAndItsTable)
{
    struct Stored {
        const char* what;
        QVariant text; // the posting time as an earlier release stored it (invalid: the stored form)
    };
    const Stored odd[] = {
        {"every posting time in the stored form", QVariant()},
        {"a date alone", QStringLiteral("2026-03-04")},
        {"a T between date and time", QStringLiteral("2026-03-04T00:00:00")},
        {"month first, as the clerk types it", QStringLiteral("3/4/2026")},
        {"year first with slashes", QStringLiteral("2026/03/04 00:00:00")},
    };
    for (const Stored& o : odd) {
        SCOPED_TRACE(o.what);
        db().execute("Delete From AssessedValues");
        QList<qint64> bills;
        for (int day = 1; day <= 6; ++day)
            for (int hour : {0, 9})
                bills << paidBill(QStringLiteral("01-%1-%2-001.00").arg(day).arg(hour), "10.00", at(2026, 3, day, hour));
        if (o.text.isValid())
            lh::test::WrittenByAnEarlierRelease(db(), [&] {
                db().execute("Update Payments Set DatePosted=? Where ID=(Select PaymentID From AssessedValues Where ID=?)",
                             {o.text, bills.at(6)});
            });
        RemittanceBuilder builder(db());
        builder.Build(county());
        for (const auto& [from, to, on] : {std::tuple{QDate(2026, 3, 2), QDate(2026, 3, 4), true},
                                           std::tuple{QDate(2026, 3, 4), QDate(2026, 3, 5), false},
                                           std::tuple{QDate(2026, 3, 1), QDate(2026, 3, 1), true}}) {
            builder.MarkRange(from, to, on);
            int marked = 0;
            for (qint64 bill : bills) {
                const bool inTable =
                    count(QStringLiteral("Select coalesce(Selected,0) From TempRemittals Where AssessedValuesID=%1").arg(bill)) != 0;
                EXPECT_EQ(builder.IsMarked(bill), inTable) << bill;
                marked += inTable ? 1 : 0;
            }
            EXPECT_EQ(builder.Totals().marked, marked);
            EXPECT_EQ(builder.Totals().markedPaid, usd("10.00") * marked);
        }
        // 3/1 0:00, 3/2 0:00 and 9:00, 3/3 0:00 and 9:00
        EXPECT_EQ(builder.Totals().marked, 5);
    }
}

// The list keeps each bill's posting date as its payment's column holds it
// (the stored form, from the program or brought to it from an earlier
// release's date alone or month first by the upgrade, or none) and
// converts none of them when its rows are written: the list shows each as
// the payment reads, a range marks the bills whose payment's date lies in
// it, and a refresh finds none of them changed. Marking rewrites every
// row; the dates stay as they were.
TEST_F(Remittance, AListedPostingDateReadsComparesAndRefreshesAsItsPaymentHoldsIt)
{
    struct Form {
        const char* what;
        QVariant posted; // written to the payment's DatePosted by an earlier release (invalid: the stored form)
        const char* storedAs; // typeof() of the payment's value
    };
    const Form forms[] = {
        {"the stored form", QVariant(), "text"},
        {"a date alone", QStringLiteral("2026-03-04"), "text"},
        {"month first", QStringLiteral("3/4/2026 9:00 AM"), "text"},
        {"none", lh::Null(), "null"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        db().execute("Delete From AssessedValues");
        QList<qint64> bills;
        for (int day = 2; day <= 5; ++day)
            bills << paidBill(QStringLiteral("01-%1-001.0-001.00").arg(day), "10.00", at(2026, 3, day, 9));
        const qint64 odd = bills.at(1);
        if (f.posted.isValid())
            lh::test::WrittenByAnEarlierRelease(db(), [&] {
                db().execute("Update Payments Set DatePosted=? Where ID=(Select PaymentID From AssessedValues Where ID=?)",
                             {f.posted, odd});
            });
        RemittanceBuilder builder(db());
        ASSERT_EQ(builder.Build(county()).count, bills.size());
        builder.MarkAll(true);
        builder.MarkAll(false);

        const lh::db::SqlText postings = "Select a.ID, typeof(t.DatePosted), typeof(p.DatePosted), t.DatePosted Is p.DatePosted "
                                         "From TempRemittals t Join AssessedValues a On a.ID=t.AssessedValuesID "
                                         "Left Join Payments p On p.ID=a.PaymentID Order By a.ID";
        for (const lh::db::Row& r : db().rows(postings)) {
            SCOPED_TRACE(r.value(0).toLongLong());
            EXPECT_EQ(r.value(1).toString(), r.value(2).toString());
            EXPECT_TRUE(r.value(3).toBool());
        }
        EXPECT_EQ(db().value("Select typeof(p.DatePosted) From AssessedValues a Left Join Payments p On "
                             "p.ID=a.PaymentID Where a.ID=?",
                             {odd})
                      .toString(),
                  QLatin1String(f.storedAs));

        // The grid's column over the list reads each date as the payment's does.
        QMap<qint64, QVariant> shown, payments;
        for (lh::db::Recordset rs = db().openRecordset(RemittanceBuilder::ListSource()); !rs.eof(); rs.moveNext())
            shown.insert(rs.value(QStringLiteral("AssessedValuesID")).toLongLong(), rs.value(QStringLiteral("DatePosted")));
        for (lh::db::Recordset rs = db().openRecordset("Select a.ID, p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID");
             !rs.eof(); rs.moveNext())
            payments.insert(rs.value(0).toLongLong(), rs.value(1));
        ASSERT_EQ(shown.keys(), payments.keys());
        for (qint64 bill : bills) {
            SCOPED_TRACE(bill);
            EXPECT_EQ(shown.value(bill).typeId(), payments.value(bill).typeId());
            EXPECT_EQ(shown.value(bill), payments.value(bill));
        }

        // A range marks the bills whose payment's date lies in it, as the
        // payments' own column compares it to the range's ends.
        for (const auto& [from, to] : {std::pair{QDate(2026, 3, 3), QDate(2026, 3, 5)}, std::pair{QDate(2026, 3, 1), QDate(2026, 3, 3)}}) {
            builder.MarkAll(false);
            builder.MarkRange(from, to, true);
            const QVariantList ends{lh::naive(from), lh::naive(to)};
            for (qint64 bill : bills) {
                const bool inRange =
                    db().value(lh::test::rawSql(QStringLiteral("Select Count(*) From AssessedValues a Join Payments p On p.ID=a.PaymentID "
                                                               "Where a.ID=%1 And +p.DatePosted>=?1 And +p.DatePosted<=?2")
                                                    .arg(bill)),
                               ends)
                        .toLongLong() != 0;
                EXPECT_EQ(builder.IsMarked(bill), inRange) << bill << " " << from.toString().toStdString();
                EXPECT_EQ(count(QStringLiteral("Select coalesce(Selected,0) From TempRemittals Where AssessedValuesID=%1").arg(bill)) != 0,
                          inRange)
                    << bill;
            }
        }

        // Nothing changed: a refresh writes no row of the list again.
        const qint64 writes = count(QStringLiteral("Select total_changes()"));
        EXPECT_EQ(builder.Refresh(), 0);
        EXPECT_EQ(count(QStringLiteral("Select total_changes()")), writes);
    }
    // The column converts nothing written to it, a write of the mark included.
    db().execute("Insert Into TempRemittals (AssessedValuesID, DatePosted) Values (-1, '46085.5')");
    db().execute("Update TempRemittals Set Selected=1 Where AssessedValuesID=-1");
    EXPECT_EQ(db().value("Select typeof(DatePosted) From TempRemittals Where AssessedValuesID=-1").toString(),
              QStringLiteral("text"));
}

// The list's rows lie in report order, whatever joins it or changes in it,
// so the grid, the copy in memory and a print read it in that order.
TEST_F(Remittance, AListRefreshedKeepsItsRowsInReportOrder)
{
    BillSpec s{QStringLiteral("01-001-001.0-001.00")};
    QList<qint64> bills;
    for (qint64 receipt : {10, 20, 30, 40}) {
        s.parcel = QStringLiteral("01-%1-001.0-001.00").arg(receipt);
        s.receipt = receipt;
        bills << addBill(s);
    }
    RemittanceBuilder builder(db());
    builder.Build(county());
    const auto rowsInReportOrder = [&] {
        QList<qint64> byId, inOrder, inMemory;
        for (const auto& r : db().rows("Select AssessedValuesID From TempRemittals Order By ID"))
            byId << r.value(0).toLongLong();
        for (const auto& r : db().rows("Select AssessedValuesID From TempRemittals Order By ReceiptNumber, ParID, "
                                       "AssessedValuesID"))
            inOrder << r.value(0).toLongLong();
        for (int row = 0; row < builder.Count(); ++row)
            inMemory << builder.BillAt(row);
        EXPECT_EQ(byId, inOrder);
        EXPECT_EQ(inMemory, inOrder);
        return inOrder;
    };
    // Bills that join after the list's last, and one before it.
    s.parcel = QStringLiteral("01-050-001.0-001.00");
    s.receipt = 50;
    const qint64 after = addBill(s);
    builder.Refresh();
    EXPECT_EQ(rowsInReportOrder(), (QList<qint64>{bills[0], bills[1], bills[2], bills[3], after}));
    s.parcel = QStringLiteral("01-015-001.0-001.00");
    s.receipt = 15;
    const qint64 before = addBill(s);
    builder.SetMarked(bills[2], true);
    builder.Refresh();
    EXPECT_EQ(rowsInReportOrder(), (QList<qint64>{bills[0], before, bills[1], bills[2], bills[3], after}));
    EXPECT_TRUE(builder.IsMarked(bills[2]));
    // A listed bill given another receipt number moves.
    db().execute("Update AssessedValues Set ReceiptNumber=5 Where ID=?", {bills[3]});
    builder.Refresh();
    EXPECT_EQ(rowsInReportOrder(), (QList<qint64>{bills[3], bills[0], before, bills[1], bills[2], after}));
    // A listed bill given another parcel moves among the bills of its
    // receipt, its number unchanged.
    s.parcel = QStringLiteral("01-21-001.0-001.00");
    s.receipt = 20;
    const qint64 twin = addBill(s);
    builder.Refresh();
    EXPECT_EQ(rowsInReportOrder(), (QList<qint64>{bills[3], bills[0], before, bills[1], twin, bills[2], after}));
    db().execute("Update AssessedValues Set ParID='01-22-001.0-001.00' Where ID=?", {bills[1]});
    builder.Refresh();
    EXPECT_EQ(rowsInReportOrder(), (QList<qint64>{bills[3], bills[0], before, twin, bills[1], bills[2], after}));
    // A print numbers its lines in that order.
    builder.MarkAll(true);
    const RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 1));
    ASSERT_EQ(p.status, RemittancePrintOutcome::Printed);
    QList<qint64> printed;
    for (const lh::report::RemittalBill& b : p.job.bills)
        printed << b.id;
    EXPECT_EQ(printed, rowsInReportOrder());
}

// A grid's screenful of lines is read with one statement, the rows shown
// below the first one asked for that were not read before; a row shown
// again reads nothing.
TEST_F(Remittance, TheLinesShownAreReadTogetherAndOnce)
{
    fixture_.addOwner(QStringLiteral("01-007-001.0-001.00"), QStringLiteral("SEVENTH OWNER"), at(2001, 1, 1));
    for (int i = 0; i < 60; ++i)
        paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00");
    RemittanceBuilder builder(db());
    builder.Build(county());
    const auto shown = [&](int first, int rows) {
        for (int row = first; row < first + rows; ++row) {
            const auto line = builder.ListedLine(builder.BillAt(row), first + rows - row);
            ASSERT_TRUE(line);
            const auto alone = ReadRemittanceLine(db(), builder.BillAt(row));
            EXPECT_EQ(line->billId, alone->billId);
            EXPECT_EQ(line->parcelId, alone->parcelId);
            EXPECT_EQ(line->owner, alone->owner);
            EXPECT_EQ(line->receiptNumber, alone->receiptNumber);
        }
    };
    struct Step {
        int first, rows, reads, lines;
    };
    // rows 10..34; the same again; 30..44 (35..44 new); 5..14 (5..9 new); one row.
    for (const Step& step : {Step{10, 25, 1, 25}, Step{10, 25, 0, 0}, Step{30, 15, 1, 10}, Step{5, 10, 1, 5}, Step{50, 1, 1, 1}}) {
        const int reads = builder.LineReadsMade(), lines = builder.LinesRead();
        shown(step.first, step.rows);
        EXPECT_EQ(builder.LineReadsMade() - reads, step.reads) << step.first;
        EXPECT_EQ(builder.LinesRead() - lines, step.lines) << step.first;
    }
    EXPECT_EQ(builder.ListedLine(builder.BillAt(7))->owner, QStringLiteral("SEVENTH OWNER"));
    // After the list is read again the lines are read again.
    builder.Refresh();
    const int reads = builder.LineReadsMade();
    shown(10, 25);
    EXPECT_EQ(builder.LineReadsMade() - reads, 1);
}

// A listed bill removed from the file since the list was read shows no
// line; the rows around it show their own bills' lines, all read with the
// screenful's one statement, and the row without a line is not read again
// as the grid draws it again.
TEST_F(Remittance, ABillGoneFromTheFileShowsNoLineAndTheRowsAroundItTheirOwn)
{
    for (int i = 0; i < 6; ++i)
        paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00");
    RemittanceBuilder builder(db());
    builder.Build(county());
    ASSERT_EQ(builder.Count(), 6);
    const qint64 gone = builder.BillAt(2);
    db().execute("Delete From AssessedValues Where ID=?", {gone});
    const int reads = builder.LineReadsMade();
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            const auto line = builder.ListedLine(builder.BillAt(row), 6 - row);
            if (row == 2) {
                EXPECT_FALSE(line);
                continue;
            }
            ASSERT_TRUE(line);
            EXPECT_EQ(line->billId, builder.BillAt(row));
            EXPECT_EQ(line->parcelId, ReadRemittanceLine(db(), builder.BillAt(row))->parcelId);
        }
    EXPECT_EQ(builder.LineReadsMade() - reads, 1);
}

// A caller names the row it shows a bill on (a grid over the list's rows):
// the row is taken only when it holds that bill, so a row given wrong, out
// of the list or from before the list was read again still reaches the
// bill's own line and mark, never another row's.
TEST_F(Remittance, ABillIsFoundOnTheRowGivenOnlyWhenThatRowHoldsIt)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"));
    const qint64 c = paidBill(QStringLiteral("01-003-001.0-001.00"));
    RemittanceBuilder builder(db());
    builder.Build(county());
    ASSERT_EQ(builder.Count(), 3);
    const auto check = [&](const char* when) {
        for (const qint64 bill : {a, b, c}) {
            int own = -1;
            for (int row = 0; row < builder.Count(); ++row)
                own = builder.BillAt(row) == bill ? row : own;
            ASSERT_GE(own, 0) << when;
            for (const int given : {own, (own + 1) % 3, -1, builder.Count()}) {
                const auto line = builder.ListedLine(bill, 1, given);
                ASSERT_TRUE(line) << when << " row " << given;
                EXPECT_EQ(line->billId, bill) << when << " row " << given;
                builder.SetMarked(bill, true, given);
                EXPECT_TRUE(builder.IsMarked(bill)) << when << " row " << given;
                EXPECT_EQ(builder.Totals().marked, 1) << when << " row " << given;
                EXPECT_EQ(db().value("Select Group_Concat(AssessedValuesID) From TempRemittals Where Selected<>0").toString(),
                          QString::number(bill))
                    << when << " row " << given;
                builder.SetMarked(bill, false, given);
                EXPECT_EQ(builder.Totals().marked, 0) << when << " row " << given;
            }
        }
    };
    check("built");
    // The first bill's receipt now comes last: the list is read again in
    // another order.
    db().execute("Update AssessedValues Set ReceiptNumber=(Select Max(ReceiptNumber)+1 From AssessedValues) Where ID=?",
                 {a});
    builder.Refresh();
    ASSERT_EQ(builder.BillAt(2), a);
    check("read again");
    EXPECT_FALSE(builder.ListedLine(a + b + c, 1, 0)); // a bill not listed, whatever the row
}

// A long read (the lines shown, Print's lines) takes the usual stored forms
// of a bill's columns as they lie and hands the rest to the program's
// values: either way a line reads as one bill's line reads it, a row per
// form an earlier release stored (brought to the stored forms by the
// upgrade: an amount as a whole number or text, a flag as a word, a date
// alone or month first) and per whole number held as a real or text.
TEST_F(Remittance, ALineReadsTheSameWhateverFormItsColumnsAreStoredIn)
{
    struct Form {
        const char* set;     // on the bill
        const char* posted;  // its payment's DatePosted, as stored; nullptr: as written
    };
    const Form forms[] = {
        {"[Tax Amount]=100, AmountPaid=98.0, DiscountTaken=1", nullptr},
        {"[Tax Amount]='100.00', AmountPaid='99.5', DiscountTaken='True', PenaltyGiven=0", "2026-03-02"},
        {"[Tax Amount]=Null, AmountPaid='12.25', DiscountTaken=' no ', PenaltyGiven='Yes'", "2026-03-02T10:30:00"},
        {"DiscountTaken=Null, PenaltyGiven='', PaymentPending='False', ReceiptNumber=9001.0", "03/02/2026"},
        {"DiscountTaken=0.0, PenaltyGiven=2.5, ReceiptNumber='9002', FiscalYear=2026.0, AmountPaid=97", nullptr},
        {"PaymentPending=Null, RemittalID=Null, AmountPaid=Null", nullptr},
        // Days apart and a day again (Print reads each day's text once).
        {"FiscalYear=2026", "2026-04-01 00:00:00"},
        {"FiscalYear=2026", "2026-05-07 00:00:00"},
        {"FiscalYear=2026", "2026-04-01 00:00:00"},
    };
    lh::db::Transaction fixture(db());
    QList<qint64> bills;
    for (int i = 0; i < int(std::size(forms)); ++i)
        bills << paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "100.00");
    lh::test::WrittenByAnEarlierRelease(db(), [&] {
        for (int i = 0; i < int(std::size(forms)); ++i) {
            db().execute(lh::test::rawSql(QStringLiteral("Update AssessedValues Set %1 Where ID=?").arg(QString::fromLatin1(forms[i].set))), {bills.at(i)});
            if (forms[i].posted)
                db().execute("Update Payments Set DatePosted=? Where ID=(Select PaymentID From AssessedValues Where ID=?)",
                             {QString::fromLatin1(forms[i].posted), bills.at(i)});
        }
    });
    db().execute("Update Owners Set [Owner 1]=Null Where PARID='01-001-001.0-001.00'");
    fixture.commit();

    const auto same = [](const RemittanceLine& l, const RemittanceLine& alone) {
        EXPECT_EQ(l.receiptNumber, alone.receiptNumber);
        EXPECT_EQ(l.postedDate, alone.postedDate);
        EXPECT_EQ(l.parcelId, alone.parcelId);
        EXPECT_EQ(l.owner, alone.owner);
        EXPECT_EQ(l.taxType, alone.taxType);
        EXPECT_EQ(l.fiscalYear, alone.fiscalYear);
        EXPECT_EQ(l.taxAmount, alone.taxAmount);
        EXPECT_EQ(l.amountPaid, alone.amountPaid);
        EXPECT_EQ(l.paidInPeriod, alone.paidInPeriod);
        EXPECT_EQ(l.pending, alone.pending);
        EXPECT_EQ(l.remittalId, alone.remittalId);
        EXPECT_EQ(l.paymentId, alone.paymentId);
    };
    RemittanceBuilder builder(db());
    builder.Build(county());
    ASSERT_EQ(builder.Totals().listed, bills.size());
    // The list's total as the data layer sums the amounts as stored.
    EXPECT_EQ(builder.Totals().listedPaid, db().row("Select SumMoney(AmountPaid) From TempRemittals")->currency(0));
    EXPECT_EQ(builder.Totals().listedPaid, usd("706.75"));
    for (int row = 0; row < bills.size(); ++row) {
        const auto line = builder.ListedLine(builder.BillAt(row), int(bills.size()) - row);
        const auto alone = ReadRemittanceLine(db(), builder.BillAt(row));
        ASSERT_TRUE(line && alone);
        SCOPED_TRACE(row);
        same(*line, *alone);
    }
    // Print's lines, read before its marks are written.
    QList<RemittanceLine> before;
    for (qint64 bill : bills)
        before << *ReadRemittanceLine(db(), bill);
    builder.MarkAll(true);
    const RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 1));
    ASSERT_EQ(p.status, RemittancePrintOutcome::Printed);
    ASSERT_EQ(p.job.bills.size(), bills.size());
    for (const auto& b : p.job.bills) {
        SCOPED_TRACE(b.id);
        const RemittanceLine& alone = before.at(bills.indexOf(b.id));
        EXPECT_EQ(b.receiptNumber, alone.receiptNumber);
        EXPECT_EQ(b.postedDate, alone.postedDate);
        EXPECT_EQ(b.parcelId, alone.parcelId);
        EXPECT_EQ(b.owner, alone.owner);
        EXPECT_EQ(b.fiscalYear, alone.fiscalYear);
        EXPECT_EQ(b.taxAmount, alone.taxAmount);
        EXPECT_EQ(b.amountPaid, alone.amountPaid);
        EXPECT_EQ(b.paidInPeriod, alone.paidInPeriod);
        EXPECT_EQ(b.pending, alone.pending);
    }
}

TEST_F(Remittance, TheListAndItsMarksBelongToTheConnection)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"));
    auto other = lh::db::Connection::open(sdb_.path());
    RemittanceBuilder mine(db()), theirs(other);
    mine.Build(county());
    theirs.Build(county());
    mine.SetMarked(a, true);
    theirs.MarkAll(true);
    // Another screen using the shared marks changes nothing here.
    other.execute("Update AssessedValues Set Selected=1, ReportPage=7");
    EXPECT_TRUE(mine.IsMarked(a));
    EXPECT_FALSE(mine.IsMarked(b));
    EXPECT_EQ(mine.Totals().marked, 1);
    EXPECT_EQ(theirs.Totals().marked, 2);
    theirs.Reset();
    EXPECT_EQ(mine.Totals().marked, 1);
}

// ---- print and accept ---------------------------------------------------------------

// The bills are written in parcel order and paid in another order, as in a
// county's file: the report, the pages and the marks follow the receipts.
TEST_F(Remittance, PrintNumbersThePagesAndAcceptRemitsExactlyThePrintedBills)
{
    QList<qint64> bills; // in receipt order
    QMap<qint64, int> kindOf; // bill -> 0 discount, 1 face, 2 face with cents
    Currency sum;
    lh::db::Transaction fixture(db());
    {
        QMap<qint64, qint64> byReceipt;
        for (int i = 0; i < 120; ++i) {
            const char* amount = i % 3 == 0 ? "98.00" : i % 3 == 1 ? "100.00" : "110.01";
            BillSpec s{QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0'))};
            s.paid = amount;
            s.receipt = 5000 + (i * 53 + 7) % 120; // paid in another order than written
            const qint64 bill = addBill(s);
            byReceipt.insert(s.receipt, bill);
            kindOf.insert(bill, i % 3);
            sum += usd(amount);
        }
        bills = byReceipt.values();
        ASSERT_NE(bills.first(), *std::min_element(bills.begin(), bills.end()));
    }
    const qint64 unmarked = paidBill(QStringLiteral("05-001-001.0-001.00"), "7.00");
    // A -1 mark that no builder alive printed: freed by the print.
    const qint64 stale = addBill({"05-002-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, -1});
    const qint64 earlier = addBill({"05-003-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, 2});
    // The current owner: the latest effective date, then the newest row.
    fixture_.addOwner(QStringLiteral("01-000-001.0-001.00"), QStringLiteral("Later Row Same Day"), at(2025, 1, 1));
    fixture_.addOwner(QStringLiteral("01-000-001.0-001.00"), QStringLiteral("First Owner"), at(2020, 1, 1));
    fixture_.addOwner(QStringLiteral("01-000-001.0-001.00"), QStringLiteral("Current Owner"), at(2025, 1, 1));
    fixture.commit();

    RemittanceBuilder builder(db());
    builder.Build(county("1"));
    EXPECT_EQ(builder.MarkAll(true), 120);
    const RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 1));
    ASSERT_EQ(p.status, RemittancePrintOutcome::Printed);
    ASSERT_EQ(p.job.bills.size(), 120);
    EXPECT_EQ(p.job.remittanceNumber, 0);
    EXPECT_EQ(p.job.reportTitle, QStringLiteral("County Real Estate Remittance"));
    EXPECT_EQ(p.job.reportLine1, QStringLiteral("Sample County Treasurer"));
    EXPECT_EQ(p.job.taxType, QStringLiteral("County"));
    Currency printed;
    for (int i = 0; i < 120; ++i) {
        const auto& b = p.job.bills.at(i);
        EXPECT_EQ(b.id, bills.at(i)); // receipt-number order
        const int page = i < 50 ? 2 : i < 100 ? 3 : 4;
        EXPECT_EQ(b.reportPage, page);
        EXPECT_EQ(count(QStringLiteral("Select ReportPage From AssessedValues Where RemittalID=-1 And ID=%1").arg(bills.at(i))), page);
        EXPECT_EQ(b.receiptNumber, 5000 + i);
        EXPECT_EQ(b.postedDate, at(2026, 3, 2));
        EXPECT_EQ(b.paidInPeriod, kindOf.value(b.id) == 0 ? QStringLiteral("Discount") : QStringLiteral("Face"));
        printed += b.amountPaid;
    }
    EXPECT_EQ(builder.Printed()->billIds, bills);
    EXPECT_EQ(p.job.bills.at(bills.indexOf(kindOf.firstKey())).owner, QStringLiteral("Current Owner"));
    EXPECT_EQ(printed, sum);
    EXPECT_EQ(builder.Printed()->total, sum);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 120);

    // Printing again gives the same marks and pages.
    const QString once = snapshot();
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    EXPECT_EQ(snapshot(), once);

    const RemittanceAcceptOutcome a = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(a.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(a.count, 120);
    EXPECT_EQ(a.total, sum);
    const auto r = ReadRemittance(db(), a.remittalId);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date, at(2026, 6, 2));
    EXPECT_EQ(r->taxTypeId, 1);
    EXPECT_EQ(r->count, 120);
    EXPECT_EQ(r->total, sum);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where Remitted<>0 And RemittalID=%1").arg(a.remittalId)), 120);
    EXPECT_EQ(remittalIdOf(unmarked), 0);
    EXPECT_EQ(remittalIdOf(stale), 0);
    EXPECT_EQ(remittalIdOf(earlier), 2);
    EXPECT_FALSE(builder.IsBuilt());
    EXPECT_TRUE(listed().isEmpty());

    // Accepting again never makes a second remittance.
    const RemittanceAcceptOutcome again = builder.Accept(QDate(2026, 6, 2));
    EXPECT_EQ(again.status, RemittanceAcceptOutcome::AlreadyAccepted);
    EXPECT_EQ(again.remittalId, a.remittalId);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 1);

    // The reprint reads the same bills, numbered the same way, and writes nothing.
    const QString before = snapshot();
    const auto job = RemittalReprintJob(db(), a.remittalId);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->remittanceNumber, a.remittalId);
    EXPECT_EQ(job->printingDate, QDate(2026, 6, 2));
    ASSERT_EQ(job->bills.size(), 120);
    for (int i = 0; i < 120; ++i) {
        // Every printed column as the print had it.
        const auto& again = job->bills.at(i);
        const auto& first = p.job.bills.at(i);
        EXPECT_EQ(std::tie(again.id, again.reportPage, again.receiptNumber, again.postedDate, again.parcelId, again.owner,
                           again.fiscalYear, again.taxAmount, again.amountPaid, again.paidInPeriod, again.pending),
                  std::tie(first.id, first.reportPage, first.receiptNumber, first.postedDate, first.parcelId, first.owner,
                           first.fiscalYear, first.taxAmount, first.amountPaid, first.paidInPeriod, first.pending))
            << i;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(RemittalReprintJob(db(), 99));
}

TEST_F(Remittance, APrintWithFewerBillsFreesTheOnesItLeavesOut)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"));
    RemittanceBuilder builder(db());
    builder.Build(county());
    EXPECT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::NothingMarked);
    builder.MarkAll(true);
    builder.Print(QDate(2026, 6, 1));
    builder.SetMarked(b, false);
    builder.Print(QDate(2026, 6, 1));
    EXPECT_EQ(remittalIdOf(a), -1);
    EXPECT_EQ(remittalIdOf(b), 0);
    EXPECT_EQ(count(QStringLiteral("Select ReportPage From AssessedValues Where ID=%1").arg(b)), 0);
    EXPECT_EQ(builder.Printed()->billIds, QList<qint64>{a});
}

TEST_F(Remittance, AMarkedBillThatChangedBeforePrintingStopsThePrintAndLeavesTheList)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"));
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.MarkAll(true);
    const qint64 c = paidBill(QStringLiteral("01-003-001.0-001.00")); // posted after the list was built
    db().execute("Update AssessedValues Set Paid=0, PaymentID=0, AmountPaid=0 Where ID=?", {b});
    const QString before = snapshot();
    const RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 1));
    EXPECT_EQ(p.status, RemittancePrintOutcome::ListChanged);
    EXPECT_EQ(p.dropped, 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(listed(), (QList<qint64>{a, c}));
    EXPECT_TRUE(builder.IsMarked(a));
    EXPECT_FALSE(builder.IsMarked(c));
    EXPECT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    EXPECT_EQ(builder.Printed()->billIds, QList<qint64>{a});
}

// A marked bill whose amount paid changed since the list was read still
// qualifies: Print brings the list up to date and prints the amount as it
// stands, over a print already standing, and that print is what Accept
// remits.
TEST_F(Remittance, AMarkedBillChangedSinceTheListWasReadIsPrintedAsItStands)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"), "10.00");
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"), "20.00");
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.MarkAll(true);
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    db().execute("Update AssessedValues Set AmountPaid=? Where ID=?", {money("12.50"), b});

    const RemittancePrintOutcome p = builder.Print(QDate(2026, 6, 1));
    ASSERT_EQ(p.status, RemittancePrintOutcome::Printed);
    EXPECT_EQ(builder.Printed()->billIds, (QList<qint64>{a, b}));
    EXPECT_EQ(builder.Printed()->total, usd("22.50"));
    EXPECT_EQ(p.job.bills.at(1).amountPaid, usd("12.50"));
    EXPECT_EQ(builder.Totals().markedPaid, usd("22.50"));
    EXPECT_EQ(db().value("Select Count(*) From AssessedValues Where RemittalID=-1").toInt(), 2);
    const RemittanceAcceptOutcome accepted = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(accepted.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(accepted.total, usd("22.50"));
}

// Another workstation's builder lists, prints and accepts the bill alone.
void remitOnAnotherWorkstation(lh::db::Connection& other, qint64 bill)
{
    RemittanceBuilder theirs(other);
    theirs.Build({1, 2026, "", BillKind::AllBills, false});
    theirs.SetMarked(bill, true);
    ASSERT_EQ(theirs.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    ASSERT_EQ(theirs.Accept(QDate(2026, 6, 1)).status, RemittanceAcceptOutcome::Accepted);
}

// What another workstation may do to a listed, marked bill between Build
// and Print. A bill that no longer qualifies stops the print with nothing
// written and leaves the list without it, and Print again prints the rest;
// a bill that still qualifies but is no longer the bill listed (its amount,
// payment or receipt number) is printed as it stands. Either way Print
// answers (it never raises "changed while printing", which a Retry would
// meet again) and the print it makes is what Accept remits.
TEST_F(Remittance, ABillChangedBetweenBuildAndPrintIsLeftOutOrPrintedAsItStands)
{
    struct Case {
        const char* what;
        std::function<void(lh::db::Connection& other, qint64 bill)> change;
        bool dropped;
        qint64 receipt = 0; // the receipt number printed, when it changed
        const char* paid = "25.00";
    };
    const Case cases[] = {
        {"accepted elsewhere",
         remitOnAnotherWorkstation,
         true},
        {"closed",
         [](lh::db::Connection& o, qint64 bill) { o.execute("Update AssessedValues Set Closed=1 Where ID=?", {bill}); },
         true},
        {"backed out",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set Paid=0, PaymentPending=0, PaymentID=0, ReceiptNumber=0, "
                       "AmountPaid=0 Where ID=?",
                       {bill});
         },
         true},
        {"its amount paid",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set AmountPaid=? Where ID=?", {money("12.50"), bill});
         },
         false, 0, "12.50"},
        {"its payment, for the same amount under the same receipt number",
         [](lh::db::Connection& o, qint64 bill) {
             const qint64 payment = o.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)",
                                             {at(2026, 3, 2)});
             o.execute("Update AssessedValues Set PaymentID=? Where ID=?", {payment, bill});
         },
         false},
        {"its receipt number",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set ReceiptNumber=4712 Where ID=?", {bill});
         },
         false, 4712},
    };
    // Each case on its own, so that every case a fault breaks is seen.
    const auto printAfter = [&](const Case& c) {
        db().execute("Delete From AssessedValues");
        db().execute("Delete From Remittals");
        const qint64 first = paidBill(QStringLiteral("01-001-001.0-001.00"));
        const qint64 bill = paidBill(QStringLiteral("01-002-001.0-001.00"), "25.00");
        const qint64 last = paidBill(QStringLiteral("01-003-001.0-001.00"));
        const qint64 receipt = c.receipt ? c.receipt : count(QStringLiteral("Select ReceiptNumber From AssessedValues Where ID=%1").arg(bill));
        RemittanceBuilder builder(db());
        builder.Build(county());
        builder.MarkAll(true);
        {
            auto other = lh::db::Connection::open(sdb_.path());
            c.change(other, bill);
        }
        const QString before = snapshot();
        RemittancePrintOutcome p;
        ASSERT_NO_THROW(p = builder.Print(QDate(2026, 6, 1)));
        if (c.dropped) {
            EXPECT_EQ(p.status, RemittancePrintOutcome::ListChanged);
            EXPECT_EQ(p.dropped, 1);
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(listed(), (QList<qint64>{first, last}));
            ASSERT_NO_THROW(p = builder.Print(QDate(2026, 6, 1)));
        }
        ASSERT_EQ(p.status, RemittancePrintOutcome::Printed);
        const QList<qint64> printed = c.dropped ? QList<qint64>{first, last} : QList<qint64>{first, bill, last};
        QList<qint64> ids = builder.Printed()->billIds; // in report order: by receipt number
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids, printed);
        const Currency total = usd("200.00") + (c.dropped ? Currency() : usd(c.paid));
        EXPECT_EQ(builder.Printed()->total, total);
        if (!c.dropped) {
            const auto line = std::find_if(p.job.bills.cbegin(), p.job.bills.cend(), [&](const auto& b) { return b.id == bill; });
            ASSERT_NE(line, p.job.bills.cend());
            EXPECT_EQ(line->receiptNumber, receipt);
            EXPECT_EQ(line->amountPaid, usd(c.paid));
        }
        RemittanceAcceptOutcome a;
        ASSERT_NO_THROW(a = builder.Accept(QDate(2026, 6, 2)));
        ASSERT_EQ(a.status, RemittanceAcceptOutcome::Accepted);
        EXPECT_EQ(a.count, printed.size());
        EXPECT_EQ(a.total, total);
        if (!c.dropped) {
            EXPECT_EQ(remittalIdOf(bill), a.remittalId);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printAfter(c);
    }
}

// Refresh reads the list back from its table only when the table changed;
// either way the clerk sees the bills as they stand: a line shown is read
// from its bill again (a new owner), an amount paid changed reaches the
// line and the totals, and a bill paid since joins unmarked.
TEST_F(Remittance, ARefreshShowsTheBillsAsTheyStandWhetherTheListChangedOrNot)
{
    const QString parcel = QStringLiteral("01-001-001.0-001.00");
    fixture_.addOwner(parcel, QStringLiteral("FIRST OWNER"), at(2001, 1, 1));
    const qint64 a = paidBill(parcel, "10.00");
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"), "20.00");
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.MarkAll(true);
    ASSERT_EQ(builder.ListedLine(a)->owner, QStringLiteral("FIRST OWNER"));

    fixture_.addOwner(parcel, QStringLiteral("NEW OWNER"), at(2026, 1, 1));
    EXPECT_EQ(builder.Refresh(), 0);
    EXPECT_EQ(builder.ListedLine(a)->owner, QStringLiteral("NEW OWNER"));
    EXPECT_EQ(builder.Totals().marked, 2);
    EXPECT_EQ(builder.Totals().markedPaid, usd("30.00"));

    db().execute("Update AssessedValues Set AmountPaid=? Where ID=?", {money("12.50"), b});
    const qint64 c = paidBill(QStringLiteral("01-003-001.0-001.00"), "5.00");
    EXPECT_EQ(builder.Refresh(), 0);
    EXPECT_EQ(builder.ListedLine(b)->amountPaid, usd("12.50"));
    EXPECT_EQ(builder.Count(), 3);
    EXPECT_FALSE(builder.IsMarked(c));
    EXPECT_EQ(builder.Totals().listedPaid, usd("27.50"));
    EXPECT_EQ(builder.Totals().marked, 2);
    EXPECT_EQ(builder.Totals().markedPaid, usd("22.50"));
}

// A printed bill that changed refuses the accept with nothing written. The
// shared marks of a print (RemittalID -1, ReportPage, Selected) may be freed
// or set again by another workstation: what was printed is what the builder
// holds, and it is accepted all the same.
TEST_F(Remittance, ABillChangedBetweenPrintAndAcceptRefusesTheAcceptButASharedMarkChangedDoesNot)
{
    struct Case {
        const char* what;
        std::function<void(lh::db::Connection& other, qint64 bill)> change;
        bool refused = true;
    };
    const Case cases[] = {
        {"backed out",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set Paid=0, PaymentPending=0, PaymentID=0, ReceiptNumber=0, "
                       "AmountPaid=0 Where ID=?",
                       {bill});
         }},
        {"paid again with another amount",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set AmountPaid=? Where ID=?", {money("99.99"), bill});
         }},
        {"cheque bounced: pending again",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set Paid=0, PaymentPending=1 Where ID=?", {bill});
         }},
        {"backed out and paid again for the same amount",
         [](lh::db::Connection& o, qint64 bill) {
             const qint64 payment = o.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)",
                                             {at(2026, 5, 9)});
             o.execute("Update AssessedValues Set PaymentID=?, ReceiptNumber=4711 Where ID=?", {payment, bill});
         }},
        {"paid again under its printed receipt number, for the same amount",
         [](lh::db::Connection& o, qint64 bill) {
             const qint64 payment = o.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)",
                                             {at(2026, 5, 9)});
             o.execute("Update AssessedValues Set PaymentID=? Where ID=?", {payment, bill});
         }},
        {"its receipt number changed",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set ReceiptNumber=4712 Where ID=?", {bill});
         }},
        {"re-marked onto another remittance by another workstation's statement",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set RemittalID=70000 Where ID=?", {bill});
         }},
        {"remitted by another builder",
         remitOnAnotherWorkstation},
        {"moved to another fiscal year",
         [](lh::db::Connection& o, qint64 bill) {
             o.execute("Update AssessedValues Set FiscalYear=2027 Where ID=?", {bill});
         }},
        {"printed and cancelled by another builder",
         [](lh::db::Connection& o, qint64 bill) {
             RemittanceBuilder theirs(o);
             theirs.Build({1, 2026, "", BillKind::AllBills, false});
             theirs.SetMarked(bill, true);
             ASSERT_EQ(theirs.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
             theirs.Cancel();
         },
         false},
        {"freed and unmarked by another workstation's statements",
         [](lh::db::Connection& o, qint64) {
             o.execute("Update AssessedValues Set Selected=0, ReportPage=0");
             o.execute("Update AssessedValues Set RemittalID=0 Where Selected=0 And RemittalID<1");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute("Delete From AssessedValues");
        db().execute("Delete From Remittals");
        paidBill(QStringLiteral("01-001-001.0-001.00"));
        const qint64 bill = paidBill(QStringLiteral("01-002-001.0-001.00"), "25.00");
        paidBill(QStringLiteral("01-003-001.0-001.00"));
        RemittanceBuilder builder(db());
        builder.Build(county());
        builder.MarkAll(true);
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);

        auto other = lh::db::Connection::open(sdb_.path());
        c.change(other, bill);
        other.close();
        if (!c.refused) {
            const RemittanceAcceptOutcome out = builder.Accept(QDate(2026, 6, 2));
            ASSERT_EQ(out.status, RemittanceAcceptOutcome::Accepted);
            EXPECT_EQ(out.total, usd("225.00"));
            EXPECT_EQ(remittalIdOf(bill), out.remittalId);
            EXPECT_EQ(ReadRemittance(db(), out.remittalId)->count, 3);
            continue;
        }
        const QString before = snapshot();
        const RemittanceAcceptOutcome a = builder.Accept(QDate(2026, 6, 2));
        EXPECT_EQ(a.status, RemittanceAcceptOutcome::BillsChanged);
        EXPECT_EQ(a.changedBills, QList<qint64>{bill});
        EXPECT_TRUE(RefusalText(a).startsWith(QStringLiteral("The bills changed since printing, print again.")));
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(db().inTransaction());
        // The clerk can print again (without the changed bill) and accept.
        builder.Refresh();
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        const RemittanceAcceptOutcome retry = builder.Accept(QDate(2026, 6, 2));
        ASSERT_EQ(retry.status, RemittanceAcceptOutcome::Accepted);
        EXPECT_EQ(ReadRemittance(db(), retry.remittalId)->total, retry.total);
        EXPECT_EQ(ReadRemittance(db(), retry.remittalId)->count, retry.count);
    }
}

TEST_F(Remittance, AFailurePartWayLeavesNoRemittanceAndARetryMakesExactlyOne)
{
    const qint64 a = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 b = paidBill(QStringLiteral("01-002-001.0-001.00"));
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.MarkAll(true);

    // A print that fails on its second bill writes nothing.
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER RefusePage BEFORE UPDATE OF ReportPage ON AssessedValues "
                                      "WHEN NEW.ID=%1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(b)));
    QString before = snapshot();
    EXPECT_THROW(builder.Print(QDate(2026, 6, 1)), lh::Error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(builder.Printed());
    db().executeScript("DROP TRIGGER RefusePage");
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);

    // A print again (of b alone) that fails leaves the first print standing, whole.
    builder.SetMarked(a, false);
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER RefusePage BEFORE UPDATE OF ReportPage ON AssessedValues "
                                      "WHEN NEW.ID=%1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(b)));
    before = snapshot();
    EXPECT_THROW(builder.Print(QDate(2026, 6, 1)), lh::Error);
    EXPECT_EQ(snapshot(), before);
    ASSERT_TRUE(builder.Printed());
    EXPECT_EQ(builder.Printed()->billIds, (QList<qint64>{a, b}));
    db().executeScript("DROP TRIGGER RefusePage");

    // An accept that fails after the remittance row was added leaves no row.
    db().executeScript(lh::test::rawSql(QStringLiteral("CREATE TRIGGER RefuseRemit BEFORE UPDATE OF Remitted ON AssessedValues "
                                      "WHEN NEW.ID=%1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(b)));
    before = snapshot();
    EXPECT_THROW(builder.Accept(QDate(2026, 6, 2)), lh::Error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 0);
    EXPECT_FALSE(db().inTransaction());
    db().executeScript("DROP TRIGGER RefuseRemit");

    const RemittanceAcceptOutcome ok = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(ok.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::AlreadyAccepted);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Remittals")), 1);
    EXPECT_EQ(remittalIdOf(a), ok.remittalId);
    EXPECT_EQ(remittalIdOf(b), ok.remittalId);
}

TEST_F(Remittance, CancelFreesOnlyTheBuildersOwnPrintedBills)
{
    const qint64 mine = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 theirs = paidBill(QStringLiteral("01-002-001.0-001.00"));
    const qint64 accepted = addBill({"01-003-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, 5});
    auto other = lh::db::Connection::open(sdb_.path());
    RemittanceBuilder them(other);
    them.Build(county());
    them.SetMarked(theirs, true);
    them.Print(QDate(2026, 6, 1));

    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.Cancel(); // before any print: nothing to free
    EXPECT_EQ(remittalIdOf(theirs), -1);
    builder.Build(county());
    builder.SetMarked(mine, true);
    builder.Print(QDate(2026, 6, 1));
    EXPECT_EQ(remittalIdOf(mine), -1);
    builder.Cancel();
    EXPECT_EQ(remittalIdOf(mine), 0);
    EXPECT_EQ(remittalIdOf(theirs), -1);
    EXPECT_EQ(remittalIdOf(accepted), 5);
    EXPECT_FALSE(builder.IsBuilt());
    EXPECT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::NotPrinted);
    EXPECT_EQ(them.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted);
}

// A builder that ends without Cancel (its workstation lost power) leaves
// its -1 marks; they stay while another builder has a print standing (they
// could be its own) and are freed once none has.
TEST_F(Remittance, MarksOfABuilderThatIsGoneAreFreedOnceNoOtherPrintStands)
{
    const qint64 theirs = paidBill(QStringLiteral("01-001-001.0-001.00"));
    const qint64 gone = paidBill(QStringLiteral("01-002-001.0-001.00"));
    const qint64 mine = paidBill(QStringLiteral("01-003-001.0-001.00"));
    auto other = lh::db::Connection::open(sdb_.path());
    auto third = lh::db::Connection::open(sdb_.path());
    auto live = std::make_unique<RemittanceBuilder>(other);
    live->Build(county());
    live->SetMarked(theirs, true);
    ASSERT_EQ(live->Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    {
        RemittanceBuilder dead(third);
        dead.Build(county());
        dead.SetMarked(gone, true);
        ASSERT_EQ(dead.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    }

    RemittanceBuilder builder(db());
    ASSERT_EQ(builder.Build(county()).count, 3);
    builder.SetMarked(mine, true);
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    EXPECT_EQ(remittalIdOf(theirs), -1);
    EXPECT_EQ(remittalIdOf(gone), -1);

    live.reset(); // gone as well, without Cancel
    const RemittanceAcceptOutcome a = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(a.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(remittalIdOf(mine), a.remittalId);
    EXPECT_EQ(remittalIdOf(theirs), 0);
    EXPECT_EQ(remittalIdOf(gone), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID<1 And ReportPage<>0")), 0);
}

// The file of the printing builders' locks lies beside the books: a link
// planted at its place is not followed (nothing is made where it points),
// and remittances go on as before (the marks of builders that are gone are
// then left where they are).
TEST_F(Remittance, ALinkAtThePlaceOfThePrintLockFileIsNotFollowed)
{
    lh::test::ScratchDir elsewhere;
    const QString target = elsewhere.path() + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(target, sdb_.path() + QStringLiteral("-remittance")));
    const qint64 stale = addBill({"01-001-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, -1});
    const qint64 bill = paidBill(QStringLiteral("01-002-001.0-001.00"));
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.SetMarked(bill, true);
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    ASSERT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(remittalIdOf(stale), -1);
}

// The builder as the screen uses it on a list of a few thousand bills:
// build, mark all, unmark every tenth bill one by one with the totals after
// each, show every line in the grid, mark by range and refresh. Its work
// grows with the list; work that scans the list once per bill (totals read
// again from the file, a join without the list's index) grows with its
// square.
TEST_F(Remittance, TheBuildersWorkGrowsWithTheListNotWithItsSquare)
{
    auto work = [&](int bills) {
        db().execute("Delete From AssessedValues");
        db().execute("Delete From Payments");
        lh::db::Transaction fixture(db());
        for (int i = 0; i < bills; ++i)
            paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 5, 10, QLatin1Char('0')), "10.00", at(2026, 3, 1 + i % 28));
        fixture.commit();
        RemittanceBuilder b(db());
        return lh::test::EngineInstructions(db(), [&] {
            EXPECT_EQ(b.Build(county()).count, bills);
            b.MarkAll(true);
            for (int row = 0; row < b.Count(); row += 10) {
                b.SetMarked(b.BillAt(row), false);
                EXPECT_EQ(b.Totals().marked, bills - (row / 10 + 1));
            }
            for (int row = 0; row < b.Count(); ++row)
                EXPECT_TRUE(b.ListedLine(b.BillAt(row)));
            b.MarkRange(QDate(2026, 3, 1), QDate(2026, 3, 14), false);
            b.Refresh();
            EXPECT_EQ(b.Totals().listed, bills);
        });
    };
    const qint64 small = work(1000);
    const qint64 large = work(4000);
    EXPECT_LT(large, 6 * small) << "1,000 bills: " << small << " instructions; 4,000 bills: " << large;
}

// The builder screen opens (Reset) while another workstation posts: with
// no -1 mark left by a builder that is gone it takes no write lock, and the
// marks it does free it finds through the bills' RemittalID index, so its
// work does not grow with the file's bills.
TEST_F(Remittance, OpeningTheBuilderWritesNothingWithoutStaleMarksAndFindsThemThroughTheIndex)
{
    paidBill(QStringLiteral("01-001-001.0-001.00"));
    auto other = lh::db::Connection::open(sdb_.path());
    other.execute("BEGIN IMMEDIATE"); // a post under way elsewhere
    db().setBusyTimeout(50);
    RemittanceBuilder builder(db());
    EXPECT_NO_THROW(builder.Reset());
    EXPECT_EQ(builder.Build(county()).count, 1);
    EXPECT_NO_THROW(builder.Reset());
    other.execute("ROLLBACK");
    db().setBusyTimeout(10000);

    auto resetWork = [&](int bills) {
        db().execute("Delete From AssessedValues");
        lh::db::Transaction fixture(db());
        for (int i = 0; i < bills; ++i)
            paidBill(QStringLiteral("05-%1-001.0-001.00").arg(i, 5, 10, QLatin1Char('0')), "10.00");
        // One print left by a builder that is gone.
        const qint64 stale = addBill({"01-001-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, -1});
        fixture.commit();
        const qint64 work = lh::test::EngineInstructions(db(), [&] { builder.Reset(); });
        EXPECT_EQ(remittalIdOf(stale), 0);
        return work;
    };
    const qint64 small = resetWork(1000);
    const qint64 large = resetWork(8000);
    EXPECT_LT(large, 2 * small) << "1,000 bills: " << small << " instructions; 8,000 bills: " << large;
}

// Amounts whose ten-thousandths a double does not hold exactly (0.57 is
// 5,699.999... ten-thousandths, 2.01 is 20,099.999...): the accepted
// remittance's total is their exact sum as the accept reports it, as the
// review reads it back and as the reprint adds it up.
TEST_F(Remittance, AnAcceptedTotalIsTheExactSumOfAmountsADoubleHoldsJustBelowTheirTenThousandths)
{
    for (const char* amount : {"0.57", "2.01", "0.57", "1234.57"})
        paidBill(QStringLiteral("01-%1-001.0-001.00").arg(QString::fromLatin1(amount)), amount);
    RemittanceBuilder builder(db());
    builder.Build(county());
    builder.MarkAll(true);
    EXPECT_EQ(builder.Totals().markedPaid, usd("1237.72"));
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    const RemittanceAcceptOutcome a = builder.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(a.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(a.total, usd("1237.72"));
    EXPECT_EQ(ReadRemittance(db(), a.remittalId)->total, usd("1237.72"));
    const auto job = RemittalReprintJob(db(), a.remittalId);
    ASSERT_TRUE(job);
    Currency reprinted;
    for (const auto& b : job->bills)
        reprinted += b.amountPaid;
    EXPECT_EQ(reprinted, usd("1237.72"));
}

// The review shows an accepted remittance's count and total each time it
// moves to one: on a county's file its bills lie all over the table, so
// they come from the bills' RemittalID index alone, never from the bills.
TEST_F(Remittance, TheReviewsCountAndTotalAreReadFromTheRemittanceIndexAlone)
{
    db().execute("Insert Into Remittals (ID, [Date], TaxTypeID) Values (4, ?, 1)", {at(2025, 12, 1)});
    for (int i = 0; i < 3; ++i)
        addBill({QStringLiteral("01-%1-001.0-001.00").arg(i), 1, 2025, State::Paid, "12.34", at(2025, 3, 2), false, false, 4});
    const QStringList run = lh::test::StatementsRun(db(), [&] {
        const auto r = ReadRemittance(db(), 4);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->count, 3);
        EXPECT_EQ(r->total, usd("37.02"));
    });
    int bills = 0;
    for (const QString& sql : run) {
        if (!sql.contains(QLatin1String("AssessedValues")))
            continue;
        ++bills;
        QString plan;
        for (const lh::db::Row& r : db().rows(lh::test::rawSql(QStringLiteral("Explain Query Plan ") + sql), {4}))
            plan += r.value(3).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QLatin1String("COVERING INDEX AssessedValues_RemittalID"))) << qPrintable(sql) << "\n" << qPrintable(plan);
    }
    EXPECT_EQ(bills, 1);
}

// On a county's file a print's bills lie all over the table and their
// receipts follow the payments: every statement that writes the bills
// (Print's marks, Cancel, Accept, the marks of a builder that is gone)
// takes them in the order they lie in the file, by their identifiers,
// never in the order of the RemittalID index (which follows the receipts).
TEST_F(Remittance, TheBillsAreWrittenInTheOrderTheyLieInTheFile)
{
    for (int i = 0; i < 6; ++i) {
        BillSpec s{QStringLiteral("01-%1-001.0-001.00").arg(i)};
        s.receipt = 900 - i; // paid in the other order
        addBill(s);
    }
    addBill({"05-001-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, -1}); // a stale mark
    RemittanceBuilder builder(db());
    const QStringList run = lh::test::StatementsRun(db(), [&] {
        for (bool accept : {false, true}) {
            builder.Build(county());
            builder.MarkAll(true);
            ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
            if (accept) {
                ASSERT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted);
            } else {
                builder.Cancel();
            }
        }
    });
    int writes = 0;
    for (const QString& sql : run) {
        if (!sql.startsWith(QLatin1String("Update AssessedValues")))
            continue;
        ++writes;
        // The bills as the plan names them: the table, or the alias the statement gives it.
        const QString bills = sql.startsWith(QLatin1String("Update AssessedValues As ")) ? sql.section(QLatin1Char(' '), 3, 3)
                                                                                         : QStringLiteral("AssessedValues");
        int steps = 0;
        for (const lh::db::Row& r : db().rows(lh::test::rawSql(QStringLiteral("Explain Query Plan ") + sql), QVariantList(sql.count(QLatin1Char('?')), 1))) {
            const QString step = r.value(3).toString();
            if (r.value(1).toInt() == 0 && step.contains(QLatin1Char(' ') + bills + QLatin1Char(' '))) {
                ++steps;
                EXPECT_TRUE(step.contains(QLatin1String("INTEGER PRIMARY KEY"))) << qPrintable(sql) << "\n" << qPrintable(step);
            }
        }
        EXPECT_EQ(steps, 1) << qPrintable(sql);
    }
    EXPECT_GE(writes, 5); // the marks, the cancel, the stale mark, the marks again, the accept
}

// A remittance's bills lie all over a county's file, and in a network
// folder each page read is a trip to the file server. Accept checks each
// printed bill as it writes it, and Cancel frees them, each reading each
// page of bills from the file once: the connection's page cache holds the
// pages the statement's first pass read when its second writes them.
TEST_F(Remittance, AcceptAndCancelReadEachPageOfBillsFromTheFileOnce)
{
    {
        lh::db::Transaction tx(db());
        for (int i = 0; i < 300; ++i) { // a few bills to a page
            const qint64 bill = paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00");
            db().execute("Update AssessedValues Set Notes=? Where ID=?", {QString(400, QLatin1Char('x')), bill});
        }
        tx.commit();
    }
    lh::db::SizeCachesAsOnAShare(true);
    lh::db::Connection share = lh::db::Connection::open(sdb_.path());
    lh::db::SizeCachesAsOnAShare(false);
    RemittanceBuilder builder(share);
    builder.Build(county());
    builder.MarkAll(true);
    // Each page of the bills read once.
    const qint64 bills = lh::test::PagesRead(share, [&] {
        share.value("Select Count(Notes) From AssessedValues Where ID In (Select AssessedValuesID From TempRemittals)");
    });
    ASSERT_GT(bills, 30);
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    const qint64 cancel = lh::test::PagesRead(share, [&] { builder.Cancel(); });
    EXPECT_LT(cancel, bills + bills / 2) << "bills on " << bills << " pages";
    builder.Build(county());
    builder.MarkAll(true);
    ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    const qint64 accept =
        lh::test::PagesRead(share, [&] { ASSERT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted); });
    EXPECT_LT(accept, bills + bills / 2) << "bills on " << bills << " pages";
}

// Every connection keeps the one page cache it was opened with
// (lh::db::kPageCacheBytes) through every step of the builder and the
// dashboard's figures: no statement sizes it anew for its own work, so
// none leaves the next one, in a network folder, a cache it did not ask for.
TEST_F(Remittance, TheConnectionsPageCacheStaysAsOpenedThroughEveryStep)
{
    for (int i = 0; i < 6; ++i)
        paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), "10.00", at(2026, 3, 2 + i));
    lh::db::SizeCachesAsOnAShare(true);
    lh::db::Connection share = lh::db::Connection::open(sdb_.path());
    lh::db::SizeCachesAsOnAShare(false);
    for (lh::db::Connection* c : {&db(), &share}) {
        lh::db::Connection& on = *c;
        const auto cacheKiB = [&] { return -on.value("PRAGMA main.cache_size").toLongLong(); };
        ASSERT_EQ(cacheKiB(), lh::db::kPageCacheBytes / 1024);
        RemittanceBuilder builder(on);
        qint64 remitted = 0;
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"opening", [&] { builder.Reset(); }},
            {"Build", [&] { builder.Build(county()); }},
            {"a mark", [&] { builder.SetMarked(builder.BillAt(0), true); }},
            {"a range", [&] { builder.MarkRange(QDate(2026, 3, 2), QDate(2026, 3, 4), true); }},
            {"Select All", [&] { builder.MarkAll(true); }},
            {"Refresh", [&] { builder.Refresh(); }},
            {"a line", [&] { (void)builder.ListedLine(builder.BillAt(1)); }},
            {"Print", [&] { ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed); }},
            {"Cancel", [&] { builder.Cancel(); }},
            {"Print again",
             [&] {
                 builder.Build(county());
                 builder.MarkAll(true);
                 ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
             }},
            {"Accept", [&] { remitted = builder.Accept(QDate(2026, 6, 2)).remittalId; }},
            {"the review", [&] { (void)ReadRemittanceLines(on, remitted); }},
            {"the dashboard", [&] { (void)ComputeDashboard(on, {}); }},
        };
        for (const auto& [what, step] : steps) {
            step();
            EXPECT_EQ(cacheKiB(), lh::db::kPageCacheBytes / 1024) << what;
        }
        on.execute("Update AssessedValues Set Remitted=0, RemittalID=0, ReportPage=0");
    }
}

// A remittance's bills lie all over a county's file, so an index entry
// that moves with each of them is a page of the index written. Print,
// Cancel and Accept are run over paid bills with the file's own indexes,
// and every column their writes change is found by comparing the bills
// before and after: an index of the bills that carries such a column is a
// partial index whose condition on RemittalID holds only the bills of a
// print or of the accepted remittances, never every bill.
TEST_F(Remittance, PrintAndAcceptMoveNoEntryOfAnIndexOfEveryBill)
{
    for (int i = 0; i < 4; ++i)
        paidBill(QStringLiteral("01-%1-001.0-001.00").arg(i));
    addBill({"05-001-001.0-001.00", 1, 2026, State::Paid, "9.00", at(2026, 3, 2), false, false, -1}); // a stale mark
    const auto bills = [&] {
        QMap<qint64, lh::db::Row> out;
        for (const lh::db::Row& r : db().rows("Select * From AssessedValues"))
            out.insert(r.value(QStringLiteral("ID")).toLongLong(), r);
        return out;
    };
    QSet<QString> written;
    RemittanceBuilder builder(db());
    const auto step = [&](const std::function<void()>& action) {
        const QMap<qint64, lh::db::Row> before = bills();
        action();
        const QMap<qint64, lh::db::Row> after = bills();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            for (int c = 0; c < it->size(); ++c)
                if (it->value(c) != after.value(it.key()).value(c))
                    written.insert(it->names().at(c).toLower());
    };
    step([&] {
        builder.Build(county());
        builder.MarkAll(true);
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    });
    step([&] { builder.Cancel(); });
    step([&] {
        builder.Build(county());
        builder.MarkAll(true);
        ASSERT_EQ(builder.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        ASSERT_EQ(builder.Accept(QDate(2026, 6, 2)).status, RemittanceAcceptOutcome::Accepted);
    });
    EXPECT_EQ(written, (QSet<QString>{QStringLiteral("remittalid"), QStringLiteral("reportpage"), QStringLiteral("remitted")}));
    int partial = 0;
    for (const lh::db::IndexDef& ix : lh::db::indexDefs(db(), QStringLiteral("AssessedValues"))) {
        for (const QString& f : ix.fields) {
            if (!written.contains(f.toLower()))
                continue;
            EXPECT_TRUE(ix.where.text().contains(QStringLiteral("RemittalID"), Qt::CaseInsensitive))
                << qPrintable(ix.name) << " carries " << qPrintable(f) << " for every bill";
            ++partial;
        }
    }
    EXPECT_GT(partial, 0); // the remittances' own indexes
}

// ---- two workstations ----------------------------------------------------------------

// Each bill is on one remittance at most, and each remittance holds exactly
// what its accept reported.
void expectEachBillOnceAndTotalsAsAccepted(lh::db::Connection& db, const QMap<qint64, Currency>& acceptedTotals)
{
    EXPECT_EQ(db.value("Select Count(*) From AssessedValues Where Remitted<>0 And coalesce(RemittalID,0)<1").toInt(), 0);
    for (auto it = acceptedTotals.begin(); it != acceptedTotals.end(); ++it) {
        const auto r = ReadRemittance(db, it.key());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->total, it.value()) << "remittance " << it.key();
    }
    EXPECT_EQ(db.value("Select Count(*) From Remittals").toInt(), acceptedTotals.size());
}

TEST_F(Remittance, TwoConnectionsAcceptingOverlappingSelectionsAtOnceRemitEachBillOnce)
{
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Bills posted on days 1..30; mine take days 1..20, theirs 11..30.
        lh::db::Transaction fixture(db());
        for (int d = 1; d <= 30; ++d)
            paidBill(QStringLiteral("01-%1-%2-001.00").arg(round).arg(d), d % 2 ? "10.00" : "20.00", at(2026, 4, d));
        fixture.commit();
        auto other = lh::db::Connection::open(sdb_.path());
        RemittanceBuilder mine(db()), theirs(other);
        mine.Build(county());
        theirs.Build(county());
        mine.MarkRange(QDate(2026, 4, 1), QDate(2026, 4, 20), true);
        theirs.MarkRange(QDate(2026, 4, 11), QDate(2026, 4, 30), true);
        ASSERT_EQ(mine.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        ASSERT_EQ(theirs.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
        RemittanceAcceptOutcome theirOutcome;
        std::thread t([&] { theirOutcome = theirs.Accept(QDate(2026, 6, 2)); });
        const RemittanceAcceptOutcome myOutcome = mine.Accept(QDate(2026, 6, 2));
        t.join();
        // The two selections share bills: exactly one of them is remitted.
        EXPECT_NE(myOutcome.status == RemittanceAcceptOutcome::Accepted, theirOutcome.status == RemittanceAcceptOutcome::Accepted);
        QMap<qint64, Currency> totals;
        for (const RemittanceAcceptOutcome* o : {&myOutcome, static_cast<const RemittanceAcceptOutcome*>(&theirOutcome)})
            if (o->status == RemittanceAcceptOutcome::Accepted)
                totals[o->remittalId] = o->total;
        for (auto it = totals.begin(); it != totals.end(); ++it)
            EXPECT_EQ(it.value(), usd("300.00"));
        expectEachBillOnceAndTotalsAsAccepted(db(), totals);
        mine.Reset();
        theirs.Reset();
        db().execute("Delete From AssessedValues");
        db().execute("Delete From Remittals");
        other.close();
    }
}

TEST_F(Remittance, ASecondProcessAcceptingAnOverlappingSelectionAtOnceRemitsEachBillOnce)
{
    lh::db::Transaction fixture(db());
    for (int d = 1; d <= 30; ++d)
        paidBill(QStringLiteral("01-001-%1-001.00").arg(d), "10.00", at(2026, 4, d));
    fixture.commit();
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/remittance_peer"),
               {QStringLiteral("accept"), sdb_.path(), QStringLiteral("1"), QStringLiteral("2026"),
                QStringLiteral("2026-04-11"), QStringLiteral("2026-04-30")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    ASSERT_TRUE(peer.waitForReadyRead(30000));
    const QString printed = QString::fromLatin1(peer.readLine()).trimmed();
    ASSERT_EQ(printed, QStringLiteral("printed 20 200")) << printed.toStdString();

    RemittanceBuilder mine(db());
    mine.Build(county());
    mine.MarkRange(QDate(2026, 4, 1), QDate(2026, 4, 20), true);
    ASSERT_EQ(mine.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    peer.write("go\n");
    const RemittanceAcceptOutcome myOutcome = mine.Accept(QDate(2026, 6, 2));
    ASSERT_TRUE(peer.waitForFinished(60000));
    const QStringList answer = QString::fromLatin1(peer.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    ASSERT_FALSE(answer.isEmpty());

    QMap<qint64, Currency> totals;
    if (myOutcome.status == RemittanceAcceptOutcome::Accepted)
        totals[myOutcome.remittalId] = myOutcome.total;
    if (answer.first() == QLatin1String("accepted")) {
        ASSERT_EQ(answer.size(), 4);
        totals[answer.at(1).toLongLong()] = Currency::parse(answer.at(3));
    } else {
        EXPECT_EQ(answer.first(), QStringLiteral("changed"));
    }
    EXPECT_EQ(totals.size(), 1); // the selections overlap: one of them is remitted
    expectEachBillOnceAndTotalsAsAccepted(db(), totals);
}

// The second workstation of a test: remittance_peer accept ... (prints, then
// waits for a line before it accepts).
class Peer {
public:
    Peer(const QString& path, const char* from, const char* to)
    {
        p.start(lh::test::binDir() + QStringLiteral("/remittance_peer"),
                {QStringLiteral("accept"), path, QStringLiteral("1"), QStringLiteral("2026"), QString::fromLatin1(from),
                 QString::fromLatin1(to)});
    }
    QString next()
    {
        if (!p.canReadLine() && !p.waitForReadyRead(30000))
            return QString();
        return QString::fromLatin1(p.readLine()).trimmed();
    }
    QProcess p;
};

// A workstation that dies between Print and Accept blocks no backout, and
// another builder remits its bills; while it lives, the paper it printed
// stays true: a bill backed out meanwhile refuses its accept.
TEST_F(Remittance, ABuilderProcessEndedAfterPrintBlocksNoBackoutAndAnotherBuilderRemitsItsBills)
{
    QList<qint64> bills;
    lh::db::Transaction fixture(db());
    for (int d = 1; d <= 10; ++d)
        bills << paidBill(QStringLiteral("01-001-%1-001.00").arg(d), "10.00", at(2026, 4, d));
    fixture.commit();
    auto paymentOf = [&](qint64 bill) { return count(QStringLiteral("Select PaymentID From AssessedValues Where ID=%1").arg(bill)); };

    Peer alive(sdb_.path(), "2026-04-01", "2026-04-30");
    ASSERT_EQ(alive.next(), QStringLiteral("printed 10 100"));
    EXPECT_TRUE(BackoutPayment(paymentOf(bills.at(3)), db()).done);
    RemittanceBuilder mine(db());
    mine.Reset(); // as the builder screen opens
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1")), 10); // its marks stay
    ASSERT_EQ(mine.Build(county()).count, 9);
    alive.p.write("go\n");
    EXPECT_EQ(alive.next(), QStringLiteral("changed 1"));
    ASSERT_TRUE(alive.p.waitForFinished(30000));

    Peer killed(sdb_.path(), "2026-04-01", "2026-04-30");
    ASSERT_EQ(killed.next(), QStringLiteral("printed 9 90"));
    killed.p.kill();
    ASSERT_TRUE(killed.p.waitForFinished(30000));
    EXPECT_TRUE(BackoutPayment(paymentOf(bills.at(5)), db()).done);

    ASSERT_EQ(mine.Build(county()).count, 8);
    mine.MarkAll(true);
    ASSERT_EQ(mine.Print(QDate(2026, 6, 1)).status, RemittancePrintOutcome::Printed);
    // The killed builder's marks are gone: those left are this print's.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=-1 And ReportPage=2")), 8);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=0 And ReportPage<>0 Or RemittalID<-1 "
                                   "Or RemittalID=-1 And ID In (%1, %2)")
                        .arg(bills.at(3))
                        .arg(bills.at(5))),
              0);
    const RemittanceAcceptOutcome a = mine.Accept(QDate(2026, 6, 2));
    ASSERT_EQ(a.status, RemittanceAcceptOutcome::Accepted);
    EXPECT_EQ(a.count, 8);
    EXPECT_EQ(a.total, usd("80.00"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where RemittalID=%1 And Remitted<>0").arg(a.remittalId)), 8);
}

} // namespace
