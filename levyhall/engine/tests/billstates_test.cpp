// One bill driven through its life by the engine's own actions (post, clear,
// back out, remittance print, accept, reset, exoneration, removal), and what
// every reader of its state answers at each stop: the parcel screen's bills
// grid and menu, posting's open bills, the dashboard, the paid and unpaid
// parcel reports, the fiscal-year lists, the remittance builder's list, the
// payments review, the remittance review and the main window's remittance
// command. One table: a state a reader reads differently from the others
// shows as one line of the table.

#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/dashboard.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/engine/parcelreports.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/engine/reviews.h"

#include "levyhall/engine/tests/lifefixture.h"
#include "platform/runtime/clock.h"
#include "testsupport/scratchdb.h"
#include "testsupport/values.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lh::engine;
using lh::test::at;
using lh::test::usd;

using life_test::kLights;
using life_test::kLightsGroup;
using life_test::kYear;
const QString& kLifeParcel = life_test::kParcel;

enum class Step {
    PostCheck,      // posted, paid by one check
    PostCash,       // posted, paid in cash
    Clear,          // the payment's check cleared
    Unclear,        // the cleared check marked not cleared again
    UnclearRefused, // the same, refused: the bill is on an accepted remittance
    Backout,        // the payment backed out
    Print,          // on a remittance printed by a builder (uncleared payments allowed)
    Reset,          // that builder started anew (Create New) without accepting
    Accept,         // that builder's print accepted
    AcceptRefused,  // the same, refused: the printed bill changed
    Exonerate,      // an exoneration entered on the bill's group and year
    Remove,         // the bill removed
    Close,          // closed, as bills of older files may be (no action of the program closes a bill)
    OlderMark,      // the shared Selected mark of an older file's remittance or paid report
    OlderRemitted,  // an older file's Remitted flag without a remittance number (RemittalID 0)
    OlderWords,     // an earlier release's flags held as words and blanks: clear ones ('False', 'No', 'off', ''), upgraded
    OlderPaidWords, // the same with Paid held as ' Yes'
};

// What the readers say about the bill: Text is const char* in the table and
// QString where it is read. Compared as one text, so a row that differs
// shows every reader's answer side by side.
template <class Text>
struct AnswersOf {
    Text grid;               // the bills grid's state text; "gone" when the bill is gone
    Text dashboard;          // the column the bill counts in: taxes (counted, nothing paid), pending,
                             // cleared, remitted; none when it is not counted at all
    Text paidReport;         // its status on the paid parcels report; "-" when not listed
    bool unpaidReport;       // listed on the unpaid parcels report
    bool fiscalYears;        // its fiscal year offered by the remittance builder and the parcel reports
    Text remittance;         // listed by a remittance build: "paid" (also without uncleared payments),
                             // "uncleared" (only with them), "-" (never)
    bool posting;            // posting takes it as an open bill
    bool viewRemittal;       // the parcel screen offers its accepted remittance
    bool backoutOffered;     // the parcel screen offers Backout Payment
    BackoutRefusal backout;  // the backout of the payment it was posted on
    RemoveBillCheck remove;
    ExonerationCheck exoneration;
    bool review;             // the payments review lists it under the payment it was posted on
    bool remittal;           // the remittance review lists it under the remittance its RemittalID names
    bool remittanceCommand;  // the main window offers the remittance builder (AnyBillPaid)
};
using Answers = AnswersOf<const char*>;

