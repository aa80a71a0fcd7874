// The payments review, the refunds review and the service screens, offscreen
// under the main window and a window-manager stand-in: finding a payment by
// check number, a jump from a check to its deposit and back through the
// screen stack, the refund's sent state, and a service taken with cash and a
// check.

#include "levyhall/funds/frmbankdeposits.h"
#include "levyhall/funds/frmpayments.h"
#include "levyhall/funds/frmrefunds.h"
#include "levyhall/funds/frmservices.h"
#include "levyhall/funds/reviewscreens.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/reviews.h"
#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/db/shownrow.h"
#include "platform/grid/grid.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "testsupport/fixedclock.h"
#include "testsupport/heldwrite.h"
#include "testsupport/printers.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

QDateTime at(int y, int m, int d) { return lh::naive(QDate(y, m, d)); }

// Runs `step` once the condition holds (polled from the event loop), so a
// test can act inside a screen that is shown modally. A step that stops on
// a failed ASSERT, or a screen that never comes up as awaited, closes the
// modal window still open, so the test ends with its failure at once
// rather than waiting in that window until the test's time limit.
void when(std::function<bool()> ready, std::function<void()> step, QDeadlineTimer deadline = QDeadlineTimer(30000))
{
    QTimer::singleShot(10, [=] {
        const auto closeModal = [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        };
        if (ready()) {
            step();
            if (::testing::Test::HasFatalFailure())
                closeModal();
        } else if (!deadline.hasExpired()) {
            when(ready, step, deadline);
        } else {
            ADD_FAILURE() << "a screen never came up";
            closeModal();
        }
    });
}

QWidget* shownScreen(const char* name)
{
    QWidget* w = Screens::Instance(QString::fromLatin1(name));
    return w && w->isVisible() ? w : nullptr;
}

// A shown screen the clerk's keys reach: the desktop activates a window it
// shows from the event loop, after the show, and until then no box of it
// has the focus.
QWidget* activeScreen(const char* name)
{
    QWidget* w = shownScreen(name);
    return w && w->isActiveWindow() ? w : nullptr;
}

// A screen that is shown once it has been activated on its record.
bool activated(const char* name)
{
    auto* s = qobject_cast<RecordScreen*>(shownScreen(name));
    return s && s->SecondTimeThru();
}

// Clicks the navigator's button ("Save", "Exit") with the mouse.
void clickTool(RecordScreen* screen, const char* name)
{
    QAction* action = screen->KON1()->Button(QString::fromLatin1(name));
    for (QToolButton* b : screen->KON1()->Toolbar()->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            QTest::mouseClick(b, Qt::LeftButton);
}

void clickExit(RecordScreen* screen) { clickTool(screen, "Exit"); }

using lh::test::typeKeys;

// A stand-in for a screen of another module: notes the key it was asked
// for and leaves at once.
class StandIn : public QWidget {
public:
    StandIn(const QString& name, QStringList* log) : QWidget(nullptr, Qt::Window), name_(name), log_(log) {}

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        *log_ << name_ + u':' + property("SearchID").toString();
        QTimer::singleShot(0, this, &QWidget::hide);
    }

private:
    QString name_;
    QStringList* log_;
};

class ReviewScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        ScreenStack().Clear();
        Screens::Register(QStringLiteral("frmFilter"), [] { return new frmFilter; });
        RegisterReviewScreens();
        for (const char* name : {"frmBankDeposits", "frmParcels"})
            if (!Screens::IsRegistered(QString::fromLatin1(name)))
                Screens::Register(QString::fromLatin1(name),
                                  [this, name] { return new StandIn(QString::fromLatin1(name), &shown); });
        menu.setProgramEnder([] {});

        exec("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
             "Values ('2026-01-01 00:00:00', '2026-03-31 00:00:00', '2026-04-01 00:00:00', '2026-06-30 00:00:00', "
             "'2026-07-01 00:00:00', '2026-12-31 00:00:00')");
        exec("Insert Into TaxGroups (GroupName) Values ('County Group')");
        exec("Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('County', 1, 2, 10)");
        exec("Insert Into Parcels (ParID, Location) Values ('01-001', '12 Elm St')");
        exec("Insert Into Parcels (ParID, Location) Values ('01-002', '3 Oak Ln')");
        exec("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001', 'Pat O''Brien', '2020-01-01 00:00:00')");
        exec("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values ('2026-02-20 00:00:00', 0, 700, 1)");
        // Payment 1: discount window, three checks on their way to the bank.
        exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-02-15 00:00:00', 50)");
        exec("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, [Tax Amount], PaymentID, AmountPaid, "
             "ReceiptNumber) Values ('01-001', 1, 1, 1000, 1, 980, 501)");
        exec("Insert Into Checks (PaymentID, Number, Amount, Deposited, BankDepositID) Values (1, '1001', 300, 0, 0)");
        exec("Insert Into Checks (PaymentID, Number, Amount, Deposited, BankDepositID) Values (1, '1002', 700, 1, 1)");
        exec("Insert Into Checks (PaymentID, Number, Amount, Deposited, ClearedBank, BankDepositID) "
             "Values (1, '1003', 30.5, 1, 1, 1)");
        exec("Insert Into Refunds (PaymentID, Owner, Amount) Values (1, 'Pat O''Brien', 100.5)");
        // Payment 2: penalty window, one check with a quote in its number.
        exec("Insert Into Payments (DatePosted, CashAmount) Values ('2026-08-03 00:00:00', 0)");
        exec("Insert Into AssessedValues (ParID, TaxTypeID, PaymentPeriodID, [Tax Amount], PaymentID, AmountPaid, "
             "ReceiptNumber) Values ('01-002', 1, 1, 200, 2, 220, 502)");
        exec("Insert Into Checks (PaymentID, Number, Amount, Deposited, BankDepositID) Values (2, '77''B', 220, 0, 0)");
    }
    void TearDown() override
    {
        for (const char* name :
             {"frmFilter", "frmPayments", "frmRefunds", "frmAcceptCheckForService", "frmReviewServices", "frmBankDeposits",
              "frmParcels"})
            Screens::Unregister(QString::fromLatin1(name));
        // The screens go now: a screen a test left shown would otherwise be
        // activated in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenStack().Clear();
    }
    void exec(const char* sql, const QVariantList& p = {}) { sdb.db().execute(lh::test::rawSql(QString::fromLatin1(sql)), p); }
    QVariant value(const char* sql) { return sdb.db().value(lh::test::rawSql(QString::fromLatin1(sql))); }
    // The payments screen remembers this payment as the one shown last.
    void remember(int paymentId)
    {
        lh::test::storeSetting(lh::stored::Program, QStringLiteral("frmPayments"), QStringLiteral("LastViewedID"),
                        QString::number(paymentId));
    }
    // Shows a record screen on record `id`, as the main window does.
    template <class Screen>
    Screen* showOn(const char* name, int id)
    {
        auto* s = static_cast<Screen*>(Screens::Instance(QString::fromLatin1(name)));
        s->show();
        s->SetSearchID(id);
        s->SetSecondTimeThru(false);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(s, &activate);
        return s;
    }
    void startMenu()
    {
        menu.show();
        wm.activate(&menu);
        wm.settle();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb{lh::test::ScratchDatabase::WithSampleLookups};
    lh::test::FixedClock clock{lh::naive(QDate(2026, 8, 13), QTime(10, 0))};
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
    frmMenu menu;
    QStringList shown;
};

} // namespace

