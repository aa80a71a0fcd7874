#pragma once
// The payment being entered on this workstation, and its posting.
//
//   PaymentPosting pay(db);                               // this connection's work tables
//   auto load = pay.AddParcel("01-001-001.0-001.00", BillsToLoad::All, today);
//   while (load.status == ParcelLoad::ReceiptNumberUsed || load.status == ParcelLoad::NoReceiptCounter) {
//       ... ask the clerk for a number (no transaction is open) ...
//       pay.UseAlternateReceiptNumber(load, typed);       // or drop the load to stop
//   }
//   pay.AddCheck("1041", lh::Currency::parse("200"));
//   PostingTotals t = pay.Totals(cash);                   // imbalance, Post allowed?
//   PostOutcome done = pay.Post(today, cash);             // all or nothing
//
// What the clerk collects lives in the connection's own work tables
// (temporary tables: TempParcels for the lines, TempChecks for the checks,
// TempRefunds for the pending refund), so another workstation never sees,
// posts or deletes them. They outlive the posting screen, not the
// connection.
//
// Receipt numbers are taken when a parcel's bills are added: one number per
// parcel and tax group for ordinary bills (from the group's receipt
// counter), one per parcel, fiscal year and fiscal sub-year for interim
// bills (from the interim counter of that year and sub-year). Each number is
// read, checked and the counter advanced in one short BEGIN IMMEDIATE
// transaction together with the lines it numbers, so two workstations never
// take the same number. A number that already stands on a stored bill of the
// counter (or on another line of this payment) is not used: the caller asks
// the clerk for another one. The counter never moves back: after a typed
// number it stands at max(next, typed + 1). Nothing gives a number back.
// Receipt numbers run from 1 to kLastReceiptNumber, typed or drawn: a
// counter past it has come to its end and gives no number.
//
// A typed number can be checked against stored bills and this payment's
// lines only: another workstation's lines are its own. So a number another
// workstation drew (or typed) for a payment it has not posted yet is
// accepted here; Post tests every line's number again inside its
// transaction, and of two payments with one number the second to post is
// refused (ReceiptNumberUsed), nothing written, to be numbered again.
//
// Amounts: a line holds the bill's amount due on the posting date (the one
// amount-due function of the bill rules); posting re-prices every line and
// refuses when any amount changed meanwhile.
//
// Every function works on the connection it was given, asks nothing and
// traps nothing: refusals come back as results, database errors as lh::Error.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lh::engine {

// Which bills adding a parcel loads (the bill kind list's index).
enum class BillsToLoad {
    All = 0,         // ordinary bills first, then interim bills
    NormalOnly = 1,
    InterimOnly = 2,
};

// One work line as the lines grid shows it.
struct WorkLine {
    qint64 id = 0;
    qint64 billId = 0;          // AssessedValues.ID
    QString parId;
    qint64 taxGroupId = 0;
    bool use = false;
    qint64 taxTypeId = 0;
    lh::Currency amount;        // amount due on the posting date
    qint64 receiptNumber = 0;
    // Looked up for the grid.
    QString owner;              // the parcel's latest owner
    QString location;
    QString taxType;
    QString taxGroup;
    lh::Currency parcelSubTotal; // the parcel's lines in use
    QString periodName;          // "Discount", "Face", "Penalty" on the posting date
    int rateSign = 0;            // -1 rate below 1, 0 exactly 1, +1 above 1
};

struct WorkCheck {
    qint64 id = 0;
    QString number;
    lh::Currency amount;
    QString owner;
};

struct RefundDetails {
    QString owner;
    QString address;
    QString notes;
    lh::Currency amount;
};

// A receipt counter as a line's bill uses it.
struct ReceiptCounterKey {
    bool interim = false;
    qint64 taxGroupId = 0;   // ordinary: the bill's tax group
    qint64 counterId = 0;    // the ReceiptCounters row; 0 when there is none
    qint64 fiscalYear = 0;   // interim
    QString fiscalSubYear;   // interim, upper case
    QString groupName;       // the bill's tax group
    QString counterName;     // the counter's Name
};

