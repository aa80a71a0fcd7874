// The paid and unpaid parcel reports printed from their dialogs to PDF over
// a scratch database and read back with pdftotext: every row once, the
// current owner only, the order, the totals, and no shared bill marks
// written.

#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/frmparcelsreports.h"

#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/report/document.h"
#include "platform/report/engine.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/pdftext.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::Currency;
using lh::test::linesWith;

// Wraps a Currency in a QVariant so it can be bound as a statement parameter in bill().
QVariant money(Currency c) { return QVariant::fromValue(c); }
// Pads the number to three digits, so 7 gives "01-007-001.0-001.00". Every paid parcel has the
// same width and none is a substring of another, which lets the tests check that each appears
// exactly once.
QString paidParcel(int i) { return QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')); }

constexpr int kPaidBills = 52; // two pages: 50 and 2

class ParcelsReports : public ::testing::Test {
protected:
    // Each test gets its own database. Tax type 1 is the one reported on, type 2 is enabled but
    // unused by most bills, and type 3 is disabled.
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        SetReportEngine(&reports);
        RegisterDashboardScreens();
        auto& d = db();
        d.execute("Insert Into TaxTypes (ID, Type, ReportTitle, Disabled) Values "
                  "(1, 'County', 'Example County Tax Claim', 0), (2, 'School', 'Schools', 0), (3, 'Old Levy', '', 1)");
        // Paid County bills of 2026: receipt numbers run against the parcel
        // numbers; every third pending, every fifth remitted on remittance 7.
        for (int i = 1; i <= kPaidBills; ++i) {
            // Spreads posting days over August 1 to 28: i = 27 posts on the 28th, and i = 28 wraps
            // to the 1st.
            const qint64 payment = d.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)",
                                            {lh::naive(QDate(2026, 8, 1 + i % 28))});
            // Remitted wins over pending. For example, i = 15 is remitted only, i = 9 is pending,
            // and i = 7 is plainly paid.
            const bool remitted = i % 5 == 0;
            const bool pending = !remitted && i % 3 == 0;
            const Currency face = Currency::fromUnits(1000000 + i * 100);
            const Currency paid = Currency::fromUnits(980000 + i * 101);
            // Each paid amount goes into the grand total and into exactly one status bucket. The
            // nested conditional picks which accumulator is incremented, matching the status text
            // checked in the paid-report test.
            paidTotal += paid;
            (remitted ? remittedTotal : pending ? pendingTotal : clearedTotal) += paid;
            taxTotal += face;
            // Receipt numbers fall as i rises: i = 1 gets 5051 and i = 52 gets 5000. Pending bills
            // are stored unpaid, and remitted bills are stored paid as well as remitted.
            bill(paidParcel(i), 1, 2026, face, paid, payment, 5000 + kPaidBills - i, !pending, pending, remitted);
        }
        // Not on the paid report: nothing paid, interim, another year, another tax type.
        bill(QStringLiteral("09-900"), 1, 2026, usd(10), Currency(), 0, 0, false, false, false);
        // This bill is paid but interim, which is the only thing that keeps it off the paid
        // report.
        bill(QStringLiteral("09-901"), 1, 2026, usd(11), usd(11), 1, 9001, true, false, false, true);
        bill(QStringLiteral("09-902"), 1, 2025, usd(12), usd(12), 1, 9002, true, false, false);
        bill(QStringLiteral("09-903"), 2, 2026, usd(13), usd(13), 1, 9003, true, false, false);

        // Open County bills of 2026, with their owners and locations.
        for (const char* p : {"02-101", "02-102", "02-103", "02-104"})
            d.execute("Insert Into Parcels (ParID, Location) Values (?, ?)",
                      {QString::fromLatin1(p), QStringLiteral("%1 Mill Road").arg(QString::fromLatin1(p).right(1))});
        owner("02-101", "NEW OWNER", QDate(2024, 5, 1)); // entered first, yet the later date decides
        owner("02-101", "OLD OWNER", QDate(2020, 1, 1));
        owner("02-102", "FIRST ROW", QDate(2022, 1, 1)); // the same date: the newer row decides
        owner("02-102", "SECOND ROW", QDate(2022, 1, 1));
        owner("02-104", "ADAMS", QDate(2019, 1, 1));
        bill(QStringLiteral("02-101"), 1, 2026, usd(101), Currency(), 0, 0, false, false, false);
        bill(QStringLiteral("02-102"), 1, 2026, usd(102), Currency(), 0, 0, false, false, false);
        bill(QStringLiteral("02-103"), 1, 2026, usd(103), Currency(), 0, 0, false, false, false);
        // An interim open bill, which still belongs on the unpaid report. Its interim mark is the
        // " Y " checked there.
        bill(QStringLiteral("02-104"), 1, 2026, usd(104), Currency(), 0, 0, false, false, false, true);
        // Not on the unpaid report: closed, another year, another tax type.
        d.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Closed) "
                  "Values ('09-904', 1, 2026, 5, 1)");
        // The only open bill of 2025, so it is the sole row when the unpaid report is printed for
        // that year.
        bill(QStringLiteral("09-905"), 1, 2025, usd(6), Currency(), 0, 0, false, false, false);
        bill(QStringLiteral("09-906"), 2, 2026, usd(7), Currency(), 0, 0, false, false, false);
        // A year whose every bill is remitted is offered by neither dialog.
        bill(QStringLiteral("09-907"), 1, 2024, usd(8), usd(8), 1, 9004, true, false, true);

        // Marks of a remittance being built elsewhere, which printing must not touch.
        d.execute("Update AssessedValues Set Selected=(ID % 2), ReportPage=(ID % 7)");
    }
    // Unregisters the screens that the tests instantiate and drops the report engine, so nothing
    // registered here outlives the fixture.
    void TearDown() override
    {
        for (const char* s : {"frmDashBoard", "frmPaidParcelsReport", "frmUnpaidParcelsReport"})
            Screens::Unregister(QString::fromLatin1(s));
        SetReportEngine(nullptr);
        QCoreApplication::processEvents();
    }

    // Whole dollars, so usd(101) is one hundred one dollars.
    static Currency usd(qint64 dollars) { return Currency::fromWhole(dollars); }
    lh::db::Connection& db() { return sdb.db(); }

    // RemittalID is 7 only for remitted bills and 0 otherwise. InterimID is 3 or Null. A discount
    // counts as taken whenever the receipt number is even, so receipt 5000 has one and 5051 does
    // not.
    void bill(const QString& parcel, int type, int year, Currency face, Currency paid, qint64 payment, qint64 receipt, bool isPaid,
              bool pending, bool remitted, bool interim = false)
    {
        db().insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], AmountPaid, PaymentID, "
                    "ReceiptNumber, Paid, PaymentPending, Remitted, RemittalID, Interim, InterimID, DiscountTaken) "
                    "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {parcel, type, year, money(face), money(paid), payment, receipt, isPaid, pending, remitted, remitted ? 7 : 0,
                     interim, interim ? QVariant(3) : lh::Null(), receipt % 2 == 0});
    }
    void owner(const char* parcel, const char* name, const QDate& date)
    {
        db().insert("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, ?, ?)",
                    {QString::fromLatin1(parcel), QString::fromLatin1(name), lh::naive(date)});
    }
    // Returns one "ID:Selected:ReportPage" token per bill in ID order. A change to either mark on
    // any row changes the string, so comparing it before and after printing catches any write to
    // those columns.
    QString marks()
    {
        QStringList out;
        for (const auto& r : db().rows("Select ID, Selected, ReportPage From AssessedValues Order By ID"))
            out << QStringLiteral("%1:%2:%3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        return out.join(QLatin1Char(' '));
    }

    // Shows the dialog, picks the choices and prints; the text of the PDF.
    QString print(const char* form, int taxType, int year, int order)
    {
        // The dialog is shown before the combos are read, so their contents are whatever the
        // screen loads on showing.
        auto* dlg = qobject_cast<ParcelsReportDialog*>(Screens::Instance(QString::fromLatin1(form)));
        dlg->show();
        EXPECT_EQ(dlg->cboFiscalYear->count(), 2); // 2025 and 2026; 2024 is remitted
        // findData returns -1 for an absent value, which clears the selection rather than failing.
        dlg->cboTaxType->setCurrentIndex(dlg->cboTaxType->findData(taxType));
        dlg->cboFiscalYear->setCurrentIndex(dlg->cboFiscalYear->findData(year));
        // Index 0 is the default order: parcel number on the paid report. Index 1 is receipt
        // number on the paid report and owner name on the unpaid one.
        dlg->optSort[order]->setChecked(true);
        const qsizetype before = reports.files().size();
        QTest::mouseClick(dlg->btnPrintReport, Qt::LeftButton);
        EXPECT_EQ(reports.files().size(), before + 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(dlg->isVisible()); // stays open for another print
        // Pages are joined with form feeds, so index and count searches span the whole report.
        return lh::test::pdfPages(reports.lastFile()).join(QLatin1Char('\f'));
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::ScriptedPrompter prompts;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 9, 14), QTime(10, 0))};
    lh::test::ScratchDir pdfs;
    lh::report::PdfEngine reports{pdfs.path()};
    Currency taxTotal, paidTotal, clearedTotal, pendingTotal, remittedTotal;
};

