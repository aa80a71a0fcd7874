/*
 * Turns each of the four typed jobs into a Document for the renderer. Layout picks the layout from
 * the job's alternative, and each layout sets the heading through start or parcelReport, then
 * appends blocks in print order. The figures in the summary field lines are added up here from the
 * job's rows, while table subtotals and totals are left to the renderer. The long tables (remittal
 * bills, paid and unpaid parcels) get a rowSource that reads the job's rows by reference, so the
 * job must outlive the Document until it is rendered.
 */
#include "platform/report/layouts.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace lh::report {

namespace {

// The bills and checks print 50 to a page, as the stored page numbers count them.
constexpr int kRowsPerPage = 50;

// An invalid date prints as empty text rather than as a formatted placeholder.
QString longDate(const QDate& d) { return d.isValid() ? lh::Format(d, lh::formats::LongDate) : QString(); }
QString monthDate(const QDate& d) { return d.isValid() ? lh::Format(d, lh::formats::MonthDayYear) : QString(); }
// An unset printing date falls back to today's date from the program's clock, so a job may leave
// printingDate empty.
QDate printed(const QDate& d) { return d.isValid() ? d : lh::appClock().now().date(); }
// Money column cells must hold lh::Currency wrapped in a QVariant for the renderer to format and
// add them up.
QVariant money(lh::Currency c) { return QVariant::fromValue(c); }
QString yesNo(bool b) { return b ? QStringLiteral("Y") : QStringLiteral("N"); }

// These helpers fill Column by position: caption, align, money, summed, fixedPitch, and for
// shortDate also dateFormat.
Column text(const QString& caption) { return Column{caption, Align::Left, false, false, false}; }
Column fixed(const QString& caption, Align a = Align::Left) { return Column{caption, a, false, false, true}; }
// Cells hold the date itself: the renderer formats each distinct date once.
Column shortDate(const QString& caption) { return Column{caption, Align::Left, false, false, true, QString::fromLatin1(lh::formats::Date)}; }
// Money columns are right-aligned and added up by default; pass summed = false to print one
// without a sum.
Column amount(const QString& caption, bool summed = true) { return Column{caption, Align::Right, true, summed, false}; }

// Every layout begins here with title, printing date and footer set; the caller appends its own
// heading lines.
Document start(const QString& title, const QString& printingDate)
{
    Document d;
    d.title = title;
    d.printingDate = printingDate;
    d.footer = lh::defaultTitle();
    return d;
}

// The heading of the paid and unpaid parcel reports.
template <class ParcelsJob>
Document parcelReport(const QString& title, const ParcelsJob& job, const QString& order)
{
    // The parcel reports print the month-day-year date, while the deposit and remittal reports
    // print the long date.
    Document d = start(title, monthDate(printed(job.printingDate)));
    if (!job.reportTitle.isEmpty())
        d.headingLines << job.reportTitle;
    d.headingLines << QStringLiteral("Tax Type: %1    Fiscal Year: %2").arg(job.taxType).arg(job.fiscalYear)
                   << QStringLiteral("Sorted by %1").arg(order);
    return d;
}

// Page keys from stored page numbers, when the rows carry them.
template <class Rows>
QList<qint64> pageKeys(const Rows& rows)
{
    // Gives one key per row, in row order. An empty list is returned when every row's reportPage
    // is 0, so the table is then cut by rowsPerPage alone. For example {0,0,0} gives {}, and
    // {2,2,3} gives {2,2,3}.
    QList<qint64> keys;
    keys.reserve(rows.size());
    bool any = false;
    for (const auto& r : rows) {
        keys.append(r.reportPage);
        any = any || r.reportPage != 0;
    }
    return any ? keys : QList<qint64>{};
}

// Taken by value so the sort and dedup leave the caller's list alone. Sorting is by text, so
// {"02","01","02"} joins to "01, 02".
QString joined(QList<QString> items)
{
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items.join(QStringLiteral(", "));
}

} // namespace

Document Layout(const Job& job)
{
    // The final else takes whatever alternative is left, which among the four is UnpaidParcelsJob.
    return std::visit(
        [](const auto& j) -> Document {
            using T = std::decay_t<decltype(j)>;
            if constexpr (std::is_same_v<T, BankDepositJob>)
                return LayoutBankDeposit(j);
            else if constexpr (std::is_same_v<T, RemittalJob>)
                return LayoutRemittal(j);
            else if constexpr (std::is_same_v<T, PaidParcelsJob>)
                return LayoutPaidParcels(j);
            else
                return LayoutUnpaidParcels(j);
        },
        job);
}