// Adding one parcel's bills, step by step: the caller asks the clerk between
// steps (no transaction is open then).
struct ParcelLoad {
    enum Status {
        Added,               // done; `lines` lines were made (0: no open bills)
        NotValidParcel,      // no such parcel; nothing changed
        NoTaxTypes,          // no tax type is in use; nothing changed
        AlreadyInPayment,    // the parcel has lines already; nothing changed
        ReceiptNumberUsed,   // `usedNumber` stands on a stored bill or a line: ask for another
        NoReceiptCounter,    // the waiting group has no receipt counter: ask for a number
        CounterAtEnd,        // the waiting group's counter is past kLastReceiptNumber (`usedNumber`
                             // its next number): nothing of the group was made; stop
        CounterHasNoNumber,  // the waiting group's counter holds no next number (0, empty or
                             // negative; `usedNumber` what it holds): ask for a number
        InvalidReceiptNumber // the typed alternate is not a positive whole number: say so, ask again
    };
    Status status = Added;
    QString parId;
    int lines = 0;           // lines made so far
    qint64 usedNumber = 0;

    // The receipt groups not numbered yet (the first one is waiting when
    // status is ReceiptNumberUsed, NoReceiptCounter, CounterAtEnd,
    // CounterHasNoNumber or InvalidReceiptNumber).
    struct Group {
        ReceiptCounterKey counter;
        QList<qint64> bills; // AssessedValues.ID, in loading order
    };
    QList<Group> pending;
    QDateTime datePosted;
};

// A parcel taken out of the payment. The payment's money was typed for its
// lines: when the last line leaves, its checks and pending refund leave with
// it (the screen clears its cash box).
struct RemoveParcelOutcome {
    int removed = 0;           // lines of the parcel taken out
    int linesLeft = 0;         // lines of other parcels still on the payment
    bool moneyCleared = false; // no line was left: the checks and the refund went too
};

struct ReceiptChange {
    enum Status { Changed, NoLine, InvalidNumber, NumberUsed };
    Status status = Changed;
    qint64 number = 0;
};

// Typed money is dollars and cents up to 99,999,999,999.99: an amount
// beyond that comes back AmountRefused with the clerk's text naming the box.
struct CheckEntry {
    enum Status { Added, NoNumber, NoAmount, NegativeAmount, AmountRefused };
    Status status = Added;
    QString problem; // AmountRefused
};

struct RefundEntry {
    enum Status { Saved, NoAmount, NegativeAmount, AmountRefused };
    Status status = Saved;
    QString problem; // AmountRefused
};

// The figures of the payment boxes. Cash, the total and the imbalance are
// empty while the cash box is empty.
struct PostingTotals {
    lh::Currency checkSubTotal;
    std::optional<lh::Currency> cash;
    std::optional<lh::Currency> totalPayment;
    lh::Currency taxSubTotal;       // lines in use
    lh::Currency refund;            // the pending refund
    std::optional<lh::Currency> imbalance; // total - tax - refund: > 0 over, < 0 short
    bool hasRefund = false;
    int linesInUse = 0;
    int receiptCount = 0;           // distinct receipt numbers among all lines
    QString cashProblem;            // cash the books cannot take (Post refuses it): the clerk's text

    bool balanced() const { return imbalance && imbalance->isZero(); }
    bool canPost() const { return linesInUse > 0 && balanced(); }
    bool over() const { return imbalance && *imbalance > lh::Currency(); }
};

struct PostOutcome {
    enum Status {
        Posted,
        NoLines,          // no line in use
        InvalidDate,      // no date, or one the stored date form cannot hold
        NegativeCash,
        CashRefused,      // above 99,999,999,999.99 or a third decimal: `problem`
        NotBalanced,      // imbalance not exactly 0
        AmountsChanged,   // a line's amount due differs at the posting date: review
        BillNotOpen,      // a bill was paid meanwhile: `billId`, `parId`, `taxType`
        BillRemoved,      // a bill was removed meanwhile: `billId`, `parId`, `taxType`
        ReceiptNumberUsed, // `receiptNumber` of parcel `parId` stands on a bill of the same
                           // counter on another payment or another parcel
    };
    Status status = Posted;
    qint64 paymentId = 0;
    bool allCash = false;
    qint64 billId = 0;
    QString parId;
    QString taxType;
    qint64 receiptNumber = 0;
    qint64 checks = 0;        // checks written
    qint64 bills = 0;         // bills marked
    QString problem;          // CashRefused: the clerk's text, naming the Cash Amount box
};

struct TaxTypeInUse {
    qint64 id = 0;
    QString groupName;
    bool use = false;
    QString type;
};

struct OwnerRow {
    QString owner1;
    QString owner2;
    QDateTime effectiveDate;
};

struct ParcelInfo {
    bool found = false;
    QString address;   // the address lines joined by line breaks
    QString location;
    QList<OwnerRow> owners; // latest first
};

class PaymentPosting {
public:
    // Creates the connection's work tables when they are not there yet.
    explicit PaymentPosting(const lh::db::Connection& db);

