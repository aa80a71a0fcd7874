// The parcel screen's bill rules against scratch databases: the bills
// grid's state texts and colours, group totals and dates, window amounts
// at both ends of each window, Remove Bill's refusals, and Backout with its
// refusals, its main path, a failure part-way and a second workstation.

#include "levyhall/engine/parcelbills.h"
#include "levyhall/engine/worktables.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QProcess>

using lh::Currency;
using namespace lh::engine;

namespace {

using lh::test::at;
using lh::test::usd;

// Wraps a parsed dollar amount in a QVariant so it can be bound as a query parameter, for example
// as a bill's tax amount or an amount paid.
QVariant cash(const char* t) { return QVariant::fromValue(usd(t)); }

// The parcel that most bills belong to. kOther is a second parcel, used to show that totals and
// groups stop at the parcel boundary.
const QString kBillsParcel = QStringLiteral("01-001-001.0-001.00");
const QString kOther = QStringLiteral("01-001-001.0-002.00");

// Each test gets a fresh ScratchDatabase seeded by SetUp. Types 1, 2 and 4 share group 1, while
// type 3 is alone in group 2. A type's discount and penalty percents drive the window amounts
// below.
class ParcelBills : public ::testing::Test {
public:
    void SetUp() override
    {
        auto& d = db();
        d.execute("Insert Into TaxGroups (ID, GroupName) Values (1, 'County/Muni')");
        d.execute("Insert Into TaxGroups (ID, GroupName) Values (2, 'School')");
        // These percents give the window example: County's 1,000.00 is 980.00 at 2 % discount and
        // 1,100.00 at 10 % penalty.
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (1, 'County', 1, 2, 10)");
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (2, 'Municipal', 1, 0, 10)");
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values (3, 'School', 2, 2, 10)");
        // Type 4 is inserted without percents. The remove-bill cases use it for bills that are
        // refused only for their activity marks, while type 3 is refused as imported.
        d.execute("Insert Into TaxTypes (ID, Type, TaxGroupID) Values (4, 'Street Lights', 1)");
        // Discount 3/1-4/30, face 5/1-6/30, penalty 7/1-12/31 of 2026.
        period = d.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                          "PenaltyEnd) Values (?,?,?,?,?,?)",
                          {at(2026, 3, 1), at(2026, 4, 30), at(2026, 5, 1), at(2026, 6, 30), at(2026, 7, 1), at(2026, 12, 31)});
    }
    lh::db::Connection& db() { return sdb.db(); }
    // Inserts one bill and returns its ID. An invalid per means the fixture's period. A valid per
    // is stored as given, so QVariant(0) stores a period ID of 0, not the fixture's period.
    qint64 bill(qint64 type, const char* face, int year = 2026, const QVariant& per = QVariant(), const QString& parcel = kBillsParcel)
    {
        return db().insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount]) "
                           "Values (?,?,?,?,?)",
                           {parcel, type, year, per.isValid() ? per : QVariant(period), cash(face)});
    }
    // Runs a scalar query, usually a Count(*), and returns its first value as an integer. The SQL
    // goes through rawSql because some callers build it with arg().
    qint64 count(const QString& sql, const QVariantList& p = {}) { return db().value(lh::test::rawSql(sql), p).toLongLong(); }

    lh::test::ScratchDatabase sdb;
    // The fixture's payment period ID, filled in by SetUp before any test body runs.
    qint64 period = 0;
};

} // namespace

// Pending wins over paid: (true, true) shows Pending. Nulls and an invalid QVariant for paid count
// as not paid, so only a pending value makes the bill Pending.
TEST_F(ParcelBills, StateTextAndColourPerBillState)
{
    struct Case {
        QVariant paid, pending;
        const char* text;
        quint32 rgb;
    };
    const Case cases[] = {
        {true, true, "Pending", 0xFFFF00},  {false, true, "Pending", 0xFFFF00},
        {true, false, "PAID", 0x00FF00},    {false, false, "UnPaid", 0xFF0000},
        {lh::Null(), lh::Null(), "UnPaid", 0xFF0000}, {QVariant(), QVariant(1), "Pending", 0xFFFF00},
    };
    for (const Case& c : cases) {
        const BillState s = BillStateOf(c.paid, c.pending);
        // Streaming the case's text into each expectation names the failing case in the gtest
        // output.
        EXPECT_EQ(BillStateText(s), c.text) << c.text;
        EXPECT_EQ(BillStateColor(s), c.rgb) << c.text;
    }
}