TEST_F(ParcelsReports, PaidReportListsEachPaidBillOnceWithTotalsAndLeavesTheMarksAlone)
{
    // The marks are snapshotted before printing and compared afterwards.
    const QString before = marks();
    const QString text = print("frmPaidParcelsReport", 1, 2026, 0);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(marks(), before);

    EXPECT_TRUE(text.contains(QStringLiteral("Paid Parcels")));
    EXPECT_TRUE(text.contains(QStringLiteral("Example County Tax Claim")));
    // Each parcel's position must be greater than the previous one. Since parcel numbers rise with
    // i, this checks the parcel-number order.
    int last = -1;
    for (int i = 1; i <= kPaidBills; ++i) {
        const QString parcel = paidParcel(i);
        EXPECT_EQ(text.count(parcel), 1) << parcel.toStdString();
        const int at = int(text.indexOf(parcel));
        EXPECT_GT(at, last) << "parcel order at " << parcel.toStdString();
        last = at;
        // Derives the expected status from i by the same rule as SetUp: i = 10 gives "Remitted #7"
        // and i = 6 gives "Pending".
        const QString status = i % 5 == 0 ? QStringLiteral("Remitted #7") : i % 3 == 0 ? QStringLiteral("Pending") : QStringLiteral("Paid");
        EXPECT_EQ(linesWith(text, {parcel, status, QString::number(5000 + kPaidBills - i)}).size(), 1) << parcel.toStdString();
    }
    // 02-101 is open, and the others are excluded by nothing paid, interim, year 2025 or tax type
    // 2.
    for (const char* absent : {"09-900", "09-901", "09-902", "09-903", "02-101"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(absent))) << absent;
    // Fifty-two bills at fifty a page leave one full page and one page of two.
    EXPECT_EQ(linesWith(text, {QStringLiteral("Page Subtotal (50 bills)")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Page Subtotal (2 bills)")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Number of Bills:"), QString::number(kPaidBills)}).size(), 1);
    using lh::report::MoneyText;
    EXPECT_EQ(linesWith(text, {QStringLiteral("Total Tax Amount:"), MoneyText(taxTotal)}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Total Amount Paid:"), MoneyText(paidTotal)}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Amount Paid, Paid:"), MoneyText(clearedTotal)}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Amount Paid, Pending:"), MoneyText(pendingTotal)}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Amount Paid, Remitted:"), MoneyText(remittedTotal)}).size(), 1);
}

