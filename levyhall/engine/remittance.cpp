#include "levyhall/engine/remittance.h"

#include "levyhall/engine/districtfilter.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "levyhall/engine/worktables.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/sessions.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace lh::engine {

namespace {

using detail::flag;
using detail::isBlank;
using detail::text;
using detail::whole;
QDateTime midnight(const QDate& d) { return lh::naive(d); }


// A posting time stored in the data layer's form "YYYY-MM-DD HH:MM:SS" as
// a number whose order is the texts' (YYYYMMDDHHMMSS); nullopt for any
// other text, whose place among the stored texts it cannot tell.
std::optional<qint64> postedKey(QByteArrayView t)
{
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    if (t.size() != qsizetype(sizeof(kForm)) - 1)
        return std::nullopt;
    qint64 key = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (kForm[i] != 'd') {
            if (c != kForm[i])
                return std::nullopt;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        } else {
            key = key * 10 + (c - '0');
        }
    }
    return key;
}
std::optional<qint64> postedKey(const QDateTime& t) { return postedKey(QByteArrayView(lh::db::toStoredDate(t).toLatin1())); }
QDate dateOfKey(qint64 key)
{
    key /= 1000000;
    return QDate(int(key / 10000), int(key / 100 % 100), int(key % 100));
}

// Bill identifiers as one bound value: "[1,2,3]" for json_each.
// Written into one buffer, no text made for each number.
QString idList(const QList<qint64>& ids)
{
    QByteArray out;
    out.reserve(2 + ids.size() * 21);
    out += '[';
    char digits[24];
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        const auto end = std::to_chars(digits, digits + sizeof(digits), ids.at(i)).ptr;
        out.append(digits, end - digits);
    }
    out += ']';
    return QString::fromLatin1(out);
}

// The columns of a RemittanceLine over the bills `from` names as a: with
// the bill's payment, its tax type and its parcel's current owner joined;
// `extra` columns after them (from kLineColumns on). Its state as the
// home's terms give it: pending (1 or 0), the remittance that holds it.
constexpr int kLineColumns = 14;
lh::db::SqlText lineSelect(const lh::db::SqlText& from, const lh::db::SqlText& extra = {})
{
    const detail::BillStates bill("a");
    return "Select a.ID, a.ReceiptNumber, p.DatePosted, a.ParID, o.[Owner 1] As Owner, t.Type, a.FiscalYear, "
           "a.[Tax Amount], a.AmountPaid, a.DiscountTaken, a.PenaltyGiven, " +
           bill.pending() + ", " + bill.holdingRemittance() + ", a.PaymentID" + (extra.isEmpty() ? lh::db::SqlText() : ", " + extra) +
           " From " + from +
           " Left Join Payments p On p.ID=a.PaymentID Left Join TaxTypes t On t.ID=a.TaxTypeID "
           "Left Join qCurrentOwners o On o.PARID=a.ParID ";
}
const lh::db::SqlText kBills = "AssessedValues a";
// The bills of the builder's print (q.ID is a bill's line of the report).
const lh::db::SqlText kPrintedBills = "TempRemittalPrint q Cross Join AssessedValues a On a.ID=q.AssessedValuesID";
const lh::db::SqlText kLineOrder = " Order By a.ReceiptNumber, a.ParID, a.ID";

// A line from a row of lineSelect (a Row, or a Statement on its row).
template <class R>
RemittanceLine lineOf(const R& r)
{
    RemittanceLine l;
    l.billId = whole(r.value(0));
    l.receiptNumber = whole(r.value(1));
    l.postedDate = r.date(2).value_or(QDateTime());
    l.parcelId = text(r.value(3));
    l.owner = text(r.value(4));
    l.taxType = text(r.value(5));
    l.fiscalYear = int(whole(r.value(6)));
    l.taxAmount = r.currency(7);
    l.amountPaid = r.currency(8);
    l.paidInPeriod = PaidInPeriod(r.value(9), r.value(10));
    l.pending = flag(r.value(11));
    l.remittalId = whole(r.value(12));
    l.paymentId = whole(r.value(13));
    return l;
}

// A statement's row read as a Row reads it (the readers above), the forms
// a bill's columns lie in (whole numbers, reals, a stored date's text,
// text) taken as they lie and any other through value(), so that a long
// read makes no program value of each column.
using lh::db::Storage;
qint64 wholeAt(const lh::db::Statement& st, int i)
{
    const lh::db::StoredValue s = st.storedAt(i);
    if (s.storage == Storage::Integer)
        return s.integer;
    return s.storage == Storage::Null ? 0 : whole(st.value(i));
}
bool flagAt(const lh::db::Statement& st, int i)
{
    const lh::db::StoredValue s = st.storedAt(i);
    if (s.storage == Storage::Integer)
        return s.integer != 0;
    return s.storage == Storage::Null ? false : flag(st.value(i));
}
lh::Currency currencyAt(const lh::db::Statement& st, int i)
{
    const lh::db::StoredValue s = st.storedAt(i);
    switch (s.storage) {
    case Storage::Integer:
        return lh::Currency::fromStored(double(s.integer));
    case Storage::Real:
        return lh::Currency::fromStored(s.real);
    case Storage::Null:
        return {};
    default:
        return st.currency(i);
    }
}
QString textAt(const lh::db::Statement& st, int i)
{
    const lh::db::StoredValue s = st.storedAt(i);
    if (s.storage == Storage::Text)
        return s.bytes.isEmpty() ? QString() : QString::fromUtf8(s.bytes);
    return s.storage == Storage::Null ? QString() : text(st.value(i));
}
QDateTime dateAt(const lh::db::Statement& st, int i)
{
    const lh::db::StoredValue s = st.storedAt(i);
    if (s.storage == Storage::Null)
        return {};
    if (s.storage == Storage::Text)
        if (std::optional<QDateTime> d = lh::db::storedDateOf(s.bytes.data(), s.bytes.size()))
            return *d;
    return st.date(i).value_or(QDateTime());
}

