#pragma once
// The four printed reports as typed jobs: their parameters and rows, in the
// order they print. The money engine and the screens fill a job; the report
// library (platform/report/layouts.h) lays it out and draws it. Qt Core and
// the runtime's money only, so code that fills a job loads no Qt Widgets.
//
// A job carries values, never formula text, and nothing is kept from one
// job to the next. A job whose printingDate is empty is printed with
// today's date.

#include "platform/runtime/currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <iterator>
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
inline QString KindName(const Job& job)
{
    static const char* const names[] = {"BankDeposit", "Remittal", "PaidParcels", "UnpaidParcels"};
    static_assert(std::size(names) == std::variant_size_v<Job>);
    return QString::fromLatin1(names[job.index()]);
}

} // namespace lh::report
