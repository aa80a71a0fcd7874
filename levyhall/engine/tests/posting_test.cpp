// The posting engine against scratch databases: lines and receipt numbers,
// pricing at the posting date, checks, refund and totals, and Post.

#include "levyhall/engine/posting.h"
#include "levyhall/engine/tests/postingfixture.h"

#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratchdb.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace lh::engine;

using namespace posting_test;

namespace {

struct Posting : ::testing::Test {
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    std::optional<PaymentPosting> pay;

    void SetUp() override
    {
        seedOffice(db);
        pay.emplace(db);
    }

    ParcelLoad add(int i, BillsToLoad kind = BillsToLoad::All, const QDateTime& date = kFace)
    {
        return pay->AddParcel(parcel(i), kind, date);
    }
    QList<qint64> receipts()
    {
        QList<qint64> out;
        for (const WorkLine& l : pay->Lines(kFace))
            out << l.receiptNumber;
        return out;
    }
    qint64 lineCount() { return pay->Lines(kFace).size(); }
    // Payments, checks, refunds and bills taken by a payment.
    QList<qint64> written()
    {
        return {count(db, "SELECT Count(*) FROM Payments"), count(db, "SELECT Count(*) FROM Checks"),
                count(db, "SELECT Count(*) FROM Refunds"),
                count(db, "SELECT Count(*) FROM AssessedValues WHERE PaymentID <> 0 OR Paid <> 0 OR PaymentPending <> 0")};
    }
};

} // namespace

// ---- lines and receipt numbers ------------------------------------------------

TEST_F(Posting, AParcelsBillsTakeOneNumberPerTaxGroup)
{
    ParcelLoad load = add(1);
    ASSERT_EQ(load.status, ParcelLoad::Added);
    EXPECT_EQ(load.lines, 3);
    const QList<WorkLine> lines = pay->Lines(kFace);
    ASSERT_EQ(lines.size(), 3);
    // Ordered by group name, then type: County and Municipal (CNTY) share 100, School takes 500.
    EXPECT_EQ(lines[0].taxType, "County");
    EXPECT_EQ(lines[1].taxType, "Municipal");
    EXPECT_EQ(lines[2].taxType, "School");
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 500}));
    EXPECT_EQ(counter(db, 1), 101);
    EXPECT_EQ(counter(db, 2), 501);
    EXPECT_EQ(lines[0].owner, "SMITH JOHN UX MARY 1");
    EXPECT_EQ(lines[0].location, "Lot 1");
    EXPECT_EQ(lines[0].taxGroup, "CNTY");
    EXPECT_EQ(lines[2].parcelSubTotal, cur("600"));

    // The next parcel takes the next numbers; a parcel is in a payment once.
    EXPECT_EQ(add(2).status, ParcelLoad::Added);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 500, 101, 101, 501}));
    EXPECT_EQ(add(2).status, ParcelLoad::AlreadyInPayment);
    EXPECT_EQ(counter(db, 1), 102);
}

TEST_F(Posting, RefusedParcelsChangeNothing)
{
    add(1);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString parId;
        ParcelLoad::Status status;
    } cases[] = {
        {"no such parcel", [] {}, "99-999-999.9-999.99", ParcelLoad::NotValidParcel},
        {"already in the payment", [] {}, parcel(1), ParcelLoad::AlreadyInPayment},
        {"no tax type in use", [this] { db.execute("UPDATE TaxTypes SET [Use] = 0"); }, parcel(2), ParcelLoad::NoTaxTypes},
    };
    for (const Case& c : cases) {
        c.prepare();
        const ParcelLoad load = pay->AddParcel(c.parId, BillsToLoad::All, kFace);
        EXPECT_EQ(load.status, c.status) << c.what;
        EXPECT_EQ(lineCount(), 3) << c.what;
        EXPECT_EQ(counter(db, 1), 101) << c.what;
        EXPECT_EQ(counter(db, 2), 501) << c.what;
    }
}

TEST_F(Posting, OnlyOpenBillsOfTaxTypesInUseBecomeLines)
{
    db.execute("UPDATE TaxTypes SET [Use] = 0 WHERE ID = 2");
    db.execute("UPDATE AssessedValues SET PaymentPending = 1 WHERE PARID = ? AND TaxTypeID = 3", {parcel(1)});
    addBill(db, parcel(1), County, "90", 2025); // an older year's open bill joins its group's receipt
    const ParcelLoad load = add(1);
    EXPECT_EQ(load.lines, 2);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100}));
    EXPECT_EQ(counter(db, 1), 101);
    EXPECT_EQ(counter(db, 2), 500); // no School line: no number taken

    // A parcel without open bills adds nothing and takes no number.
    db.execute("UPDATE AssessedValues SET Paid = 1 WHERE PARID = ?", {parcel(2)});
    const ParcelLoad none = add(2);
    EXPECT_EQ(none.status, ParcelLoad::Added);
    EXPECT_EQ(none.lines, 0);
    EXPECT_EQ(counter(db, 1), 101);
}