QString paidInPeriodOf(bool discountTaken, bool penaltyGiven)
{
    if (discountTaken)
        return QStringLiteral("Discount");
    if (penaltyGiven)
        return QStringLiteral("Penalty");
    return QStringLiteral("Face");
}

// Stored date texts made dates once each, for a long read: a print's tens
// of thousands of bills were paid on a few hundred days. A small table by
// the text's bytes, a slot holding the last text that fell in it; any
// other value is read as dateAt reads it.
class StoredDates {
public:
    QDateTime at(const lh::db::Statement& st, int i)
    {
        const lh::db::StoredValue s = st.storedAt(i);
        if (s.storage != Storage::Text || s.bytes.size() > qsizetype(sizeof(Slot::text)))
            return dateAt(st, i);
        if (slots_.empty())
            slots_.resize(kSlots);
        Slot& slot = slots_[qHashBits(s.bytes.data(), size_t(s.bytes.size())) % kSlots];
        if (slot.size != s.bytes.size() || std::memcmp(slot.text, s.bytes.data(), size_t(s.bytes.size())) != 0) {
            slot.date = dateAt(st, i);
            slot.size = s.bytes.size();
            std::memcpy(slot.text, s.bytes.data(), size_t(s.bytes.size()));
        }
        return slot.date;
    }

private:
    struct Slot {
        char text[32];
        qsizetype size = -1;
        QDateTime date;
    };
    static constexpr size_t kSlots = 512;
    std::vector<Slot> slots_;
};

// The columns of lineSelect a report prints, into a line or a report's
// bill (their members of these columns are named alike), the posted date
// by dateOf(st, column).
template <class Out, class DateOf>
void readPrinted(const lh::db::Statement& st, Out& out, DateOf&& dateOf)
{
    out.receiptNumber = wholeAt(st, 1);
    out.postedDate = dateOf(st, 2);
    out.parcelId = textAt(st, 3);
    out.owner = textAt(st, 4);
    out.fiscalYear = int(wholeAt(st, 6));
    out.taxAmount = currencyAt(st, 7);
    out.amountPaid = currencyAt(st, 8);
    out.paidInPeriod = paidInPeriodOf(flagAt(st, 9), flagAt(st, 10));
    out.pending = flagAt(st, 11);
}

RemittanceLine lineOf(const lh::db::Statement& st)
{
    RemittanceLine l;
    l.billId = wholeAt(st, 0);
    readPrinted(st, l, dateAt);
    l.taxType = textAt(st, 5);
    l.remittalId = wholeAt(st, 12);
    l.paymentId = wholeAt(st, 13);
    return l;
}

// Hands each line of lineSelect(from) + whereAndOrder to `each`, in order,
// as it is read.
template <class Each>
void forEachLine(lh::db::Connection& db, const lh::db::SqlText& from, const lh::db::SqlText& whereAndOrder, const QVariantList& params,
                 Each&& each)
{
    lh::db::Statement st = db.prepare(lineSelect(from) + whereAndOrder);
    st.bindAll(params);
    while (st.step())
        each(lineOf(st));
}

QList<RemittanceLine> readLines(lh::db::Connection& db, const lh::db::SqlText& from, const lh::db::SqlText& whereAndOrder,
                                const QVariantList& params)
{
    QList<RemittanceLine> lines;
    forEachLine(db, from, whereAndOrder, params, [&lines](RemittanceLine&& l) { lines.append(std::move(l)); });
    return lines;
}

// The report of a remittance without its bills: its tax type's titles, its
// number and date.
lh::report::RemittalJob jobHead(lh::db::Connection& db, qint64 taxTypeId, qint64 remittanceNumber, const QDate& printingDate)
{
    lh::report::RemittalJob job;
    if (auto r = db.row("Select t.Type, t.ReportTitle, g.ReportLine1, g.ReportLine2 From TaxTypes t "
                        "Left Join TaxGroups g On g.ID=t.TaxGroupID Where t.ID=?",
                        {taxTypeId})) {
        job.taxType = text(r->value(0));
        job.reportTitle = text(r->value(1));
        job.reportLine1 = text(r->value(2));
        job.reportLine2 = text(r->value(3));
    }
    job.remittanceNumber = remittanceNumber;
    job.printingDate = printingDate;
    return job;
}

// A line of a print or a reprint read straight into the report's bill, the
// index-th of the report: the columns of lineOf the report prints, no line
// made between (its tax type is the report's own).
void readBill(const lh::db::Statement& st, int index, lh::report::RemittalBill& b, StoredDates& dates)
{
    b.id = wholeAt(st, 0);
    b.reportPage = RemittalPageOf(index);
    readPrinted(st, b, [&dates](const lh::db::Statement& row, int i) { return dates.at(row, i); });
}

} // namespace

// ---- the filter ------------------------------------------------------------------

RemittanceFilterOutcome MakeRemittanceFilter(lh::db::Connection& db, const RemittanceCriteria& c)
{
    RemittanceFilterOutcome out;
    if (c.taxTypeId <= 0) {
        out.status = RemittanceFilterOutcome::NoTaxType;
        return out;
    }
    if (c.fiscalYear <= 0) {
        out.status = RemittanceFilterOutcome::NoFiscalYear;
        return out;
    }
    RemittanceFilter& f = out.filter;
    // Not closed, on no accepted remittance (a print not accepted holds
    // nothing), and paid, or pending too when uncleared payments may go.
    const detail::BillStates bill("a");
    f.condition = bill.notClosed() + " And " + bill.notHeld() + " And " +
                  (c.allowUncleared ? bill.paidOrPending() : bill.paid());
    f.condition += " And a.TaxTypeID=? And a.FiscalYear=? ";
    f.params << c.taxTypeId << c.fiscalYear;
    if (c.kind == BillKind::NormalOnly)
        f.condition += "And coalesce(a.InterimID,0)<1 ";
    else if (c.kind == BillKind::InterimOnly)
        f.condition += "And a.InterimID>0 ";

    // A district the selection names that cannot be looked up refuses the
    // whole selection: a remittance never leaves a district out unseen.
    const DistrictFilter districts = ReadDistrictFilter(db, c.districts);
    if (!districts.ignored.isEmpty()) {
        const QString& refused = districts.ignored.first();
        out.status = districts.notNumbers.contains(refused) ? RemittanceFilterOutcome::BadDistrict
                                                            : RemittanceFilterOutcome::UnknownDistrict;
        out.district = refused;
        out.filter = {};
        return out;
    }
    if (districts.everyDistrict)
        return out;
    f.condition += "And " + districts.condition("a.ParID") + " ";
    f.params << districts.params();
    f.prefixes = districts.prefixes;
    return out;
}

