#pragma once
// Rules on bills that several screens share: the paid state of a payment
// once its checks clear, the pay rate and pay period of a parcel's bill on a
// date, the cash on hand, and the page numbers of the bills selected for a
// remittance report.
//
//   float rate = GetPayRateForParcel(parid, taxTypeId, datePosted);   // 0.98f, 1.0f, 1.1f
//   QString period = GetPayPeriodName(parid, taxTypeId, datePosted);  // "Discount", "Face", "Penalty"
//   UpdatePaymentPaidStatus(checkId);          // after a check's cleared flag changed
//   lh::Currency cash = GetCashOnHand();
//   NumberRemittancePages();                   // after the remittance screen marked its bills
//
// Each routine works on the program's open database unless a connection is
// given, keeps no state and traps no errors: a database error reaches the
// caller as lh::Error. The two that write (UpdatePaymentPaidStatus,
// NumberRemittancePages) run in one BEGIN IMMEDIATE transaction that reads
// and writes together, so they land whole or not at all; inside a caller's
// transaction they become part of it.
//
// Pay windows. A bill points to one PaymentPeriods row with a discount, a
// face and a penalty window. A date lies in a window when start <= date <=
// end, compared as full date-times: both ends count, and a time of day after
// midnight of the end date lies after the window. A window with a Null start
// or end contains nothing. The windows are tried in the order discount, face,
// penalty; the first that contains the date decides.
//
// Which bill. The parcel may have several bills of the tax type (fiscal
// years, interim bills); one of them decides for all: the bill of the latest
// fiscal year, an ordinary bill before an interim one, then the oldest row.
// With no bill of the parcel and tax type that points to an existing
// PaymentPeriods row, both lookups raise 3021 (no current record).

#include "levyhall/shell/data/datahelpers.h"
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QString>

// Sets Paid and PaymentPending of every bill of the check's payment from its
// checks now: Paid when every check of the payment has cleared the bank,
// pending otherwise (so un-clearing a check turns paid bills back to
// pending). A check without a payment (a service check) or an identifier of
// no check changes nothing. All bills of the payment are written, whatever
// their remittance state.
void UpdatePaymentPaidStatus(qint64 CheckID, lh::db::Connection& db = ProgramDatabase());

// The multiplier of a bill's face amount on PayDate, in single precision:
// 1 - DiscountPercent/100 in the discount window, 1 in the face window,
// 1 + PenaltyPercent/100 in the penalty window, 1 outside all windows. The
// arithmetic is done in double and narrowed to float (a discount of 2 gives
// 0.98f). An empty percentage counts as 0.
float GetPayRateForParcel(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate,
                          lh::db::Connection& db = ProgramDatabase());

// The name of the window that contains PayDate: "Discount", "Face" or
// "Penalty"; "Face" when none does.
QString GetPayPeriodName(const QString& ParID, qint64 TaxTypeID, const QDateTime& PayDate,
                         lh::db::Connection& db = ProgramDatabase());

// The cash in the office: the cash of all payments plus the cash of all
// services, less the cash of all bank deposits, less the service checks that
// have been deposited. Exact money arithmetic; an empty table counts 0.
// Raises the overflow error (6) when a sum leaves the money range.
lh::Currency GetCashOnHand(lh::db::Connection& db = ProgramDatabase());

// Numbers the bills selected for the remittance report (Selected set) in
// blocks of 50 in receipt-number order, the first block page 2, the next
// page 3, ...; every other bill of the database gets ReportPage 0. Bills
// that share a receipt number keep the order of their identifiers.
void NumberRemittancePages(lh::db::Connection& db = ProgramDatabase());
