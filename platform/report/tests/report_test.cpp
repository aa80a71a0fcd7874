// The four reports rendered from small fixtures to PDF and read back with
// pdftotext -layout: headings on every page, every row once, and the totals
// the fixture implies, added up here in whole cents apart from the renderer.

#include "platform/report/engine.h"
#include "platform/report/layouts.h"
#include "platform/report/previewwindow.h"
#include "platform/report/progresswindow.h"
#include "platform/runtime/error.h"
#include "testsupport/pdftext.h"
#include "testsupport/scratch.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QLabel>
#include <QPrinter>
#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QMap>
#include <QRegularExpression>
#include <QDialog>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace lh::report;
using lh::test::linesWith;
using lh::test::pdfPages;

namespace {

// "$ 1,234.56" / "($ 1,234.56)" from whole cents, written out by hand.
QString usd(qint64 cents)
{
    const bool neg = cents < 0;
    const qint64 a = neg ? -cents : cents;
    QString whole = QString::number(a / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    const QString s = QStringLiteral("$ %1.%2").arg(whole).arg(a % 100, 2, 10, QLatin1Char('0'));
    return neg ? QStringLiteral("(%1)").arg(s) : s;
}

lh::Currency cents(qint64 c) { return lh::Currency::fromUnits(c * 100); }

int count(const QString& text, const QString& what) { return int(text.count(what)); }

class ReportTest : public ::testing::Test {
protected:
    lh::test::ScratchDir dir;
    QDate printedOn{2026, 3, 4};

    QStringList print(const Job& job, int* pageCount = nullptr)
    {
        const QString pdf = dir.path(QStringLiteral("r.pdf"));
        const int n = WritePdf(job, pdf);
        if (pageCount)
            *pageCount = n;
        return pdfPages(pdf);
    }

    // Every page: the title, the printing date, "Page N of M" and the program title.
    void expectHeadings(const QStringList& pages, const QString& title, const QString& date)
    {
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_TRUE(pages[i].contains(title)) << pages[i].toStdString();
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Printed ") + date));
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
            EXPECT_TRUE(pages[i].contains(QCoreApplication::applicationName()));
        }
    }
};

BankDepositJob depositFixture(int checks)
{
    BankDepositJob job;
    job.bankName = QStringLiteral("O'Malley's Farmers & Merchants Bank");
    job.bankAccount = QStringLiteral("0042-77815");
    job.depositNumber = 17;
    job.depositDate = QDate(2026, 3, 2);
    job.cash = cents(12550);
    job.printingDate = QDate(2026, 3, 4);
    for (int i = 1; i <= checks; ++i)
        job.checks.append({i, QStringLiteral("C%1").arg(1000 + i), QStringLiteral("Payer %1 O'Neil").arg(i),
                           QDateTime(QDate(2026, 2, 1).addDays(i % 28), QTime(0, 0), Qt::UTC), cents(100000 + i * 137)});
    return job;
}

} // namespace

TEST_F(ReportTest, BankDepositListsTheChecksWithTheirTotalsAndTheBankAsTyped)
{
    BankDepositJob job = depositFixture(3);
    int pageCount = 0;
    const QStringList pages = print(job, &pageCount);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageCount, 1);
    expectHeadings(pages, QStringLiteral("Bank Deposit"), QStringLiteral("Wednesday, March 4, 2026"));
    const QString& p = pages[0];
    EXPECT_TRUE(p.contains(QStringLiteral("Bank: O'Malley's Farmers & Merchants Bank"))) << p.toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("Account: 0042-77815")));
    EXPECT_TRUE(p.contains(QStringLiteral("Deposit Number: 17")));
    EXPECT_TRUE(p.contains(QStringLiteral("Deposit Date: Monday, March 2, 2026")));
    EXPECT_TRUE(p.contains(QStringLiteral("Not yet accepted")));
    for (const char* caption : {"Check Number", "Payer", "Date Received", "Amount"})
        EXPECT_TRUE(p.contains(caption)) << caption;

    qint64 sum = 0;
    for (const BankDepositCheck& c : job.checks) {
        const qint64 ct = c.amount.units() / 100;
        sum += ct;
        EXPECT_EQ(linesWith(p, {c.number, c.payer, c.dateReceived.toString(QStringLiteral("MM/dd/yyyy")), usd(ct)}).size(), 1)
            << c.number.toStdString();
    }
    EXPECT_EQ(linesWith(p, {QStringLiteral("Number of Checks:"), QStringLiteral("3")}).size(), 1);
    EXPECT_EQ(linesWith(p, {QStringLiteral("Total Checks:"), usd(sum)}).size(), 1) << p.toStdString();
    EXPECT_EQ(linesWith(p, {QStringLiteral("Cash:"), usd(12550)}).size(), 1);
    EXPECT_EQ(linesWith(p, {QStringLiteral("Total Deposit:"), usd(sum + 12550)}).size(), 1);
    EXPECT_FALSE(p.contains(QStringLiteral("Warning")));

    // A reprint of an accepted deposit whose stored check amount is not the
    // sum of its checks says so, naming both figures.
    job.accepted = true;
    job.storedCheckAmount = cents(sum + 1000);
    const QString r = print(job).join(QLatin1Char('\f'));
    EXPECT_FALSE(r.contains(QStringLiteral("Not yet accepted")));
    EXPECT_EQ(linesWith(r, {QStringLiteral("Total Checks:"), usd(sum)}).size(), 1);
    const QString warning = r.simplified();
    EXPECT_TRUE(warning.contains(QStringLiteral("Warning")) && warning.contains(usd(sum + 1000)) &&
                warning.contains(QStringLiteral("total ") + usd(sum)))
        << r.toStdString();

    job.storedCheckAmount = cents(sum);
    EXPECT_FALSE(print(job).join(QString()).contains(QStringLiteral("Warning")));
}

