#pragma once
// The street-light bills of Lampwick, apart from its form: the tax
// structure they are billed under, the one-bill-per-parcel-and-year rule,
// and adding a bill.
//
//   qint64 type = lampwick::EnforceTaxStructure(db);          // on every load of the form
//   if (lampwick::StreetLightBillCount(db, parid, year) > 0) ... // refuse before the form opens
//   lampwick::AddStreetLightBill(db, bill, year);              // throws StreetLightRefusal
//
// Qt Core and the data layer only; nothing here asks the clerk anything.
// Every value goes into SQL bound.

#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QString>
#include <array>
#include <exception>

namespace lampwick {

// The tax type's name and its group's names.
inline const QString kStreetLights = QStringLiteral("Street Lights");
inline const QString kRenamedCountyGroup = QStringLiteral("CNTY, MUNI & STLGHT");
inline const QString kNewGroup = QStringLiteral("CNTY & STLGHT");

// The refusal of a second street-light bill for a parcel and year.
inline const QString kRefusalText = QStringLiteral(
    "We can not Add a Street Light Bill to this Parcel because there is already one attached for this Fiscal Year.");
inline const QString kRefusalTitle = QStringLiteral("Can't Add Street Light Bill to this Parcel");
// The title of the other refusals of a bill.
inline const QString kAddTitle = QStringLiteral("Add Street Light Bill");

// A bill the engine will not add; nothing was written. The form shows Text
// in a critical message box titled Title, at the box of the value refused
// (About), which gets the focus.
class StreetLightRefusal : public std::exception {
public:
    enum Value { NoValue, Amount, EffectiveDate };
    StreetLightRefusal(QString text, QString title, Value about = NoValue);
    const char* what() const noexcept override { return what_.constData(); }
    QString Text;
    QString Title;
    Value About = NoValue;

private:
    QByteArray what_;
};

// The identifier of the street-light tax type (the first by identifier
// when there are several); 0 when there is none.
qint64 StreetLightTaxTypeID(lh::db::Connection& db);

// The parcel's street-light bills (of any street-light tax type) of the
// fiscal year.
qint64 StreetLightBillCount(lh::db::Connection& db, const QString& PARID, int FiscalYear);

// Makes sure the street-light tax type exists, in one transaction (or
// inside the caller's), and returns its identifier. The first group whose
// name begins "CNTY" is renamed "CNTY, MUNI & STLGHT" (every time); without
// one a group "CNTY & STLGHT" is added. The group is linked to a receipt
// counter when it has none. A "Street Lights" type of that group is added
// (discount 0 %, penalty 10 %) when missing, with an identifier above the
// imported tax types' (4 or more).
qint64 EnforceTaxStructure(lh::db::Connection& db);

struct StreetLightBill {
    QString PARID;
    lh::Currency Amount;
    QDate EffectiveDate;
    // Discount start and end, face start and end, penalty start and end.
    std::array<QDate, 6> Periods;
};

struct AddedBill {
    qint64 BillID = 0;
    qint64 PaymentPeriodID = 0;
    qint64 OwnerID = 0; // the parcel's latest owner record; 0 when it has none
    qint64 TaxTypeID = 0;
};

// Adds the bill for the fiscal year in one BEGIN IMMEDIATE transaction,
// which checks again inside that the parcel exists and has no street-light
// bill of the year yet (another workstation may have added one since the
// form opened). The payment period is the last PaymentPeriods row with the
// same six dates, or a new row. Refuses (StreetLightRefusal, nothing
// written) an amount not above 0, above 99,999,999,999.99 or with a third
// decimal, a missing effective date or payment-period date, an unknown
// parcel and a second bill; database errors come as lh::Error, with nothing
// written either.
AddedBill AddStreetLightBill(lh::db::Connection& db, const StreetLightBill& bill, int FiscalYear);

} // namespace lampwick
