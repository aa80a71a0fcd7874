/*
 * Writes the header's fixed rows into a scratch database, turning each amount text into a Currency
 * and each date into a naive 2026 date. Lookup rows get explicit IDs; the other rows take the IDs
 * a blank table gives in insertion order, and the checks, refunds and bills refer to those IDs by
 * number.
 */
#include "testsupport/officefixture.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

namespace lh::test {

namespace {
QVariant money(const char* text) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(text))); }
QVariant day(int m, int d) { return lh::naive(QDate(2026, m, d)); }
} // namespace

void WriteOfficeFixture(lh::db::Connection& db)
{
    db.execute("Insert Into Districts (ID, Number, Name) Values (1, '01', 'North'), (5, '05', 'South')");
    db.execute("Insert Into TaxGroups (ID, GroupName) Values (1, 'County/Muni'), (2, 'School')");
    db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, Disabled) Values "
               "(1, 'County', 1, 0), (2, 'School', 2, 0), (3, 'Street Lights', 1, 1)");
    // In a blank table these become Payments 1, 2 and 3, the PaymentIDs the checks use; their cash
    // totals 119.99.
    for (const char* cash : kOfficePaymentCash)
        db.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)", {day(8, 3), money(cash)});
    db.insert("Insert Into Services (DateReceived, [From], CashAmount) Values (?, 'Hall rental', ?)",
              {day(8, 4), money(kOfficeServiceCash)});
    // Its check amount of 115.25 equals the deposited checks: 80.00 + 30.25 + 5.00.
    db.insert("Insert Into BankDeposits (Date, CashAmount, CheckAmount, DepositNumber) Values (?, ?, ?, 1)",
              {day(8, 5), money(kOfficeDepositCash), money("115.25")});
    // Deposited checks point at deposit 1 and the rest at 0.
    for (const OfficeCheck& c : kOfficeChecks)
        db.insert("Insert Into Checks (PaymentID, ServiceID, Amount, Deposited, ClearedBank, BankDepositID) "
                  "Values (?, ?, ?, ?, ?, ?)",
                  {c.payment, c.service, money(c.amount), c.deposited, c.cleared, c.deposited ? 1 : 0});
    for (const OfficeRefund& r : kOfficeRefunds)
        db.insert("Insert Into Refunds (PaymentID, Owner, Amount, Sent) Values (1, 'Pat', ?, ?)",
                  {money(r.amount), r.sent});
    db.insert("Insert Into Remittals (Date, TaxTypeID) Values (?, 1)", {day(9, 1)});
    // Remitted bills point at remittal 1 and the others at 0; interim bills carry InterimID 1, the
    // others Null.
    for (const OfficeBill& b : kOfficeBills)
        db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, [Tax Amount], Interim, InterimID, "
                  "AmountPaid, Paid, PaymentPending, Remitted, RemittalID, Closed) "
                  "Values (?, ?, 2026, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {QString::fromLatin1(b.parId), b.taxType, money(b.face), b.interim, b.interim ? QVariant(1) : lh::Null(),
                   money(b.amountPaid), b.paid, b.pending, b.remitted, b.remitted ? 1 : 0, b.closed});
}

} // namespace lh::test