TEST_F(ReportTest, FiftyOneChecksPrintOnTwoPagesWithTheHeadingOnEach)
{
    const BankDepositJob job = depositFixture(51);
    const QStringList pages = print(job);
    ASSERT_EQ(pages.size(), 2);
    expectHeadings(pages, QStringLiteral("Bank Deposit"), QStringLiteral("Wednesday, March 4, 2026"));
    qint64 sum = 0;
    for (const BankDepositCheck& c : job.checks) {
        const int page = c.id <= 50 ? 0 : 1;
        sum += c.amount.units() / 100;
        EXPECT_EQ(linesWith(pages[page], {c.number + QLatin1Char(' '), usd(c.amount.units() / 100)}).size(), 1) << c.number.toStdString();
        EXPECT_EQ(count(pages.join(QString()), c.payer + QLatin1Char(' ')), 1);
    }
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Check Number"))); // the captions again
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Total Deposit:"), usd(sum + 12550)}).size(), 1);
}

namespace {

RemittalJob remittalFixture(int n)
{
    RemittalJob job;
    job.reportTitle = QStringLiteral("Collector's Remittance to the County");
    job.reportLine1 = QStringLiteral("County Treasurer");
    job.reportLine2 = QStringLiteral("100 Main Street");
    job.taxType = QStringLiteral("County");
    job.printingDate = QDate(2026, 3, 4);
    static const char* const periods[] = {"Discount", "Face", "Penalty"};
    for (int i = 1; i <= n; ++i) {
        RemittalBill b;
        b.id = 500 + i;
        b.reportPage = 2 + (i - 1) / 50;
        b.receiptNumber = 7000 + i;
        b.postedDate = QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0), Qt::UTC);
        b.parcelId = QStringLiteral("%1-%2-001.0-001.00").arg(i % 2 ? "01" : "05").arg(i, 3, 10, QLatin1Char('0'));
        b.owner = QStringLiteral("Owner %1").arg(i);
        b.fiscalYear = i % 3 ? 2026 : 2025;
        b.taxAmount = cents(10000 + i * 100);
        b.paidInPeriod = QString::fromLatin1(periods[i % 3]);
        // Discount 2% off, penalty 10% on, face as billed.
        const qint64 tax = 10000 + i * 100;
        b.amountPaid = cents(i % 3 == 0 ? tax - tax / 50 : i % 3 == 2 ? tax + tax / 10 : tax);
        b.pending = i % 7 == 0;
        job.bills.append(b);
    }
    return job;
}

} // namespace

TEST_F(ReportTest, RemittalPrintsASummaryPageThenFiftyBillsAPageWithSubtotalsAndGrandTotals)
{
    const RemittalJob job = remittalFixture(51);
    const QStringList pages = print(job);
    ASSERT_EQ(pages.size(), 3);
    expectHeadings(pages, QStringLiteral("Remittance Report"), QStringLiteral("Wednesday, March 4, 2026"));

    qint64 tax = 0, paid = 0, discount = 0, penalty = 0, pendingAmount = 0, pageOne = 0;
    int pendingCount = 0;
    qint64 periodCount[3] = {}, periodPaid[3] = {};
    for (const RemittalBill& b : job.bills) {
        const qint64 t = b.taxAmount.units() / 100, a = b.amountPaid.units() / 100;
        tax += t;
        paid += a;
        const int k = b.paidInPeriod == QLatin1String("Discount") ? 0 : b.paidInPeriod == QLatin1String("Face") ? 1 : 2;
        ++periodCount[k];
        periodPaid[k] += a;
        if (k == 0)
            discount += t - a;
        if (k == 2)
            penalty += a - t;
        if (b.pending) {
            ++pendingCount;
            pendingAmount += a;
        }
        if (b.reportPage == 2)
            pageOne += a;
    }

    const QString& s = pages[0];
    for (const char* want : {"Collector's Remittance to the County", "County Treasurer", "100 Main Street"})
        EXPECT_TRUE(s.contains(want)) << want;
    EXPECT_EQ(linesWith(s, {QStringLiteral("Tax Type:"), QStringLiteral("County")}).size(), 2); // heading and summary
    EXPECT_EQ(linesWith(s, {QStringLiteral("Fiscal Year:"), QStringLiteral("2025, 2026")}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Districts:"), QStringLiteral("01, 05")}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Remittance Number:"), QStringLiteral("Not yet accepted")}).size(), 2);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Number of Bills:"), QStringLiteral("51")}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Total Tax Amount:"), usd(tax)}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Amount Remitted:"), usd(paid)}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Discount Given:"), usd(discount)}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Penalty Collected:"), usd(penalty)}).size(), 1);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Payment Pending:"), QStringLiteral("%1 bills, %2").arg(pendingCount).arg(usd(pendingAmount))}).size(), 1);
    const char* const names[] = {"Discount", "Face", "Penalty"};
    for (int k = 0; k < 3; ++k) {
        const QRegularExpression re(QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s*$")
                                        .arg(names[k]).arg(periodCount[k]).arg(QRegularExpression::escape(usd(periodPaid[k]))),
                                    QRegularExpression::MultilineOption);
        EXPECT_TRUE(re.match(s).hasMatch()) << names[k] << "\n" << s.toStdString();
    }
    // The table of pages: the stored page numbers, bills and amounts.
    for (const auto& [page, bills, amount] : {std::tuple{2, 50, pageOne}, std::tuple{3, 1, paid - pageOne}}) {
        const QRegularExpression re(QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s*$").arg(page).arg(bills).arg(QRegularExpression::escape(usd(amount))),
                                    QRegularExpression::MultilineOption);
        EXPECT_TRUE(re.match(s).hasMatch()) << page;
    }

    // Pages 2 and 3: every bill once, on its stored page.
    const QString all = pages.join(QString());
    for (const RemittalBill& b : job.bills) {
        const QString& page = pages[b.reportPage - 1];
        EXPECT_EQ(linesWith(page, {QString::number(b.receiptNumber), b.parcelId, b.owner + QLatin1Char(' '),
                                   usd(b.taxAmount.units() / 100), usd(b.amountPaid.units() / 100), b.paidInPeriod})
                      .size(),
                  1)
            << b.receiptNumber;
        EXPECT_EQ(count(all, b.parcelId), 1);
    }
    for (const char* caption : {"Receipt Number", "Posted Date", "Parcel ID", "Owner", "Tax Amount", "Amount Paid", "Paid In Period", "Pending"})
        EXPECT_TRUE(pages[1].contains(caption) && pages[2].contains(caption)) << caption;
    qint64 tax1 = 0;
    for (int i = 0; i < 50; ++i)
        tax1 += job.bills[i].taxAmount.units() / 100;
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Page Subtotal (50 bills)"), usd(tax1), usd(pageOne)}).size(), 1) << pages[1].toStdString();
    EXPECT_EQ(linesWith(pages[2], {QStringLiteral("Page Subtotal (1 bills)"), usd(tax - tax1), usd(paid - pageOne)}).size(), 1);
    EXPECT_EQ(linesWith(pages[2], {QStringLiteral("Grand Total (51 bills)"), usd(tax), usd(paid)}).size(), 1);
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Grand Total")));
}