QString yes(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }
QString textOf(const char* t) { return QString::fromLatin1(t); }
QString textOf(const QString& t) { return t; }
QString textOf(BackoutRefusal r) { return life_test::BackoutText(r); }
QString textOf(RemoveBillCheck c)
{
    switch (c) {
    case RemoveBillCheck::Allowed: return QStringLiteral("allowed");
    case RemoveBillCheck::NoSuchBill: return QStringLiteral("no bill");
    case RemoveBillCheck::Imported: return QStringLiteral("imported");
    case RemoveBillCheck::HadActivity: return QStringLiteral("activity");
    case RemoveBillCheck::BeingPosted: return QStringLiteral("being posted");
    case RemoveBillCheck::Removed: return QStringLiteral("removed");
    }
    return QStringLiteral("?");
}
QString textOf(ExonerationCheck c)
{
    switch (c) {
    case ExonerationCheck::Allowed: return QStringLiteral("allowed");
    case ExonerationCheck::NoBills: return QStringLiteral("no bills");
    case ExonerationCheck::BillPaid: return QStringLiteral("paid");
    case ExonerationCheck::BillRemitted: return QStringLiteral("remitted");
    case ExonerationCheck::ValueRefused: return QStringLiteral("value refused");
    case ExonerationCheck::ChangedElsewhere: return QStringLiteral("changed elsewhere");
    case ExonerationCheck::Entered: return QStringLiteral("entered");
    }
    return QStringLiteral("?");
}

template <class Text>
QString describe(const AnswersOf<Text>& a)
{
    return QStringLiteral("grid=%1 dashboard=%2 paidReport=%3 unpaidReport=%4 fiscalYears=%5 remittance=%6 "
                          "posting=%7 viewRemittal=%8 backoutOffered=%9 backout=%10 remove=%11 exoneration=%12 review=%13 remittal=%14 "
                          "remittanceCommand=%15")
        .arg(textOf(a.grid), textOf(a.dashboard), textOf(a.paidReport), yes(a.unpaidReport), yes(a.fiscalYears),
             textOf(a.remittance), yes(a.posting), yes(a.viewRemittal), yes(a.backoutOffered))
        .arg(textOf(a.backout), textOf(a.remove), textOf(a.exoneration), yes(a.review), yes(a.remittal), yes(a.remittanceCommand));
}

struct Life {
    const char* name;
    std::vector<Step> steps;
    Answers answers;
};
void PrintTo(const Life& life, std::ostream* os) { *os << life.name; }

using BR = BackoutRefusal;
using RB = RemoveBillCheck;
using EX = ExonerationCheck;

// The answers of an open bill, a pending one and a paid one, which many
// stops share.
constexpr Answers kOpen{"UnPaid", "taxes", "-", true, true, "-", true, false, false, BR::NoPayment, RB::Allowed,
                        EX::Allowed, false, false, false};
constexpr Answers kPending{"Pending", "pending", "Pending", false, true, "uncleared", false, false, true, BR::None,
                           RB::HadActivity, EX::BillPaid, true, false, false};
constexpr Answers kPaid{"PAID", "cleared", "Paid", false, true, "paid", false, false, true, BR::None, RB::HadActivity,
                        EX::BillPaid, true, false, true};
constexpr Answers kRemitted{"PAID", "remitted", "Remitted", false, false, "-", false, true, false, BR::BillRemitted,
                            RB::HadActivity, EX::BillPaid, true, true, true};

Answers with(Answers a, void (*change)(Answers&))
{
    change(a);
    return a;
}