TEST_F(ParcelBills, GroupTotalsAndDates)
{
    const qint64 a = bill(1, "100.10", 2025);
    bill(2, "50.05", 2025);
    bill(1, "200.00", 2026);
    bill(3, "999.00", 2026);                 // another group
    bill(1, "7.00", 2026, QVariant(), kOther); // another parcel
    // Bill a, 2025 County at 100.10, is paid in full. The next update matches only the 2026 County
    // bill of kBillsParcel, because kOther's bill and the School bill are filtered out.
    db().execute("Update AssessedValues Set AmountPaid=? Where ID=?", {cash("100.10"), a});
    db().execute("Update AssessedValues Set AmountPaid=? Where FiscalYear=2026 And TaxTypeID=1 And PARID=?",
                 {cash("196.00"), kBillsParcel});
    // 2025, group 1: 100.10 + 50.05 = 150.15.
    EXPECT_EQ(GroupYearTotal(kBillsParcel, 1, 2025, db()), usd("150.15"));
    // 2026, group 1: only the 200.00 County bill counts. The 999.00 School bill is in group 2, and
    // the 7.00 bill belongs to kOther.
    EXPECT_EQ(GroupYearTotal(kBillsParcel, 1, 2026, db()), usd("200.00"));
    // Paid amounts are summed across years: 100.10 + 196.00 = 296.10.
    EXPECT_EQ(GroupPaidTotal(kBillsParcel, 1, db()), usd("296.10")); // every year of the group
    // A year with no bills gives a default Currency rather than an error.
    EXPECT_EQ(GroupYearTotal(kBillsParcel, 1, 2030, db()), Currency());

    const qint64 pay = db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 0)", {at(2026, 4, 2, 10, 5)});
    EXPECT_EQ(PaymentDate(pay, db()), at(2026, 4, 2, 10, 5));
    // An ID with no payment row gives a result that tests false. RemittalDate behaves the same for
    // -1 and for 0.
    EXPECT_FALSE(PaymentDate(0, db()));
    const qint64 rem = db().insert("Insert Into Remittals ([Date], TaxTypeID) Values (?, 1)", {at(2026, 5, 3)});
    EXPECT_EQ(RemittalDate(rem, db()), at(2026, 5, 3));
    EXPECT_FALSE(RemittalDate(-1, db()));
    EXPECT_FALSE(RemittalDate(0, db()));
}

// Discount: 1000 × 0.98 + 500 = 1480.00. Face: 1000 + 500 = 1500.00. Penalty: 1100 + 550 =
// 1650.00. The School bill in group 2 adds nothing in any window.
TEST_F(ParcelBills, WindowAmountsAtBothEndsOfEachWindow)
{
    // One group: County 1,000.00 at 2 % discount, Municipal 500.00 at 0 %,
    // both with the same period; penalty 10 % on both.
    const qint64 county = bill(1, "1000.00");
    bill(2, "500.00");
    bill(3, "800.00"); // another group: never counted
    struct Case {
        PayPeriod window;
        QDateTime start, end;
        const char* amount;
    };
    const Case cases[] = {
        {PayPeriod::Discount, at(2026, 3, 1), at(2026, 4, 30), "1480.00"},
        {PayPeriod::Face, at(2026, 5, 1), at(2026, 6, 30), "1500.00"},
        {PayPeriod::Penalty, at(2026, 7, 1), at(2026, 12, 31), "1650.00"},
    };
    for (const Case& c : cases) {
        // BillWindow reads the start and end of the chosen window from the bill's own payment
        // period.
        const WindowDates w = BillWindow(county, c.window, db());
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.end, c.end);
        EXPECT_EQ(GroupWindowAmount(county, c.window, db()), usd(c.amount));
        // Both the first and the last day of each window price at that window's amount, so both
        // ends are inclusive.
        EXPECT_EQ(GroupAmountDueOn(kBillsParcel, 1, c.start, db()), usd(c.amount));
        EXPECT_EQ(GroupAmountDueOn(kBillsParcel, 1, c.end, db()), usd(c.amount));
    }
    // A minute past the end of the discount window is at face.
    EXPECT_EQ(GroupAmountDueOn(kBillsParcel, 1, at(2026, 4, 30, 0, 1), db()), usd("1500.00"));
}