// The Document is a temporary that lives through RenderPdf, and the job outlives both, so the
// rowSource references stay valid.
int WritePdf(const Job& job, const QString& path, const ProgressCallback& progress) { return RenderPdf(Layout(job), path, progress); }

// ---------------------------------------------------------------------------

Document LayoutBankDeposit(const BankDepositJob& job)
{
    Document d = start(QStringLiteral("Bank Deposit"), longDate(printed(job.printingDate)));
    // A deposit number of 0 or less prints as "(not assigned)".
    d.headingLines << QStringLiteral("Bank: %1    Account: %2").arg(job.bankName, job.bankAccount)
                   << QStringLiteral("Deposit Number: %1    Deposit Date: %2")
                          .arg(job.depositNumber > 0 ? QString::number(job.depositNumber) : QStringLiteral("(not assigned)"),
                               longDate(job.depositDate));
    if (!job.accepted)
        d.headingLines << QStringLiteral("Not yet accepted");

    // Deposit checks are held in rows rather than a rowSource. The check total is added up in the
    // same loop for the summary lines.
    Table t;
    t.columns = {text(QStringLiteral("Check Number")), text(QStringLiteral("Payer")),
                 shortDate(QStringLiteral("Date Received")), amount(QStringLiteral("Amount"))};
    t.rowsPerPage = kRowsPerPage;
    lh::Currency checks;
    for (const BankDepositCheck& c : job.checks) {
        t.rows.append({c.number, c.payer, c.dateReceived, money(c.amount)});
        checks += c.amount;
    }
    d.blocks.append(t);
    // The empty table is still appended, so its column captions print above the "No checks" line.
    if (job.checks.isEmpty())
        d.blocks.append(TextLine{QStringLiteral("No checks in this deposit.")});
    d.blocks.append(Space{});
    d.blocks.append(FieldLine{QStringLiteral("Number of Checks:"), QString::number(job.checks.size())});
    d.blocks.append(FieldLine{QStringLiteral("Total Checks:"), MoneyText(checks)});
    d.blocks.append(FieldLine{QStringLiteral("Cash:"), MoneyText(job.cash)});
    // The deposit total is the checks listed plus the cash, and it is the only bold figure.
    d.blocks.append(FieldLine{QStringLiteral("Total Deposit:"), MoneyText(checks + job.cash), true});
    // The warning appears only on a reprint whose stored amount differs. For example, checks
    // totalling 100.00 against a stored 120.00 print a warning naming both figures.
    if (job.storedCheckAmount && *job.storedCheckAmount != checks) {
        d.blocks.append(Space{});
        d.blocks.append(TextLine{QStringLiteral("Warning: the checks listed total %1, but the deposit records a check amount of %2.")
                                     .arg(MoneyText(checks), MoneyText(*job.storedCheckAmount)),
                                 TextLine::Bold});
    }
    return d;
}

// ---------------------------------------------------------------------------