const std::vector<Life> kLives = {
    {"a new bill", {}, kOpen},
    {"exonerated", {Step::Exonerate}, kOpen},
    {"posted with a check", {Step::PostCheck}, kPending},
    {"posted in cash", {Step::PostCash}, kPaid},
    {"its check cleared", {Step::PostCheck, Step::Clear}, kPaid},
    {"its check cleared, then marked not cleared", {Step::PostCheck, Step::Clear, Step::Unclear}, kPending},
    // The payment is gone: its bill is open again, with nothing to back out.
    {"backed out", {Step::PostCash, Step::Backout}, kOpen},
    {"backed out while pending", {Step::PostCheck, Step::Backout}, kOpen},
    // A print not accepted holds nothing: the bill stays paid for every reader.
    {"printed on a remittance", {Step::PostCash, Step::Print}, kPaid},
    {"printed, then the builder started anew", {Step::PostCash, Step::Print, Step::Reset}, kPaid},
    {"printed, then backed out", {Step::PostCash, Step::Print, Step::Backout}, kOpen},
    {"printed, backed out, then the print's accept refused", {Step::PostCash, Step::Print, Step::Backout, Step::AcceptRefused},
     kOpen},
    {"paid, with an older file's shared print mark", {Step::PostCash, Step::OlderMark}, kPaid},
    // Flags an earlier release's file held as words or blanks, brought to
    // their stored form by the upgrade: every reader reads them as the
    // program read them.
    {"open, its flags held as words and blanks", {Step::OlderWords}, kOpen},
    {"paid in cash, its flags held as words", {Step::PostCash, Step::OlderWords, Step::OlderPaidWords}, kPaid},
    {"accepted on a remittance", {Step::PostCash, Step::Print, Step::Accept}, kRemitted},
    // Held by its flag alone: never listed to be remitted a second time,
    // though no remittance names it.
    {"paid, flagged remitted by an older file without a remittance",
     {Step::PostCash, Step::OlderRemitted},
     with(kRemitted, [](Answers& a) {
         a.viewRemittal = false;
         a.remittal = false;
     })},
    // Remitted while its payment waits for the bank: it counts as remitted
    // only, and stays pending in the grid.
    {"pending, accepted with uncleared payments",
     {Step::PostCheck, Step::Print, Step::Accept},
     with(kRemitted, [](Answers& a) {
         a.grid = "Pending";
         a.remittanceCommand = false;
     })},
    {"remitted while pending, then its check cleared", {Step::PostCheck, Step::Print, Step::Accept, Step::Clear}, kRemitted},
    {"remitted, then its check may not be marked not cleared",
     {Step::PostCheck, Step::Print, Step::Accept, Step::Clear, Step::UnclearRefused},
     kRemitted},
    // Closed bills are counted nowhere and never remitted; posting, which
    // asks only whether a bill is paid or pending, still takes one.
    {"closed", {Step::Close}, with(kOpen, [](Answers& a) {
         a.dashboard = "none";
         a.unpaidReport = false;
     })},
    {"paid in cash, then closed", {Step::PostCash, Step::Close}, with(kPaid, [](Answers& a) {
         a.dashboard = "none";
         a.remittance = "-";
     })},
    {"removed", {Step::Remove}, {"gone", "none", "-", false, false, "-", false, false, false, BR::NoPayment,
                                 RB::NoSuchBill, EX::NoBills, false, false, false}},
};

class BillLife : public ::testing::Test {
protected:
    void SetUp() override { bill_ = life_test::AddLifeBill(db()); }

    lh::db::Connection& db() { return sdb_.db(); }

    void post(bool byCheck)
    {
        PaymentPosting posting(db());
        const ParcelLoad load = posting.AddParcel(kLifeParcel, BillsToLoad::All, at(2026, 3, 2));
        ASSERT_EQ(load.status, ParcelLoad::Added);
        ASSERT_EQ(load.lines, 1);
        if (byCheck) {
            ASSERT_EQ(posting.AddCheck(QStringLiteral("1001"), usd("120.00")).status, CheckEntry::Added);
        }
        const PostOutcome out = posting.Post(at(2026, 3, 2), byCheck ? lh::Currency() : usd("120.00"));
        ASSERT_EQ(out.status, PostOutcome::Posted);
        payment_ = out.paymentId;
        check_ = db().value("Select Max(ID) From Checks Where PaymentID=?", {payment_}).toLongLong();
    }