// The interim bill's period starts its discount on 9/1. On 3/1 it is therefore priced at face,
// even though the County bill it is grouped with is in its discount window.
TEST_F(ParcelBills, EachBillOfTheGroupIsPricedByItsOwnPeriodAndRoundedToCents)
{
    // The interim bill's own period has its discount later: on the ordinary
    // bill's discount start it is at face.
    const qint64 late = db().insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd) "
                                    "Values (?,?,?,?)",
                                    {at(2026, 9, 1), at(2026, 9, 30), at(2026, 10, 1), at(2026, 11, 30)});
    const qint64 county = bill(1, "1000.25");
    db().execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Interim, InterimID) "
                 "Values (?, 1, 2026, ?, ?, 1, 1)",
                 {kBillsParcel, late, cash("100.00")});
    // 1000.25 x 0.98 = 980.245 -> 980.25 (half away from zero), + 100.00 at face.
    EXPECT_EQ(GroupWindowAmount(county, PayPeriod::Discount, db()), usd("1080.25"));
}

// A bill whose PaymentPeriodID is 0 gets neither window dates nor a window amount for any of the
// three windows.
TEST_F(ParcelBills, ABillWithoutAPaymentPeriodShowsNoWindowAmount)
{
    // QVariant(0) is valid, so 0 is stored as the period ID instead of the fixture's period.
    const qint64 none = bill(1, "100.00", 2026, QVariant(0));
    bill(2, "50.00");
    for (PayPeriod w : {PayPeriod::Discount, PayPeriod::Face, PayPeriod::Penalty}) {
        EXPECT_FALSE(GroupWindowAmount(none, w, db()));
        EXPECT_FALSE(BillWindow(none, w, db()).start);
    }
    // As a member of another row's group it is priced at face.
    const qint64 other = db().value("Select ID From AssessedValues Where TaxTypeID=2").toLongLong();
    // The Municipal bill's group total at discount: 50.00 (0 % discount) + 100.00 at face for the
    // period-less County bill = 150.00.
    EXPECT_EQ(GroupWindowAmount(other, PayPeriod::Discount, db()), usd("150.00"));
}

TEST_F(ParcelBills, RemoveBillRefusesWhatItMust)
{
    struct Case {
        const char* name;
        qint64 type;
        const char* set; // an update of the bill, or empty
        RemoveBillCheck expected;
    };
    const Case cases[] = {
        {"imported", 3, "", RemoveBillCheck::Imported},
        {"paid", 4, "Paid=1", RemoveBillCheck::HadActivity},
        {"pending", 4, "PaymentPending=1", RemoveBillCheck::HadActivity},
        {"with a payment", 4, "PaymentID=7", RemoveBillCheck::HadActivity},
        {"remitted", 4, "Remitted=1", RemoveBillCheck::HadActivity},
        {"on an accepted remittance", 4, "RemittalID=3", RemoveBillCheck::HadActivity},
    };
    // Every case inserts a new bill. The check and the removal must both return the same refusal,
    // and the row must survive.
    for (const Case& c : cases) {
        const qint64 id = bill(c.type, "10.00");
        // An empty set text leaves the bill exactly as inserted. Only the imported case uses this.
        if (*c.set)
            db().execute(lh::test::rawSql(QStringLiteral("Update AssessedValues Set %1 Where ID=?").arg(QLatin1String(c.set))), {id});
        EXPECT_EQ(CheckRemoveBill(id, db()), c.expected) << c.name;
        EXPECT_EQ(RemoveBill(id, db()), c.expected) << c.name;
        EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {id}), 1) << c.name;
        // Every refusal code must have a non-empty message text to show the clerk.
        EXPECT_FALSE(RemoveBillRefusalText(c.expected).isEmpty());
    }

    // In the file's shared work table (an older file's, nobody's work): free.
    const qint64 held = bill(4, "10.00");
    // main.TempParcels is the table in the database file. A row there does not block removal, as
    // the check below shows.
    db().execute("Insert Into main.TempParcels (AssessedValuesID, PARID) Values (?, ?)", {held, kBillsParcel});
    EXPECT_EQ(CheckRemoveBill(held, db()), RemoveBillCheck::Allowed);
    // In this workstation's posting work lines (the connection's own table): refused.
    CreateWorkTables(db());
    db().execute("Insert Into temp.TempParcels (AssessedValuesID, PARID) Values (?, ?)", {held, kBillsParcel});
    EXPECT_EQ(RemoveBill(held, db()), RemoveBillCheck::BeingPosted);
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {held}), 1);

    // A mark of a print not accepted (its payment backed out meanwhile) holds nothing.
    const qint64 printed = bill(4, "10.00");
    // A RemittalID of -1 does not block removal, unlike the RemittalID of 3 in the refusal cases.
    db().execute("Update AssessedValues Set RemittalID=-1, ReportPage=2 Where ID=?", {printed});
    EXPECT_EQ(RemoveBill(printed, db()), RemoveBillCheck::Removed);

    const qint64 free = bill(4, "10.00");
    EXPECT_EQ(CheckRemoveBill(free, db()), RemoveBillCheck::Allowed);
    EXPECT_EQ(RemoveBill(free, db()), RemoveBillCheck::Removed);
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where ID=?", {free}), 0);
    // Once the row is deleted, removing the same ID again reports NoSuchBill rather than Removed.
    EXPECT_EQ(RemoveBill(free, db()), RemoveBillCheck::NoSuchBill);
}