TEST_F(Posting, BillKindChoosesOrdinaryOrInterimBills)
{
    const qint64 ibA = db.insert("INSERT INTO InterimBills (PARID, FiscalSubYear) VALUES (?, 'A')", {parcel(1)});
    const qint64 ibB = db.insert("INSERT INTO InterimBills (PARID, FiscalSubYear) VALUES (?, 'b')", {parcel(1)});
    addBill(db, parcel(1), County, "10", 2006, 1, ibA);
    addBill(db, parcel(1), School, "20", 2006, 1, ibA);
    addBill(db, parcel(1), County, "30", 2006, 1, ibB);
    addBill(db, parcel(1), County, "40", 2006, 1, 0); // InterimID 0: neither kind

    add(1, BillsToLoad::InterimOnly);
    // One number per fiscal year and sub-year, whatever the groups.
    EXPECT_EQ(receipts(), (QList<qint64>{9000, 9000, 9500}));
    EXPECT_EQ(counter(db, 3), 9001);
    EXPECT_EQ(counter(db, 4), 9501);
    EXPECT_EQ(counter(db, 1), 100);

    pay->StartNewPayment();
    add(1, BillsToLoad::NormalOnly);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 500}));

    pay->StartNewPayment();
    add(1, BillsToLoad::All);
    EXPECT_EQ(receipts(), (QList<qint64>{101, 101, 501, 9001, 9001, 9501}));
}

TEST_F(Posting, ANumberInUseIsReplacedByATypedOneAndTheCounterNeverMovesBack)
{
    // Number 100 of the CNTY counter stands on a stored bill of that group.
    const qint64 old = addBill(db, parcel(3), Municipal, "1", 2020);
    db.execute("UPDATE AssessedValues SET ReceiptNumber = 100, Paid = 1 WHERE ID = ?", {old});

    ParcelLoad load = add(1);
    ASSERT_EQ(load.status, ParcelLoad::ReceiptNumberUsed);
    EXPECT_EQ(load.usedNumber, 100);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(counter(db, 1), 100);

    // Typed numbers that are not whole numbers from 1 to 2,147,483,646 are refused; nothing changes.
    for (const char* typed : {"0", "0, Use=False", "12a", "-5", "", " ", "1.5", "99999999999", "2147483647"}) {
        pay->UseAlternateReceiptNumber(load, typed);
        EXPECT_EQ(load.status, ParcelLoad::InvalidReceiptNumber) << typed;
        EXPECT_EQ(lineCount(), 0) << typed;
        EXPECT_EQ(counter(db, 1), 100) << typed;
    }
    // A typed number in use is refused again.
    pay->UseAlternateReceiptNumber(load, "100");
    EXPECT_EQ(load.status, ParcelLoad::ReceiptNumberUsed);

    // A free higher number is used and the counter follows it.
    pay->UseAlternateReceiptNumber(load, " 5000 ");
    EXPECT_EQ(load.status, ParcelLoad::Added);
    EXPECT_EQ(receipts(), (QList<qint64>{5000, 5000, 500}));
    EXPECT_EQ(counter(db, 1), 5001);

    // A lower typed number is used, but the counter stays ahead.
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = 100 WHERE ID = 2");
    db.execute("UPDATE AssessedValues SET ReceiptNumber = 100 WHERE ID = ?", {addBill(db, parcel(3), School, "1", 2020)});
    ParcelLoad second = add(2);
    ASSERT_EQ(second.status, ParcelLoad::ReceiptNumberUsed); // 5001 is free, School's 100 is not
    EXPECT_EQ(second.lines, 2);
    pay->UseAlternateReceiptNumber(second, "50");
    EXPECT_EQ(second.status, ParcelLoad::Added);
    EXPECT_EQ(counter(db, 2), 100);
    EXPECT_EQ(counter(db, 1), 5002);
}

TEST_F(Posting, ATypedNumberOnAnotherLineOfThePaymentIsInUse)
{
    add(1);
    ParcelLoad load = add(2); // 101 / 501
    ASSERT_EQ(load.status, ParcelLoad::Added);
    const QList<WorkLine> lines = pay->Lines(kFace);
    // Parcel 2's County line to parcel 1's number: refused; to a free one: both CNTY lines of parcel 2 follow.
    const ReceiptChange used = pay->ChangeReceiptNumber(lines[3].id, "100");
    EXPECT_EQ(used.status, ReceiptChange::NumberUsed);
    EXPECT_EQ(pay->ChangeReceiptNumber(lines[3].id, "12a").status, ReceiptChange::InvalidNumber);
    EXPECT_EQ(pay->ChangeReceiptNumber(lines[3].id, "0").status, ReceiptChange::InvalidNumber);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 500, 101, 101, 501}));

    EXPECT_EQ(pay->ChangeReceiptNumber(lines[4].id, "700").status, ReceiptChange::Changed);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 500, 700, 700, 501}));
    EXPECT_EQ(counter(db, 1), 701);
    // Back to a lower free number: the counter stays.
    EXPECT_EQ(pay->ChangeReceiptNumber(lines[3].id, "150").status, ReceiptChange::Changed);
    EXPECT_EQ(counter(db, 1), 701);
}