    void run(Step step)
    {
        switch (step) {
        case Step::PostCheck: return post(true);
        case Step::PostCash: return post(false);
        case Step::Clear:
            ASSERT_EQ(SetCheckCleared(db(), check_, true, at(2026, 3, 9)), ClearOutcome::Done);
            return;
        case Step::Unclear:
            ASSERT_EQ(SetCheckCleared(db(), check_, false, at(2026, 3, 10)), ClearOutcome::Done);
            return;
        case Step::UnclearRefused:
            ASSERT_EQ(SetCheckCleared(db(), check_, false, at(2026, 3, 10)), ClearOutcome::OnAcceptedRemittance);
            return;
        case Step::Backout:
            ASSERT_TRUE(BackoutPayment(payment_, db()).done);
            return;
        case Step::Print: {
            // The printing builder is another workstation's: its own connection.
            builder_ = std::make_unique<RemittanceBuilder>(lh::db::Connection::open(sdb_.path()));
            ASSERT_EQ(builder_->Build({kLights, kYear, QString(), BillKind::AllBills, true}).status, RemittanceFilterOutcome::Ready);
            ASSERT_EQ(builder_->MarkAll(true), 1);
            ASSERT_EQ(builder_->Print(QDate(2026, 4, 1)).status, RemittancePrintOutcome::Printed);
            return;
        }
        case Step::Reset:
            builder_->Reset();
            return;
        case Step::Accept:
            ASSERT_EQ(builder_->Accept(QDate(2026, 4, 2)).status, RemittanceAcceptOutcome::Accepted);
            return;
        case Step::AcceptRefused:
            ASSERT_EQ(builder_->Accept(QDate(2026, 4, 2)).status, RemittanceAcceptOutcome::BillsChanged);
            return;
        case Step::Exonerate: {
            ExonerationRequest r;
            r.parId = kLifeParcel;
            r.taxGroupId = kLightsGroup;
            r.fiscalYear = kYear;
            r.newValues = {0, 0, 0, 0, 0, 6000};
            r.effectiveDate = at(2026, 3, 1);
            ASSERT_EQ(EnterExoneration(r, CurrentExonerationValues(r.parId, r.taxGroupId, r.fiscalYear, db()), db()),
                      ExonerationCheck::Entered);
            return;
        }
        case Step::Remove:
            ASSERT_EQ(RemoveBill(bill_, db()), RemoveBillCheck::Removed);
            return;
        case Step::Close:
            db().execute("Update AssessedValues Set Closed=1 Where ID=?", {bill_});
            return;
        case Step::OlderMark:
            db().execute("Update AssessedValues Set Selected=1, ReportPage=2 Where ID=?", {bill_});
            return;
        case Step::OlderRemitted:
            db().execute("Update AssessedValues Set Remitted=1 Where ID=?", {bill_});
            return;
        case Step::OlderWords:
            lh::test::WrittenByAnEarlierRelease(db(), [&] {
                db().execute("Update AssessedValues Set Paid='False', PaymentPending='No', Remitted='', Closed='off', "
                             "Selected=' ' Where ID=?",
                             {bill_});
            });
            return;
        case Step::OlderPaidWords:
            lh::test::WrittenByAnEarlierRelease(
                db(), [&] { db().execute("Update AssessedValues Set Paid=' Yes' Where ID=?", {bill_}); });
            return;
        }
    }

    static QString columns(const TaxSummation& s)
    {
        QStringList in;
        if (s.pendingCount)
            in << QStringLiteral("pending");
        if (s.clearedCount)
            in << QStringLiteral("cleared");
        if (s.remittedCount)
            in << QStringLiteral("remitted");
        if (s.count == 0)
            in << QStringLiteral("none");
        return in.isEmpty() ? QStringLiteral("taxes") : in.join(QLatin1Char('+'));
    }