Document LayoutRemittal(const RemittalJob& job)
{
    // The same text is used in the heading and in the summary's Remittance Number line.
    const QString number = job.remittanceNumber > 0 ? QString::number(job.remittanceNumber) : QStringLiteral("Not yet accepted");
    const QString printing = longDate(printed(job.printingDate));
    Document d = start(QStringLiteral("Remittance Report"), printing);
    if (!job.reportTitle.isEmpty())
        d.headingLines << job.reportTitle;
    d.headingLines << QStringLiteral("Tax Type: %1    Remittance Number: %2").arg(job.taxType, number);

    // Page 1: the summary.
    // Each year and district once, as the bills bring them (a county's
    // remittance lists tens of thousands of bills of one or two of each).
    QSet<int> years;
    // Views into the bills' parcel numbers (a district is made a text once),
    // each under a whole number of its characters when it has three or
    // fewer (as a county numbers them), hashed as cheaply as a year.
    QHash<quint64, QStringView> shortDistricts;
    // Holds districts longer than three characters. These views, like those in shortDistricts,
    // point into job.bills' parcelId strings and are made into QStrings before the function
    // returns.
    QSet<QStringView> districts;
    lh::Currency tax, paid, discount, penalty, pendingAmount;
    int pendingCount = 0;
    struct PeriodSum {
        QString name;
        int count = 0;
        lh::Currency paid;
    };
    // The names are in a fixed order Discount, Face, Penalty, which the enum below indexes, so the
    // two must stay in step.
    QList<PeriodSum> periods;
    for (const char* name : {"Discount", "Face", "Penalty"})
        periods.append(PeriodSum{QString::fromLatin1(name), 0, {}});
    enum { kDiscount, kFace, kPenalty };
    // The pages of bills as they print below: a new page where the stored
    // page number changes, and never more than 50 bills on one; each
    // page's bills and sum taken in the same pass (bills without stored
    // pages never change page number, so they are cut 50 a page alike).
    QList<qint64> keys;
    keys.reserve(job.bills.size());
    bool anyKey = false;
    struct PageSum {
        qint64 key = 0;
        qsizetype bills = 0;
        lh::Currency paid;
    };
    QList<PageSum> pageSums;
    for (qsizetype r = 0; r < job.bills.size(); ++r) {
        const RemittalBill& b = job.bills[r];
        // A new page starts when there is none yet, when the last page already holds 50 bills, or
        // when the stored page changes. For example, 120 bills all with page 0 give pages of 50,
        // 50 and 20.
        if (pageSums.isEmpty() || pageSums.last().bills >= kRowsPerPage || pageSums.last().key != b.reportPage)
            pageSums.append(PageSum{b.reportPage, 0, {}});
        ++pageSums.last().bills;
        pageSums.last().paid += b.amountPaid;
        keys.append(b.reportPage);
        anyKey = anyKey || b.reportPage != 0;
        if (b.fiscalYear)
            years.insert(b.fiscalYear);
        // The district is the parcel number up to its first dash, trimmed; a number with no dash
        // is taken whole.
        QStringView district(b.parcelId);
        // Up to the first dash: a district number is a few characters.
        for (qsizetype i = 0; i < district.size(); ++i)
            if (district[i] == u'-') {
                district = district.first(i);
                break;
            }
        district = district.trimmed();
        if (!district.isEmpty() && district.size() <= 3) {
            // The length goes in the bits from 48 up and each UTF-16 unit in its own 16 bits, so
            // any two different districts of up to three characters get different keys. This also
            // keeps "1" apart from "01".
            quint64 key = quint64(district.size()) << 48;
            for (qsizetype i = 0; i < district.size(); ++i)
                key |= quint64(district[i].unicode()) << (16 * i);
            // An equal key means equal text, so replacing the view changes nothing.
            shortDistricts.insert(key, district);
        } else if (!district.isEmpty()) {
            districts.insert(district);
        }
        tax += b.taxAmount;
        paid += b.amountPaid;
        // As spelled here, else in any case.
        qsizetype period = 0;
        while (period < periods.size() && periods[period].name != b.paidInPeriod)
            ++period;
        if (period == periods.size()) {
            period = 0;
            while (period < periods.size() && periods[period].name.compare(b.paidInPeriod, Qt::CaseInsensitive) != 0)
                ++period;
        }
        if (period < periods.size()) {
            ++periods[period].count;
            periods[period].paid += b.amountPaid;
        }
        // A discount bill adds tax minus paid, and a penalty bill adds paid minus tax. For
        // example, tax 100.00 with 98.00 paid under Discount adds 2.00.
        if (period == kDiscount)
            discount += b.taxAmount - b.amountPaid;
        else if (period == kPenalty)
            penalty += b.amountPaid - b.taxAmount;
        if (b.pending) {
            ++pendingCount;
            pendingAmount += b.amountPaid;
        }
    }
    if (!job.reportTitle.isEmpty())
        d.blocks.append(TextLine{job.reportTitle, TextLine::Large});
    for (const QString& line : {job.reportLine1, job.reportLine2})
        if (!line.isEmpty())
            d.blocks.append(TextLine{line, TextLine::Bold});
    d.blocks.append(Space{});
    d.blocks.append(FieldLine{QStringLiteral("Tax Type:"), job.taxType});
    QList<QString> yearTexts;
    // The sets iterate in hash order; joined sorts the texts before printing.
    for (int year : std::as_const(years))
        yearTexts << QString::number(year);
    d.blocks.append(FieldLine{QStringLiteral("Fiscal Year:"), joined(yearTexts)});
    QList<QString> districtTexts;
    for (const QStringView district : std::as_const(shortDistricts))
        districtTexts << district.toString();
    for (const QStringView district : std::as_const(districts))
        districtTexts << district.toString();
    d.blocks.append(FieldLine{QStringLiteral("Districts:"), joined(districtTexts)});
    d.blocks.append(FieldLine{QStringLiteral("Remittance Number:"), number});
    d.blocks.append(FieldLine{QStringLiteral("Printing Date:"), printing});
    d.blocks.append(Space{});
    d.blocks.append(FieldLine{QStringLiteral("Number of Bills:"), QString::number(job.bills.size())});
    d.blocks.append(FieldLine{QStringLiteral("Total Tax Amount:"), MoneyText(tax)});
    d.blocks.append(FieldLine{QStringLiteral("Amount Remitted:"), MoneyText(paid), true});
    d.blocks.append(FieldLine{QStringLiteral("Discount Given:"), MoneyText(discount)});
    d.blocks.append(FieldLine{QStringLiteral("Penalty Collected:"), MoneyText(penalty)});
    d.blocks.append(FieldLine{QStringLiteral("Payment Pending:"),
                              QStringLiteral("%1 bills, %2").arg(pendingCount).arg(MoneyText(pendingAmount))});
    d.blocks.append(Space{});

    // The period table always has its three rows, zero counts included. Its Bills counts are text,
    // so only Amount Paid is summed.
    Table byPeriod;
    byPeriod.caption = QStringLiteral("Paid In Period");
    byPeriod.columns = {text(QStringLiteral("Period")), fixed(QStringLiteral("Bills"), Align::Right), amount(QStringLiteral("Amount Paid"))};
    for (const PeriodSum& p : periods)
        byPeriod.rows.append({p.name, QString::number(p.count), money(p.paid)});
    d.blocks.append(byPeriod);

    // With no stored page on any bill the keys are dropped, and the bill pages are cut 50 at a
    // time, as pageSums counted them.
    if (!anyKey)
        keys.clear();
    // The table of pages keeps to page 1, so the bills start on page 2 whatever their
    // number; the pages that do not fit are listed after the last page of
    // bills.
    Table pages;
    pages.caption = QStringLiteral("Pages");
    pages.continuedCaption = QStringLiteral("Pages (continued from page 1)");
    pages.continuedNote = QStringLiteral("The table of pages continues after the last page of bills.");
    pages.columns = {fixed(QStringLiteral("Page"), Align::Right), fixed(QStringLiteral("Bills"), Align::Right),
                     amount(QStringLiteral("Amount Paid"))};
    for (qsizetype index = 0; index < pageSums.size(); ++index) {
        const PageSum& page = pageSums[index];
        // The stored page number is printed when the bills carry one; otherwise the pages are
        // numbered from 2, since the bills start on page 2.
        pages.rows.append({QString::number(anyKey ? page.key : 2 + index), QString::number(page.bills), money(page.paid)});
    }
    d.blocks.append(pages);

    // Pages 2, 3, ...: the bills, 50 to a page.
    d.blocks.append(PageBreak{});
    Table bills;
    bills.columns = {fixed(QStringLiteral("Receipt Number"), Align::Right), shortDate(QStringLiteral("Posted Date")),
                     fixed(QStringLiteral("Parcel ID")), text(QStringLiteral("Owner")),
                     amount(QStringLiteral("Tax Amount")), amount(QStringLiteral("Amount Paid")),
                     text(QStringLiteral("Paid In Period")), text(QStringLiteral("Pending"))};
    bills.rowsPerPage = kRowsPerPage;
    bills.pageKeys = keys;
    bills.pageSubtotalLabel = QStringLiteral("Page Subtotal ({n} bills)");
    bills.totalLabel = QStringLiteral("Grand Total ({n} bills)");
    bills.rowCount = job.bills.size();
    // Captures job.bills by reference, and each row is made only when it is measured or printed.
    // The posted date stays a QDateTime for the date column to format.
    bills.rowSource = [&bills = job.bills](qsizetype i) -> QVariantList {
        const RemittalBill& b = bills.at(i);
        return {QString::number(b.receiptNumber), b.postedDate, b.parcelId, b.owner, money(b.taxAmount),
                money(b.amountPaid), b.paidInPeriod, yesNo(b.pending)};
    };
    d.blocks.append(bills);
    return d;
}