// ---- lists -----------------------------------------------------------------------

QString PaidInPeriod(const QVariant& discountTaken, const QVariant& penaltyGiven)
{
    return paidInPeriodOf(flag(discountTaken), flag(penaltyGiven));
}

namespace {

const lh::db::SqlText& lineOfBill()
{
    static const lh::db::SqlText sql = lineSelect(kBills) + "Where a.ID=?";
    return sql;
}

const lh::db::SqlText& linesOfBills()
{
    static const lh::db::SqlText sql = lineSelect(kBills) + "Where a.ID In (Select value From json_each(?))";
    return sql;
}

} // namespace

std::optional<RemittanceLine> ReadRemittanceLine(lh::db::Connection& db, qint64 billId)
{
    const auto r = db.row(lineOfBill(), {billId});
    if (!r)
        return std::nullopt;
    return lineOf(*r);
}

std::optional<RemittanceLine> RemittanceLinePages::line(lh::db::Connection& db, int row, int rows, const BillOfRow& billOf, int shown)
{
    if (row < 0 || row >= rows)
        return std::nullopt;
    if (const auto it = lines_.constFind(row); it != lines_.constEnd())
        return *it;
    if (lines_.size() >= kMaxLines)
        lines_.clear();
    if (!readOne_.isUsable() || !readMany_.isUsable() || !readOn_.isSameConnection(db)) {
        readOne_ = db.prepare(lineOfBill());
        readMany_ = db.prepare(linesOfBills());
        readOn_ = db;
    }
    // This row and the rows shown below it up to the first one read before.
    QList<qint64> ids{billOf(row)};
    for (int r = row + 1; r < std::min(rows, row + shown) && !lines_.contains(r); ++r)
        ids << billOf(r);
    // Each bill with the rows (0, 1, ... from `row`) that show it, by bill:
    // a line read goes to its rows as it is read, none copied between.
    std::vector<std::pair<qint64, int>> rowsOf;
    rowsOf.reserve(size_t(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        rowsOf.emplace_back(ids.at(i), i);
    std::sort(rowsOf.begin(), rowsOf.end());
    lh::db::Statement& st = ids.size() == 1 ? readOne_ : readMany_;
    st.reset();
    st.bind(1, ids.size() == 1 ? QVariant(ids.first()) : QVariant(idList(ids)));
    while (st.step()) {
        RemittanceLine l = lineOf(st);
        const auto [from, to] = std::equal_range(rowsOf.begin(), rowsOf.end(), std::pair<qint64, int>{l.billId, -1},
                                                 [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = from; it != to; ++it) {
            if (std::next(it) == to)
                lines_.emplace(row + it->second, std::move(l));
            else
                lines_.emplace(row + it->second, l);
        }
    }
    st.reset();
    ++readsMade_;
    // A bill no longer on file: its rows show no line.
    for (int i = 0; i < ids.size(); ++i)
        if (!lines_.contains(row + i))
            lines_.insert(row + i, std::nullopt);
    linesRead_ += int(ids.size());
    return lines_.value(row);
}

// ---- texts -----------------------------------------------------------------------

QString RefusalText(const RemittanceFilterOutcome::Status status, const QString& district)
{
    switch (status) {
    case RemittanceFilterOutcome::Ready:
        return {};
    case RemittanceFilterOutcome::NoTaxType:
        return QStringLiteral("You must First Select a Valid Tax Group.");
    case RemittanceFilterOutcome::NoFiscalYear:
        return QStringLiteral("There is no fiscal year with bills left to remit.");
    case RemittanceFilterOutcome::BadDistrict:
        return QStringLiteral("The district \"%1\" is not a district number. Choose the districts again.").arg(district);
    case RemittanceFilterOutcome::UnknownDistrict:
        return QStringLiteral("District %1 is not in the list of districts, so its parcels cannot be found. "
                              "Choose the districts again.")
            .arg(district);
    }
    return {};
}

QString RefusalText(const RemittanceBuildOutcome& outcome) { return RefusalText(outcome.status, outcome.district); }

QString RefusalText(const RemittancePrintOutcome& outcome)
{
    switch (outcome.status) {
    case RemittancePrintOutcome::Printed:
        return {};
    case RemittancePrintOutcome::NotBuilt:
        return QStringLiteral("Build the remittance before printing it.");
    case RemittancePrintOutcome::NothingMarked:
        return QStringLiteral("Select the bills to remit before printing.");
    case RemittancePrintOutcome::ListChanged:
        return QStringLiteral("%1 of the selected bills changed since the list was built (paid back out, remitted or "
                              "changed elsewhere) and were taken off the list. Check the selection and print again.")
            .arg(outcome.dropped);
    }
    return {};
}

QString RefusalText(const RemittanceAcceptOutcome& outcome)
{
    switch (outcome.status) {
    case RemittanceAcceptOutcome::Accepted:
    case RemittanceAcceptOutcome::AlreadyAccepted:
        return {};
    case RemittanceAcceptOutcome::NotPrinted:
        return QStringLiteral("Print the remittance before accepting it.");
    case RemittanceAcceptOutcome::BillsChanged:
        return QStringLiteral("The bills changed since printing, print again.\r\n\r\n"
                              "%1 of the printed bills were paid back out, remitted or changed elsewhere since the "
                              "report was printed. Nothing was remitted.")
            .arg(outcome.changedBills.size());
    }
    return {};
}

// ---- the builder -----------------------------------------------------------------

RemittanceBuilder::RemittanceBuilder(lh::db::Connection db) : db_(std::move(db)) {}

// The bills a print leaves marked stay marked: the lock goes with this
// object, so the next Reset, Print or Accept anywhere frees them.
RemittanceBuilder::~RemittanceBuilder() = default;

// The builders that have a print standing, across workstations and
// processes, hold the mark "-remittance" beside the database.
lh::db::WorkMark& RemittanceBuilder::presence()
{
    if (!presence_)
        presence_ = std::make_unique<lh::db::WorkMark>(db_.path(), QStringLiteral("-remittance"));
    return *presence_;
}

void RemittanceBuilder::holdPrint(bool on) { presence().hold(on); }

namespace {

// The -1 marks that no print of this connection's builder holds, found
// through the bills' RemittalID index.
const lh::db::SqlText kStaleMarks = "From AssessedValues Where " + detail::BillStates().printed() +
                            " And ID Not In (Select AssessedValuesID From TempRemittalPrint)";

} // namespace

// When no other builder has a print standing, every -1 mark but those of
// this builder's own print was left by a builder that is gone.
bool RemittanceBuilder::staleMarksStand()
{
    if (presence().othersHold())
        return false;
    return db_.row("Select 1 " + kStaleMarks + " Limit 1").has_value();
}

// Inside a transaction: frees the marks staleMarksStand finds.
int RemittanceBuilder::freeStaleMarks()
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::FreeStaleMarks);
    if (presence().othersHold())
        return 0;
    lh::db::ComparedAgain(db_, "no other builder's print");
    return int(db_.execute("Update AssessedValues Set RemittalID=0, ReportPage=0 Where ID In (Select ID " + kStaleMarks + ")"));
}

lh::db::SqlText RemittanceBuilder::ListSource()
{
    return "Select * From TempRemittals Order By ID";
}

void RemittanceBuilder::clearList()
{
    list_.clear();
    keys_.clear();
    rowOf_.clear();
    lastRow_ = -1;
    lines_.clear();
    postedSpan_ = {kNoPosting, kNoPosting};
    totals_ = {};
}

// Reads the list from the work table, in report order (the order of its
// rows), with each bill's amount paid and posting time as the table holds
// them (read from the bill by Refresh). A long read: the values are taken
// as stored, the amounts as a money column reads them (currencyAt, in
// the program rather than through an SQL function called on each row).
// `rows`: about as many rows as the list will hold, room made for them.
void RemittanceBuilder::loadList(qsizetype rows)
{
    clearList();
    list_.reserve(rows);
    keys_.reserve(rows);
    lh::db::Statement st = db_.prepare(
        "Select AssessedValuesID, coalesce(Selected,0)<>0, AmountPaid, DatePosted, ID From TempRemittals Order By ID");
    qint64 listedUnits = 0, markedUnits = 0;
    while (st.step()) {
        Listed l;
        l.id = st.integerAt(0);
        l.marked = st.integerAt(1) != 0;
        l.units = currencyAt(st, 2).units();
        if (const std::optional<QByteArrayView> posted = st.textAt(3)) {
            if (const std::optional<qint64> key = postedKey(*posted)) {
                l.posted = *key;
                if (postedSpan_.first == kNoPosting || l.posted < postedSpan_.first)
                    postedSpan_.first = l.posted;
                if (postedSpan_.second == kNoPosting || l.posted > postedSpan_.second)
                    postedSpan_.second = l.posted;
            }
        }
        list_.append(l);
        keys_.append(st.integerAt(4));
        listedUnits += l.units;
        if (l.marked) {
            ++totals_.marked;
            markedUnits += l.units;
        }
    }
    totals_.listed = int(list_.size());
    totals_.listedPaid = lh::Currency::fromUnits(listedUnits);
    totals_.markedPaid = lh::Currency::fromUnits(markedUnits);
}

RemittanceBuildOutcome RemittanceBuilder::Build(const RemittanceCriteria& criteria)
{
    dropList(false);
    acceptedId_ = 0;
    RemittanceBuildOutcome out;
    RemittanceFilterOutcome f = MakeRemittanceFilter(db_, criteria);
    out.status = f.status;
    out.district = f.district;
    if (f.status != RemittanceFilterOutcome::Ready)
        return out;
    criteria_ = criteria;
    filter_ = f.filter;
    built_ = true;
    Refresh();
    out.count = Count();
    return out;
}

int RemittanceBuilder::Refresh() { return refreshList(true); }

int RemittanceBuilder::refreshList(bool join)
{
    if (!built_)
        return 0;
    CreateWorkTables(db_);
    int dropped = 0;
    // The list in memory is read again only when its table changed: a list
    // that stands as it was keeps its rows, marks and totals.
    bool changed = list_.isEmpty();
    // Whether a row now stands out of report order (its receipt number or
    // parcel changed, or a bill joined before the end of the list).
    bool outOfOrder = false;
    if (!list_.isEmpty()) {
        // Each listed bill is read once, with its payment, in the list's own
        // order (its rows as they lie, each bill found by its identifier):
        // a bill that no longer qualifies leaves the list with its mark, and
        // one whose receipt number, parcel, amount paid, payment or posting
        // date changed is read again. Only those rows come back, and what is
        // done with them does not depend on their order. (Taken in the
        // order the bills lie in the file, through the list's index by
        // bill, each row of the list was looked up again, and the file's
        // pages read were as many: the refresh's other reads pass them
        // through the page cache either way.)
        lh::db::Statement st = db_.prepare(
            "Select t.ID, coalesce(t.Selected,0), a.ID Is Null, t.ReceiptNumber Is Not a.ReceiptNumber "
            "Or t.ParID Is Not a.ParID From TempRemittals t Left Join AssessedValues a "
            "On a.ID=t.AssessedValuesID And " +
            filter_.condition +
            "Left Join Payments p On p.ID=a.PaymentID Where a.ID Is Null Or t.ReceiptNumber Is Not a.ReceiptNumber "
            "Or t.ParID Is Not a.ParID Or t.AmountPaid Is Not a.AmountPaid Or t.PaymentID Is Not a.PaymentID "
            "Or t.DatePosted Is Not p.DatePosted");
        st.bindAll(filter_.params);
        QList<qint64> gone, reread;
        while (st.step()) {
            if (flag(st.value(2))) {
                gone << whole(st.value(0));
                dropped += flag(st.value(1)) ? 1 : 0;
            } else {
                reread << whole(st.value(0));
                outOfOrder = outOfOrder || flag(st.value(3));
            }
        }
        if (!gone.isEmpty())
            db_.execute("Delete From TempRemittals Where ID In (Select value From json_each(?))", {idList(gone)});
        if (!reread.isEmpty())
            // One table after From: with a join there, the engine reads every
            // column of the joined tables for the update, bill states among
            // them (the test programs' check of every statement sees that).
            db_.execute("Update TempRemittals Set ReceiptNumber=a.ReceiptNumber, ParID=a.ParID, AmountPaid=a.AmountPaid, "
                        "PaymentID=a.PaymentID, DatePosted=(Select p.DatePosted From Payments p Where p.ID=a.PaymentID) "
                        "From AssessedValues a Where TempRemittals.ID In (Select value From json_each(?)) "
                        "And a.ID=TempRemittals.AssessedValuesID",
                        {idList(reread)});
        changed = !gone.isEmpty() || !reread.isEmpty();
    }
    qint64 joined = 0;
    if (join || dropped > 0 || list_.isEmpty()) {
        // In report order, after the rows listed (a new list needs no test
        // against the bills already listed). The bills that join usually
        // follow the list's last (receipts are numbered as payments come);
        // when the first of them does not, the rows are numbered again.
        const qint64 last = list_.isEmpty() ? 0 : whole(db_.value("Select coalesce(Max(ID),0) From TempRemittals"));
        // The list's TaxTypeID stays empty: every row has the list's one tax
        // type (the filter's), and nothing reads it from the row.
        joined =
            db_.execute("Insert Into TempRemittals (AssessedValuesID, ReceiptNumber, ParID, Selected, AmountPaid, "
                        "PaymentID, DatePosted) Select a.ID, a.ReceiptNumber, a.ParID, 0, a.AmountPaid, "
                        "a.PaymentID, p.DatePosted From AssessedValues a Left Join Payments p On p.ID=a.PaymentID Where " +
                            filter_.condition +
                            (list_.isEmpty() ? lh::db::SqlText() : lh::db::SqlText("And a.ID Not In (Select AssessedValuesID From TempRemittals) ")) +
                            "Order By a.ReceiptNumber, a.ParID, a.ID",
                        filter_.params);
        if (joined > 0 && last > 0)
            outOfOrder = outOfOrder || whole(db_.value("Select ID From TempRemittals Where ID=?1 Or ID=(Select Min(ID) From "
                                                       "TempRemittals Where ID>?1) Order By ReceiptNumber, ParID, "
                                                       "AssessedValuesID Limit 1",
                                                       {last})) != last;
        changed = changed || joined > 0;
    }
    if (outOfOrder)
        renumberList();
    if (changed)
        loadList(list_.size() + joined);
    else
        lines_.clear(); // the lines shown are read again from the bills
    return dropped;
}

// Each row gets a new identifier above the highest, in report order.
void RemittanceBuilder::renumberList()
{
    db_.execute("Update TempRemittals Set ID=o.Line+o.Top From (Select ID As Old, row_number() Over (Order By "
                "ReceiptNumber, ParID, AssessedValuesID) As Line, Max(ID) Over () As Top From TempRemittals) o "
                "Where o.Old=TempRemittals.ID");
}

int RemittanceBuilder::rowOf(qint64 billId, int row) const
{
    if (row >= 0 && row < list_.size() && list_.at(row).id == billId)
        return row;
    // A caller going down the list asks for the row after the last one
    // found (or that one again): taken when it holds the bill.
    for (const int next : {lastRow_ + 1, lastRow_})
        if (next >= 0 && next < list_.size() && list_.at(next).id == billId)
            return lastRow_ = next;
    if (rowOf_.isEmpty() && !list_.isEmpty()) {
        rowOf_.reserve(list_.size());
        for (int r = 0; r < list_.size(); ++r)
            rowOf_.insert(list_.at(r).id, r);
    }
    row = rowOf_.value(billId, -1);
    if (row >= 0)
        lastRow_ = row;
    return row;
}

std::optional<RemittanceLine> RemittanceBuilder::ListedLine(qint64 billId, int shown, int row)
{
    row = rowOf(billId, row);
    if (row < 0)
        return std::nullopt;
    return lines_.line(db_, row, Count(), [this](int r) { return list_.at(r).id; }, shown);
}

bool RemittanceBuilder::IsMarked(qint64 billId) const
{
    const int row = rowOf(billId);
    return row >= 0 && list_.at(row).marked;
}

bool RemittanceBuilder::noteMark(int row, bool on)
{
    Listed& l = list_[row];
    if (l.marked == on)
        return false;
    l.marked = on;
    const int sign = on ? 1 : -1;
    totals_.marked += sign;
    totals_.markedPaid = on ? totals_.markedPaid + lh::Currency::fromUnits(l.units)
                            : totals_.markedPaid - lh::Currency::fromUnits(l.units);
    return true;
}

void RemittanceBuilder::SetMarked(qint64 billId, bool on, int row)
{
    row = rowOf(billId, row);
    if (!built_ || row < 0)
        return;
    db_.execute("Update TempRemittals Set Selected=? Where AssessedValuesID=?", {on, billId});
    noteMark(row, on);
}

int RemittanceBuilder::MarkAll(bool on)
{
    if (!built_)
        return 0;
    int changed = 0;
    for (Listed& l : list_) {
        changed += l.marked != on ? 1 : 0;
        l.marked = on;
    }
    if (changed > 0)
        db_.execute("Update TempRemittals Set Selected=?", {on});
    // Every listed bill marked or none: the totals of the marks are those
    // of the list, or nothing.
    totals_.marked = on ? totals_.listed : 0;
    totals_.markedPaid = on ? totals_.listedPaid : lh::Currency();
    return changed;
}

// The range is found in the copy of the list and the table's rows are
// written with the same test, so the two stay alike: the posting times,
// each in the file's one stored form (or Null), compare as their texts do.
int RemittanceBuilder::MarkRange(const QDate& start, const QDate& end, bool on)
{
    if (!built_ || !start.isValid() || !end.isValid())
        return 0;
    const QVariantList params{on, midnight(start), midnight(end)};
    const lh::db::SqlText inRange = "+DatePosted>=?2 And +DatePosted<=?3";
    const std::optional<qint64> from = postedKey(midnight(start)), to = postedKey(midnight(end));
    if (!from || !to)
        return 0; // a day outside the years the stored form writes: no posting lies there
    int changed = 0;
    // The marks changed and their amounts, added to the totals once.
    qint64 units = 0;
    for (Listed& l : list_) {
        if (l.posted == kNoPosting || l.posted < *from || l.posted > *to || l.marked == on)
            continue;
        if (__builtin_add_overflow(units, l.units, &units))
            throw lh::Error::overflow(); // as the totals' own sum refuses it
        l.marked = on;
        ++changed;
    }
    totals_.marked += on ? changed : -changed;
    totals_.markedPaid = on ? totals_.markedPaid + lh::Currency::fromUnits(units) : totals_.markedPaid - lh::Currency::fromUnits(units);
    if (changed > 0)
        db_.execute("Update TempRemittals Set Selected=?1 Where " + inRange, params);
    return changed;
}

std::pair<QDate, QDate> RemittanceBuilder::PostingDateSpan() const
{
    const auto dateOf = [](qint64 posted) { return posted == kNoPosting ? QDate() : dateOfKey(posted); };
    if (!built_)
        return {};
    return {dateOf(postedSpan_.first), dateOf(postedSpan_.second)};
}

// Frees the bills of this builder's print standing that are not marked now
// (all of them with everything): RemittalID -1 back to 0, ReportPage 0, and
// forgets them. A print of a builder of this connection that is gone is
// forgotten (its marks are left to freeStaleMarks). The bills are taken in
// the order they lie in the file (their identifiers), not in the order of
// the RemittalID index, whose printed bills follow their receipts.
void RemittanceBuilder::clearPrinted(bool everything)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::ClearPrinted);
    if (printed_) {
        lh::db::ComparedAgain(db_, "BillStates::printed"); // the statement's own condition
        db_.execute("Update AssessedValues Not Indexed Set RemittalID=0, ReportPage=0 Where ID In (Select AssessedValuesID "
                    "From TempRemittalPrint" +
                    (everything ? lh::db::SqlText()
                                : lh::db::SqlText(" Where AssessedValuesID Not In (Select AssessedValuesID From TempRemittals "
                                                  "Where coalesce(Selected,0)<>0)")) +
                    ") And " + detail::BillStates().printed());
    }
    db_.execute("Delete From TempRemittalPrint");
}

