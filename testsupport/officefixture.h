#pragma once
// An office in a known state, for the tests of the summary screens:
// payments in cash and by check, a deposit, a cleared check, refunds sent
// and not sent, a service paid in cash and by check, a remittance, and bills
// in every state in two districts. The rows are given here as data, so a
// test adds up what it expects from them itself.
//
//   lh::test::WriteOfficeFixture(sdb.db());
//   for (const auto& c : lh::test::kOfficeChecks) if (!c.deposited) onHand += usd(c.amount);
//
// Districts 01 (Districts.ID 1, "North") and 05 (ID 5, "South"); tax types
// County (1), School (2) and Street Lights (3, disabled, no bills); every
// bill of fiscal year 2026.

#include "platform/db/connection.h"

#include <vector>

namespace lh::test {

struct OfficeCheck {
    qint64 payment;  // Checks.PaymentID (0: a service check)
    qint64 service;  // Checks.ServiceID
    const char* amount;
    bool deposited;
    bool cleared;
};
struct OfficeRefund {
    const char* amount;
    bool sent;
};
struct OfficeBill {
    const char* parId;
    qint64 taxType;
    bool interim;
    const char* face;
    const char* amountPaid;
    bool paid, pending, remitted, closed;
};

inline const char* const kNorth1 = "01-001-001.0-001.00";
inline const char* const kNorth2 = "01-002-001.0-001.00";
inline const char* const kSouth1 = "05-001-001.0-001.00";
inline const char* const kSouth2 = "05-002-001.0-001.00";

inline const std::vector<OfficeCheck> kOfficeChecks = {
    {1, 0, "55.55", false, false}, // a payment's check in the drawer
    {2, 0, "80.00", true, true},   // deposited and cleared
    {3, 0, "30.25", true, false},  // deposited, not cleared
    {0, 1, "15.00", false, false}, // taken for a service, in the drawer
    {0, 1, "5.00", true, false},   // taken for a service, deposited
    {2, 0, "0.10", false, false},  // a small one: cents add up exactly
};
inline const std::vector<OfficeRefund> kOfficeRefunds = {{"12.34", false}, {"7.00", true}, {"0.66", false}};
inline const std::vector<const char*> kOfficePaymentCash = {"100.00", "0", "19.99"};
inline const char* const kOfficeServiceCash = "20.00";
inline const char* const kOfficeDepositCash = "50.00";

inline const std::vector<OfficeBill> kOfficeBills = {
    // parcel, type, interim, face, paid amount, paid, pending, remitted, closed
    {kNorth1, 1, false, "1000.00", "0", false, false, false, false},    // open
    {kNorth1, 2, false, "500.10", "490.10", false, true, false, false}, // pending
    {kNorth2, 1, false, "800.00", "784.00", true, false, false, false}, // cleared
    {kSouth1, 1, false, "700.00", "686.00", true, false, true, false},  // remitted
    {kSouth1, 2, false, "300.00", "300.00", false, true, true, false},  // remitted while pending
    {kSouth2, 1, false, "999.99", "999.99", true, false, false, true},  // closed
    {kSouth2, 1, true, "45.45", "0", false, false, false, false},       // interim, open
    {kNorth2, 2, true, "60.60", "60.60", true, false, false, false},    // interim, cleared
    {kNorth2, 1, false, "10.01", "10.01", false, true, false, false},   // pending
    {kSouth2, 2, false, "0.33", "0.33", true, false, true, false},      // remitted
};

// Writes the rows above into a blank scratch database.
void WriteOfficeFixture(lh::db::Connection& db);

} // namespace lh::test
