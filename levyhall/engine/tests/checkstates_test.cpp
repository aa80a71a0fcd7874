// A check and a refund driven through their lives by the engine's own
// actions (post, deposit, clear, back out, mark the refund sent), and the
// states older files bring, with what every reader of their states answers
// at each stop: the deposit screen's checks on offer and its Accept, the
// dashboard's checks and refunds, the payments review's check state, the
// bill the check paid, the parcel screen's Backout, the refunds screen's
// Delete. One table: a state one reader reads differently from another
// shows as one line of the table.

#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/reviews.h"

#include "levyhall/engine/tests/lifefixture.h"
#include "platform/db/recordset.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lh::engine;
using lh::test::at;
using lh::test::usd;


enum class CheckStep {
    Post,          // a $120 bill paid by a $150 check, $30 refunded
    Deposit,       // the check accepted on a deposit
    Clear,         // the check cleared by the bank
    Unclear,       // marked not cleared again
    Backout,       // the payment backed out
    RefundSent,    // the refund marked sent
    RefundUnsent,  // marked not sent again
    OlderFlagOnly, // an older file's check flagged Deposited, on no deposit
    OlderOnDeposit // an older file's check on a deposit, its Deposited flag not set
};

// What the readers say. Compared as one text, so a row that differs shows
// every reader's answer side by side.
struct CheckAnswers {
    const char* offered;   // the deposit screen lists it among the checks on hand: "offered" or "-"
    const char* accept;    // a deposit of it: "accepted", "checks changed"
    const char* dashboard; // the dashboard counts it "on hand", "not cleared" or "-" (cleared, or gone)
    const char* review;    // the payments review's state of the stored check; "gone"
    const char* bill;      // the bill it paid, in the bills grid
    const char* backout;   // the backout of its payment
    bool backoutOffered;   // the parcel screen offers Backout Payment for the bill
    const char* refund;    // the refunds screen: "sent" (not deleted), "not sent", "gone"
    bool refundUnpaid;     // the dashboard counts the refund among those not paid
};

QString checkStateText(std::optional<CheckState> s)
{
    if (!s)
        return QStringLiteral("gone");
    switch (*s) {
    case CheckState::NotDeposited: return QStringLiteral("not deposited");
    case CheckState::Deposited: return QStringLiteral("deposited");
    case CheckState::Cleared: return QStringLiteral("cleared");
    }
    return QStringLiteral("?");
}

QString describeCheck(const QStringList& a)
{
    static const char* const names[] = {"offered", "accept", "dashboard", "review", "bill", "backout", "backoutOffered", "refund",
                                         "refundUnpaid"};
    QStringList out;
    for (int i = 0; i < a.size(); ++i)
        out << QString::fromLatin1(names[i]) + QLatin1Char('=') + a.at(i);
    return out.join(QLatin1Char(' '));
}

QStringList textsOf(const CheckAnswers& a)
{
    auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return {QString::fromLatin1(a.offered),  QString::fromLatin1(a.accept),  QString::fromLatin1(a.dashboard),
            QString::fromLatin1(a.review),   QString::fromLatin1(a.bill),    QString::fromLatin1(a.backout),
            yes(a.backoutOffered),           QString::fromLatin1(a.refund),  yes(a.refundUnpaid)};
}

struct CheckLife {
    const char* name;
    std::vector<CheckStep> steps;
    CheckAnswers answers;
};
void PrintTo(const CheckLife& life, std::ostream* os) { *os << life.name; }

constexpr CheckAnswers kOnHand{"offered", "accepted", "on hand", "not deposited", "Pending", "allowed", true, "not sent", true};
constexpr CheckAnswers kDeposited{"-", "checks changed", "not cleared", "deposited", "Pending", "check deposited", false, "not sent",
                                  true};
constexpr CheckAnswers kCleared{"-", "checks changed", "-", "cleared", "PAID", "check deposited", false, "not sent", true};

CheckAnswers withSentRefund(CheckAnswers a)
{
    a.refund = "sent";
    a.refundUnpaid = false;
    return a;
}

