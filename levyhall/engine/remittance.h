#pragma once
// Remittances: passing the money collected for one tax type and fiscal year
// on to its taxing body. The builder lists the bills that may be remitted,
// the clerk marks the ones that go, prints the Remittal report and accepts
// it; the review reads accepted remittances back and reprints them.
//
//   lh::engine::RemittanceBuilder builder(db);
//   RemittanceCriteria c{taxTypeId, 2026, "1,5", BillKind::NormalOnly, false};
//   RemittanceBuildOutcome b = builder.Build(c);           // refusals: RefusalText(b)
//   builder.MarkAll(true);  builder.MarkRange(from, to, false);  builder.SetMarked(billId, true);
//   RemittanceTotals t = builder.Totals();       // the list and the marked bills
//   RemittancePrintOutcome p = builder.Print(today);       // p.job -> CR1()->Preview(p.job)
//   RemittanceAcceptOutcome a = builder.Accept(today);     // a.remittalId; refusals: RefusalText(a)
//   builder.Cancel();                            // frees this builder's printed bills
//
// The list and the marks belong to the builder (its connection's own work
// table TempRemittals, one row per listed bill with its Selected mark, and
// the builder's copy of it in memory), not to the shared marks on the bills:
// AssessedValues.Selected and ReportPage may be rewritten by other screens
// and workstations at any time, and nothing here reads them. Every change of
// the marks goes through the builder, so its totals are kept as the marks
// change; the list itself is read again by Build, Refresh and Print. What a
// print put on paper is kept in memory (each bill with its payment, receipt
// number and amount paid) and is what Accept takes.
//
// Marks on the bills written here: RemittalID -1 and the ReportPage of each
// printed bill (a bill on a printed remittance that is not yet accepted);
// Remitted and RemittalID = the new remittance on Accept. A bill on an
// accepted remittance is never touched. The -1 mark blocks nothing (a
// payment is backed out, a bill removed or exonerated whatever it says):
// the paper stays true because Accept checks every printed bill again.
// While its print stands a builder holds the data layer's mark
// "-remittance" beside the database (lh::db::WorkMark), which any end of it
// (a crash or a power cut of its workstation included) lets go; the bills it printed
// are freed (RemittalID back to 0, ReportPage 0) by its own later print,
// Cancel, Reset or Accept, and the -1 marks of builders that are gone are
// freed by the next Reset (the builder screen's opening and Create New),
// Print, Cancel or Accept made while no other builder has a print standing.
// Those find the -1 marks through the bills' RemittalID index; a Reset with
// none to free writes nothing to the file. The marks of a print are set
// from the builder's own copy of what it printed (its connection's work
// table TempRemittalPrint), one statement for all the bills.
//
// Every action that writes runs in one BEGIN IMMEDIATE transaction that
// checks its conditions again inside and lands whole or not at all; a
// refusal writes nothing and comes back as a status. A database error
// reaches the caller as lh::Error, with nothing written.
//
// One builder per connection at a time: the work table is the connection's.

#include "platform/db/connection.h"
#include "platform/report/jobs/jobs.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace lh::db {
class WorkMark;
}