RemittancePrintOutcome RemittanceBuilder::Print(const QDate& printingDate)
{
    RemittancePrintOutcome out;
    if (!built_) {
        out.status = RemittancePrintOutcome::NotBuilt;
        return out;
    }
    CreateWorkTables(db_);
    // Seen by the others before its marks are.
    holdPrint(true);
    struct Release {
        RemittanceBuilder* b;
        ~Release()
        {
            if (!b->printed_)
                b->holdPrint(false);
        }
    } release{this};
    // The marked bills as the list has them are read once, with their
    // lines, and printed when every one of them still qualifies and is the
    // bill listed (its payment, receipt number and amount paid): the common
    // case, in which the list stands as the clerk saw it. Else the list is
    // brought up to date first, as Refresh does.
    if (totals_.marked > 0) {
        lh::db::Transaction tx(db_);
        if (auto printed = printMarked(printingDate, true)) {
            tx.commit();
            printed_ = std::move(printed->second);
            return std::move(printed->first);
        }
        tx.rollback(); // a marked bill changed: nothing of this try stays
    }
    lh::db::Transaction tx(db_);
    // The listed bills as they stand now (bills that have come to qualify
    // since join the list when it changed, else at its next refresh).
    out.dropped = refreshList(false);
    if (out.dropped > 0) {
        tx.commit(); // the list's own refresh; nothing printed
        out.status = RemittancePrintOutcome::ListChanged;
        return out;
    }
    if (totals_.marked == 0) {
        tx.commit(); // the list's own refresh
        out.status = RemittancePrintOutcome::NothingMarked;
        return out;
    }
    auto printed = printMarked(printingDate, false);
    tx.commit();
    printed_ = std::move(printed->second);
    return std::move(printed->first);
}