const std::vector<CheckLife> kCheckLives = {
    {"posted", {CheckStep::Post}, kOnHand},
    {"deposited", {CheckStep::Post, CheckStep::Deposit}, kDeposited},
    {"deposited, then cleared", {CheckStep::Post, CheckStep::Deposit, CheckStep::Clear}, kCleared},
    {"cleared, then marked not cleared", {CheckStep::Post, CheckStep::Deposit, CheckStep::Clear, CheckStep::Unclear}, kDeposited},
    // The check gone with its payment, the refund not sent with them.
    {"backed out", {CheckStep::Post, CheckStep::Backout},
     {"-", "checks changed", "-", "gone", "UnPaid", "no payment", false, "gone", false}},
    {"its refund sent", {CheckStep::Post, CheckStep::RefundSent}, [] {
         CheckAnswers a = withSentRefund(kOnHand);
         a.backout = "refund sent";
         return a;
     }()},
    {"its refund sent, then not sent", {CheckStep::Post, CheckStep::RefundSent, CheckStep::RefundUnsent}, kOnHand},
    {"deposited, its refund sent", {CheckStep::Post, CheckStep::Deposit, CheckStep::RefundSent}, withSentRefund(kDeposited)},
    // An older file's two columns that disagree: deposited by either, for
    // every reader, so it is never taken to the bank twice.
    {"flagged deposited on no deposit", {CheckStep::Post, CheckStep::OlderFlagOnly}, kDeposited},
    {"on a deposit, not flagged deposited", {CheckStep::Post, CheckStep::OlderOnDeposit}, kDeposited},
    {"flagged deposited on no deposit, then cleared", {CheckStep::Post, CheckStep::OlderFlagOnly, CheckStep::Clear}, kCleared},
};

class CheckLifeTest : public ::testing::TestWithParam<CheckLife> {
protected:
    void SetUp() override { bill_ = life_test::AddLifeBill(db()); }

    lh::db::Connection& db() { return sdb_.db(); }

    // The refunds screen's Save of Sent and its date: one write of the
    // refund, from what it showed.
    void markSent(const RefundSentState& state)
    {
        lh::db::Recordset rs = db().openRecordset("Select * From Refunds Where ID = ?", {refund_});
        rs.edit();
        rs.setValue(QStringLiteral("Sent"), state.sent);
        rs.setValue(QStringLiteral("DateCheckMailed"), state.dateMailed ? QVariant(*state.dateMailed) : lh::Null());
        rs.update();
    }

    void run(CheckStep step)
    {
        switch (step) {
        case CheckStep::Post: {
            PaymentPosting posting(db());
            ASSERT_EQ(posting.AddParcel(life_test::kParcel, BillsToLoad::All, at(2026, 3, 2)).status, ParcelLoad::Added);
            ASSERT_EQ(posting.AddCheck(QStringLiteral("1001"), usd("150.00")).status, CheckEntry::Added);
            ASSERT_EQ(posting.SaveRefund(posting.RefundPrefill(usd("30.00"))).status, RefundEntry::Saved);
            const PostOutcome out = posting.Post(at(2026, 3, 2), lh::Currency());
            ASSERT_EQ(out.status, PostOutcome::Posted);
            payment_ = out.paymentId;
            check_ = db().value("Select Max(ID) From Checks Where PaymentID=?", {payment_}).toLongLong();
            refund_ = RefundOfPayment(db(), payment_);
            ASSERT_GT(refund_, 0);
            return;
        }
        case CheckStep::Deposit:
            ASSERT_EQ(AcceptDeposit(db(), request()).status, AcceptOutcome::Accepted);
            return;
        case CheckStep::Clear:
            ASSERT_EQ(SetCheckCleared(db(), check_, true, at(2026, 4, 9)), ClearOutcome::Done);
            return;
        case CheckStep::Unclear:
            ASSERT_EQ(SetCheckCleared(db(), check_, false, at(2026, 4, 10)), ClearOutcome::Done);
            return;
        case CheckStep::Backout:
            ASSERT_TRUE(BackoutPayment(payment_, db()).done);
            return;
        case CheckStep::RefundSent:
            markSent(RefundSentToSave(true, lh::Null(), at(2026, 3, 5)));
            return;
        case CheckStep::RefundUnsent:
            markSent(RefundSentToSave(false, lh::Null(), at(2026, 3, 5)));
            return;
        case CheckStep::OlderFlagOnly:
            db().execute("Update Checks Set Deposited=1 Where ID=?", {check_});
            return;
        case CheckStep::OlderOnDeposit: {
            const qint64 deposit = db().insert(
                "Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values (?, 0, 150, 1)",
                {at(2026, 4, 1)});
            db().execute("Update Checks Set BankDepositID=? Where ID=?", {deposit, check_});
            return;
        }
        }
    }