TEST_F(ReportTest, RemittalPrintsTheBillsOfStoredPageNOnPageNForAnyNumberOfBills)
{
    // Above about 1,550 bills the table of pages no longer fits page 1.
    const QRegularExpression billLine(QStringLiteral("^\\s*(\\d+)\\s+\\d\\d/\\d\\d/\\d{4}\\s+\\d\\d-"),
                                      QRegularExpression::MultilineOption);
    const QRegularExpression pageLine(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+\\$ [\\d,]+\\.\\d\\d\\s*$"),
                                      QRegularExpression::MultilineOption);
    for (int n : {1600, 5000}) {
        SCOPED_TRACE(n);
        const RemittalJob job = remittalFixture(n);
        const QStringList pages = print(job);
        const int lastBillPage = job.bills.last().reportPage;
        ASSERT_GT(pages.size(), lastBillPage);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Number of Bills:")));
        // Printed page N holds exactly the bills stored with ReportPage N.
        QMap<int, QSet<qint64>> stored;
        for (const RemittalBill& b : job.bills)
            stored[b.reportPage].insert(b.receiptNumber);
        for (int page = 2; page <= lastBillPage; ++page) {
            QSet<qint64> printed;
            for (auto m = billLine.globalMatch(pages[page - 1]); m.hasNext();)
                printed.insert(m.next().captured(1).toLongLong());
            EXPECT_EQ(printed, stored.value(page)) << "page " << page;
        }
        // The table of pages lists every page once, with its bills: on page
        // 1 and, for the rest, after the last page of bills.
        QMap<int, int> listed;
        QStringList tablePages = {pages[0]};
        tablePages << pages.mid(lastBillPage);
        for (const QString& text : tablePages)
            for (auto m = pageLine.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                listed[match.captured(1).toInt()] += match.captured(2).toInt();
            }
        ASSERT_EQ(listed.size(), stored.size());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_EQ(listed.value(it.key()), it.value().size()) << "page " << it.key();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("The table of pages continues after the last page of bills.")));
        EXPECT_TRUE(pages[lastBillPage].contains(QStringLiteral("Pages (continued from page 1)")));
    }
}

