#pragma once
// The four printed reports laid out from their typed jobs (jobs/jobs.h). A
// screen fills the job of its report (parameters and rows, in the order
// they print) and hands it to the report engine (engine.h):
//
//   lh::report::BankDepositJob job;
//   job.bankName = lh::GetSetting(LevyhallTitle(), lh::stored::BankName);
//   job.checks = ...;                                   // in check identifier order
//   job.cash = cash;
//   CR1()->Preview(job);                                // the preview window
//   lh::report::WritePdf(job, "/tmp/deposit.pdf");      // or straight to a file
//
// Every figure a report prints beyond the rows (counts, totals, subtotals,
// splits) is added up here from the rows the job carries, so what is printed
// always agrees with the rows listed. Texts are printed as they stand. A
// job whose printingDate is empty is printed with today's date
// (lh::appClock()).

#include "platform/report/document.h"
#include "platform/report/jobs/jobs.h"

#include <QString>

namespace lh::report {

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