namespace {

// A payment of two bills on two parcels: one check of 60.00, 40.00 cash, an
// unsent refund and a sent one of another payment.
struct Payment {
    // IDs of the rows that pay() creates, so tests can alter or look up each one.
    qint64 id = 0, billA = 0, billB = 0, check = 0, refund = 0;
};

} // namespace

class Backout : public ParcelBills {
protected:
    // Creates one payment of two 50.00 bills on different parcels, both pending under it with
    // receipt 17. It adds a 60.00 check and a 0.00 refund that has not been sent. With the default
    // cash of 40.00, the check plus cash equals the 100.00 billed.
    Payment pay(const char* cashAmount = "40.00")
    {
        Payment p;
        p.id = db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)", {at(2026, 3, 5), cash(cashAmount)});
        p.billA = bill(1, "50.00");
        p.billB = bill(2, "50.00", 2026, QVariant(), kOther);
        db().execute("Update AssessedValues Set Paid=0, PaymentPending=1, PaymentID=?, ReceiptNumber=17, AmountPaid=?, "
                     "DiscountTaken=1, PenaltyGiven=0 Where ID In (?, ?)",
                     {p.id, cash("50.00"), p.billA, p.billB});
        p.check = db().insert("Insert Into Checks (PaymentID, Number, Amount) Values (?, '101', ?)", {p.id, cash("60.00")});
        p.refund = db().insert("Insert Into Refunds (PaymentID, Amount, Sent) Values (?, ?, 0)", {p.id, cash("0.00")});
        return p;
    }
    // Dumps every row of the five tables touched by a backout as text, ordered by ID, with nulls
    // written as <null>. Comparing two snapshots shows whether a refused or failed backout changed
    // anything.
    QString snapshot()
    {
        QStringList out;
        for (const char* t : {"Payments", "Checks", "Refunds", "AssessedValues", "BankDeposits"})
            for (const lh::db::Row& r : db().rows(lh::test::rawSql(QStringLiteral("Select * From %1 Order By ID").arg(QLatin1String(t))))) {
                QStringList v;
                for (const QVariant& x : r.values())
                    v << (lh::IsNull(x) ? QStringLiteral("<null>") : x.toString());
                out << QLatin1String(t) + QLatin1Char(':') + v.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }
};