// ---------------------------------------------------------------------------

Document LayoutPaidParcels(const PaidParcelsJob& job)
{
    // The heading names the sort order chosen in the job.
    Document d = parcelReport(QStringLiteral("Paid Parcels"), job,
                              job.order == PaidParcelsOrder::ParcelId ? QStringLiteral("Parcel ID") : QStringLiteral("Receipt Number"));

    Table t;
    t.columns = {fixed(QStringLiteral("Parcel ID")), text(QStringLiteral("Owner")), fixed(QStringLiteral("Receipt #"), Align::Right),
                 shortDate(QStringLiteral("Posted Date")), amount(QStringLiteral("Tax Amount")), amount(QStringLiteral("Amount Paid")),
                 text(QStringLiteral("Period")), text(QStringLiteral("Status"))};
    t.rowsPerPage = kRowsPerPage;
    t.pageKeys = pageKeys(job.rows);
    // There is a page subtotal but no totalLabel; the report's totals are the field lines that
    // follow the table.
    t.pageSubtotalLabel = QStringLiteral("Page Subtotal ({n} bills)");
    t.rowCount = job.rows.size();
    t.rowSource = [&rows = job.rows](qsizetype i) -> QVariantList {
        const PaidParcelRow& r = rows.at(i);
        // A remitted row names its remittance number, for example "Remitted #12".
        const QString status = r.status == PaidParcelRow::Paid      ? QStringLiteral("Paid")
                               : r.status == PaidParcelRow::Pending ? QStringLiteral("Pending")
                                                                    : QStringLiteral("Remitted #%1").arg(r.remittanceNumber);
        return {r.parcelId, r.owner, QString::number(r.receiptNumber), r.postedDate, money(r.taxAmount),
                money(r.amountPaid), r.period, status};
    };
    // byStatus is indexed by the Status value, so its three slots are Paid, Pending and Remitted
    // in enum order.
    lh::Currency tax, paid, byStatus[3];
    for (const PaidParcelRow& r : job.rows) {
        tax += r.taxAmount;
        paid += r.amountPaid;
        byStatus[r.status] += r.amountPaid;
    }
    d.blocks.append(t);
    d.blocks.append(FieldLine{QStringLiteral("Number of Bills:"), QString::number(job.rows.size()), true});
    d.blocks.append(FieldLine{QStringLiteral("Total Tax Amount:"), MoneyText(tax), true});
    d.blocks.append(FieldLine{QStringLiteral("Total Amount Paid:"), MoneyText(paid), true});
    d.blocks.append(FieldLine{QStringLiteral("Amount Paid, Paid:"), MoneyText(byStatus[PaidParcelRow::Paid])});
    d.blocks.append(FieldLine{QStringLiteral("Amount Paid, Pending:"), MoneyText(byStatus[PaidParcelRow::Pending])});
    d.blocks.append(FieldLine{QStringLiteral("Amount Paid, Remitted:"), MoneyText(byStatus[PaidParcelRow::Remitted])});
    return d;
}