TEST_F(ReviewScreens, FindPaymentByCheckNumberOpensThePaymentWithItsChecksBillsAndTotals)
{
    remember(1);
    startMenu();
    ASSERT_TRUE(menu.command("mnuSearchForPaymentByCheck")->isEnabled());

    // The clerk narrows the finder to the check number and selects it.
    when([] { return shownScreen("frmFilter") != nullptr; }, [] {
        auto* f = static_cast<frmFilter*>(shownScreen("frmFilter"));
        QTest::keyClicks(qobject_cast<QLineEdit*>(f->grid()->filterEditor(0)), "77'B");
        ASSERT_EQ(f->grid()->rowCount(), 1);
        QTest::mouseClick(f->findChild<QPushButton*>("btnSelect"), Qt::LeftButton);
    });
    qint64 onPayment = 0;
    QStringList seen;
    when([] { return activated("frmPayments"); }, [&] {
        auto* p = static_cast<frmPayments*>(shownScreen("frmPayments"));
        onPayment = p->CurrentPaymentID();
        seen << p->txtNum(0)->text() << p->txtNum(2)->text() << p->txtNum(4)->text() << p->txtNum(1)->text()
             << p->txtNum(6)->text() << p->DatePosted()->text();
        lh::Grid* bills = p->TDBGrid1();
        EXPECT_EQ(bills->rowCount(), 1);
        seen << bills->cellText(0, frmPayments::ColParcelID) << bills->cellText(0, frmPayments::ColLocation)
             << bills->cellText(0, frmPayments::ColSubTotal) << bills->cellText(0, frmPayments::ColPeriod);
        QAbstractItemModel* m = bills->view()->model();
        EXPECT_EQ(m->data(m->index(0, frmPayments::ColPeriod), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_FALSE(p->ViewRefundOffered()); // paid exactly: no refund to show
        clickExit(p);
    });
    menu.command("mnuSearchForPaymentByCheck")->trigger();
    wm.settle();

    EXPECT_EQ(onPayment, 2);
    EXPECT_EQ(seen, (QStringList{"$ 0.00", "$ 220.00", "$ 220.00", "$ 220.00", "$ 0.00", "Mon 08/03/2026", "01-002",
                                 "3 Oak Ln", "$220.00", "Penalty"}));
    EXPECT_EQ(prompts.unanswered, 0);
}

TEST_F(ReviewScreens, ACheckJumpsToItsDepositAndLeavingTheDepositComesBackToThePayment)
{
    remember(2); // the return must find payment 1 through the stack, not by memory
    startMenu();
    QList<qint64> visits;
    auto onPayments = [&](std::function<void(frmPayments*)> step) {
        when([] { return activated("frmPayments"); }, [step] { step(static_cast<frmPayments*>(shownScreen("frmPayments"))); });
    };
    onPayments([&](frmPayments* p) {
        visits << p->CurrentPaymentID();
        // Each check coloured by its way to the bank.
        lh::Grid* checks = p->grdChecks();
        QAbstractItemModel* m = checks->view()->model();
        const QList<std::pair<QColor, QColor>> expected = {{QColor(255, 0, 0), QColor(255, 255, 255)},
                                                           {QColor(255, 255, 0), QColor(0, 0, 0)},
                                                           {QColor(0, 255, 0), QColor(0, 0, 0)}};
        ASSERT_EQ(checks->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(m->data(m->index(r, 0), Qt::BackgroundRole).value<QColor>(), expected[r].first) << r;
            EXPECT_EQ(m->data(m->index(r, 1), Qt::ForegroundRole).value<QColor>(), expected[r].second) << r;
        }
        EXPECT_EQ(p->TDBGrid1()->cellText(0, frmPayments::ColPeriod), "Discount");
        EXPECT_EQ(p->txtNum(6)->text(), "$ 100.50");
        EXPECT_TRUE(p->ViewRefundOffered());

        checks->setRow(0); // not deposited: no deposit to show
        EXPECT_FALSE(p->ViewBankDepositOffered());
        checks->setRow(1);
        ASSERT_TRUE(p->ViewBankDepositOffered());
        // The second showing, after the deposit screen.
        when([] { return activated("frmPayments") && ScreenStack().Count() == 0; }, [&] {
            auto* again = static_cast<frmPayments*>(shownScreen("frmPayments"));
            visits << again->CurrentPaymentID();
            clickExit(again);
        });
        p->mnuViewBankDeposit_Click();
    });
    ScreenStack().Push("Payments", 1);
    wm.activate(&menu);
    wm.settle();

    EXPECT_EQ(visits, (QList<qint64>{1, 1}));
    if (dynamic_cast<StandIn*>(Screens::Instance("frmBankDeposits"))) {
        EXPECT_EQ(shown, QStringList{"frmBankDeposits:1"});
    }
    EXPECT_EQ(ScreenStack().Count(), 0);
}

TEST_F(ReviewScreens, ParcelAndRefundJumpsPushThisPaymentFirst)
{
    auto* p = showOn<frmPayments>("frmPayments", 1);
    ASSERT_EQ(p->CurrentPaymentID(), 1);
    auto popBoth = [] {
        QStringList out;
        while (ScreenStack().Count() > 0) {
            const auto e = ScreenStack().Pop();
            out.prepend(e->ScreenName + u':' + e->SearchID.toString());
        }
        return out;
    };
    p->TDBGrid1()->setRow(0);
    p->mnuViewParcel_Click();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(popBoth(), (QStringList{"Payments:1", "Parcels:01-001"}));
    p->show();
    p->mnuViewRefund_Click();
    EXPECT_EQ(popBoth(), (QStringList{"Payments:1", "Refunds:1"}));
}

TEST_F(ReviewScreens, RefundsShowTheirAgeAndSaveSentWithItsDate)
{
    // A refund still waiting for its payment, and one of payment 2 (10 days ago).
    exec("Insert Into Refunds (PaymentID, Owner, Amount, CheckNumber) Values (0, 'Pending Payer', 3, 0)");
    exec("Insert Into Refunds (PaymentID, Owner, Amount) Values (2, 'Second Payer', 4)");
    frmRefunds* r = nullptr;
    auto openOn = [&](int id) {
        r = showOn<frmRefunds>("frmRefunds", id);
        EXPECT_EQ(r->CurrentRefundID(), id);
    };
    openOn(2);
    EXPECT_EQ(r->DatePosted()->text(), "");
    EXPECT_EQ(r->txtAge()->text(), "");
    EXPECT_EQ(r->txtNum(0)->text(), "Not Entered");
    openOn(3);
    EXPECT_EQ(r->DatePosted()->text(), "Mon 08/03/2026");
    EXPECT_EQ(r->txtAge()->text(), "10 Days Ago");
    openOn(1); // payment 1: February, the longer wording
    EXPECT_TRUE(r->txtAge()->text().endsWith(" ago")) << r->txtAge()->text().toStdString();
    EXPECT_FALSE(r->chkSent()->isChecked());
    EXPECT_FALSE(r->RefundSentDateShown());

    // Ticking Sent stamps today and moves on to the check number.
    r->chkSent()->click();
    EXPECT_TRUE(r->RefundSentDateShown());
    EXPECT_EQ(r->DateRefundSent()->Value().toDateTime(), at(2026, 8, 13));
    r->txtNum(0)->SetValue(5512);
    r->KON1()->ClickButton(QStringLiteral("Save"));
    auto row = sdb.db().row("Select Sent, DateCheckMailed, CheckNumber From Refunds Where ID = 1");
    EXPECT_TRUE(row->value(0).toBool());
    EXPECT_EQ(row->value(1).toDateTime(), at(2026, 8, 13));
    EXPECT_EQ(row->value(2).toInt(), 5512);

    // A sent refund is not deleted.
    emit r->KON1()->DeleteRecord(KonIdField());
    EXPECT_EQ(r->KON1()->Reply(), "NO");
    EXPECT_EQ(prompts.messages().size(), 1);

    // Unticking and saving takes it back to not sent, without a date.
    r->chkSent()->click();
    EXPECT_FALSE(r->RefundSentDateShown());
    r->KON1()->ClickButton(QStringLiteral("Save"));
    row = sdb.db().row("Select Sent, DateCheckMailed From Refunds Where ID = 1");
    EXPECT_FALSE(row->value(0).toBool());
    EXPECT_TRUE(lh::IsNull(row->value(1)));
}

TEST_F(ReviewScreens, ARefundKeepsWhatWasTypedWhenTheScreenIsActivatedAgain)
{
    startMenu();
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    wm.activate(r);
    wm.settle();
    ASSERT_TRUE(r->isActiveWindow());

    // The clerk types a check number and a note, switches to another
    // program and back; meanwhile another workstation records a refund.
    QTest::mouseClick(r->txtNum(0), Qt::LeftButton);
    typeKeys(r, QStringLiteral("5512"));
    QTest::mouseClick(r->txtFields(2), Qt::LeftButton);
    typeKeys(r, QStringLiteral("called the payer"));
    exec("Insert Into Refunds (PaymentID, Owner, Amount) Values (2, 'Second Payer', 4)");
    wm.activate(r);
    wm.settle();
    EXPECT_EQ(r->txtNum(0)->Value().toLongLong(), 5512);
    EXPECT_EQ(r->txtFields(2)->text(), "called the payer");

    // Sent ticked (today stamped, on to Check #), then a date that is none:
    // Save refuses over the date, and the box's closing activates the
    // screen again.
    QTest::mouseClick(r->chkSent(), Qt::LeftButton, {}, QPoint(8, r->chkSent()->height() / 2)); // on its box
    ASSERT_TRUE(r->chkSent()->isChecked());
    ASSERT_EQ(QApplication::focusWidget(), r->txtNum(0));
    QTest::keyClick(r->txtNum(0), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), r->DateRefundSent());
    typeKeys(r, QStringLiteral("13/45/2026"));
    clickTool(r, "Save");
    const int activations = wm.activations(r);
    wm.settle();
    EXPECT_GT(wm.activations(r), activations);
    EXPECT_EQ(prompts.messages(), QStringList{"Refund Sent takes a date (mm/dd/yyyy)."});
    EXPECT_EQ(r->txtNum(0)->Value().toLongLong(), 5512);
    EXPECT_EQ(r->txtFields(2)->text(), "called the payer");
    EXPECT_TRUE(r->chkSent()->isChecked());
    EXPECT_EQ(r->DateRefundSent()->text(), "13/45/2026");
    auto row = sdb.db().row("Select Sent, CheckNumber, Notes From Refunds Where ID = 1");
    EXPECT_FALSE(row->value(0).toBool());
    EXPECT_TRUE(lh::IsNull(row->value(1)) || row->value(1).toInt() == 0);

    // The date put right, Save stores everything typed.
    QTest::mouseClick(r->DateRefundSent(), Qt::LeftButton);
    r->DateRefundSent()->selectAll();
    typeKeys(r, QStringLiteral("08/12/2026"));
    clickTool(r, "Save");
    wm.settle();
    row = sdb.db().row("Select Sent, DateCheckMailed, CheckNumber, Notes From Refunds Where ID = 1");
    EXPECT_TRUE(row->value(0).toBool());
    EXPECT_EQ(row->value(1).toDateTime(), at(2026, 8, 12));
    EXPECT_EQ(row->value(2).toInt(), 5512);
    EXPECT_EQ(row->value(3).toString(), "called the payer");

    // With nothing pending, the next activation reads the refunds again.
    EXPECT_FALSE(r->HasUnsavedEdits());
    const int count = r->daoMain()->recordset().recordCount();
    exec("Insert Into Refunds (PaymentID, Owner, Amount) Values (2, 'Third Payer', 5)");
    wm.activate(r);
    wm.settle();
    EXPECT_EQ(r->daoMain()->recordset().recordCount(), count + 1);
    EXPECT_EQ(r->CurrentRefundID(), 1);
    EXPECT_EQ(prompts.messages().size(), 1);
}

// The refund's address stands on its lines, one under the other, as a
// letter is addressed (CR LF between them as stored), and a line typed
// below them is saved as a line of its own.
TEST_F(ReviewScreens, TheRefundsAddressStandsOnItsLinesAsALetterIsAddressed)
{
    exec("Update Refunds Set Address = 'PAT O''BRIEN' || char(13, 10) || '12 ELM ST' || char(13, 10) || 'SAMPLETON PA' "
         "Where ID = 1");
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    wm.activate(r);
    wm.settle();
    MemoBox* address = r->txtAddress();
    EXPECT_EQ(address->toPlainText(), "PAT O'BRIEN\n12 ELM ST\nSAMPLETON PA");
    EXPECT_GE(address->contentsRect().height(), 3 * address->fontMetrics().lineSpacing());
    EXPECT_FALSE(r->HasUnsavedEdits());
    address->setFocus();
    QTest::keyClick(address, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(address, Qt::Key_Return);
    QTest::keyClicks(address, "17003");
    clickTool(r, "Save");
    wm.settle();
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(sdb.db().value("Select Address From Refunds Where ID = 1").toString(),
              "PAT O'BRIEN\r\n12 ELM ST\r\nSAMPLETON PA\r\n17003");
}

TEST_F(ReviewScreens, ARefundAmountIsDollarsAndCentsWithinWhatTheBooksHold)
{
    // A refund still waiting for its payment: its amount may be typed.
    exec("Update Refunds Set PaymentID = 0 Where ID = 1");
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    wm.activate(r);
    wm.settle();
    const struct {
        const char* typed;
        const char* says; // empty: stored
    } cases[] = {
        {"12.345", "Amount takes dollars and cents only (two decimals)."},
        {"-5", "Amount cannot be negative."},
        {"(3.25)", "Amount cannot be negative."},
        {"100,000,000,000", "Amount cannot be more than $ 99,999,999,999.99."},
        {"99,999,999,999,999", "Amount cannot be more than $ 99,999,999,999.99."},
        {"", "Amount takes an amount of dollars and cents."}, // emptied: no amount either
        {"99,999,999,999.99", ""},
        {"75.20", ""},
    };
    for (const auto& c : cases) {
        prompts.asked.clear();
        const QVariant before = value("Select Amount From Refunds Where ID = 1");
        QTest::mouseClick(r->txtNum(1), Qt::LeftButton);
        r->txtNum(1)->selectAll();
        if (*c.typed)
            typeKeys(r, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(r->txtNum(1), Qt::Key_Delete);
        clickTool(r, "Save");
        wm.settle();
        const QVariant stored = value("Select Amount From Refunds Where ID = 1");
        if (*c.says) {
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromLatin1(c.says)}) << c.typed;
            EXPECT_EQ(lh::CCur(stored), lh::CCur(before)) << c.typed;
            EXPECT_EQ(QApplication::focusWidget(), r->txtNum(1)) << c.typed;
            EXPECT_TRUE(r->HasUnsavedEdits()) << c.typed; // what was typed stays to be put right
        } else {
            EXPECT_TRUE(prompts.asked.isEmpty()) << c.typed;
            EXPECT_EQ(lh::CCur(stored), lh::Currency::parse(QString::fromLatin1(c.typed))) << c.typed;
        }
    }
}

// Save with a bound box holding what its column cannot take (or what the
// screen refuses) writes no field: the clerk is told which box, the typed
// text stays in it, and the file is as it was.
TEST_F(ReviewScreens, SaveRefusesABoundBoxItsColumnCannotTakeNamingItAndKeepingWhatWasTyped)
{
    Screens::Unregister(QStringLiteral("frmBankDeposits"));
    Screens::Register(QStringLiteral("frmBankDeposits"), [] { return new frmBankDeposits; });
    const auto tables = [this] {
        QStringList rows;
        for (const char* table : {"Refunds", "BankDeposits"}) {
            lh::db::Recordset all = sdb.db().openRecordset("Select * From " + lh::db::quoteName(QLatin1String(table)));
            for (; !all.eof(); all.moveNext())
                for (int i = 0; i < all.fieldCount(); ++i)
                    rows << all.value(i).toString();
        }
        return rows;
    };
    const QString longest = QStringLiteral("takes a whole number from -2,147,483,648 to 2,147,483,647.");
    exec("Update Refunds Set PaymentID = 0 Where ID = 1"); // its Amount may be typed
    const struct {
        const char* screen;
        const char* box;
        const char* typed;
        QString says;
    } cases[] = {
        {"frmRefunds", "txtNum1", "12a.50", "Amount takes an amount of dollars and cents."},
        {"frmRefunds", "txtNum0", "55x12", "Check # " + longest},
        {"frmRefunds", "txtNum0", "99999999999", "Check # " + longest},
        {"frmBankDeposits", "txtDates0", "02/30/2026", "Date Deposited takes a date (mm/dd/yyyy)."},
        {"frmBankDeposits", "txtNum0", "ten", "Cash Total takes an amount of dollars and cents."},
        {"frmBankDeposits", "txtNum7", "2147483648", "Deposit Number takes a whole number from 1 to 2,147,483,647."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.box + " " + c.typed);
        auto* screen = showOn<RecordScreen>(c.screen, 1);
        wm.activate(screen);
        wm.settle();
        prompts.asked.clear();
        const QStringList before = tables();
        auto* box = screen->findChild<FormattedBox*>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        typeKeys(screen, QString::fromLatin1(c.typed));
        clickTool(screen, "Save");
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{c.says});
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(screen->HasUnsavedEdits());
        EXPECT_EQ(tables(), before);
        clickTool(screen, "Undo"); // the record as stored, for the next case
        wm.settle();
    }
}