    DepositRequest request() const
    {
        DepositRequest r;
        r.checkIds = {check_};
        r.checkTotal = usd("150.00");
        r.date = QDate(2026, 4, 1);
        return r;
    }

    QStringList read()
    {
        QStringList a;
        DepositDraft draft;
        draft.load(db());
        bool offered = false;
        for (const DepositCheck& c : draft.checks())
            offered = offered || c.id == check_;
        a << (offered ? QStringLiteral("offered") : QStringLiteral("-"));
        {
            // Asked, then rolled back: the deposit writes nothing that stays.
            lh::db::Transaction probe(db());
            a << (AcceptDeposit(db(), request()).status == AcceptOutcome::Accepted ? QStringLiteral("accepted")
                                                                                   : QStringLiteral("checks changed"));
        }
        const BankingSummation b = ComputeDashboard(db(), {}).banking;
        a << (b.checksOnHandCount == 1 ? QStringLiteral("on hand") : b.checksNotClearedCount == 1 ? QStringLiteral("not cleared") : QStringLiteral("-"));
        if (b.checksOnHandCount + b.checksNotClearedCount > 1)
            a.last() += QStringLiteral(" (counted twice)");
        const std::optional<CheckState> stored = ReadCheckState(db(), check_);
        a << checkStateText(stored);
        // The payments review's grid reads the same row itself.
        if (const auto row = db().row("Select BankDepositID, Deposited, ClearedBank From Checks Where ID=?", {check_}))
            if (CheckStateOf(row->value(0), row->value(1), row->value(2)) != stored)
                a.last() += QStringLiteral(" (grid: ") + checkStateText(CheckStateOf(row->value(0), row->value(1), row->value(2))) + ')';
        const auto billRow = db().row("Select Paid, PaymentPending From AssessedValues Where ID=?", {bill_});
        a << BillStateText(BillStateOf(billRow->value(0), billRow->value(1)));
        a << life_test::BackoutText(CheckBackout(payment_, db()).refusal);
        a << (BackoutOffered(bill_, db()) ? QStringLiteral("yes") : QStringLiteral("no"));
        const bool refundThere = db().value("Select Count(*) From Refunds Where ID=?", {refund_}).toInt() == 1;
        a << (!refundThere ? QStringLiteral("gone") : RefundIsSent(db(), refund_) ? QStringLiteral("sent") : QStringLiteral("not sent"));
        a << (b.refundsNotPaidCount == 1 ? QStringLiteral("yes") : QStringLiteral("no"));
        return a;
    }

    lh::test::ScratchDatabase sdb_;
    qint64 bill_ = 0;
    qint64 payment_ = 0;
    qint64 check_ = 0;
    qint64 refund_ = 0;
};

TEST_P(CheckLifeTest, EveryReaderAnswersAsTheStateTheActionsLeave)
{
    for (CheckStep s : GetParam().steps) {
        run(s);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(describeCheck(read()).toStdString(), describeCheck(textsOf(GetParam().answers)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Actions, CheckLifeTest, ::testing::ValuesIn(kCheckLives),
                         [](const ::testing::TestParamInfo<CheckLife>& info) { return life_test::LifeName(info.param.name); });

} // namespace
