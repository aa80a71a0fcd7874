#pragma once
// The paid and unpaid parcel reports of one tax type and fiscal year, as
// report jobs (platform/report/jobs/jobs.h) read from the database. Nothing
// is written: the paid report's pages are numbered in the job, so the
// shared marks of the bills (Selected, ReportPage), which a remittance
// being built on another workstation relies on, stay as they are.
//
//   auto job = MakePaidParcelsJob(db, taxTypeId, 2026, lh::report::PaidParcelsOrder::ParcelId, today);
//   CR1()->Preview(*job);
//
// Paid parcels: the ordinary bills (not interim) of the tax type and year
// with an amount paid above 0, whatever their state, in parcel-number order
// (then identifier) or receipt-number order (then parcel number and
// identifier); 50 to a page, the first page of bills numbered 2 as the
// remittance pages are. Status: Remitted (with the remittance number) when
// the bill is remitted, else Pending when its payment is pending, else Paid.
// The period is the one the bill was paid in: Discount when the discount
// was taken, Penalty when the penalty was given, else Face.
//
// Unpaid parcels: one row per open bill (not paid, not payment-pending, not
// closed) of the tax type and year, ordinary and interim, with the parcel's
// current owner only (the owner row of the latest effective date, then the
// highest identifier) and its location; in parcel-number order, or by owner
// name then parcel number (then identifier).
//
// Every value goes into the SQL as a bound parameter. A database error
// reaches the caller as lh::Error. `progress` hears of the rows read (every
// 500); when it returns false the report is given up: nullopt.

#include "platform/db/connection.h"
#include "platform/report/jobs/jobs.h"
#include "platform/report/jobs/progress.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace lh::engine {

// ---- the reports ---------------------------------------------------------------------

// The page of the index-th bill (from 0) of the paid report: 2, 2, ... 3.
int PaidParcelsPageOf(int index);

std::optional<lh::report::PaidParcelsJob> MakePaidParcelsJob(lh::db::Connection& db, qint64 taxTypeId, int fiscalYear,
                                                             lh::report::PaidParcelsOrder order, const QDate& printingDate,
                                                             const lh::report::ProgressCallback& progress = {});

std::optional<lh::report::UnpaidParcelsJob> MakeUnpaidParcelsJob(lh::db::Connection& db, qint64 taxTypeId, int fiscalYear,
                                                                 lh::report::UnpaidParcelsOrder order, const QDate& printingDate,
                                                                 const lh::report::ProgressCallback& progress = {});

} // namespace lh::engine