// Unpaid parcels carry no stored pages, so the table is cut 50 to a page and ends with a single
// total line.
Document LayoutUnpaidParcels(const UnpaidParcelsJob& job)
{
    Document d = parcelReport(QStringLiteral("Unpaid Parcels"), job,
                              job.order == UnpaidParcelsOrder::ParcelId ? QStringLiteral("Parcel ID") : QStringLiteral("Owner's Name"));

    Table t;
    t.columns = {fixed(QStringLiteral("Parcel ID")), text(QStringLiteral("Owner")), text(QStringLiteral("Location")),
                 fixed(QStringLiteral("Fiscal Year"), Align::Right), text(QStringLiteral("Interim")), amount(QStringLiteral("Tax Amount"))};
    t.rowsPerPage = kRowsPerPage;
    t.totalLabel = QStringLiteral("Total: {n} bills");
    t.rowCount = job.rows.size();
    t.rowSource = [&rows = job.rows](qsizetype i) -> QVariantList {
        const UnpaidParcelRow& r = rows.at(i);
        // The fiscal year is passed as text, so its fixed-pitch column is printed but never
        // summed.
        return {r.parcelId, r.owner, r.location, QString::number(r.fiscalYear), yesNo(r.interim), money(r.taxAmount)};
    };
    d.blocks.append(t);
    return d;
}

} // namespace lh::report