TEST_F(ReportTest, PaidParcelsPageByStoredPageWithSubtotalsAndAmountPaidByStatus)
{
    PaidParcelsJob job;
    job.reportTitle = QStringLiteral("Paid Parcels of the Borough");
    job.taxType = QStringLiteral("Municipal");
    job.fiscalYear = 2026;
    job.order = PaidParcelsOrder::ReceiptNumber;
    job.printingDate = printedOn;
    qint64 tax = 0, paid = 0, byStatus[3] = {}, first = 0;
    for (int i = 1; i <= 51; ++i) {
        PaidParcelRow r;
        r.parcelId = QStringLiteral("02-%1-010.0-002.00").arg(i, 3, 10, QLatin1Char('0'));
        r.owner = QStringLiteral("D'Angelo %1").arg(i);
        r.receiptNumber = 300 + i;
        r.postedDate = QDateTime(QDate(2026, 2, 10), QTime(0, 0), Qt::UTC);
        r.taxAmount = cents(5000 + i);
        r.amountPaid = cents(4900 + i);
        r.period = QStringLiteral("Discount");
        r.status = PaidParcelRow::Status(i % 3);
        r.remittanceNumber = r.status == PaidParcelRow::Remitted ? 12 : 0;
        r.reportPage = 2 + (i - 1) / 50;
        job.rows.append(r);
        tax += 5000 + i;
        paid += 4900 + i;
        byStatus[i % 3] += 4900 + i;
        if (i <= 50)
            first += 4900 + i;
    }
    const QStringList pages = print(job);
    ASSERT_EQ(pages.size(), 2);
    expectHeadings(pages, QStringLiteral("Paid Parcels"), QStringLiteral("March 4, 2026"));
    for (const QString& p : pages) {
        EXPECT_TRUE(p.contains(QStringLiteral("Paid Parcels of the Borough")));
        EXPECT_TRUE(p.contains(QStringLiteral("Tax Type: Municipal")) && p.contains(QStringLiteral("Fiscal Year: 2026")));
        EXPECT_TRUE(p.contains(QStringLiteral("Sorted by Receipt Number")));
        EXPECT_FALSE(p.contains(QStringLiteral("Wednesday")));
    }
    for (const PaidParcelRow& r : job.rows) {
        const QString status = r.status == PaidParcelRow::Paid ? QStringLiteral("Paid")
                               : r.status == PaidParcelRow::Pending ? QStringLiteral("Pending")
                                                                    : QStringLiteral("Remitted #12");
        EXPECT_EQ(linesWith(pages[r.reportPage - 2], {r.parcelId, r.owner + QLatin1Char(' '), QString::number(r.receiptNumber),
                                                      QStringLiteral("02/10/2026"), usd(r.taxAmount.units() / 100),
                                                      usd(r.amountPaid.units() / 100), status})
                      .size(),
                  1)
            << r.receiptNumber;
    }
    qint64 tax1 = 0;
    for (int i = 1; i <= 50; ++i)
        tax1 += 5000 + i;
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Page Subtotal (50 bills)"), usd(tax1), usd(first)}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Page Subtotal (1 bills)"), usd(tax - tax1), usd(paid - first)}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Number of Bills:"), QStringLiteral("51")}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Total Tax Amount:"), usd(tax)}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Total Amount Paid:"), usd(paid)}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Amount Paid, Paid:"), usd(byStatus[0])}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Amount Paid, Pending:"), usd(byStatus[1])}).size(), 1);
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Amount Paid, Remitted:"), usd(byStatus[2])}).size(), 1);
}