TEST_F(ReviewScreens, AServiceTakenWithCashAndACheckIsRecordedListedAndOfferedForDeposit)
{
    startMenu();
    const lh::Currency cashBefore = GetCashOnHand(sdb.db());
    bool refusedWithoutNumber = false;
    // The clerk clicks into the dialog once the desktop has made it active.
    when([] { return activeScreen("frmAcceptCheckForService") != nullptr; }, [&] {
        auto* f = static_cast<frmAcceptCheckForService*>(shownScreen("frmAcceptCheckForService"));
        EXPECT_EQ(f->DatePosted()->Value().toDateTime(), at(2026, 8, 13)); // dated today
        QTest::keyClicks(f->txtFields(1), "Pat O'Brien");
        QTest::keyClicks(f->txtFields(2), "Copy of deed");
        // The date as on every date box: a click selects it, eight digits
        // replace it, a letter is refused.
        QTest::mouseClick(f->DatePosted(), Qt::LeftButton);
        QTest::keyClicks(f->DatePosted(), "0812x2026");
        EXPECT_EQ(f->DatePosted()->Value().toDateTime(), at(2026, 8, 12));
        QTest::keyClicks(f->txtNum(0), "12.50");
        QTest::keyClicks(f->txtNum(1), "30");
        // A check without its number: Accept Payment, never greyed, says so
        // and sends the clerk to the box.
        QTest::mouseClick(f->btnAcceptPayment(), Qt::LeftButton);
        refusedWithoutNumber = f->isVisible() && QApplication::focusWidget() == f->txtFields(0) &&
                               prompts.messages() == QStringList{"Please enter the check number."};
        QTest::keyClicks(f->txtFields(0), "10'42");
        QTest::mouseClick(f->btnAcceptPayment(), Qt::LeftButton);
        if (f->isVisible()) { // the test ends with its failure, not in the dialog
            ADD_FAILURE() << "the payment was refused: " << prompts.messages().join(u'|').toStdString();
            f->btnCancel()->click();
        }
    });
    menu.command("mnuReceivePaymentForServices")->trigger();
    wm.settle();
    EXPECT_TRUE(refusedWithoutNumber) << prompts.messages().join(u'|').toStdString();
    EXPECT_FALSE(shownScreen("frmAcceptCheckForService"));

    const auto service = sdb.db().row("Select ID, CashAmount, [From], Services, DateReceived From Services");
    ASSERT_TRUE(service);
    EXPECT_EQ(lh::CCur(service->value(1)), lh::Currency::parse("12.50"));
    EXPECT_EQ(service->value(2).toString(), "Pat O'Brien");
    EXPECT_EQ(service->value(4).toDateTime(), at(2026, 8, 12));
    EXPECT_EQ(GetCashOnHand(sdb.db()) - cashBefore, lh::Currency::parse("12.50"));
    const QList<lh::engine::DepositCheck> offered = lh::engine::ReadUndepositedChecks(sdb.db());
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.last().number, "10'42");
    EXPECT_EQ(offered.last().amount, lh::Currency::fromWhole(30));
    EXPECT_EQ(sdb.db().value("Select ServiceID From Checks Where [Number] = ?", {"10'42"}).toLongLong(),
              service->value(0).toLongLong());

    // The list of services shows it with its check and total.
    menu.Update();
    ASSERT_TRUE(menu.command("mnuReviewServices")->isEnabled());
    QStringList row;
    when([] { return shownScreen("frmReviewServices") != nullptr; }, [&] {
        auto* list = static_cast<frmReviewServices*>(shownScreen("frmReviewServices"));
        lh::Grid* g = list->grdServices();
        EXPECT_EQ(g->rowCount(), 1);
        for (int c = 0; c < g->columnCount(); ++c)
            row << g->cellText(0, c);
        list->close();
    });
    menu.command("mnuReviewServices")->trigger();
    wm.settle();
    EXPECT_EQ(row, (QStringList{"8/12/2026", "Pat O'Brien", "Copy of deed", "10'42", "$30.00", "$12.50", "$42.50"}));

    // The next showing starts empty; Cancel writes nothing.
    when([] { return shownScreen("frmAcceptCheckForService") != nullptr; }, [&] {
        auto* f = static_cast<frmAcceptCheckForService*>(shownScreen("frmAcceptCheckForService"));
        EXPECT_EQ(f->txtFields(1)->text(), "");
        EXPECT_TRUE(f->txtNum(0)->IsEmpty());
        QTest::keyClicks(f->txtFields(1), "Someone");
        QTest::keyClicks(f->txtNum(0), "5");
        QTest::mouseClick(f->btnCancel(), Qt::LeftButton);
    });
    menu.command("mnuReceivePaymentForServices")->trigger();
    wm.settle();
    EXPECT_EQ(value("Select Count(*) From Services").toInt(), 1);
}

