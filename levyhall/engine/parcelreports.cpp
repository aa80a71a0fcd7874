/*
 * Builds the paid and unpaid parcel report jobs for one tax type and fiscal year, each read from
 * AssessedValues with a single prepared query. Both builders fill the job header from TaxTypes
 * through readTaxType. They then paste fixed SQL fragments into the query: the current-owner
 * subquery, the chosen order and BillStates conditions. The tax type and year are bound as
 * parameters. Rows are stepped into the job, and told is called before the first row and after
 * each appended row, so the progress callback can end the build with nullopt.
 */
#include "levyhall/engine/parcelreports.h"

#include "levyhall/engine/billstates_p.h"
#include "levyhall/engine/rowvalues_p.h"
#include "platform/runtime/clock.h"

namespace lh::engine {

namespace {

using detail::flag;
using detail::whole;

// The reports and their dialogs show texts without the blanks around them.
QString trimmed(const QVariant& v) { return detail::text(v).trimmed(); }

// The parcel's current owner: one value, so a bill is never listed twice.
const lh::db::SqlText kCurrentOwner = "(Select o.[Owner 1] From qCurrentOwners o Where o.PARID = a.PARID)";

// The tax type's name and report title.
template <class Job>
void readTaxType(lh::db::Connection& db, qint64 taxTypeId, Job& job)
{
    // A missing tax type leaves taxType and reportTitle at the job's defaults.
    if (const auto r = db.row("Select Type, ReportTitle From TaxTypes Where ID=?", {taxTypeId})) {
        job.taxType = trimmed(r->value(0));
        job.reportTitle = trimmed(r->value(1));
    }
}

// Tells the progress of the rows read, every 500 rows; false to stop.
bool told(const lh::report::ProgressCallback& progress, qsizetype rows)
{
    // With no callback, or a row count that is not a multiple of 500, the build goes on without a
    // call. Since 0 is a multiple, the callback hears counts 0, 500, 1000 and so on.
    if (!progress || rows % 500 != 0)
        return true;
    return progress(lh::report::Progress{lh::report::Progress::Reading, rows, 0});
}

} // namespace

// Fifty bills fill a page and the first page is 2. For example, index 0 to 49 gives 2, index 50
// gives 3 and index 120 gives 4.
int PaidParcelsPageOf(int index) { return 2 + index / 50; }

std::optional<lh::report::PaidParcelsJob> MakePaidParcelsJob(lh::db::Connection& db, qint64 taxTypeId, int fiscalYear,
                                                             lh::report::PaidParcelsOrder order, const QDate& printingDate,
                                                             const lh::report::ProgressCallback& progress)
{
    using lh::report::PaidParcelRow;
    lh::report::PaidParcelsJob job;
    job.fiscalYear = fiscalYear;
    job.order = order;
    job.printingDate = printingDate;
    readTaxType(db, taxTypeId, job);

    // PARID and then ID break ties, so rows with the same receipt number come out in a fixed
    // order.
    const lh::db::SqlText orderBy = order == lh::report::PaidParcelsOrder::ReceiptNumber ? lh::db::SqlText("a.ReceiptNumber, a.PARID, a.ID")
                                                                                        : lh::db::SqlText("a.PARID, a.ID");
    // Each bill in one state: remitted, else pending, else paid.
    const detail::BillStates bill("a");
    // The arg order sets the placeholders: %3 is remitted, %4 pending and %5 holdingRemittance.
    // The select lists %3, %5, %4, so column 8 is remitted, column 9 is the remittance held and
    // column 10 is pending.
    lh::db::Statement r = db.prepare(
        lh::db::SqlText("Select a.PARID, %1, a.ReceiptNumber, p.DatePosted, a.[Tax Amount], a.AmountPaid, "
                        "       a.DiscountTaken, a.PenaltyGiven, %3, %5, %4 "
                       "From AssessedValues a Left Join Payments p On p.ID = a.PaymentID "
                       "Where a.AmountPaid>0 And a.TaxTypeID=? And a.FiscalYear=? And coalesce(a.Interim,0)=0 "
                       "Order By %2")
            .arg(kCurrentOwner, orderBy, bill.remitted(), bill.pending(), bill.holdingRemittance()));
    r.bindAll({taxTypeId, fiscalYear});
    if (!told(progress, 0))
        return std::nullopt;
    while (r.step()) {
        PaidParcelRow row;
        row.parcelId = trimmed(r.value(0));
        row.owner = trimmed(r.value(1));
        row.receiptNumber = whole(r.value(2));
        // A bill with no matching Payments row gets a NULL DatePosted through the left join, which
        // becomes an invalid QDateTime.
        row.postedDate = r.date(3).value_or(QDateTime());
        row.taxAmount = r.currency(4);
        row.amountPaid = r.currency(5);
        // When both flags are set, Discount is the one shown.
        row.period = flag(r.value(6))   ? QStringLiteral("Discount")
                     : flag(r.value(7)) ? QStringLiteral("Penalty")
                                        : QStringLiteral("Face");
        if (whole(r.value(8))) {
            row.status = PaidParcelRow::Remitted;
            row.remittanceNumber = whole(r.value(9));
        } else {
            row.status = whole(r.value(10)) ? PaidParcelRow::Pending : PaidParcelRow::Paid;
        }
        // The page comes from the row's position in the sorted result, so the same bill can land
        // on another page under the other order.
        row.reportPage = PaidParcelsPageOf(int(job.rows.size()));
        job.rows.append(row);
        if (!told(progress, job.rows.size()))
            return std::nullopt;
    }
    return job;
}

std::optional<lh::report::UnpaidParcelsJob> MakeUnpaidParcelsJob(lh::db::Connection& db, qint64 taxTypeId, int fiscalYear,
                                                                 lh::report::UnpaidParcelsOrder order, const QDate& printingDate,
                                                                 const lh::report::ProgressCallback& progress)
{
    lh::report::UnpaidParcelsJob job;
    job.fiscalYear = fiscalYear;
    job.order = order;
    job.printingDate = printingDate;
    readTaxType(db, taxTypeId, job);

    // The bare 2 orders by the second select column, which is the owner subquery.
    const lh::db::SqlText orderBy = order == lh::report::UnpaidParcelsOrder::OwnerName ? lh::db::SqlText("2, a.PARID, a.ID")
                                                                                        : lh::db::SqlText("a.PARID, a.ID");
    const detail::BillStates bill("a");
    lh::db::Statement r = db.prepare(
        lh::db::SqlText("Select a.PARID, %1, pc.Location, a.FiscalYear, a.Interim, a.[Tax Amount] "
                        "From AssessedValues a Left Join Parcels pc On pc.ParID = a.PARID "
                       "Where %3 And %4 And a.TaxTypeID=? And a.FiscalYear=? "
                       "Order By %2")
            .arg(kCurrentOwner, orderBy, bill.open(), bill.notClosed()));
    r.bindAll({taxTypeId, fiscalYear});
    if (!told(progress, 0))
        return std::nullopt;
    while (r.step()) {
        lh::report::UnpaidParcelRow row;
        row.parcelId = trimmed(r.value(0));
        row.owner = trimmed(r.value(1));
        row.location = trimmed(r.value(2));
        row.fiscalYear = int(whole(r.value(3)));
        // An interim bill is flagged on its row rather than left out.
        row.interim = flag(r.value(4));
        row.taxAmount = r.currency(5);
        job.rows.append(row);
        if (!told(progress, job.rows.size()))
            return std::nullopt;
    }
    return job;
}

} // namespace lh::engine
