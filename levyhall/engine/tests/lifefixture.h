#pragma once
// The one bill the life tests drive (billstates_test.cpp, checkstates_test.cpp):
// a $120.00 street-light bill of fiscal year 2026 on one parcel with an
// owner, of a tax type entered by hand (4, so the bill may be removed) in
// its own tax group and receipt counter, with a discount window in January
// and face from February to December; and the test names of their tables'
// rows.

#include "levyhall/engine/parcelbills.h"
#include "platform/db/connection.h"
#include "platform/runtime/variant.h"
#include "testsupport/values.h"

#include <cctype>
#include <string>

namespace life_test {

inline const QString kParcel = QStringLiteral("01-001-001.0-001.00");
constexpr qint64 kLights = 4;
constexpr qint64 kLightsGroup = 1;
constexpr int kYear = 2026;

// The bill's identifier.
inline qint64 AddLifeBill(lh::db::Connection& d)
{
    using lh::test::at;
    d.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (1, 'Lights', 100, 0)");
    d.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (1, 'Lights', 1)");
    d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle, Disabled, "
              "[Use]) Values (4, 'Street Lights', 1, 0, 0, 'Street Lights', 0, 1)");
    d.execute("Insert Into PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
              "PenaltyEnd) Values (1, ?, ?, ?, ?, ?, ?)",
              {at(2026, 1, 1), at(2026, 1, 31), at(2026, 2, 1), at(2026, 12, 31), lh::Null(), lh::Null()});
    d.execute("Insert Into Parcels (ParID, Location) Values (?, 'Lot 1')", {kParcel});
    d.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, 'SMITH JOHN', ?)",
              {kParcel, at(2001, 1, 1)});
    return d.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], "
                    "Total, Rate) Values (?, ?, ?, 1, ?, 12000, 10)",
                    {kParcel, kLights, kYear, QVariant::fromValue(lh::test::usd("120.00"))});
}

// The backout's answer, as the tables write it.
inline QString BackoutText(lh::engine::BackoutRefusal r)
{
    using lh::engine::BackoutRefusal;
    switch (r) {
    case BackoutRefusal::None: return QStringLiteral("allowed");
    case BackoutRefusal::NoPayment: return QStringLiteral("no payment");
    case BackoutRefusal::CheckDeposited: return QStringLiteral("check deposited");
    case BackoutRefusal::BillRemitted: return QStringLiteral("remitted");
    case BackoutRefusal::RefundSent: return QStringLiteral("refund sent");
    case BackoutRefusal::CashDeposited: return QStringLiteral("cash deposited");
    }
    return QStringLiteral("?");
}

// A row's name as a test name: letters and digits, the rest "_".
inline std::string LifeName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

} // namespace life_test