TEST_F(ReportTest, UnpaidParcelsListEveryOpenBillWithTheCountAndSum)
{
    UnpaidParcelsJob job;
    job.reportTitle = QStringLiteral("Unpaid School Taxes");
    job.taxType = QStringLiteral("School");
    job.fiscalYear = 2025;
    job.order = UnpaidParcelsOrder::OwnerName;
    job.printingDate = printedOn;
    qint64 tax = 0;
    for (int i = 1; i <= 51; ++i) {
        job.rows.append({QStringLiteral("03-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("O'Hara, Kim %1").arg(i),
                         QStringLiteral("%1 Mill Road").arg(i), 2025, i == 7, cents(250000 + i * 3)});
        tax += 250000 + i * 3;
    }
    const QStringList pages = print(job);
    ASSERT_EQ(pages.size(), 2);
    expectHeadings(pages, QStringLiteral("Unpaid Parcels"), QStringLiteral("March 4, 2026"));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Sorted by Owner's Name")));
    for (int i = 0; i < job.rows.size(); ++i) {
        const UnpaidParcelRow& r = job.rows[i];
        EXPECT_EQ(linesWith(pages[i < 50 ? 0 : 1], {r.parcelId, r.owner + QLatin1Char(' '), r.location + QLatin1Char(' '),
                                                    QStringLiteral("2025"), i == 6 ? QStringLiteral(" Y ") : QStringLiteral(" N "),
                                                    usd(r.taxAmount.units() / 100)})
                      .size(),
                  1)
            << i;
    }
    EXPECT_EQ(linesWith(pages[1], {QStringLiteral("Total: 51 bills"), usd(tax)}).size(), 1) << pages[1].toStdString();
}

TEST_F(ReportTest, EachJobPrintsOnlyWhatItCarriesAndTheFontsAreTheMappedFaces)
{
    // The engine keeps nothing between jobs: a remittance printed after a
    // deposit shows nothing of the deposit, and the deposit printed again
    // comes out the same.
    PdfEngine engine(dir.path());
    const BankDepositJob deposit = depositFixture(2);
    engine.Preview(deposit);
    RemittalJob remittal = remittalFixture(2);
    remittal.remittanceNumber = 44;
    engine.Preview(remittal);
    engine.Preview(deposit);
    ASSERT_EQ(engine.files().size(), 3);
    EXPECT_TRUE(engine.files()[1].endsWith(QStringLiteral("2-Remittal.pdf")));
    const QString first = pdfPages(engine.files()[0]).join(QString());
    const QString second = pdfPages(engine.files()[1]).join(QString());
    EXPECT_EQ(pdfPages(engine.files()[2]).join(QString()), first);
    EXPECT_FALSE(second.contains(QStringLiteral("O'Malley")));
    EXPECT_FALSE(second.contains(QStringLiteral("Not yet accepted")));
    EXPECT_TRUE(second.contains(QStringLiteral("Remittance Number: 44")));

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {engine.files()[1]});
    ASSERT_TRUE(fonts.waitForFinished(20000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(list.contains(QStringLiteral("LiberationSans"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("LiberationMono"))) << list.toStdString();
}

TEST_F(ReportTest, AnEmptyDepositPrintsZeroTotalsAndAnUnwritablePdfIsAnError)
{
    BankDepositJob job;
    job.printingDate = printedOn;
    job.cash = cents(40);
    const QString p = print(job).join(QString());
    EXPECT_TRUE(p.contains(QStringLiteral("No checks in this deposit.")));
    EXPECT_TRUE(p.contains(QStringLiteral("(not assigned)")));
    EXPECT_EQ(linesWith(p, {QStringLiteral("Total Checks:"), usd(0)}).size(), 1);
    EXPECT_EQ(linesWith(p, {QStringLiteral("Total Deposit:"), usd(40)}).size(), 1);

    EXPECT_THROW(WritePdf(job, dir.path(QStringLiteral("no/such/folder/x.pdf"))), lh::Error);
}

namespace {

// n open County bills, 50 to a page.
UnpaidParcelsJob unpaidFixture(int n)
{
    UnpaidParcelsJob job;
    job.taxType = QStringLiteral("County");
    for (int i = 0; i < n; ++i)
        job.rows.append({QStringLiteral("01-%1-001.0-001.00").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Owner %1").arg(i),
                         QStringLiteral("Lot %1").arg(i), 2026, false, cents(100 + i)});
    return job;
}

} // namespace

TEST_F(ReportTest, ProgressIsHeardPageByPageAndStoppingLeavesNoFile)
{
    const UnpaidParcelsJob job = unpaidFixture(260);
    QList<Progress> heard;
    const QString pdf = dir.path(QStringLiteral("p.pdf"));
    const int pages = WritePdf(job, pdf, [&](const Progress& p) {
        heard << p;
        return true;
    });
    ASSERT_EQ(pages, 6); // 50 a page
    // Each page is laid out (its number not known yet), then printed of 6.
    QList<qint64> laidOut, printed;
    for (const Progress& p : heard) {
        if (p.stage == Progress::LayingOut)
            laidOut << p.done;
        if (p.stage == Progress::Printing) {
            printed << p.done;
            EXPECT_EQ(p.total, 6);
        }
    }
    EXPECT_EQ(laidOut, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(printed, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pdfPages(pdf).size(), 6);

    // Stopped while printing page 3: no pages, no file.
    QFile::remove(pdf);
    EXPECT_EQ(WritePdf(job, pdf, [](const Progress& p) { return !(p.stage == Progress::Printing && p.done == 3); }), 0);
    EXPECT_FALSE(QFile::exists(pdf));
    // And while laying out.
    EXPECT_EQ(WritePdf(job, pdf, [](const Progress& p) { return p.stage != Progress::LayingOut; }), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ReportTest, TheProgressWindowTellsTheStepAndCancelStopsTheReport)
{
    ProgressWindow progress(nullptr, QStringLiteral("Unpaid Parcels"));
    auto* dlg = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Unpaid Parcels"));
    QTest::qWait(60); // steps are shown at most every 50 ms
    EXPECT_TRUE(progress.update({Progress::Reading, 1500, 0}));
    EXPECT_EQ(progress.text(), QStringLiteral("Reading the rows: 1,500"));
    QTest::qWait(60);
    EXPECT_TRUE(progress.update({Progress::Printing, 12, 2253}));
    EXPECT_EQ(progress.text(), QStringLiteral("Printing page 12 of 2,253"));
    QPushButton* cancel = dlg->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(progress.update({Progress::Printing, 13, 2253}));
    EXPECT_TRUE(progress.cancelled());
    progress.close();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A short report shows no window at all.
    ProgressWindow later(nullptr, QStringLiteral("Deposit"), 60000);
    EXPECT_TRUE(later.update({Progress::LayingOut, 1, 0}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReportTest, PreviewOpensThePreviewWindowOverTheReport)
{
    PreviewEngine engine;
    QString title;
    // The report may be laid out under a progress window first (a slow
    // build, the sanitizers): the check waits for the preview.
    lh::test::ModalCheck modal([&](QWidget* w) { title = w->windowTitle(); }, lh::test::ModalCheck::Of<PreviewWindow>());
    engine.Preview(depositFixture(1));
    EXPECT_EQ(title, QStringLiteral("Bank Deposit"));
}

TEST_F(ReportTest, ThePreviewBelongsToTheModalScreenThatAskedForIt)
{
    QWidget mainWindow;
    mainWindow.show();
    QDialog screen(&mainWindow);
    screen.setModal(true);
    screen.show();
    PreviewEngine engine(&mainWindow);
    QWidget* parent = nullptr;
    lh::test::ModalCheck modal([&](QWidget* w) { parent = w->parentWidget(); }, lh::test::ModalCheck::Of<PreviewWindow>());
    engine.Preview(depositFixture(1));
    EXPECT_EQ(parent, &screen);
}

TEST_F(ReportTest, ThePreviewShowsOnePageAtATimeWithinTheScreenAndLeafsThroughThemByKey)
{
    const UnpaidParcelsJob job = unpaidFixture(120);
    const Document doc = LayoutUnpaidParcels(job);
    PreviewWindow w(doc);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents(); // the page drawn at the window's final width
    ASSERT_EQ(w.pageCount(), 3);
    EXPECT_EQ(w.lblPage->text(), QStringLiteral("Page 1 of 3"));
    EXPECT_FALSE(w.btnPrevious->isEnabled());
    // Text is drawn (dark pixels), and each page differs from the others.
    auto ink = [](const QImage& img) {
        qint64 dark = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                dark += qGray(img.pixel(x, y)) < 200;
        return dark;
    };
    const QImage first = w.pagePicture();
    EXPECT_GT(ink(first), 500);
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_NE(w.pagePicture(), first);
    QTest::keyClick(&w, Qt::Key_End);
    EXPECT_EQ(w.lblPage->text(), QStringLiteral("Page 3 of 3"));
    EXPECT_FALSE(w.btnNext->isEnabled());
    QTest::keyClick(&w, Qt::Key_PageDown); // no page beyond the last
    EXPECT_EQ(w.currentPage(), 3);
    QTest::mouseClick(w.btnFirst, Qt::LeftButton);
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(w.pagePicture(), first);
    // Printing prints every page, whichever is shown.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(w.PrintTo(&printer));
    const QStringList printed = pdfPages(dir.path(QStringLiteral("printed.pdf")));
    ASSERT_EQ(printed.size(), 3);
    EXPECT_EQ(linesWith(printed[2], {QStringLiteral("Total: 120 bills")}).size(), 1);

    // On the test programs' 1024 x 768 monitor it stands within the
    // screen's available area, frame and all; Whole Page draws the page
    // within the part of the window that shows it, nothing to scroll.
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().height() << " high on " << area.height();
    auto* view = w.findChild<QScrollArea*>(QStringLiteral("scrPage"));
    ASSERT_TRUE(view);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0); // at the window's width the page is taller than the view
    QTest::mouseClick(w.chkWholePage, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRect shown(view->viewport()->mapToGlobal(QPoint()), view->viewport()->size());
    EXPECT_TRUE(area.contains(shown));
    EXPECT_LE(w.pagePicture().height(), shown.height());
    EXPECT_LE(w.pagePicture().width(), shown.width());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(w.pagePicture().height(), shown.height() / 2); // fitted, not shrunk to a thumbnail

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// A long table is read once to lay its columns out, however many sizes of
// its font are tried to fit a page of its rows: the preview's first page
// makes every row once, then draws its own. The widest cells, far down the
// table (an owner's long name, a receipt with more digits), still print
// whole.
TEST_F(ReportTest, ALongTableIsReadOnceForItsColumnsAndItsWidestCellsPrintWhole)
{
    constexpr int kRows = 3000;
    const QString longName = QStringLiteral("VANDERWALLENBURG-MCALLISTER HOLDINGS TRUST");
    qsizetype made = 0;
    Document doc;
    doc.title = QStringLiteral("Long Table");
    doc.footer = QStringLiteral("Levyhall");
    Table t;
    t.columns = {Column{QStringLiteral("Receipt"), Align::Right, false, false, true}, Column{QStringLiteral("Owner")},
                 Column{QStringLiteral("Amount"), Align::Right, true, true}};
    t.rowsPerPage = 70; // more than fit at the body size: smaller sizes are tried
    t.totalLabel = QStringLiteral("Total ({n})");
    t.rowCount = kRows;
    t.rowSource = [&](qsizetype i) -> QVariantList {
        ++made;
        return {i == 2717 ? QStringLiteral("9876543210123") : QString::number(1000 + i),
                i == 1717 ? longName : QStringLiteral("SMITH JOHN"), QVariant::fromValue(cents(100 + i))};
    };
    doc.blocks.append(t);

    {
        PreviewWindow w(doc);
        ASSERT_GE(w.pageCount(), kRows / 70);
        EXPECT_LE(made, kRows + 70);
    }
    const QString pdf = dir.path(QStringLiteral("long.pdf"));
    ASSERT_GT(RenderPdf(doc, pdf), 0);
    const QString all = pdfPages(pdf).join(QLatin1Char('\n'));
    EXPECT_EQ(linesWith(all, {longName}).size(), 1);
    EXPECT_EQ(linesWith(all, {QStringLiteral("9876543210123")}).size(), 1);
}

namespace {

// The column captions of a PDF's first page as pdftotext -bbox places them
// ("Caption@xMin,yMin,xMax,yMax"): where each column starts and ends and
// the size of the table's font.
QStringList captionBoxes(const QString& pdf, const QSet<QString>& captions)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">([^<]*)</word>)re"));
    QStringList out;
    for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (captions.contains(m.captured(5)))
            out << QStringLiteral("%1@%2,%3,%4,%5").arg(m.captured(5), m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    }
    return out;
}

} // namespace

// A long table's columns come out the same wherever its widest cell lies:
// among the first rows (measured whatever they hold) or far down, after
// thousands of cells that are longer by their characters but narrower on
// the page (an "i" is a quarter of a "W"; an amount's raw digits are not
// its printed length once rounded to cents or put in parentheses).
TEST_F(ReportTest, TheColumnsAreTheSameWhereverTheWidestCellLies)
{
    constexpr int kRows = 600;
    const QSet<QString> captions = {QStringLiteral("Receipt"), QStringLiteral("Owner"), QStringLiteral("Amount"),
                                    QStringLiteral("Posted"), QStringLiteral("Period")};
    struct Case {
        const char* name;
        QString owner;       // of the widest row; empty: as the others
        qint64 amountUnits;  // of the widest row (ten-thousandths of a dollar)
    };
    const QString ws = QStringLiteral("WWWWWWWWWWWW");
    const Case cases[] = {
        {"twelve W against up to thirty-six i", ws, 50000},
        {"999.9951 rounds up to $ 1,000.00", {}, 9999951},
        {"a negative amount prints in parentheses", {}, -999900},
        {"a negative amount that rounds to zero", {}, -40},
        {"a negative amount on a half cent", {}, -9999950},
        {"both at once", ws, -1234567890},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList boxes;
        for (const qsizetype at : {qsizetype(0), qsizetype(500)}) {
            Document doc;
            doc.title = QStringLiteral("Widths");
            doc.footer = QStringLiteral("Levyhall");
            Table t;
            t.columns = {Column{QStringLiteral("Receipt"), Align::Right, false, false, true}, Column{QStringLiteral("Owner")},
                         Column{QStringLiteral("Amount"), Align::Right, true, false},
                         Column{QStringLiteral("Posted"), Align::Left, false, false, true, QStringLiteral("mm/dd/yyyy")},
                         Column{QStringLiteral("Period")}};
            t.rowsPerPage = 50;
            t.rowCount = kRows;
            t.rowSource = [&, at](qsizetype i) -> QVariantList {
                const bool widest = i == at;
                // Fillers: distinct, more characters than the widest owner,
                // and amounts of one, two and three whole digits ("$ 555.06").
                const QString owner = widest && !c.owner.isEmpty() ? c.owner : QString(20 + i % 17, QLatin1Char('i'));
                const qint64 units = widest ? c.amountUnits : qint64(i % 3 == 0 ? 50000 : i % 3 == 1 ? 550000 : 5550000) + i * 100;
                return {QString::number(1000 + i), owner, QVariant::fromValue(lh::Currency::fromUnits(units)),
                        QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(0, 0), Qt::UTC), QStringLiteral("Face")};
            };
            doc.blocks.append(t);
            const QString pdf = dir.path(QStringLiteral("widths%1.pdf").arg(at));
            ASSERT_GT(RenderPdf(doc, pdf), 0);
            const QStringList found = captionBoxes(pdf, captions);
            ASSERT_EQ(found.size(), captions.size()) << found.join(QLatin1Char(' ')).toStdString();
            if (boxes.isEmpty())
                boxes = found;
            else
                EXPECT_EQ(found, boxes);
        }
    }
}

// A long table after the first page has its pages counted from its rows'
// number and stored pages, without reading them: what is drawn must be
// those pages exactly, whatever its font comes to (shrunk for a wide cell
// or for more rows than fit at the body size), with short pages between
// and at the end; and where a full page of rows cannot fit at any size,
// the rows that do not fit move on as before. The first page (a summary)
// reads none of its rows; the second reads them.
TEST_F(ReportTest, ThePagesCountedFromTheRowsAreThePagesDrawn)
{
    const QString wide = QStringLiteral("VANDERWALLENBURG-MCALLISTER-FITZWILLIAM HOLDINGS TRUST OF THE COUNTY");
    struct Case {
        const char* name;
        int rows;
        int perPage;
        int storedEvery; // stored pages of this many rows (0: none stored)
        int wideAt;      // the row with a wide owner (-1: none)
        int linesAfter = 0; // lines printed after the table
    };
    const Case cases[] = {
        {"50 a page, the last page short", 1234, 50, 0, -1},
        {"stored pages of 37, a wide owner", 1000, 50, 37, 777},
        {"stored pages of 64 cut at 50, a wide owner", 900, 50, 64, 5},
        {"80 a page, more than fit at the body size", 500, 80, 0, 333},
        {"120 a page, more than fit at any size", 500, 120, 0, -1},
        {"lines after a nearly full last page", 549, 50, 0, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype made = 0;
        Document doc;
        doc.title = QStringLiteral("Counted");
        doc.footer = QStringLiteral("Levyhall");
        doc.printingDate = QStringLiteral("today");
        doc.blocks.append(TextLine{QStringLiteral("Summary"), TextLine::Large});
        doc.blocks.append(PageBreak{});
        Table t;
        t.columns = {Column{QStringLiteral("Receipt"), Align::Right, false, false, true}, Column{QStringLiteral("Owner")},
                     Column{QStringLiteral("Amount"), Align::Right, true, true}};
        t.rowsPerPage = c.perPage;
        t.pageSubtotalLabel = QStringLiteral("Page Subtotal ({n})");
        t.totalLabel = QStringLiteral("Total ({n})");
        t.rowCount = c.rows;
        for (int i = 0; c.storedEvery > 0 && i < c.rows; ++i)
            t.pageKeys.append(2 + i / c.storedEvery);
        t.rowSource = [&](qsizetype i) -> QVariantList {
            ++made;
            return {QString::number(100000 + i), i == c.wideAt ? wide : QStringLiteral("SMITH JOHN %1").arg(i),
                    QVariant::fromValue(cents(100 + i))};
        };
        doc.blocks.append(t);
        for (int i = 0; i < c.linesAfter; ++i)
            doc.blocks.append(FieldLine{QStringLiteral("Line %1:").arg(i), QStringLiteral("after")});

        const QString pdf = dir.path(QStringLiteral("counted.pdf"));
        const int counted = RenderPdf(doc, pdf);
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), counted);
        QSet<int> rowsSeen;
        static const QRegularExpression rowLine(QStringLiteral("^\\s*(1\\d{5})\\s"), QRegularExpression::MultilineOption);
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(counted)));
            QList<int> here;
            for (auto m = rowLine.globalMatch(pages[p]); m.hasNext();)
                here << m.next().captured(1).toInt() - 100000;
            for (int r : std::as_const(here)) {
                EXPECT_FALSE(rowsSeen.contains(r)) << r;
                rowsSeen.insert(r);
                // A stored page prints on its own page.
                if (c.storedEvery > 0) {
                    EXPECT_EQ(t.pageKeys[r], t.pageKeys[here.first()]) << r;
                }
            }
            if (!here.isEmpty()) {
                EXPECT_EQ(linesWith(pages[p], {QStringLiteral("Page Subtotal (%1)").arg(here.size())}).size(), 1);
            }
        }
        EXPECT_EQ(rowsSeen.size(), c.rows);
        EXPECT_EQ(linesWith(pages.join(QString()), {QStringLiteral("Total (%1)").arg(c.rows)}).size(), 1);
        EXPECT_EQ(count(pages.join(QString()), QStringLiteral("after")), c.linesAfter);
        EXPECT_EQ(linesWith(pages.join(QString()), {QStringLiteral("VANDERWALLENBURG")}).size(), c.wideAt >= 0 ? 1 : 0);

        // The preview counts the same pages; its first page reads no row
        // (unless the page count depends on where the table ends).
        made = 0;
        PreviewWindow w(doc);
        EXPECT_EQ(w.pageCount(), counted);
        EXPECT_EQ(w.lblPage->text(), QStringLiteral("Page 1 of %1").arg(counted));
        if (c.perPage <= 80 && c.linesAfter == 0) {
            EXPECT_EQ(made, 0);
        }
        QTest::keyClick(&w, Qt::Key_PageDown);
        EXPECT_EQ(w.currentPage(), 2);
        EXPECT_GE(made, c.rows);
    }
}

