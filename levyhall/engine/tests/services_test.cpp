// Service payments: the rules a payment must meet, the Services row and its
// check written together or not at all, the check an ordinary undeposited
// check of the deposit engine, and two workstations taking services at once.

#include "levyhall/engine/services.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/deposits.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using lh::test::at;
using lh::test::usd;

using lh::Currency;
using namespace lh::engine;

// Builds a payment with a fixed payer, service text and received date, so each case changes only
// the cash, the check amount and the check number; an empty optional stands for a box left empty.
ServicePayment payment(std::optional<Currency> cash, std::optional<Currency> check, const QString& number)
{
    ServicePayment p;
    p.from = QStringLiteral("Pat O'Brien");
    p.services = QStringLiteral("Copy of deed");
    p.cash = cash;
    p.checkAmount = check;
    p.checkNumber = number;
    p.dateReceived = at(2026, 3, 9);
    return p;
}

class Services : public ::testing::Test {
protected:
    lh::test::ScratchDatabase sdb_;
    lh::db::Connection& db() { return sdb_.db(); }
    // Reads the first value of the test's own SQL as a count; rawSql marks the statement as the
    // test's own text.
    qint64 count(const char* sql) { return db().value(lh::test::rawSql(QString::fromLatin1(sql))).toLongLong(); }
};

// Each case must get the same refusal from the check alone and from the accepting call, and each
// refusal must have non-empty text to show the clerk.
TEST_F(Services, PaymentsThatBreakARuleAreRefusedAndWriteNothing)
{
    const auto none = std::optional<Currency>();
    struct Case {
        const char* what;
        ServicePayment p;
        ServiceRefusal refusal;
    } cases[] = {
        {"negative cash", payment(usd("-1.00"), none, ""), ServiceRefusal::NegativeCash},
        {"negative cash beside a check", payment(usd("-1.00"), usd("5.00"), "12"), ServiceRefusal::NegativeCash},
        {"negative check", payment(usd("5.00"), usd("-5.00"), "12"), ServiceRefusal::NegativeCheck},
        {"both zero", payment(usd("0"), usd("0"), ""), ServiceRefusal::NothingReceived},
        {"both empty", payment(none, none, ""), ServiceRefusal::NothingReceived},
        {"check amount without number", payment(none, usd("5.00"), "  "), ServiceRefusal::CheckWithoutNumber},
        {"number without check amount", payment(usd("5.00"), none, "12"), ServiceRefusal::NumberWithoutCheck},
        {"number with a zero check", payment(usd("5.00"), usd("0"), "12"), ServiceRefusal::NumberWithoutCheck},
    };
    // AcceptServicePayment is called for every case, not only CheckServicePayment, so the zero row
    // counts below show that a refused payment writes neither a Services row nor a check.
    for (const Case& c : cases) {
        EXPECT_EQ(CheckServicePayment(c.p), c.refusal) << c.what;
        const ServiceOutcome out = AcceptServicePayment(db(), c.p);
        EXPECT_EQ(out.refusal, c.refusal) << c.what;
        EXPECT_FALSE(ServiceRefusalText(out.refusal, c.p).isEmpty()) << c.what;
    }
    // The payer and date rules are tried on the check alone; a payer of only blanks counts as no
    // payer.
    ServicePayment blank = payment(usd("5.00"), none, "");
    blank.from = QStringLiteral("   ");
    EXPECT_EQ(CheckServicePayment(blank), ServiceRefusal::NoPayer);
    ServicePayment undated = payment(none, usd("5.00"), "12");
    undated.dateReceived.reset();
    EXPECT_EQ(CheckServicePayment(undated), ServiceRefusal::NoDate);
    EXPECT_EQ(count("Select Count(*) From Services"), 0);
    EXPECT_EQ(count("Select Count(*) From Checks"), 0);

    // What may go: cash only, a check only, both.
    EXPECT_EQ(CheckServicePayment(payment(usd("5.00"), none, "")), ServiceRefusal::None);
    // A zero check with no number passes as cash only, while the same zero check with number "12"
    // is refused as NumberWithoutCheck, so a zero check amount counts as no check.
    EXPECT_EQ(CheckServicePayment(payment(usd("5.00"), usd("0"), "")), ServiceRefusal::None);
    EXPECT_EQ(CheckServicePayment(payment(none, usd("5.00"), "12")), ServiceRefusal::None);
}

