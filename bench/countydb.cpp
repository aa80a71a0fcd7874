#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"

#include "levyhall/shell/data/schema.h"
#include "levyhall/shell/upkeep/upkeep.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using rawsql::check;
using rawsql::exec;
using Stmt = rawsql::Statement;

QByteArray day(int month, int d) { return QStringLiteral("2026-%1-%2 00:00:00").arg(month, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')).toUtf8(); }

const char* const kSurnames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "WILSON", "ANDERSON",
                                 "TAYLOR", "THOMAS", "MOORE", "MARTIN", "JACKSON", "THOMPSON", "WHITE", "HARRIS", "CLARK"};
const char* const kStreets[] = {"MAIN ST", "RIDGE RD", "CHURCH ST", "MILL RD", "HIGH ST", "PARK AVE", "ORCHARD LN", "SPRING ST"};

} // namespace

QString CountyParcelId(int i)
{
    return QStringLiteral("%1-%2-%3.0-%4.00")
        .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
        .arg(i / 20 / 1000 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 20 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 20 / 1000000, 3, 10, QLatin1Char('0'));
}

double BuildCountyDatabase(const QString& path, int parcels)
{
    if (QFileInfo::exists(path)) {
        // A file kept from an earlier run gets what the schema has gained since.
        lh::db::Connection db = lh::db::Connection::open(path);
        UpgradeDatabase(db);
        return 0;
    }
    QElapsedTimer t;
    t.start();
    CreateBlankDatabase(path).close();
    rawsql::Database db(path);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) VALUES "
             "(1, '2026-01-01 00:00:00', '2026-03-31 00:00:00', '2026-04-01 00:00:00', '2026-06-30 00:00:00', "
             "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
    exec(db, "INSERT INTO ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) VALUES (1, 'County', 100, 0), (2, 'School', 500000, 0)");
    exec(db, "INSERT INTO TaxGroups (ID, GroupName, ReportLine1, ReceiptCounterID) VALUES (1, 'County/Muni', 'County Treasurer', 1), "
             "(2, 'School', 'School District', 2)");
    exec(db, "INSERT INTO TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle, [Use]) VALUES "
             "(1, 'County', 1, 2, 10, 'Collector''s Remittance to the County', 1), "
             "(2, 'Municipal', 1, 2, 10, 'Collector''s Remittance to the Township', 1), "
             "(3, 'School', 2, 0, 10, 'Collector''s Remittance to the School District', 1)");
    for (int d = 1; d <= 20; ++d)
        exec(db, QStringLiteral("INSERT INTO Districts (ID, Number, Name) VALUES (%1, '%2', 'District %1')")
                     .arg(d)
                     .arg(d, 2, 10, QLatin1Char('0'))
                     .toUtf8()
                     .constData());
    // A few remittances per tax type.
    for (int r = 1; r <= 12; ++r)
        exec(db, QStringLiteral("INSERT INTO Remittals (ID, Date, TaxTypeID) VALUES (%1, '2026-0%2-15 00:00:00', %3)")
                     .arg(r)
                     .arg(2 + (r - 1) / 3)
                     .arg((r - 1) % 3 + 1)
                     .toUtf8()
                     .constData());

    {
    Stmt parcel(db, "INSERT INTO Parcels (ParID, Dist, [Paddr 1], [Paddr 2], [Paddr 3], Location, Book, Page) VALUES (?,?,?,?,?,?,?,?)");
    Stmt owner(db, "INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?,?,?)");
    Stmt bill(db, "INSERT INTO AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Interim, InterimID, Paid, "
                  "PaymentPending, PaymentID, ReceiptNumber, AmountPaid, DiscountTaken, PenaltyGiven, RemittalID, Remitted, Closed) "
                  "VALUES (?,?,2026,1,?,?,?,?,?,?,?,?,?,?,?,?,0)");
    Stmt payment(db, "INSERT INTO Payments (DatePosted, CashAmount, ParID) VALUES (?,?,?)");
    Stmt cheque(db, "INSERT INTO Checks (PaymentID, Number, Amount, Owner, DateReceived, Deposited, ClearedBank, BankDepositID) "
                    "VALUES (?,?,?,?,?,?,?,?)");
    Stmt deposit(db, "INSERT INTO BankDeposits (ID, Date, CashAmount, CheckAmount, DepositNumber) VALUES (?,?,0,0,?)");
    Stmt refund(db, "INSERT INTO Refunds (PaymentID, Owner, Amount, Sent) VALUES (?,?,?,?)");
    for (int d = 1; d <= 30; ++d)
        deposit.integer(1, d).text(2, day(1 + d / 5, 1 + d % 28)).integer(3, 1000 + d).insert();

    qint64 countyReceipt = 100, schoolReceipt = 500000;
    for (int i = 0; i < parcels; ++i) {
        const QByteArray id = CountyParcelId(i).toUtf8();
        const QByteArray name = QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kSurnames[i % 18])).arg(QChar('A' + i % 26)).arg(i / 7).toUtf8();
        parcel.text(1, id)
            .text(2, QByteArray::number(i % 20 + 1))
            .text(3, QStringLiteral("%1 %2").arg(i % 9000 + 1).arg(QString::fromLatin1(kStreets[i % 8])).toUtf8())
            .text(4, "")
            .text(5, QStringLiteral("LEVY TOWN PA 1%1").arg(i % 10000, 4, 10, QLatin1Char('0')).toUtf8())
            .text(6, QStringLiteral("%1 %2").arg(i % 700 + 1).arg(QString::fromLatin1(kStreets[(i / 8) % 8])).toUtf8())
            .integer(7, 100 + i % 900)
            .integer(8, i % 500 + 1)
            .insert();
        owner.text(1, id).text(2, name).text(3, "2010-01-01 00:00:00").insert();
        if (i % 10 == 3)
            owner.text(1, id).text(2, "NEW OWNER " + QByteArray::number(i)).text(3, "2025-06-01 00:00:00").insert();

        // Paid: 9 parcels in 20. Check payments (two thirds) are pending
        // until cleared; a third of the paid bills are remitted.
        const bool paid = i % 20 < 9;
        const bool byCheck = paid && i % 3 != 0;
        const bool cleared = byCheck && i % 6 != 1;
        const bool remitted = paid && (!byCheck || cleared) && i % 3 == 0;
        const int period = i % 5 == 0 ? 2 : i % 5 == 1 ? 0 : 1; // 0 discount, 1 face, 2 penalty
        const double face[3] = {100.0 + (i % 997) * 1.37, 40.0 + (i % 311) * 0.61, 300.0 + (i % 1499) * 2.03};
        double due[3];
        for (int t = 0; t < 3; ++t) {
            const double pct = t == 2 ? (period == 2 ? 10 : 0) : (period == 0 ? -2 : period == 2 ? 10 : 0);
            due[t] = std::round(face[t] * (100 + pct)) / 100.0;
        }
        qint64 paymentId = 0;
        if (paid) {
            const int month = period == 0 ? 2 : period == 1 ? 5 : 8;
            const double total = due[0] + due[1] + due[2];
            paymentId = payment.text(1, day(month, 1 + i % 28)).real(2, byCheck ? 0.0 : total).text(3, id).insert();
            if (byCheck) {
                const bool deposited = cleared || i % 4 == 1;
                cheque.integer(1, paymentId)
                    .text(2, QByteArray::number(1000 + i % 9000))
                    .real(3, total)
                    .text(4, name)
                    .text(5, day(month, 1 + i % 28))
                    .integer(6, deposited)
                    .integer(7, cleared)
                    .integer(8, deposited ? 1 + i % 30 : 0)
                    .insert();
            }
            if (i % 400 == 7)
                refund.integer(1, paymentId).text(2, name).real(3, 1.25 + i % 50).integer(4, i % 800 == 7).insert();
        }
        for (int t = 0; t < 3; ++t) {
            const bool school = t == 2;
            bill.text(1, id).integer(2, t + 1).real(3, face[t]).integer(4, 0).null(5);
            if (paid) {
                const qint64 receipt = school ? schoolReceipt : countyReceipt;
                bill.integer(6, byCheck && !cleared ? 0 : 1)
                    .integer(7, byCheck && !cleared ? 1 : 0)
                    .integer(8, paymentId)
                    .integer(9, receipt)
                    .real(10, due[t])
                    .integer(11, period == 0)
                    .integer(12, period == 2)
                    .integer(13, remitted ? 1 + t + 3 * (i % 4) : 0)
                    .integer(14, remitted);
            } else {
                bill.integer(6, 0).integer(7, 0).integer(8, 0).integer(9, 0).real(10, 0).integer(11, 0).integer(12, 0).integer(13, 0).integer(14, 0);
            }
            bill.insert();
        }
        if (paid) {
            ++countyReceipt;
            ++schoolReceipt;
        }
        if (i % 50 == 17) // an interim County bill, open
            bill.text(1, id).integer(2, 1).real(3, 25.5 + i % 40).integer(4, 1).integer(5, 1 + i % 9).integer(6, 0).integer(7, 0)
                .integer(8, 0).integer(9, 0).real(10, 0).integer(11, 0).integer(12, 0).integer(13, 0).integer(14, 0).insert();
    }
    // Service checks.
    for (int s = 1; s <= 200; ++s) {
        exec(db, QStringLiteral("INSERT INTO Services (ID, DateReceived, [From], Services, CashAmount) VALUES (%1, '2026-03-01 00:00:00', "
                                "'Title Co', 'Certification', 0)")
                     .arg(s)
                     .toUtf8()
                     .constData());
        exec(db, QStringLiteral("INSERT INTO Checks (ServiceID, Number, Amount, DateReceived, Deposited) VALUES (%1, 'S%1', 15, "
                                "'2026-03-01 00:00:00', %2)")
                     .arg(s)
                     .arg(s % 2)
                     .toUtf8()
                     .constData());
    }
    }
    exec(db, "UPDATE ReceiptCounters SET NextStampNumber = (SELECT Max(ReceiptNumber) + 1 FROM AssessedValues WHERE TaxTypeID < 3) WHERE ID = 1");
    exec(db, "UPDATE ReceiptCounters SET NextStampNumber = (SELECT Max(ReceiptNumber) + 1 FROM AssessedValues WHERE TaxTypeID = 3) WHERE ID = 2");
    exec(db, "COMMIT");
    db.close();
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("database: %d parcels built in %.1f s (%s)\n", parcels, s, qPrintable(path));
    return s;
}