// The summary's districts (a parcel number's part before its first dash)
// and periods, whatever their length or case: each district once, sorted,
// and each bill in its period.
TEST_F(ReportTest, TheRemittalSummaryNamesEachDistrictOnceAndCountsEachPeriod)
{
    RemittalJob job = remittalFixture(6);
    const char* const parcels[] = {"01-002-1", " 7 -003", "1234-005", "01-009", "ABCDEFG", "1234-1"};
    const char* const periods[] = {"face", "DISCOUNT", "Penalty", "Face", "Discount", "Late"};
    for (int i = 0; i < 6; ++i) {
        job.bills[i].parcelId = QString::fromLatin1(parcels[i]);
        job.bills[i].paidInPeriod = QString::fromLatin1(periods[i]);
    }
    const QString s = print(job).value(0);
    EXPECT_EQ(linesWith(s, {QStringLiteral("Districts:"), QStringLiteral("01, 1234, 7, ABCDEFG")}).size(), 1) << s.toStdString();
    const qint64 paid[6] = {job.bills[0].amountPaid.units() / 100, job.bills[1].amountPaid.units() / 100, job.bills[2].amountPaid.units() / 100,
                            job.bills[3].amountPaid.units() / 100, job.bills[4].amountPaid.units() / 100, 0};
    for (const auto& [name, n, amount] : {std::tuple{"Discount", 2, paid[1] + paid[4]}, std::tuple{"Face", 2, paid[0] + paid[3]},
                                          std::tuple{"Penalty", 1, paid[2]}}) {
        const QRegularExpression re(QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s*$").arg(QLatin1String(name)).arg(n).arg(QRegularExpression::escape(usd(amount))),
                                    QRegularExpression::MultilineOption);
        EXPECT_TRUE(re.match(s).hasMatch()) << name << "\n" << s.toStdString();
    }
}