TEST_F(Backout, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(Backout&, const Payment&)> setup;
        BackoutRefusal refusal;
    };
    const Case cases[] = {
        {"deposited check", [](Backout& t, const Payment& p) {
             t.db().execute("Update Checks Set Deposited=1, BankDepositID=1 Where ID=?", {p.check}); },
         BackoutRefusal::CheckDeposited},
        {"remitted bill", [](Backout& t, const Payment& p) {
             t.db().execute("Update AssessedValues Set RemittalID=4, Remitted=1 Where ID=?", {p.billB}); },
         BackoutRefusal::BillRemitted},
        {"the other bill remitted without its remittance number", [](Backout& t, const Payment& p) {
             t.db().execute("Update AssessedValues Set Remitted=1 Where ID=?", {p.billB}); },
         BackoutRefusal::BillRemitted},
        {"sent refund", [](Backout& t, const Payment& p) {
             t.db().execute("Update Refunds Set Sent=1 Where ID=?", {p.refund}); },
         BackoutRefusal::RefundSent},
        {"cash already deposited", [](Backout& t, const Payment&) {
             // The deposit is dated 3/6, the day after the payment's 3/5 posting, and its cash
             // amount equals the payment's 40.00.
             t.db().execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount) Values ('2026-03-06 00:00:00', ?, 0)",
                            {cash("40.00")}); },
         BackoutRefusal::CashDeposited},
    };
    // Each case empties the tables first, so one case's rows cannot cause another's refusal. The
    // snapshot is taken after setup, so only changes made by the backout itself are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"Payments", "Checks", "Refunds", "AssessedValues", "BankDeposits"})
            db().execute(lh::test::rawSql(QStringLiteral("Delete From %1").arg(QLatin1String(t))));
        const Payment p = pay();
        c.setup(*this, p);
        const QString before = snapshot();
        const BackoutCheck check = CheckBackout(p.id, db());
        EXPECT_EQ(check.refusal, c.refusal);
        const BackoutCheck done = BackoutPayment(p.id, db());
        EXPECT_FALSE(done.done);
        EXPECT_EQ(done.refusal, c.refusal);
        EXPECT_FALSE(BackoutRefusalText(c.refusal).isEmpty());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Backout, UndoesThePaymentWholeAndSaysWhatItResets)
{
    const Payment p = pay();
    // A refund already sent belongs to another payment and stays.
    const qint64 other = db().insert("Insert Into Refunds (PaymentID, Amount, Sent) Values (99, ?, 1)", {cash("1.00")});
    // The pending refund of the payment being posted (PaymentID 0) is not this payment's.
    const qint64 pending = db().insert("Insert Into Refunds (PaymentID, Amount) Values (0, ?)", {cash("2.00")});
    EXPECT_TRUE(BackoutOffered(p.billA, db()));
    const BackoutCheck check = CheckBackout(p.id, db());
    // ASSERT rather than EXPECT: every later step needs the backout to go through.
    ASSERT_TRUE(check.allowed());
    EXPECT_EQ(check.bills, 2);
    // Two parcels, because pay() puts billB on kOther.
    EXPECT_EQ(check.parcels, 2);

    const BackoutCheck done = BackoutPayment(p.id, db());
    EXPECT_TRUE(done.done);
    EXPECT_EQ(count("Select Count(*) From Payments"), 0);
    EXPECT_EQ(count("Select Count(*) From Checks"), 0);
    EXPECT_EQ(count("Select Count(*) From Refunds Where ID=?", {p.refund}), 0);
    // The sent refund of payment 99 and the PaymentID-0 refund both survive. Only refunds tied to
    // this payment's ID are deleted.
    EXPECT_EQ(count("Select Count(*) From Refunds Where ID In (?, ?)", {other, pending}), 2);
    for (qint64 b : {p.billA, p.billB}) {
        const auto r = db().row("Select Paid, PaymentPending, PaymentID, ReceiptNumber, AmountPaid, DiscountTaken, "
                                "PenaltyGiven From AssessedValues Where ID=?",
                                {b});
        EXPECT_FALSE(r->value(0).toBool());
        EXPECT_FALSE(r->value(1).toBool());
        // PaymentID goes back to 0, not null, while ReceiptNumber is nulled.
        EXPECT_EQ(r->value(2).toInt(), 0);
        EXPECT_TRUE(lh::IsNull(r->value(3)));
        EXPECT_EQ(r->value(4).value<Currency>(), Currency());
        EXPECT_FALSE(r->value(5).toBool());
        EXPECT_FALSE(r->value(6).toBool());
    }
    // Once more: the payment is gone.
    EXPECT_EQ(BackoutPayment(p.id, db()).refusal, BackoutRefusal::NoPayment);
    // billA's PaymentID is now 0. Like the open bill in the next test, it is no longer offered a
    // backout.
    EXPECT_FALSE(BackoutOffered(p.billA, db()));
}