namespace lh::engine {

// The kind of bill to list (the index of the builder's "Bills to Search for").
enum class BillKind { AllBills = 0, NormalOnly = 1, InterimOnly = 2 };

// Bills per printed page of the Remittal report; the first page of bills is
// page 2 (page 1 is the summary).
inline constexpr int kRemittalBillsPerPage = 50;
inline int RemittalPageOf(int index) { return 2 + index / kRemittalBillsPerPage; }

struct RemittanceCriteria {
    qint64 taxTypeId = 0;   // 0: none chosen
    int fiscalYear = 0;     // 0: none chosen
    // The district selector's text: "" or "ALL" for every district, else
    // district numbers (Districts.ID) joined by ",".
    QString districts;
    BillKind kind = BillKind::AllBills;
    // Bills whose payment has not cleared the bank (PaymentPending) may go too.
    bool allowUncleared = false;
};

// The criteria as SQL over AssessedValues (alias "a"): a condition with "?"
// parameters and their values, the district prefixes looked up and bound.
struct RemittanceFilter {
    lh::db::SqlText condition;
    QVariantList params;
    QStringList prefixes; // the districts' parcel-number prefixes (empty: every district)
};

struct RemittanceFilterOutcome {
    enum Status {
        Ready,
        NoTaxType,       // no tax type chosen
        NoFiscalYear,    // no fiscal year chosen
        BadDistrict,     // a district value that is not a whole number (district)
        UnknownDistrict, // no Districts row, or one without a prefix (district)
    };
    Status status = Ready;
    QString district; // the refused value
    RemittanceFilter filter;
};

// The filter of the criteria: bills not closed, not remitted and on no
// accepted remittance, paid (or payment-pending when allowed), of the tax
// type and fiscal year, of the kind, and of one of the districts (parcel
// number starting with the district's Number). A district that cannot be
// looked up is refused: it never widens the filter.
RemittanceFilterOutcome MakeRemittanceFilter(lh::db::Connection& db, const RemittanceCriteria& criteria);

// ---- one bill as the lists and the report show it ----------------------------

struct RemittanceLine {
    qint64 billId = 0;
    qint64 receiptNumber = 0;
    QDateTime postedDate; // of the bill's own payment; invalid without one
    QString parcelId;
    QString owner;        // the current owner (latest effective date, then newest row)
    QString taxType;
    int fiscalYear = 0;
    lh::Currency taxAmount;
    lh::Currency amountPaid;
    QString paidInPeriod; // "Discount", "Penalty" or "Face"
    bool pending = false; // payment pending
    qint64 remittalId = 0; // the accepted remittance that holds the bill; 0: none
    qint64 paymentId = 0;
};

// "Discount" when the discount was taken, else "Penalty" when the penalty
// was given, else "Face" (an empty flag counts as not set).
QString PaidInPeriod(const QVariant& discountTaken, const QVariant& penaltyGiven);

// One bill; nullopt when there is no such bill.
std::optional<RemittanceLine> ReadRemittanceLine(lh::db::Connection& db, qint64 billId);

// The lines of a list as a grid shows them: a row's line is read when the
// row is first shown, together with the lines of the rows shown below it
// that are not read yet, with one statement (prepared once and kept), and
// kept until the list is loaded again (clear); so a screenful reads the
// lines it shows and no more, and a row shown again reads nothing. At most
// kMaxLines lines are kept; beyond that the older reads are dropped.
//
//   pages.clear();                                   // after each load of the list
//   auto line = pages.line(db, row, rows, [&](int r) { return billIdOfRow(r); }, shown);
class RemittanceLinePages {
public:
    static constexpr int kMaxLines = 20000;
    using BillOfRow = std::function<qint64(int row)>;

    void clear() { lines_.clear(); }
    // The line of `row` of a list of `rows` rows; nullopt outside the rows
    // and for a bill that is no longer on file. `shown`: the rows the grid
    // shows from this one down (this one included).
    std::optional<RemittanceLine> line(lh::db::Connection& db, int row, int rows, const BillOfRow& billOf, int shown = 1);
    // Lines read since this object was made, and the statements that read them.
    int linesRead() const { return linesRead_; }
    int readsMade() const { return readsMade_; }

private:
    QHash<int, std::optional<RemittanceLine>> lines_;
    int linesRead_ = 0;
    int readsMade_ = 0;
    lh::db::Connection readOn_;
    lh::db::Statement readOne_;  // the line of one bill
    lh::db::Statement readMany_; // the lines of the bills of a list of identifiers
};

// ---- the builder -------------------------------------------------------------

struct RemittanceBuildOutcome {
    RemittanceFilterOutcome::Status status = RemittanceFilterOutcome::Ready;
    QString district;
    int count = 0; // bills listed
};

struct RemittanceTotals {
    int listed = 0;
    lh::Currency listedPaid;
    int marked = 0;
    lh::Currency markedPaid;
};

// What a print put on paper.
struct PrintedRemittance {
    RemittanceCriteria criteria;
    QList<qint64> billIds;              // in report order
    int count() const { return int(billIds.size()); }
    lh::Currency total;                 // the sum of the amounts paid printed
    // Each bill's amount paid, payment and receipt number as printed are
    // kept beside the database (TempRemittalPrint), where Accept compares them.
};

struct RemittancePrintOutcome {
    enum Status {
        Printed,
        NotBuilt,      // no list built
        NothingMarked, // no bill marked
        ListChanged,   // marked bills no longer qualify: taken off the list, nothing printed (dropped)
    };
    Status status = Printed;
    lh::report::RemittalJob job; // Printed: the report to show
    int dropped = 0;             // ListChanged: the marked bills taken off the list
};

struct RemittanceAcceptOutcome {
    enum Status {
        Accepted,
        NotPrinted,      // nothing printed since the list was built
        BillsChanged,    // a printed bill changed since printing; nothing written
        AlreadyAccepted, // this print was accepted before (remittalId)
    };
    Status status = Accepted;
    qint64 remittalId = 0;
    int count = 0;
    lh::Currency total;
    QList<qint64> changedBills; // BillsChanged: the printed bills that no longer pass
};

QString RefusalText(const RemittanceFilterOutcome::Status status, const QString& district);
QString RefusalText(const RemittanceBuildOutcome& outcome);
QString RefusalText(const RemittancePrintOutcome& outcome);
QString RefusalText(const RemittanceAcceptOutcome& outcome);

class RemittanceBuilder {
public:
    explicit RemittanceBuilder(lh::db::Connection db);
    ~RemittanceBuilder();
    RemittanceBuilder(const RemittanceBuilder&) = delete;
    RemittanceBuilder& operator=(const RemittanceBuilder&) = delete;