TEST_F(Posting, ACounterAtItsEndGivesNoNumber)
{
    // A typed 2,147,483,646, the last number, leaves the counter one past it.
    EXPECT_FALSE(PaymentPosting::ParseReceiptNumber("2147483647"));
    add(1);
    ASSERT_EQ(pay->ChangeReceiptNumber(pay->Lines(kFace).first().id, "2147483646").status, ReceiptChange::Changed);
    EXPECT_EQ(counter(db, 1), 2147483647);

    ParcelLoad load = add(2);
    EXPECT_EQ(load.status, ParcelLoad::CounterAtEnd);
    EXPECT_EQ(load.usedNumber, 2147483647);
    EXPECT_EQ(load.pending.first().counter.counterName, "County");
    EXPECT_EQ(load.lines, 0);
    pay->ContinueLoad(load);
    EXPECT_EQ(load.status, ParcelLoad::CounterAtEnd);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(counter(db, 1), 2147483647);
    EXPECT_EQ(counter(db, 2), 501);

    // The counter drawn to its last number.
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = 2147483646 WHERE ID = 2");
    pay->StartNewPayment();
    ASSERT_EQ(add(3, BillsToLoad::All).status, ParcelLoad::CounterAtEnd); // CNTY first
    db.execute("UPDATE TaxTypes SET [Use] = 0 WHERE TaxGroupID = 1");
    ASSERT_EQ(add(3).status, ParcelLoad::Added);
    EXPECT_EQ(receipts(), (QList<qint64>{2147483646}));
    pay->StartNewPayment();
    EXPECT_EQ(add(2).status, ParcelLoad::CounterAtEnd);
}

TEST_F(Posting, BillsWithoutAReceiptCounterAskForANumberNamingTheirGroup)
{
    db.execute("UPDATE TaxGroups SET ReceiptCounterID = NULL WHERE ID = 2");
    const qint64 ib = db.insert("INSERT INTO InterimBills (PARID, FiscalSubYear) VALUES (?, 'c')", {parcel(1)});
    addBill(db, parcel(1), County, "10", 2007, 1, ib); // no interim counter for (2007, "C")

    ParcelLoad load = add(1);
    ASSERT_EQ(load.status, ParcelLoad::NoReceiptCounter);
    EXPECT_EQ(load.lines, 2); // the CNTY lines are numbered from their counter
    EXPECT_FALSE(load.pending.first().counter.interim);
    EXPECT_EQ(load.pending.first().counter.groupName, "School");
    pay->UseAlternateReceiptNumber(load, "77");
    ASSERT_EQ(load.status, ParcelLoad::NoReceiptCounter);
    EXPECT_TRUE(load.pending.first().counter.interim);
    EXPECT_EQ(load.pending.first().counter.fiscalYear, 2007);
    EXPECT_EQ(load.pending.first().counter.fiscalSubYear, "C");
    pay->UseAlternateReceiptNumber(load, "77"); // another counter: free there
    EXPECT_EQ(load.status, ParcelLoad::Added);
    EXPECT_EQ(receipts(), (QList<qint64>{100, 100, 77, 77}));
}

TEST_F(Posting, ACounterHoldingNoNextNumberAsksForOneNamingTheCounter)
{
    // 0 is the receipt number of every bill not yet paid: a counter standing
    // at 0 (or emptied, or negative) must not hand it out as "already used".
    for (const QVariant& held : {QVariant(0), lh::Null(), QVariant(-5)}) {
        SCOPED_TRACE(held.toString().toStdString());
        pay->StartNewPayment();
        db.execute("UPDATE ReceiptCounters SET NextStampNumber = ? WHERE ID = 1", {held});
        ParcelLoad load = add(1);
        ASSERT_EQ(load.status, ParcelLoad::CounterHasNoNumber);
        EXPECT_EQ(load.pending.first().counter.counterName, "County");
        EXPECT_EQ(load.lines, 0); // CNTY waits, and the School group after it
        EXPECT_EQ(db.value("SELECT NextStampNumber FROM ReceiptCounters WHERE ID = 1"), held.isNull() ? lh::Null() : held);
        pay->UseAlternateReceiptNumber(load, "900");
        ASSERT_EQ(load.status, ParcelLoad::Added);
        EXPECT_EQ(receipts(), (QList<qint64>{900, 900, 500}));
        EXPECT_EQ(counter(db, 1), 901); // the counter stands past the typed number
        db.execute("UPDATE ReceiptCounters SET NextStampNumber = 500 WHERE ID = 2");
    }
    // The counter's number itself, as the Receipt Counters screen takes it.
    EXPECT_EQ(PaymentPosting::ReceiptNumberOf(qlonglong(1)), 1);
    EXPECT_EQ(PaymentPosting::ReceiptNumberOf(qlonglong(2147483646)), 2147483646);
    for (const QVariant& refused : {QVariant(qlonglong(0)), QVariant(qlonglong(-1)), QVariant(qlonglong(2147483647)), QVariant(2.5),
                                    QVariant(1e19), lh::Null(), QVariant(QStringLiteral("7a"))})
        EXPECT_EQ(PaymentPosting::ReceiptNumberOf(refused), std::nullopt) << refused.toString().toStdString();
}