// Inside Print's transaction: the print of the marked bills (all of them
// qualify, and the list holds each one's receipt number, parcel, amount
// paid and payment as the bill has them, after a refresh), numbered in
// report order, their lines read once in the order the bills lie in the
// file, and the marks written. With `asListed` each bill is checked as its
// line is read: nullopt when one no longer qualifies or is not the bill
// listed (the caller rolls back and refreshes the list), else the outcome
// and the print, which the caller keeps once the transaction is committed.
std::optional<std::pair<RemittancePrintOutcome, PrintedRemittance>> RemittanceBuilder::printMarked(const QDate& printingDate,
                                                                                                    bool asListed)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::PrintMarked);
    clearPrinted(false);
    // Beyond the fewest statements a print needs (remittance_bench's floor,
    // levyhall/engine/bench/remittancefloor.h, which reads the same bills
    // the same way), a print does two things of its own, kept on purpose:
    // it copies the marked bills into the print's own table, which Accept
    // and Cancel take and which stays as printed while the list is refreshed
    // (0.1-0.25 s at 90,000 bills), and it makes every line of the report a
    // bill of the job, held for the preview's later pages and the printer
    // (some 25 MB at 90,000 bills, a third of a second more than the floor,
    // which takes the first page's figures from its lines as they pass).
    db_.execute("Insert Into TempRemittalPrint (AssessedValuesID, AmountPaid, PaymentID, ReceiptNumber) "
                "Select AssessedValuesID, AmountPaid, PaymentID, ReceiptNumber From TempRemittals "
                "Where coalesce(Selected,0)<>0 Order By ID");
    // The lines, read in the order the bills lie in the file (the print's
    // bill index), each put at its line of the report.
    const int n = totals_.marked;
    RemittancePrintOutcome out;
    out.job = jobHead(db_, criteria_.taxTypeId, 0, printingDate);
    lh::report::RemittalJob& job = out.job;
    job.bills.resize(n);
    PrintedRemittance p;
    p.criteria = criteria_;
    p.billIds.resize(n);
    int read = 0;
    {
        // asListed: whether the bill still qualifies, and whether it is the
        // bill on the list, with the payment, receipt number and amount paid
        // listed (as Accept compares them), after the line.
        // Each asked in a Case, whose When stops at the first term that
        // decides it, as a Where does: a value of a result column has every
        // term of an And or an Or worked out (a flag's text reading too).
        const lh::db::SqlText check = ", Case When " + filter_.condition +
                                      "Then 1 Else 0 End, Case When q.AmountPaid Is Not a.AmountPaid Or q.PaymentID Is Not "
                                      "a.PaymentID Or q.ReceiptNumber Is Not a.ReceiptNumber Then 1 Else 0 End";
        lh::db::Statement st = db_.prepare(lineSelect(kPrintedBills, "q.ID" + (asListed ? check : lh::db::SqlText())) +
                                           "Order By q.AssessedValuesID");
        if (asListed)
            st.bindAll(filter_.params);
        StoredDates dates;
        while (st.step()) {
            if (asListed && (st.integerAt(kLineColumns + 1) == 0 || st.integerAt(kLineColumns + 2) != 0))
                return std::nullopt;
            const qint64 at = wholeAt(st, kLineColumns) - 1;
            if (at < 0 || at >= n || job.bills.at(at).id != 0)
                throw lh::Error(3197, QStringLiteral("Remittance"),
                                QStringLiteral("A bill of the remittance changed while it was being printed."));
            lh::report::RemittalBill& b = job.bills[at];
            readBill(st, int(at), b, dates);
            p.billIds[at] = b.id;
            p.total += b.amountPaid;
            ++read;
        }
    }
    if (read != n) {
        if (asListed)
            return std::nullopt; // a marked bill is gone
        throw lh::Error(3197, QStringLiteral("Remittance"),
                        QStringLiteral("A bill of the remittance changed while it was being printed."));
    }
    lh::db::ComparedAgain(db_, "the listed bills read again");
    freeStaleMarks();
    // The marks, in the order the bills lie in the file (each page of bills
    // is written once), each with the page of its line.
    const qint64 marked = db_.execute("Update AssessedValues Set RemittalID=-1, ReportPage=2+(q.ID-1)/? From "
                                      "(Select AssessedValuesID, ID From TempRemittalPrint Order By AssessedValuesID) q "
                                      "Where q.AssessedValuesID=AssessedValues.ID And " +
                                          detail::BillStates().notHeld(),
                                      {kRemittalBillsPerPage});
    if (marked != p.count())
        throw lh::Error(3197, QStringLiteral("Remittance"),
                        QStringLiteral("A bill of the remittance changed while it was being printed."));
    return std::pair{std::move(out), std::move(p)};
}