TEST_F(Backout, IsOfferedAsTheBillsOwnTestSays)
{
    const Payment p = pay("0.00");
    EXPECT_TRUE(BackoutOffered(p.billA, db()));
    db().execute("Update AssessedValues Set RemittalID=5 Where ID=?", {p.billA});
    EXPECT_FALSE(BackoutOffered(p.billA, db()));
    // RemittalID goes back to 0 before the check is marked deposited, so the next assertion is
    // decided by the deposited check alone.
    db().execute("Update AssessedValues Set RemittalID=0 Where ID=?", {p.billA});
    db().execute("Update Checks Set Deposited=1 Where ID=?", {p.check});
    EXPECT_FALSE(BackoutOffered(p.billA, db()));
    const qint64 open = bill(1, "5.00");
    EXPECT_FALSE(BackoutOffered(open, db()));
}

// A print that was never accepted (its workstation died, or it is still on
// the clerk's desk) and the shared Selected mark of files from the earlier
// program hold no payment: the backout goes through and leaves the marks.
TEST_F(Backout, APrintNotAcceptedOrTheOldSelectedMarkBlocksNoBackout)
{
    const char* const marks[] = {"RemittalID=-1, ReportPage=2", "Selected=1", "RemittalID=-1, Selected=1"};
    for (const char* set : marks) {
        SCOPED_TRACE(set);
        // BankDeposits is not cleared, because nothing in this test adds to it.
        for (const char* t : {"Payments", "Checks", "Refunds", "AssessedValues"})
            db().execute(lh::test::rawSql(QStringLiteral("Delete From %1").arg(QLatin1String(t))));
        const Payment p = pay();
        // No Where clause, so both bills of the payment get the mark.
        db().execute(lh::test::rawSql(QStringLiteral("Update AssessedValues Set %1").arg(QLatin1String(set))));
        EXPECT_TRUE(BackoutOffered(p.billA, db()));
        EXPECT_TRUE(BackoutPayment(p.id, db()).done);
        EXPECT_EQ(count("Select Count(*) From Payments"), 0);
        EXPECT_EQ(count("Select Count(*) From AssessedValues Where PaymentID=0 And Coalesce(Paid,0)=0 And "
                        "Coalesce(PaymentPending,0)=0"),
                  2);
        // Turns the mark text, such as "RemittalID=-1, Selected=1", into "RemittalID=-1 And
        // Selected=1". This checks that the backout left the marks on both bills.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From AssessedValues Where %1").arg(QString::fromLatin1(set).replace(
                      QLatin1String(", "), QLatin1String(" And ")))),
                  2);
    }
}

TEST_F(Backout, AFailurePartWayLeavesEverythingAsItWas)
{
    const Payment p = pay();
    const QString before = snapshot();
    // The last step fails: the payment's row cannot be deleted.
    db().executeScript("CREATE TRIGGER NoPaymentDelete BEFORE DELETE ON Payments BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    // The trigger makes the delete from Payments abort, so BackoutPayment throws. The unchanged
    // snapshot and the closed transaction show that every earlier step was rolled back.
    EXPECT_THROW(BackoutPayment(p.id, db()), lh::Error);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Backout, TwoWorkstationsBackingOutOnePaymentUndoItOnce)
{
    const Payment p = pay();
    QList<QProcess*> peers;
    // Both processes are started before either is waited on, so their backouts of the same payment
    // can overlap. Each gets the database path and the payment ID.
    for (int i = 0; i < 2; ++i) {
        auto* peer = new QProcess;
        peer->start(lh::test::binDir() + QStringLiteral("/engine_peer"),
                    {QStringLiteral("backout"), sdb.path(), QString::number(p.id)});
        peers << peer;
    }
    QStringList answers;
    for (QProcess* peer : peers) {
        // Each peer gets up to 60,000 ms to finish. Its trimmed standard output is its answer.
        ASSERT_TRUE(peer->waitForFinished(60000));
        answers << QString::fromLatin1(peer->readAllStandardOutput()).trimmed();
        delete peer;
    }
    // Sorting makes the expected list independent of which workstation won.
    answers.sort();
    EXPECT_EQ(answers, (QStringList{"done", "refused:1"})) << answers.join(',').toStdString();
    EXPECT_EQ(count("Select Count(*) From Payments"), 0);
    EXPECT_EQ(count("Select Count(*) From Checks"), 0);
    // After both runs, no bill still carries the payment's ID or a paid or pending flag.
    EXPECT_EQ(count("Select Count(*) From AssessedValues Where PaymentID<>0 Or Paid<>0 Or PaymentPending<>0"), 0);
}