TEST_F(Posting, TwoWorkstationsDrawingInTurnNeverShareANumber)
{
    for (int i = 4; i <= 12; ++i) {
        db.execute("INSERT INTO Parcels (ParID) VALUES (?)", {parcel(i)});
        addBill(db, parcel(i), County, "100");
    }
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    PaymentPosting there(other);
    QList<qint64> mine, theirs;
    for (int i = 1; i <= 12; ++i) {
        PaymentPosting& who = i % 2 ? *pay : there;
        ASSERT_EQ(who.AddParcel(parcel(i), BillsToLoad::NormalOnly, kFace).status, ParcelLoad::Added);
    }
    for (const WorkLine& l : pay->Lines(kFace))
        if (l.taxTypeId == County)
            mine << l.receiptNumber;
    for (const WorkLine& l : there.Lines(kFace))
        if (l.taxTypeId == County)
            theirs << l.receiptNumber;
    // Each sees only its own lines; together they took 100..111 once each.
    EXPECT_EQ(mine.size(), 6);
    EXPECT_EQ(theirs.size(), 6);
    QSet<qint64> all(mine.begin(), mine.end());
    all.unite(QSet<qint64>(theirs.begin(), theirs.end()));
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(*std::min_element(all.begin(), all.end()), 100);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 111);
    EXPECT_EQ(counter(db, 1), 112);
    // The other workstation's parcel is not "already in the payment" here.
    EXPECT_EQ(pay->AddParcel(parcel(2), BillsToLoad::NormalOnly, kFace).status, ParcelLoad::Added);
}

// ---- pricing at the posting date ------------------------------------------------