TEST_F(Services, CashCountsOnHandAndTheCheckGoesToTheBankLikeAnyOther)
{
    // Some tax money in the office already.
    const qint64 taxPayment = db().insert("Insert Into Payments (DatePosted, CashAmount) Values (?, 40)",
                                          {at(2026, 3, 1)});
    // A bill still pending on an earlier tax payment; later it must still read Paid false and
    // PaymentPending true after the service check is deposited and cleared.
    const qint64 bill = db().insert("Insert Into AssessedValues (ParID, PaymentID, Paid, PaymentPending) "
                                    "Values ('01-001', ?, 0, 1)",
                                    {taxPayment});
    // Cash on hand is compared as a difference. Here 12.50 cash with a 30.00 check must raise it
    // by 12.50 exactly.
    const Currency before = GetCashOnHand(db());

    // The check number carries leading and trailing blanks and a quote, so the stored value shows
    // the trimming and that the quote is kept.
    const ServiceOutcome out = AcceptServicePayment(db(), payment(usd("12.50"), usd("30.00"), " 10'42 "));
    ASSERT_TRUE(out.accepted());
    EXPECT_GT(out.serviceId, 0);
    EXPECT_GT(out.checkId, 0);
    EXPECT_EQ(GetCashOnHand(db()) - before, usd("12.50")); // the cash only, never the check

    const auto service = db().row("Select CashAmount, [From], Services, DateReceived From Services Where ID=?",
                                  {out.serviceId});
    ASSERT_TRUE(service);
    EXPECT_EQ(lh::CCur(service->value(0)), usd("12.50"));
    EXPECT_EQ(service->value(1).toString(), "Pat O'Brien");
    EXPECT_EQ(service->value(2).toString(), "Copy of deed");
    EXPECT_EQ(service->value(3).toDateTime(), at(2026, 3, 9));
    const auto check = db().row("Select ServiceID, PaymentID, BankDepositID, Deposited, ClearedBank, [Number] "
                                "From Checks Where ID=?",
                                {out.checkId});
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0).toLongLong(), out.serviceId);
    // PaymentID and BankDepositID are 0 because the check belongs to a service, not a tax payment,
    // and is on no deposit yet.
    EXPECT_EQ(check->value(1).toLongLong(), 0);
    EXPECT_EQ(check->value(2).toLongLong(), 0);
    EXPECT_FALSE(check->value(3).toBool());
    EXPECT_FALSE(check->value(4).toBool());
    EXPECT_EQ(check->value(5).toString(), "10'42"); // the quote as typed, the blanks trimmed

    // The deposit screen offers it with its number, amount and date.
    DepositDraft draft;
    // Loading the draft from the database is what lists undeposited checks, so the new check must
    // appear among them.
    draft.load(db());
    ASSERT_EQ(draft.checks().size(), 1);
    EXPECT_EQ(draft.checks()[0].id, out.checkId);
    EXPECT_EQ(draft.checks()[0].number, "10'42");
    EXPECT_EQ(draft.checks()[0].amount, usd("30.00"));
    EXPECT_EQ(draft.checks()[0].dateReceived, at(2026, 3, 9));

    // Deposited and cleared like any other, it changes no bill, nor the cash.
    draft.setSelected(out.checkId, true);
    // Only the service check is selected, so accepting this deposit must leave cash on hand
    // unchanged.
    draft.setDate(QDate(2026, 3, 10));
    const Currency cashBeforeDeposit = GetCashOnHand(db());
    ASSERT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::Accepted);
    EXPECT_EQ(GetCashOnHand(db()), cashBeforeDeposit);
    EXPECT_EQ(SetCheckCleared(db(), out.checkId, true, at(2026, 3, 12)), ClearOutcome::Done);
    const auto b = db().row("Select Paid, PaymentPending From AssessedValues Where ID=?", {bill});
    EXPECT_FALSE(b->value(0).toBool());
    EXPECT_TRUE(b->value(1).toBool());

    // Cash only: a Services row and no check.
    const ServiceOutcome cash = AcceptServicePayment(db(), payment(usd("3.00"), usd("0"), ""));
    // With a zero check amount no check row is written: checkId is 0, and the earlier check stays
    // the only one with a service.
    ASSERT_TRUE(cash.accepted());
    EXPECT_EQ(cash.checkId, 0);
    EXPECT_EQ(count("Select Count(*) From Checks Where ServiceID > 0"), 1);
    EXPECT_EQ(count("Select Count(*) From Services"), 2);
}

TEST_F(Services, AFailureBetweenTheServiceAndItsCheckWritesNothing)
{
    // The trigger aborts every insert into Checks, so the failure comes after the Services row
    // would be written. The expectations show that row rolled back, no transaction left open and
    // cash on hand back at zero.
    db().execute("Create Trigger NoChecks Before Insert On Checks Begin Select Raise(Abort, 'disk gone'); End");
    EXPECT_THROW(AcceptServicePayment(db(), payment(usd("5.00"), usd("20.00"), "77")), lh::Error);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(count("Select Count(*) From Services"), 0);
    EXPECT_EQ(count("Select Count(*) From Checks"), 0);
    EXPECT_EQ(GetCashOnHand(db()), Currency());
}

TEST_F(Services, TwoWorkstationsTakingServicesAtOnceEachGetTheirOwnRows)
{
    // Each check must point at the service written with it, not at the
    // newest service of the database.
    const int n = 40;
    // A second process writes n services into the same file while this one writes its own n, and
    // it prints "done" when finished.
    QProcess peer;
    peer.start(lh::test::binDir() + QStringLiteral("/reviews_peer"),
               {QStringLiteral("services"), sdb_.path(), QStringLiteral("peer"), QString::number(n)});
    ASSERT_TRUE(peer.waitForStarted(10000));
    for (int i = 0; i < n; ++i) {
        // Payer and check number get the same text, so the join below can pair each check with its
        // own service. All 2n rows must match, so the peer's rows have to pair the same way.
        ServicePayment p = payment(usd("1.00"), usd("2.00"), QStringLiteral("here-%1").arg(i));
        p.from = QStringLiteral("here-%1").arg(i);
        ASSERT_TRUE(AcceptServicePayment(db(), p).accepted());
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    EXPECT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    EXPECT_EQ(count("Select Count(*) From Services"), 2 * n);
    EXPECT_EQ(count("Select Count(*) From Checks"), 2 * n);
    EXPECT_EQ(count("Select Count(*) From Checks Inner Join Services On Services.ID = Checks.ServiceID "
                    "Where Services.[From] = Checks.[Number]"),
              2 * n);
    // 80.00 is 80 payments of 1.00 cash each; the 2.00 checks add nothing to cash on hand.
    EXPECT_EQ(GetCashOnHand(db()), usd("80.00"));
}

} // namespace
