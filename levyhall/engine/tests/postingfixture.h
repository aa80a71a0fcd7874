/*
 * Seeds a shared database with a complete small tax office for the posting tests and gives those
 * tests short ways to name parcels, dates and amounts and to read counts back. Tests call
 * seedOffice once on an empty database, then add bills with addBill or read state with counter and
 * count. The enum values must match the IDs seedOffice writes: TaxType matches TaxTypes.ID and
 * Group matches TaxGroups.ID. kFace, kDiscount and kPenalty each fall inside the matching window
 * of payment period 1.
 */
#pragma once
// A small office for the posting tests: two tax groups with their receipt
// counters, three tax types, one payment period, parcels with open bills,
// and two interim counters.
//
//   group CNTY  (counter 1, next 100): County (2% / 10%), Municipal (2% / 10%)
//   group School (counter 2, next 500): School (no discount, 10% penalty)
//   interim counters (2006, "A") next 9000 and (2006, "B") next 9500
//   period 1: discount 2026-01-01..2026-03-31, face 04-01..06-30, penalty 07-01..12-31
//   parcels 01-001-001.0-001.00 .. (kParcels of them), each with a County
//   bill of 100.00, a Municipal bill of 200.00 and a School bill of 300.00.

#include "platform/db/connection.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "testsupport/sqltext.h"

#include <QString>

namespace posting_test {

// Pads to at least three digits, so parcel(7) gives "01-001-001.0-007.00". Past 999 the field just
// widens: parcel(1200) gives "01-001-001.0-1200.00", which is still distinct from every other
// parcel.
inline QString parcel(int i) { return QStringLiteral("01-001-001.0-%1.00").arg(i, 3, 10, QLatin1Char('0')); }

inline QDateTime day(int y, int m, int d) { return lh::naive(QDate(y, m, d)); }
inline const QDateTime kFace = lh::naive(QDate(2026, 5, 1));
inline const QDateTime kDiscount = lh::naive(QDate(2026, 2, 1));
inline const QDateTime kPenalty = lh::naive(QDate(2026, 8, 1));

inline lh::Currency cur(const char* text) { return lh::Currency::parse(QString::fromUtf8(text)); }

enum TaxType { County = 1, Municipal = 2, School = 3 };
enum Group { CNTY = 1, SchoolGroup = 2 };

inline qint64 addBill(lh::db::Connection& db, const QString& parId, int taxType, const char* face, int year = 2026,
                      QVariant periodId = 1, QVariant interimId = QVariant())
{
    // An invalid interimId is written as SQL NULL, so the bill is tied to no interim counter.
    return db.insert("INSERT INTO AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], InterimID) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {parId, taxType, year, periodId, QVariant::fromValue(lh::Currency::parse(QString::fromUtf8(face))),
                      interimId.isValid() ? interimId : QVariant::fromValue(nullptr)});
}

// Writes every seed row inside one transaction. With n parcels this adds n Parcels rows, 2n Owners
// rows and 3n AssessedValues rows.
inline void seedOffice(lh::db::Connection& db, int parcels = 3)
{
    lh::db::Transaction tx(db);
    db.execute("INSERT INTO PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
               "VALUES (1, '2026-01-01 00:00:00', '2026-03-31 00:00:00', '2026-04-01 00:00:00', '2026-06-30 00:00:00', "
               "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
    // Counters 1 and 2 are the ones TaxGroups links to, so CNTY and School receipts draw numbers
    // from separate sequences.
    db.execute("INSERT INTO ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) VALUES "
               "(1, 'County', 100, 0), (2, 'School', 500, 0)");
    db.execute("INSERT INTO ReceiptCounters (ID, Name, NextStampNumber, InterimCounter, FiscalYear, FiscalSubYear) VALUES "
               "(3, 'Interim A', 9000, 1, 2006, 'A'), (4, 'Interim B', 9500, 1, 2006, 'B')");
    db.execute("INSERT INTO TaxGroups (ID, GroupName, ReceiptCounterID) VALUES (1, 'CNTY', 1), (2, 'School', 2)");
    db.execute("INSERT INTO TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, [Use]) VALUES "
               "(1, 'County', 1, 2, 10, 1), (2, 'Municipal', 1, 2, 10, 1), (3, 'School', 2, 0, 10, 1)");
    for (int i = 1; i <= parcels; ++i) {
        const QString p = parcel(i);
        db.execute("INSERT INTO Parcels (ParID, [Paddr 1], [Paddr 2], [Paddr 3], Location) VALUES (?, ?, '', ?, ?)",
                   {p, QStringLiteral("12 Main St"), QStringLiteral("Springfield PA"), QStringLiteral("Lot %1").arg(i)});
        // Each parcel gets two owner rows with different effective dates.
        db.execute("INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?, ?, '2001-01-01 00:00:00')",
                   {p, QStringLiteral("OLD OWNER %1").arg(i)});
        db.execute("INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?, ?, '2010-01-01 00:00:00')",
                   {p, QStringLiteral("SMITH JOHN UX MARY %1").arg(i)});
        addBill(db, p, County, "100");
        addBill(db, p, Municipal, "200");
        addBill(db, p, School, "300");
    }
    tx.commit();
}

// Reads a counter's NextStampNumber, so a test can compare it before and after posts to see how
// many numbers were taken.
inline qint64 counter(lh::db::Connection& db, int id)
{
    return db.value("SELECT NextStampNumber FROM ReceiptCounters WHERE ID = ?", {id}).toLongLong();
}

// Takes the first column of the result as an integer, so it suits single-value queries such as
// Count(*).
inline qint64 count(lh::db::Connection& db, const QString& sql, const QVariantList& params = {})
{
    return db.value(lh::test::rawSql(sql), params).toLongLong();
}

} // namespace posting_test