TEST_F(Posting, LinesArePricedByEachBillsOwnPeriodAtThePostingDate)
{
    // A second period for an interim bill of the same type, and a bill without one.
    db.execute("INSERT INTO PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) VALUES "
               "(2, '2026-09-01 00:00:00', '2026-10-31 00:00:00', '2026-11-01 00:00:00', '2026-12-31 00:00:00', "
               "'2027-01-01 00:00:00', '2027-06-30 00:00:00')");
    db.execute("INSERT INTO Parcels (ParID) VALUES ('02-000-000.0-000.00')");
    const qint64 ordinary = addBill(db, "02-000-000.0-000.00", County, "1234.56");
    const qint64 ib = db.insert("INSERT INTO InterimBills (PARID, FiscalSubYear) VALUES ('02-000-000.0-000.00', 'A')");
    const qint64 interim = addBill(db, "02-000-000.0-000.00", County, "100.00", 2006, 2, ib);
    const qint64 noPeriod = addBill(db, "02-000-000.0-000.00", School, "300.00", 2026, QVariant::fromValue(nullptr));
    const qint64 halfCent = addBill(db, "02-000-000.0-000.00", Municipal, "4321.25");

    struct Case {
        QDateTime date;
        qint64 bill;
        const char* amount;
        const char* period;
        int sign;
    } cases[] = {
        {day(2026, 1, 1), ordinary, "1209.87", "Discount", -1},       // 1209.8688, whole cents
        {day(2026, 3, 31), ordinary, "1209.87", "Discount", -1},      // last day of the window counts
        {lh::naive(QDate(2026, 3, 31), QTime(0, 0, 1)), ordinary, "1234.56", "Face", 0}, // a second later: between windows
        {day(2026, 4, 1), ordinary, "1234.56", "Face", 0},
        {day(2026, 6, 30), ordinary, "1234.56", "Face", 0},
        {day(2026, 12, 31), ordinary, "1358.02", "Penalty", 1},
        {day(2026, 7, 1), ordinary, "1358.02", "Penalty", 1},         // 1358.016
        {day(2027, 1, 1), ordinary, "1234.56", "Face", 0},            // after every window
        {day(2026, 2, 1), halfCent, "4234.83", "Discount", -1},       // 4234.825: half a cent goes up
        {day(2026, 2, 1), interim, "100.00", "Face", 0},              // its own period: before its discount
        {day(2026, 9, 15), interim, "98.00", "Discount", -1},
        {day(2026, 9, 15), ordinary, "1358.02", "Penalty", 1},        // same type, its own period
        {day(2026, 2, 1), noPeriod, "300.00", "Face", 0},
    };
    for (const Case& c : cases) {
        pay->StartNewPayment();
        ParcelLoad load = pay->AddParcel("02-000-000.0-000.00", BillsToLoad::All, c.date);
        ASSERT_EQ(load.status, ParcelLoad::Added);
        bool seen = false;
        for (const WorkLine& l : pay->Lines(c.date)) {
            if (l.billId != c.bill)
                continue;
            seen = true;
            EXPECT_EQ(l.amount, cur(c.amount)) << c.date.toString().toStdString() << " bill " << c.bill;
            EXPECT_EQ(l.periodName, c.period) << c.date.toString().toStdString() << " bill " << c.bill;
            EXPECT_EQ(l.rateSign, c.sign) << c.date.toString().toStdString() << " bill " << c.bill;
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(Posting, ChangingThePostingDateRepricesEveryLine)
{
    add(1, BillsToLoad::All, kFace);
    db.execute("UPDATE temp.TempParcels SET [Use] = 0 WHERE TaxTypeID = 3");
    pay->Reprice(kDiscount);
    QList<lh::Currency> amounts;
    for (const WorkLine& l : pay->Lines(kDiscount))
        amounts << l.amount;
    EXPECT_EQ(amounts, (QList<lh::Currency>{cur("98"), cur("196"), cur("300")}));
}

// ---- checks, refund, totals -------------------------------------------------------

TEST_F(Posting, TotalsShowTheImbalanceAndWhenPostingIsAllowed)
{
    // Lines of 98.00 (a County bill at a discount) and 110.00 (one with a penalty).
    db.execute("UPDATE TaxTypes SET [Use] = 0 WHERE ID <> 1");
    add(1, BillsToLoad::All, kDiscount); // 98.00
    db.execute("INSERT INTO Parcels (ParID) VALUES ('03-000-000.0-000.00')");
    addBill(db, "03-000-000.0-000.00", County, "100");
    pay->AddParcel("03-000-000.0-000.00", BillsToLoad::All, kPenalty); // 110.00

    EXPECT_EQ(pay->AddCheck("", cur("5")).status, CheckEntry::NoNumber);
    EXPECT_EQ(pay->AddCheck("1041", std::nullopt).status, CheckEntry::NoAmount);
    EXPECT_EQ(pay->AddCheck("1041", cur("0")).status, CheckEntry::NoAmount);
    EXPECT_EQ(pay->AddCheck("1041", cur("-5")).status, CheckEntry::NegativeAmount);
    EXPECT_TRUE(pay->Checks().isEmpty());

    ASSERT_EQ(pay->AddCheck("O'Neil 1041", cur("200")).status, CheckEntry::Added);
    PostingTotals t = pay->Totals(cur("0"));
    EXPECT_EQ(t.checkSubTotal, cur("200"));
    EXPECT_EQ(*t.totalPayment, cur("200"));
    EXPECT_EQ(t.taxSubTotal, cur("208"));
    EXPECT_EQ(*t.imbalance, cur("-8"));
    EXPECT_FALSE(t.canPost());
    EXPECT_EQ(t.receiptCount, 2);

    EXPECT_TRUE(pay->Totals(cur("8")).canPost());
    EXPECT_FALSE(pay->Totals(std::nullopt).canPost());     // an empty cash box
    EXPECT_FALSE(pay->Totals(std::nullopt).imbalance.has_value());

    // Over by 42.00, refunded.
    pay->ClearChecks();
    pay->AddCheck("1041", cur("250"));
    t = pay->Totals(cur("0"));
    EXPECT_TRUE(t.over());
    EXPECT_EQ(*t.imbalance, cur("42"));
    const RefundDetails prefill = pay->RefundPrefill(*t.imbalance);
    EXPECT_EQ(prefill.owner, "SMITH JOHN & MARY 1");
    EXPECT_EQ(prefill.address, "12 Main St\r\nSpringfield PA");
    EXPECT_EQ(prefill.amount, cur("42"));
    EXPECT_EQ(pay->SaveRefund({"X", "", "", cur("-1")}).status, RefundEntry::NegativeAmount);
    EXPECT_EQ(pay->SaveRefund({"X", "", "", cur("0")}).status, RefundEntry::NoAmount);
    EXPECT_FALSE(pay->PendingRefund());
    ASSERT_EQ(pay->SaveRefund(prefill).status, RefundEntry::Saved);
    t = pay->Totals(cur("0"));
    EXPECT_TRUE(t.hasRefund);
    EXPECT_TRUE(t.canPost());

    // Reviewing saves an edited amount; deleting brings the imbalance back.
    RefundDetails edited = *pay->PendingRefund();
    edited.amount = cur("40");
    edited.notes = "mail Monday";
    pay->SaveRefund(edited);
    EXPECT_EQ(pay->PendingRefund()->amount, cur("40"));
    EXPECT_EQ(pay->PendingRefund()->notes, "mail Monday");
    EXPECT_EQ(*pay->Totals(cur("0")).imbalance, cur("2"));
    pay->DeleteRefund();
    EXPECT_EQ(*pay->Totals(cur("0")).imbalance, cur("42"));
    EXPECT_FALSE(pay->Totals(cur("0")).hasRefund);

    // Unticking a line takes it out of the sums.
    pay->SetLineUse(pay->Lines(kFace).first().id, false);
    EXPECT_EQ(pay->Totals(cur("0")).taxSubTotal, cur("110"));
    EXPECT_EQ(pay->Totals(cur("0")).linesInUse, 1);
}

// ---- Post ------------------------------------------------------------------------------

TEST_F(Posting, PostWithACheckAndCashLeavesTheBillsPending)
{
    add(1); // 100 / 200 / 300 at face, receipts 100, 100, 500
    const QList<WorkLine> lines = pay->Lines(kFace);
    pay->SetLineUse(lines[2].id, false); // School stays open
    pay->AddCheck("1041", cur("250"));
    ASSERT_TRUE(pay->Totals(cur("50")).canPost());

    const PostOutcome done = pay->Post(kFace, cur("50"));
    ASSERT_EQ(done.status, PostOutcome::Posted);
    EXPECT_GT(done.paymentId, 0);
    EXPECT_FALSE(done.allCash);
    EXPECT_EQ(done.checks, 1);
    EXPECT_EQ(done.bills, 2);

    const auto payment = db.row("SELECT DatePosted, CashAmount FROM Payments WHERE ID = ?", {done.paymentId});
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->value(0).toDateTime(), kFace);
    EXPECT_EQ(lh::CCur(payment->value(1)), cur("50"));
    const auto check = db.row("SELECT PaymentID, [Number], Amount, DateReceived, BankDepositID, Deposited, ClearedBank FROM Checks");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0).toLongLong(), done.paymentId);
    EXPECT_EQ(check->value(1).toString(), "1041");
    EXPECT_EQ(lh::CCur(check->value(2)), cur("250"));
    EXPECT_EQ(check->value(3).toDateTime(), kFace);
    EXPECT_EQ(check->value(4).toLongLong(), 0);
    EXPECT_FALSE(check->value(5).toBool());

    const auto bills = db.rows("SELECT TaxTypeID, ReceiptNumber, PaymentID, AmountPaid, Paid, PaymentPending, DiscountTaken, PenaltyGiven "
                               "FROM AssessedValues WHERE PARID = ? ORDER BY TaxTypeID", {parcel(1)});
    ASSERT_EQ(bills.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bills[i].value(1).toLongLong(), 100);
        EXPECT_EQ(bills[i].value(2).toLongLong(), done.paymentId);
        EXPECT_FALSE(bills[i].value(4).toBool());
        EXPECT_TRUE(bills[i].value(5).toBool());
        EXPECT_FALSE(bills[i].value(6).toBool());
        EXPECT_FALSE(bills[i].value(7).toBool());
    }
    EXPECT_EQ(lh::CCur(bills[0].value(3)), cur("100"));
    EXPECT_EQ(lh::CCur(bills[1].value(3)), cur("200"));
    EXPECT_EQ(bills[2].value(2).toLongLong(), 0); // the unticked line's bill stays open
    EXPECT_FALSE(bills[2].value(5).toBool());

    // The work tables are empty for the next payment.
    EXPECT_FALSE(pay->HasLines());
    EXPECT_TRUE(pay->Checks().isEmpty());
}