RemittanceAcceptOutcome RemittanceBuilder::Accept(const QDate& date)
{
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::RemittanceAccept);
    RemittanceAcceptOutcome out;
    if (!printed_) {
        out.status = acceptedId_ > 0 ? RemittanceAcceptOutcome::AlreadyAccepted : RemittanceAcceptOutcome::NotPrinted;
        out.remittalId = acceptedId_;
        return out;
    }
    const PrintedRemittance p = *printed_;
    // A printed bill is remitted when it still qualifies and is the bill on
    // the paper: the payment, receipt number and amount paid printed. The
    // amounts are compared as the program reads money (MoneyUnits, no
    // amount as 0), so a peer that wrote the same amount in
    // another stored form does not stop the remittance: two calls a bill,
    // which make this UPDATE a tenth to a fifth longer than remittance_bench's
    // floor, which compares the stored values as they lie.
    const lh::db::SqlText asPrinted =
        "coalesce(MoneyUnits(a.AmountPaid),0)=coalesce(MoneyUnits(q.AmountPaid),0) And coalesce(a.PaymentID,0)="
        "coalesce(q.PaymentID,0) And coalesce(a.ReceiptNumber,0)=coalesce(q.ReceiptNumber,0)";
    lh::db::Transaction tx(db_);
    const auto held = db_.row("Select Count(*), SumMoney(AmountPaid) From TempRemittalPrint");
    if (!held || whole(held->value(0)) != p.count() || held->currency(1) != p.total)
        throw lh::Error(3197, QStringLiteral("Remittance"),
                        QStringLiteral("The printed remittance is no longer at hand; print it again."));
    lh::db::ComparedAgain(db_, "BillsChanged"); // with each bill's own condition in the update below
    const qint64 remittalId = db_.insert("Insert Into Remittals ([Date], TaxTypeID) Values (?,?)",
                                         {midnight(date), p.criteria.taxTypeId});
    // The printed bills remitted in the order they lie in the file (each
    // found by its identifier), each page of bills read and written once;
    // when one of them is not, the marks are taken back and nothing is
    // written.
    qint64 marked = 0;
    {
        lh::db::Transaction remit(db_);
        marked = db_.execute("Update AssessedValues As a Not Indexed Set Remitted=1, RemittalID=? From (Select AssessedValuesID, "
                             "AmountPaid, PaymentID, ReceiptNumber From TempRemittalPrint Order By AssessedValuesID) q "
                             "Where q.AssessedValuesID=a.ID And " +
                                 filter_.condition + "And " + asPrinted,
                             QVariantList{remittalId} + filter_.params);
        if (marked == p.count())
            remit.commit();
    }
    if (marked != p.count()) {
        // The printed bills that no longer qualify, or are not the bill on
        // the paper (read in the order the bills lie in the file; told in
        // report order).
        lh::db::Statement st = db_.prepare(
            "Select q.ID, q.AssessedValuesID From TempRemittalPrint q Left Join AssessedValues a "
            "On a.ID=q.AssessedValuesID And " +
            filter_.condition + "Where a.ID Is Null Or Not (" + asPrinted +
            ") Order By q.AssessedValuesID");
        st.bindAll(filter_.params);
        QList<std::pair<qint64, qint64>> changed; // line, bill
        while (st.step())
            changed.append({whole(st.value(0)), whole(st.value(1))});
        std::sort(changed.begin(), changed.end());
        for (const auto& [line, bill] : changed)
            out.changedBills << bill;
        tx.rollback();
        if (out.changedBills.isEmpty())
            throw lh::Error(3197, QStringLiteral("Remittance"),
                            QStringLiteral("The bills of the remittance changed while it was being accepted."));
        out.status = RemittanceAcceptOutcome::BillsChanged;
        return out;
    }
    db_.execute("Delete From TempRemittalPrint");
    freeStaleMarks();
    tx.commit();

    acceptedId_ = remittalId;
    printed_.reset();
    holdPrint(false);
    built_ = false;
    criteria_ = {};
    filter_ = {};
    out.remittalId = remittalId;
    out.count = p.count();
    out.total = p.total;
    db_.execute("Delete From TempRemittals");
    clearList();
    return out;
}