TEST_F(ReviewScreens, EscapeLeavesTheServiceScreensAsTheirWayOutDoes)
{
    // The list of service payments has only its close box; the dialog that
    // takes one has Cancel, which writes nothing.
    exec("Insert Into Services ([From], Services, CashAmount, DateReceived) Values ('Lee Hart', 'Copy of deed', 5, "
         "'2026-08-12 00:00:00')");
    startMenu();
    const struct {
        const char* command;
        const char* screen;
    } cases[] = {{"mnuReviewServices", "frmReviewServices"}, {"mnuReceivePaymentForServices", "frmAcceptCheckForService"}};
    for (const auto& c : cases) {
        bool pressed = false;
        when([&] { return activeScreen(c.screen) != nullptr; }, [&] {
            QWidget* w = shownScreen(c.screen);
            typeKeys(w, QStringLiteral("Pat\x1b"));
            pressed = true;
            if (w->isVisible()) { // still open: the test ends rather than waits
                ADD_FAILURE() << c.screen << " stayed open";
                w->hide();
            }
        });
        menu.command(QString::fromLatin1(c.command))->trigger();
        wm.settle();
        EXPECT_TRUE(pressed) << c.screen;
        EXPECT_EQ(shownScreen(c.screen), nullptr) << c.screen;
    }
    EXPECT_EQ(value("Select Count(*) From Services").toInt(), 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(ReviewScreens, AServiceTabbedThroughStoresEachValueInItsBox)
{
    // The clerk types each value and Tab, down the dialog, then Enter on
    // Accept Payment; the keys wait in the queue as a fast typist's do.
    startMenu();
    QStringList focusAfterEachTab;
    when([] { return activeScreen("frmAcceptCheckForService") != nullptr; }, [&] {
        auto* f = static_cast<frmAcceptCheckForService*>(shownScreen("frmAcceptCheckForService"));
        if (QApplication::focusWidget() != f->txtFields(1)) { // From
            ADD_FAILURE() << "the first focus is not From";
            f->close();
            return;
        }
        for (const char* value : {"Pat O'Brien", "Copy of deed", "08/12/2026", "12.50", "1042", "30"}) {
            lh::test::queueKeys(f, QString::fromLatin1(value) + QLatin1Char('\t'));
            QCoreApplication::processEvents();
            focusAfterEachTab << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(f->txtFields(1)->text(), "Pat O'Brien");
        EXPECT_EQ(f->txtFields(2)->text(), "Copy of deed");
        EXPECT_EQ(f->DatePosted()->Value().toDateTime(), at(2026, 8, 12));
        EXPECT_EQ(lh::CCur(f->txtNum(0)->Value()), lh::Currency::parse("12.50"));
        EXPECT_EQ(f->txtFields(0)->text(), "1042");
        EXPECT_EQ(lh::CCur(f->txtNum(1)->Value()), lh::Currency::fromWhole(30));
        lh::test::queueKeys(f, QStringLiteral("\r")); // Enter on the focused Accept Payment
        QCoreApplication::processEvents();
    });
    menu.command("mnuReceivePaymentForServices")->trigger();
    wm.settle();
    EXPECT_EQ(focusAfterEachTab.join(" > ").toStdString(), "txtFields2 > DatePosted > txtNum0 > txtFields0 > txtNum1 > btnAcceptPayment");
    const auto service = sdb.db().row("Select ID, CashAmount, [From], Services, DateReceived From Services");
    ASSERT_TRUE(service);
    EXPECT_EQ(lh::CCur(service->value(1)), lh::Currency::parse("12.50"));
    EXPECT_EQ(service->value(3).toString(), "Copy of deed");
    EXPECT_EQ(service->value(4).toDateTime(), at(2026, 8, 12));
    const auto check = sdb.db().row("Select [Number], Amount From Checks Where ServiceID = ?", {service->value(0)});
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0).toString(), "1042");
    EXPECT_EQ(lh::CCur(check->value(1)), lh::Currency::fromWhole(30));
}

// Accept Payment is never greyed for what was typed: its press names the
// box that is wrong, puts the focus there and keeps the text; nothing is
// recorded until it is put right.
TEST_F(ReviewScreens, AServiceAcceptPaymentCannotTakeIsRefusedNamingItsBox)
{
    frmAcceptCheckForService f;
    f.show();
    QApplication::setActiveWindow(&f);
    const struct {
        QWidget* box;
        const char* typed;
        QString why;
    } cases[] = {
        {f.txtNum(0), "12.505", "Cash Amount takes dollars and cents only (two decimals)."},
        {f.txtNum(0), "100000000000", "Cash Amount cannot be more than $ 99,999,999,999.99."},
        {f.txtNum(0), "-5", "The cash amount can not be below zero."},
        {f.txtNum(0), "five", "Cash Amount takes an amount of dollars and cents."},
        {f.txtNum(1), "100000000000", "Check Amount cannot be more than $ 99,999,999,999.99."},
        {f.txtNum(1), "99999999999999999999", "Check Amount cannot be more than $ 99,999,999,999.99."}, // beyond the range of money
        {f.txtNum(1), "30.001", "Check Amount takes dollars and cents only (two decimals)."},
        {f.txtNum(1), "0", "Please enter the check amount, or clear the check number."},
        {f.txtFields(1), " ", "Please enter who the payment is from."},
        {f.txtFields(0), "", "Please enter the check number."},
        {f.DatePosted(), "02302026", "Posted Date takes a date (mm/dd/yyyy)."},
        {f.DatePosted(), "", "Posted Date takes a date (mm/dd/yyyy)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
        f.Clear();
        // Every box holds what it takes, but the one of the case.
        const std::pair<QWidget*, const char*> good[] = {
            {f.txtFields(1), "Pat O'Brien"}, {f.txtNum(0), "5"}, {f.txtFields(0), "77"}, {f.txtNum(1), "30"}};
        for (const auto& [box, text] : good)
            if (box != c.box)
                QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::mouseClick(c.box, Qt::LeftButton);
        if (auto* line = qobject_cast<QLineEdit*>(c.box))
            line->selectAll();
        if (*c.typed)
            QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(c.box, Qt::Key_Delete);
        // What the box holds: a formatted box's value (shown in its format
        // again as the focus comes back), a text box's text.
        const auto held = [&] {
            auto* formatted = qobject_cast<FormattedBox*>(c.box);
            return formatted ? formatted->Value() : QVariant(static_cast<QLineEdit*>(c.box)->text());
        };
        const QVariant typed = held();
        prompts.asked.clear();
        ASSERT_TRUE(f.btnAcceptPayment()->isEnabled());
        QTest::mouseClick(f.btnAcceptPayment(), Qt::LeftButton);
        EXPECT_EQ(prompts.messages(), QStringList{c.why});
        EXPECT_EQ(QApplication::focusWidget(), c.box);
        EXPECT_EQ(held(), typed);
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_EQ(value("Select Count(*) From Services").toInt(), 0);
    f.hide();
}

// Several boxes wrong at once: Accept Payment names the first of them in
// the form's order (From, Service Performed, Posted Date, Cash Amount,
// Check Number, Check Amount), whatever kind of refusal each one is.
TEST_F(ReviewScreens, AServicesRefusalsComeInTheFormsOrder)
{
    frmAcceptCheckForService f;
    f.show();
    QApplication::setActiveWindow(&f);
    const QString tooLong(300, QLatin1Char('x'));
    const struct {
        const char* what;
        std::vector<std::pair<QWidget*, QString>> typed; // over a payment that is whole otherwise
        QWidget* named;
    } cases[] = {
        {"no payer, a date that is none", {{f.txtFields(1), ""}, {f.DatePosted(), "02302026"}}, f.txtFields(1)},
        {"a date that is none, a check number too long", {{f.DatePosted(), "02302026"}, {f.txtFields(0), tooLong}}, f.DatePosted()},
        {"a service too long, no payer", {{f.txtFields(2), tooLong}, {f.txtFields(1), ""}}, f.txtFields(1)},
        {"a service too long, negative cash", {{f.txtFields(2), tooLong}, {f.txtNum(0), "-5"}}, f.txtFields(2)},
        {"negative check, negative cash", {{f.txtNum(1), "-5"}, {f.txtNum(0), "-5"}}, f.txtNum(0)},
        {"a check amount that is none, no check number", {{f.txtNum(1), "abc"}, {f.txtFields(0), ""}}, f.txtNum(1)},
        {"negative check, no check number", {{f.txtNum(1), "-5"}, {f.txtFields(0), ""}}, f.txtFields(0)},
        {"cash too large, a check number too long", {{f.txtNum(0), "100000000000"}, {f.txtFields(0), tooLong}}, f.txtNum(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.Clear();
        const std::pair<QWidget*, const char*> good[] = {
            {f.txtFields(1), "Pat O'Brien"}, {f.txtFields(2), "Copy"}, {f.txtNum(0), "5"}, {f.txtFields(0), "77"}, {f.txtNum(1), "30"}};
        for (const auto& [box, text] : good)
            QTest::keyClicks(box, QString::fromLatin1(text));
        for (const auto& [box, text] : c.typed) {
            QTest::mouseClick(box, Qt::LeftButton);
            static_cast<QLineEdit*>(box)->selectAll();
            if (text.isEmpty())
                QTest::keyClick(box, Qt::Key_Delete);
            else
                QTest::keyClicks(box, text);
        }
        prompts.asked.clear();
        QTest::mouseClick(f.btnAcceptPayment(), Qt::LeftButton);
        EXPECT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), c.named) << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_EQ(value("Select Count(*) From Services").toInt(), 0);
    f.hide();
}

TEST_F(ReviewScreens, ARefundMarkedAtAnotherWorkstationIsShownNotOverwritten)
{
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    ASSERT_FALSE(r->chkSent()->isChecked());

    // Another clerk marks it sent on the 10th while this screen shows it unsent.
    exec("Update Refunds Set Sent = 1, DateCheckMailed = '2026-08-10 00:00:00' Where ID = 1");

    // Changing only the notes keeps that marking.
    r->txtFields(2)->setText("called the payer");
    r->KON1()->ClickButton(QStringLiteral("Save"));
    auto row = sdb.db().row("Select Sent, DateCheckMailed, Notes From Refunds Where ID = 1");
    EXPECT_TRUE(row->value(0).toBool());
    EXPECT_EQ(row->value(1).toDateTime(), at(2026, 8, 10));
    EXPECT_EQ(row->value(2).toString(), "called the payer");
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Shown again, it is sent; a clerk who corrects its date after another
    // workstation took it back is told, and nothing is written.
    ASSERT_EQ(r->CurrentRefundID(), 1);
    EXPECT_TRUE(r->chkSent()->isChecked());
    EXPECT_EQ(r->DateRefundSent()->Value().toDateTime(), at(2026, 8, 10));
    exec("Update Refunds Set Sent = 0, DateCheckMailed = Null Where ID = 1");
    r->DateRefundSent()->SetValue(at(2026, 8, 11));
    r->KON1()->ClickButton(QStringLiteral("Save"));
    ASSERT_EQ(prompts.messages().size(), 1);
    row = sdb.db().row("Select Sent, DateCheckMailed From Refunds Where ID = 1");
    EXPECT_FALSE(row->value(0).toBool());
    EXPECT_TRUE(lh::IsNull(row->value(1)));
    EXPECT_FALSE(r->chkSent()->isChecked()); // the refund as it is now
    EXPECT_FALSE(r->RefundSentDateShown());
}

// Two workstations on one refund: the other marks it sent with its own
// check number while this one ticks Sent and types another. Save shows the
// refund as stored, every box the other workstation changed with what it
// stored, and writes nothing over it; what the clerk typed elsewhere stays
// and goes in with the next Save.
TEST_F(ReviewScreens, ARefundChangedAtAnotherWorkstationIsShownAsStoredNotSavedOver)
{
    startMenu();
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    wm.activate(r);
    wm.settle();
    auto other = lh::db::Connection::open(sdb.path());
    const auto stored = [this] {
        const auto row = sdb.db().row("Select Sent, DateCheckMailed, CheckNumber, Notes From Refunds Where ID = 1");
        return QStringList{row->value(0).toBool() ? "sent" : "not sent", row->value(1).toDateTime().date().toString(Qt::ISODate),
                           row->value(2).toString(), row->value(3).toString()};
    };

    // Sent ticked (today stamped, on to Check #), 5001, a note.
    QTest::mouseClick(r->chkSent(), Qt::LeftButton, {}, QPoint(8, r->chkSent()->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), r->txtNum(0));
    typeKeys(r, QStringLiteral("5001"));
    QTest::mouseClick(r->txtFields(2), Qt::LeftButton);
    typeKeys(r, QStringLiteral("called the payer"));
    // Meanwhile the other workstation marks it sent on the 10th with 6001.
    other.execute("Update Refunds Set Sent = 1, DateCheckMailed = ?, CheckNumber = 6001 Where ID = 1",
                  {at(2026, 8, 10)});

    clickTool(r, "Save");
    wm.settle();
    // What was typed where the other's values show now stays in the message.
    EXPECT_EQ(prompts.messages(),
              QStringList{lh::db::ChangedElsewhereText("refund", {{"Check #", "5001"}, {"Refund Sent", "ticked, 08/13/2026"}})});
    EXPECT_EQ(stored(), (QStringList{"sent", "2026-08-10", "6001", ""}));
    EXPECT_EQ(r->txtNum(0)->Value().toLongLong(), 6001);
    EXPECT_TRUE(r->chkSent()->isChecked());
    EXPECT_EQ(r->DateRefundSent()->Value().toDateTime(), at(2026, 8, 10));
    EXPECT_EQ(r->txtFields(2)->text(), "called the payer");

    // The next Save writes the note, and the other's marking stays.
    clickTool(r, "Save");
    wm.settle();
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(stored(), (QStringList{"sent", "2026-08-10", "6001", "called the payer"}));

    // Sent left as it is: a check number typed over one stored meanwhile is
    // refused the same way.
    prompts.asked.clear();
    QTest::mouseClick(r->txtNum(0), Qt::LeftButton);
    r->txtNum(0)->selectAll();
    typeKeys(r, QStringLiteral("5002"));
    other.execute("Update Refunds Set CheckNumber = 6002 Where ID = 1");
    clickTool(r, "Save");
    wm.settle();
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("refund", {{"Check #", "5002"}})});
    EXPECT_EQ(r->txtNum(0)->Value().toLongLong(), 6002);
    EXPECT_EQ(stored(), (QStringList{"sent", "2026-08-10", "6002", "called the payer"}));
    // Saved again, the number dropped is not written after all.
    clickTool(r, "Save");
    wm.settle();
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(stored(), (QStringList{"sent", "2026-08-10", "6002", "called the payer"}));
}

// A refund already sent, unticked: an edit not yet saved, which the screen
// keeps when it is activated again (refunds recorded meanwhile are not read
// over it) and Save stores as not sent.
TEST_F(ReviewScreens, UntickingSentOnASentRefundIsKeptUntilSaved)
{
    exec("Update Refunds Set Sent = 1, DateCheckMailed = '2026-08-10 00:00:00', CheckNumber = 5512 Where ID = 1");
    startMenu();
    auto* r = showOn<frmRefunds>("frmRefunds", 1);
    wm.activate(r);
    wm.settle();
    ASSERT_TRUE(r->chkSent()->isChecked());
    QTest::mouseClick(r->chkSent(), Qt::LeftButton, {}, QPoint(8, r->chkSent()->height() / 2));
    ASSERT_FALSE(r->chkSent()->isChecked());
    EXPECT_TRUE(r->HasUnsavedEdits());

    // Back from another program while another workstation records a refund.
    const int count = r->daoMain()->recordset().recordCount();
    exec("Insert Into Refunds (PaymentID, Owner, Amount) Values (2, 'Second Payer', 4)");
    wm.activate(r);
    wm.settle();
    EXPECT_FALSE(r->chkSent()->isChecked());
    EXPECT_EQ(r->daoMain()->recordset().recordCount(), count);

    clickTool(r, "Save");
    wm.settle();
    const auto row = sdb.db().row("Select Sent, DateCheckMailed From Refunds Where ID = 1");
    EXPECT_FALSE(row->value(0).toBool());
    EXPECT_TRUE(lh::IsNull(row->value(1)));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Another workstation holds the file as the clerk accepts a service or
// saves a refund's Sent: the runner's box offers Retry, which takes the
// money once the file is free, and Cancel leaves nothing written and what
// was typed in place.
TEST_F(ReviewScreens, AServiceOrARefundSentMetAtALockedFileIsRetriedOrLeftWhole)
{
    ProgramDatabase().setBusyTimeout(200);
    for (const int button : {lh::vbCancel, lh::vbRetry}) {
        SCOPED_TRACE(button == lh::vbRetry ? "Retry" : "Cancel");
        const bool retried = button == lh::vbRetry;
        int boxes = 0;
        {
            lh::test::HeldWrite other(sdb.path());
            ASSERT_TRUE(other.held());
            prompts.onMessage = other.answerLockedFile(button, &boxes);
            frmAcceptCheckForService f;
            f.show();
            QTest::keyClicks(f.txtFields(1), "Pat O'Brien");
            QTest::keyClicks(f.txtNum(0), "12.50");
            QTest::mouseClick(f.btnAcceptPayment(), Qt::LeftButton);
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(value("Select Count(*) From Services").toInt(), retried ? 1 : 0);
            EXPECT_EQ(f.isVisible(), !retried);
            f.hide();
        }
        lh::test::HeldWrite other(sdb.path());
        ASSERT_TRUE(other.held());
        prompts.onMessage = other.answerLockedFile(button, &boxes);
        auto* r = showOn<frmRefunds>("frmRefunds", 1);
        r->chkSent()->click();
        r->KON1()->ClickButton(QStringLiteral("Save"));
        EXPECT_EQ(boxes, 2);
        EXPECT_EQ(value("Select coalesce(Sent, 0) <> 0 From Refunds Where ID = 1").toBool(), retried);
        EXPECT_TRUE(r->chkSent()->isChecked());
        other.release();
        if (!retried) {
            r->chkSent()->click(); // the clerk takes it back
            r->KON1()->ClickButton(QStringLiteral("Save"));
        }
        prompts.onMessage = nullptr;
        exec("Delete From Services");
        exec("Update Refunds Set Sent = 0, DateCheckMailed = Null");
    }
}
