// An office whose file an earlier release wrote, its flags, dates and
// amounts held in other forms ('Yes', -1, ' True', '4/30/2026', '$599.93'),
// brought to the stored forms by the upgrade: every reader gives the
// answers it gives over the same office written in the stored forms.

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/parcelreports.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/reviews.h"
#include "platform/runtime/clock.h"
#include "testsupport/officefixture.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

namespace {

using namespace lh::engine;

const QStringList kParcels = {QString::fromLatin1(lh::test::kNorth1), QString::fromLatin1(lh::test::kNorth2),
                              QString::fromLatin1(lh::test::kSouth1), QString::fromLatin1(lh::test::kSouth2)};

// The office with what posting and pricing need besides: the parcels, one
// payment period for every bill (discount to April, face to June, penalty
// to the year's end) and a rate, the County type in use for posting and
// the School type not.
void writeOffice(lh::db::Connection& db)
{
    lh::test::WriteOfficeFixture(db);
    for (const QString& p : kParcels)
        db.execute("Insert Into Parcels (ParID) Values (?)", {p});
    db.execute("Insert Into PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
               "Values (1, '2026-03-01 00:00:00', '2026-04-30 00:00:00', '2026-05-01 00:00:00', '2026-06-30 00:00:00', "
               "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
    db.execute("Update AssessedValues Set PaymentPeriodID=1, Rate=0.0125, Total=80000");
    db.execute("Update TaxTypes Set DiscountPercent=2, PenaltyPercent=10, [Use]=(ID=1)");
}

// The same office as an earlier release's file holds it: each flag a word,
// -1 or blanks, each date month first or another text, each face amount
// written as the clerk types it.
void inTheFormsOfAnEarlierRelease(lh::db::Connection& db)
{
    for (const char* sql : {
             "Update AssessedValues Set Paid=iif(Paid, 'Yes', 'no '), PaymentPending=iif(PaymentPending, -1, 'False'), "
             "Remitted=iif(Remitted, ' True', ''), Closed=iif(Closed, 2, 'Off'), Interim=iif(Interim, 'ON', 'No'), "
             "[Tax Amount]='$' || printf('%.2f', [Tax Amount])",
             "Update TaxTypes Set [Use]=iif([Use], 'Yes', 'No'), Disabled=iif(Disabled, 'True', 'False')",
             "Update Checks Set Deposited=iif(Deposited, -1, 'No'), ClearedBank=iif(ClearedBank, 'yes', ''), "
             "Amount='$' || printf('%.2f', Amount)",
             "Update Refunds Set Sent=iif(Sent, 'On', '0 ')",
             "Update PaymentPeriods Set DiscountStart='2026-03-01', DiscountEnd='4/30/2026', FaceStart='May 1, 2026', "
             "FaceEnd='2026-06-30T00:00:00', PenaltyStart='7/1/26', PenaltyEnd='12/31/2026 12:00 AM'",
             "Update Payments Set DatePosted='8/3/2026'",
             "Update Services Set DateReceived='Aug 4, 2026'",
             "Update BankDeposits Set [Date]='2026-08-05'",
             "Update Remittals Set [Date]='9/1/2026'",
         })
        db.execute(lh::test::rawSql(QString::fromLatin1(sql)));
}

QString text(const MoneySum& m) { return m.tooLarge ? QStringLiteral("too large") : m.value.toString(); }

QString text(const TaxSummation& s)
{
    return QStringLiteral("%1/%2 pending %3/%4 cleared %5/%6 remitted %7/%8")
        .arg(text(s.taxes)).arg(s.count).arg(text(s.pending)).arg(s.pendingCount).arg(text(s.cleared)).arg(s.clearedCount)
        .arg(text(s.remitted)).arg(s.remittedCount);
}

// What every reader answers over the file: the dashboard, posting's load
// of each parcel and the price and period of each bill at three dates,
// the parcel reports, the exoneration check, the tax types offered, each
// check's state and the cash on hand.
QStringList answers(lh::db::Connection& db)
{
    QStringList out;
    for (const BillsToSum kind : {BillsToSum::All, BillsToSum::NormalOnly, BillsToSum::InterimOnly}) {
        const DashboardFigures f = ComputeDashboard(db, {QStringLiteral("ALL"), kind});
        const BankingSummation& b = f.banking;
        out << QStringLiteral("dashboard %1: total %2; cash %3, checks on hand %4/%5, not cleared %6/%7, refunds %8/%9, services %10/%11")
                   .arg(int(kind)).arg(text(f.total)).arg(text(b.cashOnHand)).arg(text(b.checksOnHand)).arg(b.checksOnHandCount)
                   .arg(text(b.checksNotCleared)).arg(b.checksNotClearedCount).arg(text(b.refundsNotPaid)).arg(b.refundsNotPaidCount)
                   .arg(text(b.receivedForServices)).arg(b.receivedForServicesCount);
        for (const TaxTypeSummation& t : f.taxTypes)
            out << QStringLiteral("  type %1: %2").arg(t.taxTypeId).arg(text(t.bills));
    }
    for (const QString& parcel : kParcels) {
        PaymentPosting posting(db);
        const ParcelLoad load = posting.AddParcel(parcel, BillsToLoad::All, lh::naive(QDate(2026, 4, 15)));
        QStringList groups;
        for (const ParcelLoad::Group& g : load.pending)
            for (const qint64 bill : g.bills)
                groups << QString::number(bill);
        out << QStringLiteral("load %1: %2, %3 lines, bills %4").arg(parcel).arg(int(load.status)).arg(load.lines).arg(groups.join(u' '));
        for (const qint64 group : {1, 2})
            out << QStringLiteral("exoneration %1 group %2: %3").arg(parcel).arg(group).arg(int(CheckExoneration(parcel, group, 2026, db)));
    }
    for (const lh::db::Row& r : db.rows("Select ID From AssessedValues Order By ID"))
        for (const QDate day : {QDate(2026, 4, 30), QDate(2026, 5, 1), QDate(2026, 12, 31)}) {
            const qint64 bill = r.value(0).toLongLong();
            const QDateTime at = lh::naive(day);
            out << QStringLiteral("bill %1 on %2: %3 %4").arg(bill).arg(day.toString(Qt::ISODate), GetAmountDue(bill, at, db).toString(),
                                                                     GetPayPeriodNameForBill(bill, at, db));
        }
    for (const qint64 type : {1, 2}) {
        const auto paid = MakePaidParcelsJob(db, type, 2026, lh::report::PaidParcelsOrder::ParcelId, QDate(2026, 9, 2));
        for (const lh::report::PaidParcelRow& r : paid->rows)
            out << QStringLiteral("paid %1: %2 %3 %4 %5 %6").arg(type).arg(r.parcelId, r.taxAmount.toString(), r.amountPaid.toString())
                       .arg(int(r.status)).arg(r.period);
        const auto unpaid = MakeUnpaidParcelsJob(db, type, 2026, lh::report::UnpaidParcelsOrder::ParcelId, QDate(2026, 9, 2));
        for (const lh::report::UnpaidParcelRow& r : unpaid->rows)
            out << QStringLiteral("unpaid %1: %2 %3 %4").arg(type).arg(r.parcelId, r.taxAmount.toString()).arg(r.interim);
    }
    for (const TaxTypeChoice& c : ReadTaxTypeChoices(db))
        out << QStringLiteral("offered %1 %2").arg(c.id).arg(c.type);
    for (const lh::db::Row& r : db.rows("Select ID From Checks Order By ID"))
        out << QStringLiteral("check %1: %2").arg(r.value(0).toLongLong()).arg(int(ReadCheckState(db, r.value(0).toLongLong()).value()));
    out << QStringLiteral("cash on hand %1").arg(GetCashOnHand(db).toString());
    return out;
}

} // namespace

TEST(StoredFormsReaders, AnEarlierReleasesFileReadsAsTheSameOfficeInTheStoredForms)
{
    lh::test::ScratchDatabase stored, earlier;
    writeOffice(stored.db());
    writeOffice(earlier.db());
    lh::test::WrittenByAnEarlierRelease(earlier.db(), [&] { inTheFormsOfAnEarlierRelease(earlier.db()); });
    const QStringList expected = answers(stored.db());
    EXPECT_EQ(answers(earlier.db()), expected);
    // What they answer, as the clerk meets it: the School type is not in
    // use for posting (its bill of the first parcel not loaded), the
    // discount window ends on April 30, an open ordinary bill may be
    // exonerated and an interim one (its flag set) is none to exonerate.
    EXPECT_TRUE(expected.contains(QStringLiteral("load %1: 5, 0 lines, bills 1").arg(kParcels.first()))) << expected.join(u'\n').toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("bill 1 on 2026-04-30: 980 Discount"))) << expected.join(u'\n').toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("bill 1 on 2026-05-01: 1000 Face"))) << expected.join(u'\n').toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("exoneration %1 group 1: 0").arg(kParcels.at(0)))) << expected.join(u'\n').toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("exoneration %1 group 2: 1").arg(kParcels.at(1)))) << expected.join(u'\n').toStdString();
}