TEST_F(ParcelsReports, PaidReportByReceiptNumberFollowsTheReceipts)
{
    const QString text = print("frmPaidParcelsReport", 1, 2026, 1);
    // Starts past the end of the text, because receipts fall as i rises: each parcel must appear
    // before the one printed for the previous i.
    int last = int(text.size());
    for (int i = 1; i <= kPaidBills; ++i) { // receipt numbers fall as the parcel numbers rise
        const int at = int(text.indexOf(paidParcel(i)));
        ASSERT_GE(at, 0);
        EXPECT_LT(at, last) << paidParcel(i).toStdString();
        last = at;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Sorted by Receipt Number")));
    // The tax type printed last is offered first the next time.
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), QStringLiteral("frmPaidParcelsReport"), QStringLiteral("SelectedTaxTypeID"), QString()),
              QStringLiteral("1"));
}

TEST_F(ParcelsReports, UnpaidReportListsEachOpenBillOnceWithItsCurrentOwner)
{
    const QString before = marks();
    // The unpaid report must also leave the Selected and ReportPage marks untouched.
    const QString text = print("frmUnpaidParcelsReport", 1, 2026, 0);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(marks(), before);
    EXPECT_TRUE(text.contains(QStringLiteral("Unpaid Parcels")));
    for (const char* p : {"02-101", "02-102", "02-103", "02-104"})
        EXPECT_EQ(text.count(QString::fromLatin1(p)), 1) << p;
    // "1 Mill Road" comes from the last character of "02-101" in the Parcels insert.
    EXPECT_EQ(linesWith(text, {QStringLiteral("02-101"), QStringLiteral("NEW OWNER"), QStringLiteral("1 Mill Road")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("02-102"), QStringLiteral("SECOND ROW")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("02-104"), QStringLiteral("ADAMS"), QStringLiteral("2026"), QStringLiteral(" Y ")}).size(), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("OLD OWNER")));
    EXPECT_FALSE(text.contains(QStringLiteral("FIRST ROW")));
    // "01-001" is the start of paidParcel(1), so its absence shows no paid bill is listed.
    for (const char* absent : {"09-904", "09-905", "09-906", "01-001"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(absent))) << absent;
    // 09-900 is a County 2026 bill with nothing paid, so it counts as open alongside the four 02
    // bills.
    EXPECT_EQ(text.count(QStringLiteral("09-900")), 1); // nothing paid on it
    // Five bills: 101 + 102 + 103 + 104 + 10 = 420 dollars.
    EXPECT_EQ(linesWith(text, {QStringLiteral("Total: 5 bills"), lh::report::MoneyText(usd(420))}).size(), 1) << text.toStdString();
}