TEST_F(Posting, PostAllCashMarksTheBillsPaidAndTheWindowFlags)
{
    struct Case {
        QDateTime date;
        const char* cash;
        bool discount, penalty;
    } cases[] = {{kDiscount, "588", true, false}, {kPenalty, "660", false, true}};
    int i = 1;
    for (const Case& c : cases) {
        db.execute("UPDATE TaxTypes SET PenaltyPercent = 10, DiscountPercent = 2");
        ASSERT_EQ(pay->AddParcel(parcel(i), BillsToLoad::All, c.date).status, ParcelLoad::Added);
        const PostOutcome done = pay->Post(c.date, cur(c.cash));
        ASSERT_EQ(done.status, PostOutcome::Posted) << c.cash;
        EXPECT_TRUE(done.allCash);
        EXPECT_EQ(count(db, "SELECT Count(*) FROM AssessedValues WHERE PaymentID = ? AND Paid <> 0 AND PaymentPending = 0 "
                            "AND DiscountTaken = ? AND PenaltyGiven = ?",
                        {done.paymentId, c.discount, c.penalty}),
                  3)
            << c.cash;
        ++i;
    }
}

TEST_F(Posting, PostOverWithARefundStoresTheRefundWithThePayment)
{
    // A refund row left pending by an old version of the program is not this payment's.
    db.execute("INSERT INTO Refunds (PaymentID, Owner, Amount) VALUES (0, 'stale', 5)");
    add(1);
    pay->AddCheck("77", cur("642"));
    pay->SaveRefund(pay->RefundPrefill(cur("42")));
    const PostOutcome done = pay->Post(kFace, cur("0"));
    ASSERT_EQ(done.status, PostOutcome::Posted);
    const auto refund = db.row("SELECT Owner, Amount FROM Refunds WHERE PaymentID = ?", {done.paymentId});
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->value(0).toString(), "SMITH JOHN & MARY 1");
    EXPECT_EQ(lh::CCur(refund->value(1)), cur("42"));
    EXPECT_EQ(count(db, "SELECT Count(*) FROM Refunds WHERE PaymentID = 0"), 1);
    EXPECT_FALSE(pay->PendingRefund());
}