    lh::db::Connection& connection() { return db_; }

    // Lists the bills the criteria select, none of them marked. A refusal
    // keeps the builder empty. A list built earlier is dropped first and
    // the bills this builder printed are freed (the marks of builders that
    // are gone are left to Reset, Print and Accept).
    RemittanceBuildOutcome Build(const RemittanceCriteria& criteria);
    bool IsBuilt() const { return built_; }
    const RemittanceCriteria& Criteria() const { return criteria_; }
    const RemittanceFilter& Filter() const { return filter_; }

    // Brings the list up to date: bills that no longer qualify leave it (with
    // their marks), bills that now qualify join it unmarked, and the list is
    // read again (amounts, receipt numbers, order). Returns the number of
    // marked bills that left.
    int Refresh();

    // The listed bills in report order (the rows of ListSource()).
    int Count() const { return int(list_.size()); }
    // The identifiers (ID) of the rows of ListSource() in its order, as the
    // list was last read: what a grid over it takes as its rows without
    // reading them again (lh::db::Recordset::requery(keys)).
    const QList<qint64>& ListKeys() const { return keys_; }
    qint64 BillAt(int row) const { return row >= 0 && row < list_.size() ? list_.at(row).id : 0; }
    // The line of a listed bill as a grid shows it, read when its row is
    // first shown with the rows shown below it (`shown` rows from this one
    // down: RemittanceLinePages); nullopt for a bill not listed. `row`: the
    // row the caller shows the bill on (a grid over ListKeys() shows each
    // bill on its row of the list), taken when that row of the list holds
    // the bill; else the bill is looked up in the list.
    std::optional<RemittanceLine> ListedLine(qint64 billId, int shown = 1, int row = -1);
    int LinesRead() const { return lines_.linesRead(); }
    int LineReadsMade() const { return lines_.readsMade(); }

    // Marks. Only bills of the list are marked; the counts are the listed
    // bills whose mark changed.
    bool IsMarked(qint64 billId) const;
    // `row` as for ListedLine.
    void SetMarked(qint64 billId, bool on, int row = -1);
    int MarkAll(bool on);
    // The bills whose own payment was posted between start and end, both
    // ends counting (dates at midnight; a posting time after midnight of
    // the end date lies after the range), as the list was last read. A bill
    // without a payment is never in a range. The marks are found in the
    // builder's copy of the list and written to the list's table with one
    // statement.
    int MarkRange(const QDate& start, const QDate& end, bool on);
    // The earliest and latest posting date of the listed bills, as the list
    // was last read (invalid dates with no payment listed): reads nothing.
    std::pair<QDate, QDate> PostingDateSpan() const;

    // The listed bills and the marked ones among them, as the list was last
    // read (Build, Refresh, Print) and marked since: reads nothing.
    RemittanceTotals Totals() const { return totals_; }

    // The SQL reading the list (TempRemittals of this connection, in report
    // order) for a grid: its rows carry ID, Selected, ReceiptNumber, ParID,
    // TaxTypeID and AssessedValuesID.
    static lh::db::SqlText ListSource();

    // Prints the marked bills: puts RemittalID -1 and their page numbers on
    // them, frees the bills an earlier print of this builder put on paper
    // that this one leaves out, and gives the report job (remittance number
    // 0, "Not yet accepted"). The -1 marks of builders that are gone are
    // freed as Reset frees them. The marked bills are read once, with their
    // lines; when one of them no longer qualifies or is not the bill listed
    // (another payment, receipt number or amount paid), the list is brought
    // up to date as Refresh does, and when a marked bill left it nothing is
    // printed (ListChanged), so the paper always shows what the clerk last
    // saw. (An unmarked bill that changed is brought up to date at the
    // list's next refresh.) Printing again replaces the print.
    RemittancePrintOutcome Print(const QDate& printingDate);
    const std::optional<PrintedRemittance>& Printed() const { return printed_; }