void RemittanceBuilder::Reset() { dropList(true); }

// Frees this builder's printed bills and, with freeStale, the -1 marks of
// builders that are gone, and empties the list. Nothing is written to the
// file when there is nothing to free: opening the builder screen makes
// no other workstation wait.
void RemittanceBuilder::dropList(bool freeStale)
{
    CreateWorkTables(db_);
    if (!printed_)
        clearPrinted(true); // forgets a print of a builder gone before this one
    if (printed_ || (freeStale && staleMarksStand())) {
        lh::db::Transaction tx(db_);
        clearPrinted(true);
        if (freeStale)
            freeStaleMarks();
        tx.commit();
        printed_.reset();
        holdPrint(false);
    }
    built_ = false;
    criteria_ = {};
    filter_ = {};
    db_.execute("Delete From TempRemittals");
    clearList();
}

// ---- accepted remittances ------------------------------------------------------------

std::optional<RemittanceSummary> ReadRemittance(lh::db::Connection& db, qint64 remittalId)
{
    const auto r = db.row("Select r.ID, r.[Date], r.TaxTypeID, t.Type From Remittals r "
                          "Left Join TaxTypes t On t.ID=r.TaxTypeID Where r.ID=?",
                          {remittalId});
    if (!r)
        return std::nullopt;
    RemittanceSummary s;
    s.id = whole(r->value(0));
    s.date = r->date(1).value_or(QDateTime());
    s.taxTypeId = whole(r->value(2));
    s.taxType = text(r->value(3));
    const auto sums = db.row("Select Count(*), SumMoney(a.AmountPaid) From AssessedValues a Where " +
                                 detail::BillStates("a").onRemittance(),
                             {remittalId});
    s.count = int(whole(sums->value(0)));
    s.total = sums->currency(1);
    return s;
}