TEST_F(Posting, PostIsRefusedWithNothingWrittenUnlessEverythingStillHolds)
{
    add(1);
    pay->AddCheck("1041", cur("600"));
    const auto before = written();

    EXPECT_EQ(pay->Post(kFace, cur("1")).status, PostOutcome::NotBalanced);
    EXPECT_EQ(pay->Post(kFace, cur("-1")).status, PostOutcome::NegativeCash);
    EXPECT_EQ(pay->Post(QDateTime(), cur("0")).status, PostOutcome::InvalidDate);
    // Dates the stored form cannot hold: it is four digits of year, no sign.
    EXPECT_EQ(pay->Post(day(-44, 3, 15), cur("0")).status, PostOutcome::InvalidDate);
    EXPECT_EQ(pay->Post(day(10000, 1, 1), cur("0")).status, PostOutcome::InvalidDate);
    EXPECT_TRUE(PaymentPosting::PostingDateOk(day(1, 1, 1)));
    EXPECT_TRUE(PaymentPosting::PostingDateOk(day(9999, 12, 31)));
    // Priced at face, posted on a discount date without re-pricing.
    EXPECT_EQ(pay->Post(kDiscount, cur("0")).status, PostOutcome::AmountsChanged);
    // The face amount of a bill changed meanwhile.
    db.execute("UPDATE AssessedValues SET [Tax Amount] = 101 WHERE PARID = ? AND TaxTypeID = 1", {parcel(1)});
    EXPECT_EQ(pay->Post(kFace, cur("0")).status, PostOutcome::AmountsChanged);
    db.execute("UPDATE AssessedValues SET [Tax Amount] = 100 WHERE PARID = ? AND TaxTypeID = 1", {parcel(1)});

    // A bill paid meanwhile by another workstation refuses the whole payment.
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    PaymentPosting there(other);
    db.execute("UPDATE TaxTypes SET [Use] = 0 WHERE ID <> 2");
    // The bill on our lines is still open, so the other workstation can take it, and posts first.
    ASSERT_EQ(there.AddParcel(parcel(1), BillsToLoad::All, kFace).lines, 1);
    ASSERT_EQ(there.Post(kFace, cur("200")).status, PostOutcome::Posted);
    const auto afterOther = written();
    const PostOutcome refused = pay->Post(kFace, cur("0"));
    EXPECT_EQ(refused.status, PostOutcome::BillNotOpen);
    EXPECT_EQ(refused.parId, parcel(1));
    EXPECT_EQ(refused.taxType, "Municipal");
    EXPECT_EQ(written(), afterOther);
    EXPECT_EQ(afterOther[0], before[0] + 1);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);

    // A bill removed meanwhile on another workstation is named as removed.
    other.execute("DELETE FROM AssessedValues WHERE PARID = ? AND TaxTypeID = 1", {parcel(1)});
    const PostOutcome removed = pay->Post(kFace, cur("0"));
    EXPECT_EQ(removed.status, PostOutcome::BillRemoved);
    EXPECT_EQ(removed.parId, parcel(1));
    EXPECT_EQ(removed.taxType, "County");
    EXPECT_EQ(written(), afterOther);

    // Nothing in use: nothing to post.
    for (const WorkLine& l : pay->Lines(kFace))
        pay->SetLineUse(l.id, false);
    EXPECT_EQ(pay->Post(kFace, cur("0")).status, PostOutcome::NoLines);
}

TEST_F(Posting, ANumberTypedOnAnotherWorkstationIsPostedOnce)
{
    // A draws 100 and does not post yet; B types 100 (it cannot see A's
    // lines) and posts. A's Post is refused, naming the number.
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    PaymentPosting there(other);
    ASSERT_EQ(add(1).status, ParcelLoad::Added);
    ASSERT_EQ(there.AddParcel(parcel(2), BillsToLoad::All, kFace).status, ParcelLoad::Added);
    ASSERT_EQ(there.ChangeReceiptNumber(there.Lines(kFace).first().id, "100").status, ReceiptChange::Changed);
    ASSERT_EQ(there.Post(kFace, cur("600")).status, PostOutcome::Posted);

    pay->AddCheck("1041", cur("600"));
    const auto before = written();
    const PostOutcome refused = pay->Post(kFace, cur("0"));
    EXPECT_EQ(refused.status, PostOutcome::ReceiptNumberUsed);
    EXPECT_EQ(refused.receiptNumber, 100);
    EXPECT_EQ(refused.parId, parcel(1));
    EXPECT_EQ(written(), before);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);

    // Numbered again, it posts.
    EXPECT_EQ(pay->ChangeReceiptNumber(pay->Lines(kFace).first().id, "100").status, ReceiptChange::NumberUsed);
    ASSERT_EQ(pay->ChangeReceiptNumber(pay->Lines(kFace).first().id, "102").status, ReceiptChange::Changed);
    ASSERT_EQ(pay->Post(kFace, cur("0")).status, PostOutcome::Posted);
    EXPECT_EQ(count(db, "SELECT Count(DISTINCT PaymentID) FROM AssessedValues WHERE ReceiptNumber = 100 AND TaxTypeID IN (1, 2)"), 1);
}

TEST_F(Posting, PostTestsEveryReceiptNumberAgainstItsCounter)
{
    // Parcel 1's lines hold CNTY 100 and School 500; then, before Post,
    // another bill comes to hold one of the numbers.
    db.execute("INSERT INTO Payments (ID, DatePosted, CashAmount) VALUES (77, '2026-04-01 00:00:00', 1)");
    const qint64 sameParcel = addBill(db, parcel(1), County, "1", 2020);
    db.execute("UPDATE AssessedValues SET Paid = 1 WHERE ID = ?", {sameParcel}); // not on the lines
    const qint64 otherParcel = addBill(db, parcel(3), Municipal, "1", 2020);
    const qint64 otherSchool = addBill(db, parcel(3), School, "1", 2020);
    auto hold = [this](qint64 bill, qint64 number, qint64 payment) {
        db.execute("UPDATE AssessedValues SET ReceiptNumber = ?, PaymentID = ?, Paid = ? WHERE ID = ?",
                   {number, payment, payment > 0, bill});
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        PostOutcome::Status status;
        qint64 number;
        QString parId;
    } cases[] = {
        {"an earlier payment of the same parcel", [&] { hold(sameParcel, 100, 77); }, PostOutcome::ReceiptNumberUsed, 100, parcel(1)},
        {"an unpaid bill of another parcel", [&] { hold(otherParcel, 100, 0); }, PostOutcome::ReceiptNumberUsed, 100, parcel(1)},
        {"a paid bill of a group drawing from the same counter",
         [&] {
             db.execute("UPDATE TaxGroups SET ReceiptCounterID = 1 WHERE ID = 2");
             hold(otherSchool, 100, 77);
         },
         PostOutcome::ReceiptNumberUsed, 100, parcel(1)},
        {"another parcel of this payment",
         [&] {
             ASSERT_EQ(add(2).status, ParcelLoad::Added);
             db.execute("UPDATE temp.TempParcels SET ReceiptNumber = 500 WHERE PARID = ? AND TaxTypeID = 3", {parcel(2)});
         },
         PostOutcome::ReceiptNumberUsed, 500, parcel(2)},
        {"a bill of another counter", [&] { hold(otherSchool, 100, 77); }, PostOutcome::Posted, 0, QString()},
    };
    for (const Case& c : cases) {
        lh::db::Transaction tx(db);
        pay->StartNewPayment();
        ASSERT_EQ(add(1).status, ParcelLoad::Added) << c.what;
        c.prepare();
        const auto before = written();
        const PostOutcome done = pay->Post(kFace, pay->Totals(cur("0")).taxSubTotal);
        EXPECT_EQ(done.status, c.status) << c.what;
        if (c.status == PostOutcome::ReceiptNumberUsed) {
            EXPECT_EQ(done.receiptNumber, c.number) << c.what;
            EXPECT_EQ(done.parId, c.parId) << c.what;
            EXPECT_EQ(written(), before) << c.what;
        }
        tx.rollback();
    }
}