    // Accepts what was printed, in one transaction that checks again that
    // every printed bill is still paid (or payment-pending when uncleared
    // payments were allowed), of the tax type and fiscal year, not closed,
    // on no accepted remittance (RemittalID below 1: the -1 of a print is a
    // shared mark that another workstation may have freed or set again, so
    // it is not asked for), with the payment, the receipt number and the
    // amount paid that were printed (a bill backed out and paid again, even
    // for the same amount, is not the bill on the paper); then adds the
    // Remittals row
    // (dated `date`, the identifier this connection inserted) and marks
    // exactly the printed bills remitted with it. Any difference: nothing is
    // written (BillsChanged). Once accepted, the builder is empty; accepting
    // again gives AlreadyAccepted with the same identifier.
    RemittanceAcceptOutcome Accept(const QDate& date);
    qint64 AcceptedRemittalId() const { return acceptedId_; }

    // Frees the bills this builder printed and has not accepted (RemittalID
    // -1 back to 0, ReportPage 0), and with them the -1 marks of builders
    // that are gone when no other builder has a print standing; empties the
    // list and forgets the print. Bills of accepted remittances are never
    // touched.
    void Reset();
    void Cancel() { Reset(); }

private:
    // A posting time as the list compares it: the digits of its stored
    // form YYYYMMDDHHMMSS as one number (ordered as the stored texts are),
    // kNoPosting for no payment (the file keeps every date in its stored form).
    static constexpr qint64 kNoPosting = std::numeric_limits<qint64>::min();
    struct Listed {
        qint64 id = 0;
        qint64 units = 0;             // the amount paid in ten-thousandths
        qint64 posted = kNoPosting;   // the posting time of its payment
        bool marked = false;
    };
    // Refresh; with join false the bills that have come to qualify join
    // only when a listed bill left (Print's check of the list).
    int refreshList(bool join);
    // Gives the list's rows new identifiers in report order (after a
    // refresh put a row out of it).
    void renumberList();
    void loadList(qsizetype rows);
    void clearList();
    void dropList(bool freeStale);
    // Keeps the copy in memory and the totals in step with a mark written.
    bool noteMark(int row, bool on);
    void clearPrinted(bool everything);
    std::optional<std::pair<RemittancePrintOutcome, PrintedRemittance>> printMarked(const QDate& printingDate, bool asListed);
    bool staleMarksStand();
    int freeStaleMarks();
    void holdPrint(bool on);
    lh::db::WorkMark& presence();

    lh::db::Connection db_;
    RemittanceCriteria criteria_;
    RemittanceFilter filter_;
    bool built_ = false;
    QList<Listed> list_;
    QList<qint64> keys_; // each listed row's ID in the list's table
    // Each listed bill's row, made at the first look-up by bill after the
    // list was read (a grid's rows and Select All need none).
    mutable QHash<qint64, int> rowOf_;
    mutable int lastRow_ = -1; // the row rowOf found last
    int rowOf(qint64 billId, int row = -1) const;
    std::pair<qint64, qint64> postedSpan_{kNoPosting, kNoPosting};
    RemittanceTotals totals_;
    RemittanceLinePages lines_;
    std::optional<PrintedRemittance> printed_;
    qint64 acceptedId_ = 0;
    std::unique_ptr<lh::db::WorkMark> presence_;
};

// ---- accepted remittances -------------------------------------------------------

struct RemittanceSummary {
    qint64 id = 0;
    QDateTime date;
    qint64 taxTypeId = 0;
    QString taxType;
    int count = 0;          // bills whose RemittalID is the remittance's
    lh::Currency total;     // their amounts paid
};

// The remittance with the count and total of its bills; nullopt when there
// is no such remittance.
std::optional<RemittanceSummary> ReadRemittance(lh::db::Connection& db, qint64 remittalId);

// The lines of an accepted remittance, in report order.
QList<RemittanceLine> ReadRemittanceLines(lh::db::Connection& db, qint64 remittalId);

// The review's rows of an accepted remittance: every column of its bills,
// in report order, read through the bills' RemittalID index. No rows for an
// identifier that is no accepted remittance's.
lh::db::Sql RemittanceBillsSource(qint64 remittalId);

// The Remittal report of an accepted remittance (its bills, its number, its
// date as the printing date). Reads only; no mark is written. nullopt when
// there is no such remittance.
std::optional<lh::report::RemittalJob> RemittalReprintJob(lh::db::Connection& db, qint64 remittalId);

} // namespace lh::engine