// The table of pages and "Page N of M" are taken from the bills before any
// page of them is laid out: they must be the pages drawn, for bills with
// stored pages and without (50 a page), a short last page, and a wide
// owner that makes the table's font smaller.
TEST_F(ReportTest, TheRemittalTableOfPagesIsThePagesOfBillsDrawn)
{
    const QRegularExpression billLine(QStringLiteral("^\\s*(\\d+)\\s+\\d\\d/\\d\\d/\\d{4}\\s+\\d\\d-"), QRegularExpression::MultilineOption);
    const QRegularExpression pageLine(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+\\$ [\\d,]+\\.\\d\\d\\s*$"), QRegularExpression::MultilineOption);
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored pages" : "no stored pages");
        RemittalJob job = remittalFixture(1234);
        job.bills[700].owner = QStringLiteral("VANDERWALLENBURG-MCALLISTER-FITZWILLIAM HOLDINGS TRUST OF THE COUNTY");
        for (RemittalBill& b : job.bills)
            b.reportPage = stored ? b.reportPage : 0;
        int counted = 0;
        const QStringList pages = print(job, &counted);
        ASSERT_EQ(pages.size(), counted);
        ASSERT_EQ(counted, 1 + 25); // the summary, 24 pages of 50 and one of 34
        QMap<int, int> listed, drawn;
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(counted))) << p + 1;
            for (auto m = billLine.globalMatch(pages[p]); m.hasNext(); m.next())
                ++drawn[p + 1];
        }
        for (auto m = pageLine.globalMatch(pages[0]); m.hasNext();) {
            const auto match = m.next();
            listed[match.captured(1).toInt()] += match.captured(2).toInt();
        }
        EXPECT_EQ(listed, drawn);
        EXPECT_EQ(drawn.value(26), 34);
    }
}