TEST_F(Posting, AFailurePartWayLeavesNoPaymentAndTheWorkIntact)
{
    add(1);
    pay->AddCheck("1041", cur("500"));
    pay->SaveRefund({"Payee", "", "", cur("400")});
    // Fails after the payment and its first check are written.
    db.execute("CREATE TEMP TRIGGER fail AFTER UPDATE OF PaymentID ON AssessedValues "
               "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END");
    EXPECT_THROW(pay->Post(kFace, cur("500")), lh::Error);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(written(), (QList<qint64>{0, 0, 0, 0}));
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);
    EXPECT_TRUE(pay->PendingRefund());

    db.execute("DROP TRIGGER temp.fail");
    EXPECT_EQ(pay->Post(kFace, cur("500")).status, PostOutcome::Posted);
    EXPECT_EQ(written(), (QList<qint64>{1, 1, 1, 3}));
}

// The money was typed for the lines: the last parcel out takes the checks
// and the refund with it; while parcels remain they stay (the screen asks).
TEST_F(Posting, TheLastParcelOutTakesThePaymentsMoneyWithIt)
{
    add(1);
    add(2);
    pay->AddCheck("1041", cur("500"));
    pay->SaveRefund({"Payee", "", "", cur("400")});

    RemoveParcelOutcome out = pay->RemoveParcel(parcel(1));
    EXPECT_EQ(out.removed, 3);
    EXPECT_EQ(out.linesLeft, 3);
    EXPECT_FALSE(out.moneyCleared);
    EXPECT_EQ(pay->Checks().size(), 1);
    EXPECT_TRUE(pay->PendingRefund());

    // A parcel not on the payment takes nothing.
    out = pay->RemoveParcel(parcel(3));
    EXPECT_EQ(out.removed, 0);
    EXPECT_FALSE(out.moneyCleared);

    // Failing part-way, the last parcel's removal leaves lines and money as they were.
    db.execute("CREATE TEMP TRIGGER fail BEFORE DELETE ON TempRefunds BEGIN SELECT RAISE(ABORT, 'disk on fire'); END");
    EXPECT_THROW(pay->RemoveParcel(parcel(2)), lh::Error);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);
    EXPECT_TRUE(pay->PendingRefund());
    // So does a new payment, or the money cleared alone.
    EXPECT_THROW(pay->StartNewPayment(), lh::Error);
    EXPECT_THROW(pay->ClearMoney(), lh::Error);
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);
    db.execute("DROP TRIGGER temp.fail");

    out = pay->RemoveParcel(parcel(2));
    EXPECT_EQ(out.linesLeft, 0);
    EXPECT_TRUE(out.moneyCleared);
    EXPECT_TRUE(pay->Checks().isEmpty());
    EXPECT_FALSE(pay->PendingRefund());

    // Cleared alone, the money goes and the lines stay.
    add(3);
    pay->AddCheck("1042", cur("5"));
    pay->SaveRefund({"Payee", "", "", cur("5")});
    pay->ClearMoney();
    EXPECT_EQ(lineCount(), 3);
    EXPECT_TRUE(pay->Checks().isEmpty());
    EXPECT_FALSE(pay->PendingRefund());
}

TEST_F(Posting, AnotherWorkstationNeverSeesOrPostsThisPayment)
{
    add(1);
    pay->AddCheck("1041", cur("600"));
    pay->SaveRefund({"Payee", "", "", cur("1")});
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    PaymentPosting there(other);
    EXPECT_FALSE(there.HasLines());
    EXPECT_TRUE(there.Checks().isEmpty());
    EXPECT_FALSE(there.PendingRefund());
    there.AddParcel(parcel(2), BillsToLoad::All, kFace);
    there.StartNewPayment();
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(pay->Checks().size(), 1);
    EXPECT_TRUE(pay->PendingRefund());

    // A new payment here drops the leftovers of the abandoned one.
    pay->StartNewPayment();
    EXPECT_FALSE(pay->HasLines());
    EXPECT_TRUE(pay->Checks().isEmpty());
    EXPECT_FALSE(pay->PendingRefund());
}
