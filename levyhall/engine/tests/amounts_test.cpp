// Money a clerk types, at every entry point of the engine: an amount the
// money columns cannot hold exactly (above 99,999,999,999.99) or with a
// third decimal is refused with a text naming its box, and nothing is
// written, not even to this workstation's work tables.

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/reviews.h"
#include "levyhall/engine/services.h"
#include "levyhall/engine/tests/postingfixture.h"

#include "platform/runtime/moneyentry.h"
#include "testsupport/scratchdb.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace posting_test;
using namespace lh::engine;
using lh::Currency;

namespace {

// Each test starts from a seeded office with 500.00 of posted cash, an accepted 100.00 deposit
// whose ID is kept in deposit, and a payment in progress holding parcel 1's bills and check 1001,
// whose ID is kept in check.
class Amounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedOffice(db());
        // 500.00 in the drawer and an accepted deposit whose cash can be changed.
        db().execute("Insert Into Payments (DatePosted, CashAmount) Values (?, 500)", {kFace});
        DepositDraft draft;
        draft.load(db());
        draft.setCash(cur("100.00"));
        draft.setDate(QDate(2026, 5, 2));
        // Stops SetUp when no deposit was accepted, because the Cash Total entry edits this
        // deposit's row.
        deposit = AcceptDeposit(db(), draft.request()).depositId;
        ASSERT_GT(deposit, 0);
        // A payment in the making: parcel 1's three bills (600.00) and a check.
        ASSERT_EQ(pay.AddParcel(parcel(1), BillsToLoad::All, kFace).status, ParcelLoad::Added);
        ASSERT_EQ(pay.AddCheck(QStringLiteral("1001"), cur("100.00")).status, CheckEntry::Added);
        // The only check added so far, so first() is check 1001; the UpdateCheck entry rewrites
        // its amount.
        check = pay.Checks().first().id;
    }

    lh::db::Connection& db() { return sdb.db(); }

    // Every row of every table, this connection's work tables included.
    QString everything()
    {
        // Collects, for the main and temp schemas, every table name followed by every value of
        // every row, joined with '|'. Comparing the string before and after an entry shows whether
        // it added, removed or changed anything, the connection's temp work tables included.
        QStringList out;
        for (const QString& schema : {QStringLiteral("main"), QStringLiteral("temp")})
            for (const auto& t : db().rows(lh::test::rawSql(QStringLiteral("Select name From %1.sqlite_master Where type='table' Order By name").arg(schema)))) {
                out << schema + QLatin1Char('.') + t.value(0).toString();
                for (const auto& r : db().rows(lh::test::rawSql(QStringLiteral("Select * From %1.[%2]").arg(schema, t.value(0).toString()))))
                    for (const QVariant& v : r.values())
                        out << v.toString();
            }
        return out.join(QLatin1Char('|'));
    }

    lh::test::ScratchDatabase sdb;
    // Declared after sdb on purpose: members are initialized in declaration order, and pay's
    // initializer calls db(), which needs sdb built.
    PaymentPosting pay{db()};
    qint64 deposit = 0;
    qint64 check = 0;
};

// Builds a payment that keeps every other rule, so only the amount under test decides.
ServicePayment service(std::optional<Currency> cash, std::optional<Currency> check)
{
    ServicePayment p;
    p.from = QStringLiteral("Pat O'Brien");
    p.services = QStringLiteral("Copy of deed");
    p.cash = cash;
    p.checkAmount = check;
    // The number is set only with a check amount: a number without one is refused as
    // NumberWithoutCheck, and an amount without one is refused as CheckWithoutNumber before its
    // amount is examined.
    if (check)
        p.checkNumber = QStringLiteral("77");
    p.dateReceived = kFace;
    return p;
}

} // namespace

