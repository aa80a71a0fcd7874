#pragma once
// PROVISIONAL stand-ins until the engine's bill rules and work tables land.
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"

#include <QDateTime>
#include <cmath>

namespace provisional {

inline void CreateWorkTables(lh::db::Connection& db)
{
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempParcels (ID INTEGER PRIMARY KEY AUTOINCREMENT, AssessedValuesID INTEGER, "
                              "PARID VARCHAR(25) COLLATE NOCASE, TaxGroupID INTEGER, [Use] BOOLEAN DEFAULT 0, TaxTypeID INTEGER, "
                              "[Tax Amount] CURRENCY DEFAULT 0, ReceiptNumber INTEGER DEFAULT 0)"));
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempChecks (ID INTEGER PRIMARY KEY AUTOINCREMENT, [Number] VARCHAR(50) COLLATE NOCASE, "
                              "Amount CURRENCY, Owner VARCHAR(100) COLLATE NOCASE)"));
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempRefunds (ID INTEGER PRIMARY KEY AUTOINCREMENT, Owner VARCHAR(100) COLLATE NOCASE, "
                              "Address VARCHAR(255) COLLATE NOCASE, Notes VARCHAR(255) COLLATE NOCASE, Amount CURRENCY)"));
}

struct BillRate {
    QString periodName;
    int sign = 0;
    double rate = 1;
};

inline bool inWin(const QVariant& s, const QVariant& e, const QDateTime& d)
{
    if (!s.isValid() || lh::IsNull(s) || !e.isValid() || lh::IsNull(e))
        return false;
    auto a = lh::db::fromStoredDate(s.toString());
    auto b = lh::db::fromStoredDate(e.toString());
    if (s.typeId() == QMetaType::QDateTime) a = s.toDateTime();
    if (e.typeId() == QMetaType::QDateTime) b = e.toDateTime();
    return a && b && *a <= d && d <= *b;
}

inline BillRate Rate(lh::db::Connection& db, qint64 billId, const QDateTime& date)
{
    BillRate r{QStringLiteral("Face"), 0, 1};
    const auto row = db.row(QStringLiteral(
        "SELECT TT.DiscountPercent, TT.PenaltyPercent, PP.DiscountStart, PP.DiscountEnd, PP.FaceStart, PP.FaceEnd, "
        "PP.PenaltyStart, PP.PenaltyEnd FROM AssessedValues AV LEFT JOIN TaxTypes TT ON TT.ID = AV.TaxTypeID "
        "LEFT JOIN PaymentPeriods PP ON PP.ID = AV.PaymentPeriodID WHERE AV.ID = ?"), {billId});
    if (!row)
        return r;
    const QDateTime d = lh::naive(date);
    if (inWin(row->value(2), row->value(3), d)) {
        r.periodName = QStringLiteral("Discount");
        r.rate = 1 - row->value(0).toDouble() / 100;
    } else if (inWin(row->value(4), row->value(5), d)) {
    } else if (inWin(row->value(6), row->value(7), d)) {
        r.periodName = QStringLiteral("Penalty");
        r.rate = 1 + row->value(1).toDouble() / 100;
    }
    r.sign = r.rate < 1 ? -1 : r.rate > 1 ? 1 : 0;
    return r;
}

inline lh::Currency AmountDue(lh::db::Connection& db, qint64 billId, const QDateTime& date)
{
    const QVariant face = db.value(QStringLiteral("SELECT [Tax Amount] FROM AssessedValues WHERE ID = ?"), {billId});
    const lh::Currency f = (face.isValid() && !lh::IsNull(face)) ? lh::CCur(face) : lh::Currency();
    const double cents = std::round(f.toDouble() * Rate(db, billId, date).rate * 100.0);
    return lh::Currency::fromUnits(qint64(cents) * 100);
}

} // namespace provisional