    lh::db::Connection& connection() { return db_; }

    // ---- lines ------------------------------------------------------------
    // Adds a parcel's open bills of the tax types in use as lines, numbered
    // from the receipt counters and priced at `datePosted`. Refusals change
    // nothing. A group whose number is in use stops the load with
    // ReceiptNumberUsed; the lines of earlier groups stay.
    ParcelLoad AddParcel(const QString& parId, BillsToLoad kind, const QDateTime& datePosted);
    // Goes on with a waiting load using a number the clerk typed (a positive
    // whole number); a number in use gives ReceiptNumberUsed again.
    void UseAlternateReceiptNumber(ParcelLoad& load, const QString& typed);
    // Goes on with a waiting load taking the counter's number again.
    void ContinueLoad(ParcelLoad& load);

    // Starts a new payment: empties this payment's lines, checks and refund
    // (together or not at all).
    void StartNewPayment();
    // Removes the lines of one parcel; the last parcel takes the checks and
    // the refund with it (together or not at all).
    RemoveParcelOutcome RemoveParcel(const QString& parId);
    void SetLineUse(qint64 lineId, bool use);
    // Sets a typed receipt number on the lines of the line's parcel that
    // share its receipt (ordinary: its tax group; interim: its fiscal year
    // and sub-year), under the same rules as a typed alternate.
    ReceiptChange ChangeReceiptNumber(qint64 lineId, const QString& typed);
    // Prices every line again at the date.
    void Reprice(const QDateTime& datePosted);

    QList<WorkLine> Lines(const QDateTime& datePosted);
    bool HasLines();
    // The parcel of the first line ("" without lines).
    QString FirstParcel();

    // ---- checks and refund ------------------------------------------------
    CheckEntry AddCheck(const QString& number, std::optional<lh::Currency> amount);
    CheckEntry UpdateCheck(qint64 checkId, const QString& number, std::optional<lh::Currency> amount);
    void ClearChecks();
    QList<WorkCheck> Checks();
    // Clears the payment's checks and pending refund together; the lines stay.
    void ClearMoney();

    std::optional<RefundDetails> PendingRefund();
    // What a new refund is prefilled with: the first line's parcel's latest
    // owner (" UX " read as " & "), its address lines, the amount given.
    RefundDetails RefundPrefill(lh::Currency amount);
    // Stores the pending refund (new or edited).
    RefundEntry SaveRefund(const RefundDetails& refund);
    void DeleteRefund();

    // ---- totals and posting -------------------------------------------------
    PostingTotals Totals(std::optional<lh::Currency> cash);

    // Posts the payment in one BEGIN IMMEDIATE transaction: re-reads the
    // lines, checks and refund; re-prices each line in use at `datePosted`
    // (AmountsChanged when any differs, BillRemoved when a bill is gone);
    // requires an imbalance of exactly 0; requires every bill to be still
    // open (BillNotOpen names the first that is not); requires every line's
    // receipt number to be on no bill of its counter of another payment or
    // parcel (ReceiptNumberUsed); inserts the payment and its checks; marks
    // the bills; all cash (no check) makes them paid at once; stores the
    // refund with the payment; empties this payment's work tables. Lands
    // whole or not at all.
    PostOutcome Post(const QDateTime& datePosted, lh::Currency cash);

    // ---- what the screen shows beside the lines -------------------------------
    QList<TaxTypeInUse> TaxTypes();
    void SetTaxTypeUse(qint64 taxTypeId, bool use);
    ParcelInfo Parcel(const QString& parId);
    bool ParcelExists(const QString& parId);

    // The highest receipt number: a counter must be able to stand one past
    // it in its whole-number column.
    static constexpr qint64 kLastReceiptNumber = 2147483646;
    // Whether the text is a receipt number a clerk may type: a whole number
    // from 1 to kLastReceiptNumber.
    static std::optional<qint64> ParseReceiptNumber(const QString& typed);
    // The same for a number box's value (a whole number, a number, or
    // text): a fraction or a number out of that range is none.
    static std::optional<qint64> ReceiptNumberOf(const QVariant& value);
    // Whether a payment may be posted on the date: a date the stored date
    // form holds.
    static bool PostingDateOk(const QDateTime& date);

private:
    void runLoad(ParcelLoad& load, std::optional<qint64> typed);
    bool numberInUse(const ReceiptCounterKey& key, qint64 number, const QList<qint64>& exceptLines);
    ReceiptCounterKey counterOfLine(qint64 lineId, QString* parId, qint64* receiptNumber);

    lh::db::Connection db_;
};

} // namespace lh::engine