    // Every reader's answer, as the screens and reports ask.
    AnswersOf<QString> read()
    {
        AnswersOf<QString> a{};
        const auto row = db().row("Select Paid, PaymentPending, RemittalID From AssessedValues Where ID=?", {bill_});
        a.grid = row ? BillStateText(BillStateOf(row->value(0), row->value(1))) : QStringLiteral("gone");

        const DashboardFigures f = ComputeDashboard(db(), {});
        const TaxTypeSummation* type = f.taxType(kLights);
        a.dashboard = type ? columns(type->bills) : QStringLiteral("no line");
        if (columns(f.total) != a.dashboard)
            a.dashboard += QStringLiteral(" (parcels: ") + columns(f.total) + QLatin1Char(')');

        const auto paid = MakePaidParcelsJob(db(), kLights, kYear, lh::report::PaidParcelsOrder::ParcelId, QDate(2026, 5, 1));
        a.paidReport = QStringLiteral("-");
        if (paid && !paid->rows.isEmpty()) {
            const auto s = paid->rows.first().status;
            a.paidReport = s == lh::report::PaidParcelRow::Remitted  ? QStringLiteral("Remitted")
                           : s == lh::report::PaidParcelRow::Pending ? QStringLiteral("Pending")
                                                                     : QStringLiteral("Paid");
        }
        const auto unpaid = MakeUnpaidParcelsJob(db(), kLights, kYear, lh::report::UnpaidParcelsOrder::ParcelId, QDate(2026, 5, 1));
        a.unpaidReport = unpaid && !unpaid->rows.isEmpty();
        a.fiscalYears = ReadUnremittedFiscalYears(db()).contains(kYear);
        a.remittanceCommand = AnyBillPaid(db());

        {
            RemittanceBuilder reader(db());
            const auto listed = [&](bool uncleared) {
                reader.Build({kLights, kYear, QString(), BillKind::AllBills, uncleared});
                return reader.Count() == 1;
            };
            const bool cleared = listed(false), uncleared = listed(true);
            a.remittance = cleared && uncleared ? QStringLiteral("paid")
                           : cleared            ? QStringLiteral("paid, yet not with uncleared payments")
                           : uncleared          ? QStringLiteral("uncleared")
                                                : QStringLiteral("-");
            reader.Reset();
        }

        a.viewRemittal = row && RemittalDate(row->value(2).toLongLong(), db()).has_value();
        a.backoutOffered = BackoutOffered(bill_, db());
        a.backout = CheckBackout(payment_, db()).refusal;
        a.remove = CheckRemoveBill(bill_, db());
        a.exoneration = CheckExoneration(kLifeParcel, kLightsGroup, kYear, db());
        for (const lh::db::Row& r : db().rows(PaymentBillsSource(), {payment_}))
            a.review = a.review || r.value(QStringLiteral("ID")).toLongLong() == bill_;
        // A printed bill's -1 and a free bill's 0 name no remittance.
        if (row)
            for (const lh::db::Row& r : db().rows(RemittanceBillsSource(row->value(2).toLongLong())))
                a.remittal = a.remittal || r.value(QStringLiteral("ID")).toLongLong() == bill_;

        // Last: taking the parcel onto a payment draws a receipt number and
        // makes work lines, which Remove Bill reads.
        PaymentPosting posting(db());
        const ParcelLoad load = posting.AddParcel(kLifeParcel, BillsToLoad::All, at(2026, 5, 1));
        a.posting = load.status == ParcelLoad::Added && load.lines == 1;
        posting.StartNewPayment();
        return a;
    }

    lh::test::ScratchDatabase sdb_;
    qint64 bill_ = 0;
    qint64 payment_ = 0;
    qint64 check_ = 0;
    std::unique_ptr<RemittanceBuilder> builder_;
};

class BillLives : public BillLife, public ::testing::WithParamInterface<Life> {};

TEST_P(BillLives, EveryReaderAnswersAsTheStateTheActionsLeave)
{
    for (Step s : GetParam().steps) {
        run(s);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(describe(read()).toStdString(), describe(GetParam().answers).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Actions, BillLives, ::testing::ValuesIn(kLives),
                         [](const ::testing::TestParamInfo<Life>& info) { return life_test::LifeName(info.param.name); });

} // namespace