TEST_F(ParcelsReports, UnpaidReportByOwnerNameAndOfTheChosenYearOnly)
{
    // The expected order puts the parcel without an owner first.
    QString text = print("frmUnpaidParcelsReport", 1, 2026, 1);
    const QStringList order = {"02-103", "02-104", "02-101", "02-102"}; // no owner, ADAMS, NEW OWNER, SECOND ROW
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(text.indexOf(order[i - 1]), text.indexOf(order[i])) << order[i].toStdString();

    // Only 09-905 qualifies for 2025, because 09-902 of that year is paid.
    text = print("frmUnpaidParcelsReport", 1, 2025, 0);
    EXPECT_EQ(text.count(QStringLiteral("09-905")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("02-101")));
    EXPECT_EQ(linesWith(text, {QStringLiteral("Total: 1 bills"), lh::report::MoneyText(usd(6))}).size(), 1);
}

TEST_F(ParcelsReports, OnlyTaxTypesInUseAreOfferedAndAnEmptyListPrintsNothing)
{
    // This test drives the dialog directly instead of using print(), because the empty case must
    // not produce a file.
    auto* dlg = qobject_cast<ParcelsReportDialog*>(Screens::Instance(QStringLiteral("frmPaidParcelsReport")));
    dlg->show();
    // The disabled "Old Levy" type is left out, leaving the two enabled types in ID order.
    ASSERT_EQ(dlg->cboTaxType->count(), 2);
    EXPECT_EQ(dlg->cboTaxType->itemText(0), QStringLiteral("County"));
    EXPECT_EQ(dlg->cboTaxType->itemText(1), QStringLiteral("School"));
    dlg->hide();

    // Re-showing the dialog after disabling every type reloads the combo to empty.
    db().execute("Update TaxTypes Set Disabled=1");
    dlg->show();
    EXPECT_EQ(dlg->cboTaxType->count(), 0);
    // The OK answer is queued before the click so the single message box it raises is dismissed.
    prompts.answer(lh::vbOK);
    QTest::mouseClick(dlg->btnPrintReport, Qt::LeftButton);
    EXPECT_TRUE(reports.files().isEmpty());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0], QStringLiteral("There is no tax type to report on."));
}

} // namespace