QList<RemittanceLine> ReadRemittanceLines(lh::db::Connection& db, qint64 remittalId)
{
    return readLines(db, kBills, "Where " + detail::BillStates("a").onRemittance() + kLineOrder, {remittalId});
}

lh::db::Sql RemittanceBillsSource(qint64 remittalId)
{
    return lh::db::Sql("Select * From AssessedValues Where " + detail::BillStates().onRemittance() +
                           " Order By ReceiptNumber, ParID, ID",
                       {remittalId});
}

std::optional<lh::report::RemittalJob> RemittalReprintJob(lh::db::Connection& db, qint64 remittalId)
{
    const auto s = ReadRemittance(db, remittalId);
    if (!s || remittalId <= 0)
        return std::nullopt;
    lh::report::RemittalJob job = jobHead(db, s->taxTypeId, s->id, s->date.date());
    job.bills.reserve(s->count);
    // Read as Print reads its lines, in report order.
    lh::db::Statement st =
        db.prepare(lineSelect(kBills) + "Where " + detail::BillStates("a").onRemittance() + kLineOrder);
    st.bindAll({remittalId});
    StoredDates dates;
    while (st.step()) {
        job.bills.emplace_back();
        readBill(st, int(job.bills.size()) - 1, job.bills.last(), dates);
    }
    return job;
}

} // namespace lh::engine