TEST_F(Amounts, EveryEntryPointRefusesAnAmountTheBooksCannotHoldAndWritesNothing)
{
    // Each entry point takes the amount as typed into its box and gives back
    // its refusal text (nothing when it took the amount).
    struct Entry {
        const char* box;
        std::function<std::optional<QString>(Currency)> enter;
    };
    // Turns each entry point's own status and problem into one form: the text when refused,
    // nullopt when taken.
    auto text = [](bool refused, const QString& why) { return refused ? std::optional<QString>(why) : std::nullopt; };
    const Entry entries[] = {
        {"Check Amount",
         [&](Currency a) {
             const CheckEntry e = pay.AddCheck(QStringLiteral("2002"), a);
             return text(e.status != CheckEntry::Added, e.problem);
         }},
        {"Check Amount",
         [&](Currency a) {
             const CheckEntry e = pay.UpdateCheck(check, QStringLiteral("1001"), a);
             return text(e.status != CheckEntry::Added, e.problem);
         }},
        {"Refund Amount",
         [&](Currency a) {
             RefundDetails r = pay.RefundPrefill(a);
             const RefundEntry e = pay.SaveRefund(r);
             return text(e.status != RefundEntry::Saved, e.problem);
         }},
        {"Cash Amount",
         [&](Currency a) {
             const PostOutcome o = pay.Post(kFace, a);
             return text(o.status != PostOutcome::Posted, o.problem);
         }},
        {"Cash to Deposit",
         [&](Currency a) {
             DepositDraft draft;
             draft.load(db());
             draft.setCash(a);
             draft.setDate(QDate(2026, 5, 3));
             const AcceptOutcome o = AcceptDeposit(db(), draft.request());
             return text(o.status != AcceptOutcome::Accepted, AcceptRefusalText(o));
         }},
        {"Cash Total",
         [&](Currency a) {
             DepositChange change;
             change.depositId = deposit;
             // Built from the deposit's stored CashAmount and the amount under test.
             change.cash = {db().value("Select CashAmount From BankDeposits Where ID=?", {deposit}), a};
             const DepositChangeOutcome o = ChangeAcceptedDeposit(db(), change);
             return text(o.status != DepositChangeOutcome::Saved, o.cashProblem);
         }},
        {"Cash Amount",
         [&](Currency a) {
             const ServicePayment p = service(a, std::nullopt);
             // ServiceOutcome carries no text, so the refusal text is worked out again from the
             // same payment.
             return text(!AcceptServicePayment(db(), p).accepted(), ServiceRefusalText(CheckServicePayment(p), p));
         }},
        {"Check Amount",
         [&](Currency a) {
             const ServicePayment p = service(cur("5.00"), a);
             return text(!AcceptServicePayment(db(), p).accepted(), ServiceRefusalText(CheckServicePayment(p), p));
         }},
        // The refunds review checks its Amount box before the row is written.
        {"Amount", [&](Currency a) { return RefundAmountProblem(QVariant::fromValue(a)); }},
    };
    // Two amounts above the ceiling (one at the type's own maximum) and three with more than two
    // decimals; each entry must answer with its box name followed by the reason.
    const struct {
        Currency amount;
        const char* why;
    } amounts[] = {
        {cur("100,000,000,000.00"), "cannot be more than $ 99,999,999,999.99."},
        {Currency::max(), "cannot be more than $ 99,999,999,999.99."},
        {cur("600.005"), "takes dollars and cents only (two decimals)."},
        {cur("84,228.285"), "takes dollars and cents only (two decimals)."},
        {cur("0.0001"), "takes dollars and cents only (two decimals)."},
    };
    // Nine entries times five amounts gives 45 attempts, each on the state the earlier refusals
    // left unchanged.
    for (const Entry& e : entries)
        for (const auto& a : amounts) {
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(e.box), a.amount.toString());
            const QString before = everything();
            const std::optional<QString> refused = e.enter(a.amount);
            ASSERT_TRUE(refused) << what.toStdString();
            // Example: the first entry with 600.005 must answer "Check Amount takes dollars and
            // cents only (two decimals).".
            EXPECT_EQ(*refused, QStringLiteral("%1 %2").arg(QLatin1String(e.box), QLatin1String(a.why))) << what.toStdString();
            EXPECT_EQ(everything(), before) << what.toStdString();
            // A refusal must also leave no transaction open on the connection.
            EXPECT_FALSE(db().inTransaction());
        }

    // The largest amount the books hold is taken where the office's figures allow it.
    EXPECT_EQ(pay.AddCheck(QStringLiteral("2002"), lh::MaxEnteredMoney).status, CheckEntry::Added);
    // The prefilled refund is saved unchanged, so only the amount decides the status.
    EXPECT_EQ(pay.SaveRefund(pay.RefundPrefill(lh::MaxEnteredMoney)).status, RefundEntry::Saved);
    // Cash and check are each at the ceiling, so their combined total is far above it; the service
    // rules limit each amount on its own.
    EXPECT_TRUE(AcceptServicePayment(db(), service(lh::MaxEnteredMoney, lh::MaxEnteredMoney)).accepted());
    EXPECT_FALSE(RefundAmountProblem(QVariant::fromValue(lh::MaxEnteredMoney)));
}

TEST_F(Amounts, HalfACentNoLongerPostsOrLeavesTheDrawer)
{
    // Cash 600.005 for 600.00 of bills with a refund of 0.005 used to post.
    pay.ClearChecks();
    const QString before = everything();
    // A refund of half a cent is refused before the post is tried.
    EXPECT_EQ(pay.SaveRefund(pay.RefundPrefill(cur("0.005"))).status, RefundEntry::AmountRefused);
    const PostOutcome post = pay.Post(kFace, cur("600.005"));
    EXPECT_EQ(post.status, PostOutcome::CashRefused);
    EXPECT_EQ(post.problem, QStringLiteral("Cash Amount takes dollars and cents only (two decimals)."));
    EXPECT_EQ(everything(), before);
    // Exactly 600.00 still posts, so the refusal above came from the half cent alone.
    EXPECT_EQ(pay.Post(kFace, cur("600.00")).status, PostOutcome::Posted);

    // A deposit of 84,228.285 out of 84,228.29 on hand used to leave half a cent.
    db().execute("Insert Into Payments (DatePosted, CashAmount) Values (?, ?)",
                 {kFace, QVariant::fromValue(cur("84,228.29") - GetCashOnHand(db()))});
    DepositDraft draft;
    draft.load(db());
    ASSERT_EQ(draft.cashOnHand(), cur("84,228.29"));
    draft.setCash(cur("84,228.285"));
    draft.setDate(QDate(2026, 5, 3));
    // The draft reports the block before any accept; AcceptDeposit must then refuse on its own as
    // well.
    const DepositFigures f = draft.figures();
    EXPECT_EQ(f.blocked, DepositFigures::CashNotTaken);
    EXPECT_EQ(f.cashProblem, QStringLiteral("Cash to Deposit takes dollars and cents only (two decimals)."));
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::CashNotTaken);
    // The refused deposit took no cash out of the drawer.
    EXPECT_EQ(GetCashOnHand(db()), cur("84,228.29"));
    draft.setCash(cur("84,228.29"));
    EXPECT_EQ(AcceptDeposit(db(), draft.request()).status, AcceptOutcome::Accepted);
    // Depositing the full 84,228.29 leaves exactly zero, with no half cent left behind.
    EXPECT_EQ(GetCashOnHand(db()), Currency());
}
