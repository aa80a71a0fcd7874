#pragma once
// Bills to remit, for the remittance tests of the engine and of the screens:
// a tax group with its report lines, three tax types (County 1, School 2,
// and the disabled Old Levy 3) and districts 1 ("01"), 5 ("05"), 8 ("0%")
// and 9 (no prefix); then bills in any state, each paid bill with its own
// payment.
//
//   RemittanceFixture f(db);
//   qint64 bill = f.add({"01-001-001.0-001.00"});                  // County 2026, paid 100.00
//   f.add({"05-001-001.0-001.00", 1, 2026, BillState::Pending});

#include "platform/db/connection.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

#include <QDateTime>
#include <QString>

namespace lh::test {

enum class BillState { Paid, Pending, Open };

inline QDateTime remittanceDay(int y, int m, int d, int hh = 0, int mm = 0) { return lh::naive(QDate(y, m, d), QTime(hh, mm)); }

struct BillSpec {
    QString parcel;
    qint64 taxType = 1;
    int year = 2026;
    BillState state = BillState::Paid;
    const char* paid = "100.00";       // "98.00" is taken as paid with the discount
    QDateTime posted = remittanceDay(2026, 3, 2);
    bool interim = false;
    bool closed = false;
    qint64 remittalId = 0;             // above 0: remitted on that remittance
    qint64 receipt = 0;                // 0: the next receipt number
};

class RemittanceFixture {
public:
    explicit RemittanceFixture(lh::db::Connection db) : db_(std::move(db))
    {
        db_.execute("Insert Into TaxGroups (ID, GroupName, ReportLine1, ReportLine2) "
                    "Values (1, 'County & Municipal', 'Sample County Treasurer', 'Main Street 1')");
        db_.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, ReportTitle, Disabled) Values "
                    "(1, 'County', 1, 'County Real Estate Remittance', 0), (2, 'School', 1, 'School Remittance', 0), "
                    "(3, 'Old Levy', 1, '', 1)");
        db_.execute("Insert Into Districts (ID, Number, Name) Values (1, '01', 'North'), (5, '05', 'South'), "
                    "(8, '0%', 'Odd'), (9, '', 'Blank')");
    }

    static QVariant money(const char* text) { return QVariant::fromValue(lh::Currency::parse(QString::fromLatin1(text))); }

    qint64 add(const BillSpec& s)
    {
        qint64 payment = 0;
        if (s.state != BillState::Open)
            payment = db_.insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)", {s.posted});
        const qint64 receipt = s.receipt ? s.receipt : ++receipts_;
        const bool open = s.state == BillState::Open;
        return db_.insert(
            "Insert Into AssessedValues (ParID, TaxTypeID, FiscalYear, [Tax Amount], Interim, InterimID, Paid, "
            "PaymentPending, PaymentID, ReceiptNumber, AmountPaid, DiscountTaken, Closed, RemittalID, Remitted) "
            "Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {s.parcel, s.taxType, s.year, money("100.00"), s.interim, s.interim ? QVariant(3) : lh::Null(),
             s.state == BillState::Paid, s.state == BillState::Pending, payment, open ? 0 : receipt,
             open ? money("0") : money(s.paid), QString::fromLatin1(s.paid) == QLatin1String("98.00"), s.closed, s.remittalId,
             s.remittalId > 0});
    }
    qint64 paid(const QString& parcel, const char* amount = "100.00", const QDateTime& posted = remittanceDay(2026, 3, 2))
    {
        BillSpec s;
        s.parcel = parcel;
        s.paid = amount;
        s.posted = posted;
        return add(s);
    }
    void addOwner(const QString& parcel, const QString& owner, const QDateTime& effective)
    {
        db_.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?,?,?)", {parcel, owner, effective});
    }

private:
    lh::db::Connection db_;
    qint64 receipts_ = 1000;
};

} // namespace lh::test
