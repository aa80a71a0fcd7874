#pragma once
// The four printed reports as typed jobs. A screen fills the job of its
// report (parameters and rows, in the order they print) and hands it to the
// report engine (engine.h):
//
//   lh::report::BankDepositJob job;
//   job.bankName = lh::GetSetting("Levyhall", "Settings", "BankName", "").toString();
//   job.checks = ...;                                   // in check identifier order
//   job.cash = cash;
//   CR1()->Preview(job);                                // the preview window
//   lh::report::WritePdf(job, "/tmp/deposit.pdf");      // or straight to a file
//
// Every figure a report prints beyond the rows (counts, totals, subtotals,
// splits) is added up here from the rows the job carries, so what is printed
// always agrees with the rows listed. Texts are printed as they stand; a job
// carries values, never formula text, and nothing is kept from one job to
// the next. A job whose printingDate is empty is printed with today's date
// (lh::appClock()).

#include "platform/report/document.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace lh::report {

// ---------------------------------------------------------------------------
// BankDeposit: printed by deposit creation before Accept (the checks the
// clerk selected that no deposit holds) and reprinted from the deposits
// screen (the checks whose BankDepositID is the deposit's).

struct BankDepositCheck {
    qint64 id = 0;          // Checks.ID
    QString number;         // Check Number
    QString payer;          // Checks.Owner
    QDateTime dateReceived; // printed mm/dd/yyyy; nothing when invalid
    lh::Currency amount;
};

struct BankDepositJob {
    QString bankName;    // setting BankName, printed as typed
    QString bankAccount; // setting BankAccount
    qint64 depositNumber = 0; // 0: not assigned yet (printed as such)
    QDate depositDate;
    // False for the print before Accept: the heading says "Not yet accepted".
    bool accepted = false;
    // In check identifier order.
    QList<BankDepositCheck> checks;
    lh::Currency cash;
    // A reprint: the deposit's stored CheckAmount. When it differs from the
    // sum of the listed checks a warning line names both figures.
    std::optional<lh::Currency> storedCheckAmount;
    QDate printingDate;
};

// ---------------------------------------------------------------------------
// Remittal: printed by the remittance builder before Accept (the bills it
// marked) and reprinted by the remittance review (the bills whose RemittalID
// is the remittance's). Page 1 is a summary; the bills follow from page 2,
// one printed page per stored ReportPage (50 bills), so the printed page
// numbers are the stored ones when the bills carry ReportPage 2, 3, ... in
// their order. The summary keeps to page 1 whatever the number of bills:
// the rows of its table of pages that do not fit there are listed after
// the last page of bills.

struct RemittalBill {
    qint64 id = 0;            // AssessedValues.ID
    int reportPage = 0;       // AssessedValues.ReportPage (0: 50 a page in the given order)
    qint64 receiptNumber = 0;
    QDateTime postedDate;     // of the bill's own payment
    QString parcelId;         // its first part ("01" of "01-002-...") is the district number
    QString owner;            // the current owner
    int fiscalYear = 0;
    lh::Currency taxAmount;
    lh::Currency amountPaid;
    QString paidInPeriod;     // "Discount", "Face" or "Penalty"
    bool pending = false;     // payment pending (checks not cleared)
};

struct RemittalJob {
    QString reportTitle;  // TaxTypes.ReportTitle
    QString reportLine1;  // TaxGroups.ReportLine1
    QString reportLine2;  // TaxGroups.ReportLine2
    QString taxType;      // TaxTypes.Type
    qint64 remittanceNumber = 0; // 0: "Not yet accepted"
    // In ReportPage order (receipt number, parcel number, identifier).
    QList<RemittalBill> bills;
    QDate printingDate;
};

// ---------------------------------------------------------------------------
// PaidParcels and UnpaidParcels: the parcel reports of one tax type and
// fiscal year.

enum class PaidParcelsOrder { ParcelId, ReceiptNumber };
enum class UnpaidParcelsOrder { ParcelId, OwnerName };

struct PaidParcelRow {
    enum Status { Paid, Pending, Remitted };
    QString parcelId;
    QString owner;            // the current owner
    qint64 receiptNumber = 0;
    QDateTime postedDate;
    lh::Currency taxAmount;
    lh::Currency amountPaid;
    QString period;           // "Discount", "Face" or "Penalty"
    Status status = Paid;
    qint64 remittanceNumber = 0; // with Remitted
    int reportPage = 0;          // stored ReportPage (0: 50 a page in the given order)
};

struct PaidParcelsJob {
    QString reportTitle;
    QString taxType;
    int fiscalYear = 0;
    PaidParcelsOrder order = PaidParcelsOrder::ParcelId;
    QList<PaidParcelRow> rows; // in the chosen order
    QDate printingDate;
};

struct UnpaidParcelRow {
    QString parcelId;
    QString owner;    // the current owner only
    QString location;
    int fiscalYear = 0;
    bool interim = false;
    lh::Currency taxAmount;
};

struct UnpaidParcelsJob {
    QString reportTitle;
    QString taxType;
    int fiscalYear = 0;
    UnpaidParcelsOrder order = UnpaidParcelsOrder::ParcelId;
    QList<UnpaidParcelRow> rows; // in the chosen order
    QDate printingDate;
};

// ---------------------------------------------------------------------------

// One print: the report's kind is the alternative the job holds.
using Job = std::variant<BankDepositJob, RemittalJob, PaidParcelsJob, UnpaidParcelsJob>;

// The report's file-style name: "BankDeposit", "Remittal", "PaidParcels", "UnpaidParcels".
QString KindName(const Job& job);

// The document a job prints (heading, rows, totals), footer = the program
// title (lh::defaultTitle()). The document reads the job's rows as it is
// printed: keep the job while the document is used.
Document Layout(const Job& job);
Document LayoutBankDeposit(const BankDepositJob& job);
Document LayoutRemittal(const RemittalJob& job);
Document LayoutPaidParcels(const PaidParcelsJob& job);
Document LayoutUnpaidParcels(const UnpaidParcelsJob& job);
// Not of a job that goes at the end of the statement (a job converted to a
// Job on the way is one): the document would read its rows after that.
Document Layout(Job&&) = delete;
Document LayoutRemittal(RemittalJob&&) = delete;
Document LayoutPaidParcels(PaidParcelsJob&&) = delete;
Document LayoutUnpaidParcels(UnpaidParcelsJob&&) = delete;

// Prints a job to a PDF file; returns the number of pages (0 when
// `progress` stopped it: no file is left).
int WritePdf(const Job& job, const QString& path, const ProgressCallback& progress = {});

} // namespace lh::report
