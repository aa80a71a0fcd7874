// The payment posting screen driven offscreen on a scratch database: a
// payment by check and cash, a check typed by keys, an over-payment
// refunded, receipt numbers in use or without a counter, a payment cleared,
// what Post refuses, the single-entry showing from the parcel screen, and
// the open deposit screen that a posted check reaches.

#include "levyhall/parcels/frmpostpayment.h"

#include "controls/termdial/datebox.h"
#include "levyhall/engine/tests/postingfixture.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/parcels/frmissuerefund.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screennotices.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace posting_test;

namespace {

// Stands in for the deposit screen: counts the calls of its Update.
class DepositScreen : public QWidget {
    Q_OBJECT
public:
    DepositScreen()
    {
        connect(&ScreenNotices::instance(), &ScreenNotices::PaymentPosted, this, [this] { ++updates; });
    }
    int updates = 0;
};

struct PostPaymentForm : ::testing::Test {
    lh::test::ScratchDatabase sdb;
    lh::db::Connection& db = sdb.db();
    lh::test::ScriptedPrompter prompts;
    // Each box and dialog that closes activates the screen again, as on the desktop.
    lh::test::WindowManager wm{prompts};
    lh::test::FixedClock clock{lh::naive(QDate(2026, 5, 1), QTime(9, 30))};
    std::unique_ptr<frmPostPayment> f;

    void SetUp() override
    {
        sdb.makeProgramDatabase();
        seedOffice(db);
        lh::test::storeSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", "0");
        f = std::make_unique<frmPostPayment>();
    }
    void TearDown() override
    {
        f.reset();
        Screens::Unregister("frmPostPayment");
        Screens::Unregister("frmMakeDeposit");
    }
    void open()
    {
        f->show();
        wm.activate(f.get());
        wm.settle();
    }
    void addParcel(int i)
    {
        f->ParcelEntry1->setValue(parcel(i));
        click(f->btnAddParcel);
    }
    // The screen opened on a parcel of its own owing `tax` (one County bill), added.
    void openOnParcelOwing(const char* tax)
    {
        db.execute("INSERT INTO Parcels (ParID) VALUES ('05-002-003.0-004.00')");
        addBill(db, "05-002-003.0-004.00", County, tax);
        open();
        f->ParcelEntry1->setValue("05-002-003.0-004.00");
        click(f->btnAddParcel);
    }
    // A click, and the activations the boxes it showed cause.
    void click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        wm.settle();
    }
    void type(QWidget* w, const QString& text)
    {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
        QTest::keyClicks(w, text);
    }
    QStringList column(int col)
    {
        QStringList out;
        for (int r = 0; r < f->TDBGrid1->rowCount(); ++r)
            out << f->TDBGrid1->item(r, col)->text();
        return out;
    }
    qint64 value(const QString& sql, const QVariantList& params = {}) { return db.value(lh::test::rawSql(sql), params).toLongLong(); }
    // Keys as the clerk types them, into whatever has the focus.
    void keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // The parcel number typed into the entry, then Enter.
    void enterParcel(const QString& typed)
    {
        QTest::mouseClick(f->ParcelEntry1->part(0), Qt::LeftButton);
        lh::test::queueKeys(f.get(), typed + QStringLiteral("\r"));
        QCoreApplication::processEvents();
        wm.settle();
    }
    // Right-click on a line of the work-line grid, then a pick of its menu by the keys.
    void lineMenu(int row, int downs)
    {
        QTableWidget* g = f->TDBGrid1;
        const QPoint at = g->visualItemRect(g->item(row, frmPostPayment::colParcel)).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &menu);
        ASSERT_TRUE(f->mnuPopup->isVisible());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(f->mnuPopup, Qt::Key_Down);
        QTest::keyClick(f->mnuPopup, Qt::Key_Return);
        // Offscreen leaves the activation with the closed menu; the desktop
        // gives it back to the screen.
        f->activateWindow();
        wm.settle();
    }
    // A second workstation pays parcel 1 in cash, in its own process.
    void payParcelOneElsewhere()
    {
        QProcess peer;
        peer.start(lh::test::binDir() + QStringLiteral("/posting_peer"),
                   {sdb.path(), QStringLiteral("COUNTER-2"), QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1")});
        ASSERT_TRUE(peer.waitForStarted(-1));
        ASSERT_TRUE(peer.waitForFinished(-1));
        ASSERT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed().section(' ', 0, 1), "posted 1")
            << peer.readAllStandardError().toStdString();
    }
    // The payment that took the parcel's bills.
    qint64 paymentOf(int i) { return value("SELECT Max(PaymentID) FROM AssessedValues WHERE PARID = ?", {parcel(i)}); }
};

} // namespace

TEST_F(PostPaymentForm, APaymentByCheckAndCash)
{
    open();
    EXPECT_EQ(f->windowTitle(), "Post Payment");
    EXPECT_EQ(f->DatePosted->date(), QDate(2026, 5, 1));
    EXPECT_EQ(f->DatePosted->text(), "Fri 05/01/2026");
    EXPECT_FALSE(f->btnPostPayment->isEnabled());

    f->ParcelEntry1->setValue(parcel(1));
    EXPECT_TRUE(f->picParcelInfo->isVisibleTo(f.get()));
    EXPECT_EQ(f->txtLocation->text(), "Lot 1");
    EXPECT_EQ(f->txtAddress->toPlainText(), "12 Main St\nSpringfield PA");
    EXPECT_EQ(f->grdOwners->item(0, 0)->text(), "SMITH JOHN UX MARY 1");
    EXPECT_TRUE(f->grdOwners->isColumnHidden(1));
    click(f->btnAddParcel);
    EXPECT_EQ(column(frmPostPayment::colTax), (QStringList{"County", "Municipal", "School"}));
    EXPECT_EQ(column(frmPostPayment::colReceipt), (QStringList{"100", "100", "500"}));
    EXPECT_EQ(column(frmPostPayment::colAmount), (QStringList{"$100.00", "$200.00", "$300.00"}));
    EXPECT_EQ(column(frmPostPayment::colPeriod), (QStringList{"Face", "Face", "Face"}));
    EXPECT_EQ(f->TDBGrid1->item(0, frmPostPayment::colPeriod)->background().color(), QColor(255, 255, 0));
    EXPECT_EQ(f->TDBGrid1->item(0, frmPostPayment::colOwner)->text(), "SMITH JOHN UX MARY 1");
    EXPECT_EQ(f->lblParcelCount->text(), "(2)");

    // School stays open this time.
    f->TDBGrid1->item(2, frmPostPayment::colUse)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(f->txtNum[4]->text(), "$ 300.00");
    EXPECT_EQ(column(frmPostPayment::colSubTotal), (QStringList{"$300.00", "$300.00", "$300.00"}));

    // A check of 250.00 by Enter in the amount box; the cash box fills with the rest.
    type(f->txtCheckNumber, "1041");
    type(f->txtNum[1], "-"); // the box comes filled with what is still due; a minus is refused
    EXPECT_EQ(f->txtNum[1]->text(), "$ 300.00");
    type(f->txtNum[1], "250");
    QTest::keyClick(f->txtNum[1], Qt::Key_Return);
    ASSERT_EQ(f->grdChecks->rowCount(), 1);
    EXPECT_EQ(f->grdChecks->item(0, 0)->text(), "1041");
    EXPECT_EQ(f->txtNum[2]->text(), "$ 250.00");
    EXPECT_EQ(f->txtNum[5]->text(), "(Short $ 50.00)");
    EXPECT_FALSE(f->btnPostPayment->isEnabled());
    f->txtNum[0]->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->txtNum[0]->palette().color(QPalette::Base), QColor(255, 255, 0));
    f->btnPostPayment->setFocus();
    EXPECT_EQ(f->txtNum[0]->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(f->txtNum[0]->text(), "$ 50.00");
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", ""), "50");
    EXPECT_FALSE(f->txtNum[5]->isVisibleTo(f.get()));
    ASSERT_TRUE(f->btnPostPayment->isEnabled());

    click(f->btnPostPayment);
    EXPECT_EQ(prompts.messages(), QStringList());
    const qint64 payment = value("SELECT ID FROM Payments");
    ASSERT_GT(payment, 0);
    EXPECT_EQ(lh::CCur(db.value("SELECT CashAmount FROM Payments")), cur("50"));
    EXPECT_EQ(value("SELECT PaymentID FROM Checks WHERE [Number] = '1041'"), payment);
    EXPECT_EQ(value("SELECT Count(*) FROM AssessedValues WHERE PaymentID = ? AND PaymentPending <> 0 AND Paid = 0", {payment}), 2);
    // The screen stays open, empty, for the next payment.
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->TDBGrid1->rowCount(), 0);
    EXPECT_EQ(f->grdChecks->rowCount(), 0);
    EXPECT_EQ(f->txtNum[0]->text(), "$ 0.00");
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", ""), "0");
    EXPECT_FALSE(f->btnPostPayment->isEnabled());
}

TEST_F(PostPaymentForm, ACheckTypedByKeysIsPostedAsACheck)
{
    openOnParcelOwing("4844.27");
    ASSERT_EQ(f->txtNum[5]->text(), "(Short $ 4,844.27)");

    // Check Number, Enter, Check Amount, Enter: no delay between keys.
    QTest::mouseClick(f->txtCheckNumber, Qt::LeftButton);
    keys("1001");
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->txtNum[1]);
    keys("4844.27");
    key(Qt::Key_Return);
    ASSERT_EQ(f->grdChecks->rowCount(), 1);
    EXPECT_EQ(f->grdChecks->item(0, 0)->text(), "1001");
    EXPECT_EQ(f->grdChecks->item(0, 1)->text(), "$4,844.27");
    EXPECT_EQ(f->txtNum[0]->text(), "$ 0.00");
    EXPECT_EQ(QApplication::focusWidget(), f->btnPostPayment);
    key(Qt::Key_Space);
    wm.settle();

    EXPECT_EQ(prompts.messages(), QStringList());
    const qint64 payment = value("SELECT ID FROM Payments");
    ASSERT_GT(payment, 0);
    EXPECT_EQ(lh::CCur(db.value("SELECT CashAmount FROM Payments")), cur("0"));
    EXPECT_EQ(lh::CCur(db.value("SELECT Amount FROM Checks WHERE PaymentID = ? AND [Number] = '1001'", {payment})), cur("4844.27"));
    // A check is not money in the drawer yet: the bill waits for it to clear.
    EXPECT_EQ(value("SELECT Count(*) FROM AssessedValues WHERE PaymentID = ? AND PaymentPending <> 0 AND Paid = 0", {payment}), 1);
}

// An amount the screen fills in as its box takes the focus (the balance due,
// in Check Amount and in Cash Amount) is selected however the box was
// entered, a click as Tab: what the clerk types replaces it, never joins it.
TEST_F(PostPaymentForm, AnAmountFilledInIsReplacedByWhatIsTypedHoweverTheBoxIsEntered)
{
    openOnParcelOwing("4636.83");
    auto clickInto = [](QLineEdit* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); };
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "a click" : "Tab");
        f->txtNum[1]->setValue(std::nullopt);
        clickInto(f->txtCheckNumber);
        f->txtCheckNumber->selectAll();
        keys("1001");
        if (byClick)
            clickInto(f->txtNum[1]);
        else
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), f->txtNum[1]);
        EXPECT_EQ(f->txtNum[1]->text(), "$ 4,636.83");
        EXPECT_EQ(f->txtNum[1]->selectedText(), "$ 4,636.83");
        keys("5");
        EXPECT_EQ(f->txtNum[1]->text(), "5");
        EXPECT_EQ(f->txtNum[1]->value(), cur("5"));
    }
    // Cash Amount, at $ 0.00: the balance due filled in at the click.
    f->txtNum[1]->setValue(std::nullopt);
    type(f->txtNum[0], "0");
    clickInto(f->txtCheckNumber);
    clickInto(f->txtNum[0]);
    ASSERT_EQ(QApplication::focusWidget(), f->txtNum[0]);
    EXPECT_EQ(f->txtNum[0]->text(), "$ 4,636.83");
    EXPECT_EQ(f->txtNum[0]->selectedText(), "$ 4,636.83");
    keys("7");
    EXPECT_EQ(f->txtNum[0]->text(), "7");
    EXPECT_EQ(f->txtNum[0]->value(), cur("7"));
    // In the box that has the focus a click places the cursor, to mend a figure.
    clickInto(f->txtNum[0]);
    EXPECT_FALSE(f->txtNum[0]->hasSelectedText());
}

TEST_F(PostPaymentForm, AnOverPaymentRefunded)
{
    open();
    addParcel(2);
    type(f->txtCheckNumber, "77");
    type(f->txtNum[1], "642");
    click(f->btnAddCheck);
    EXPECT_EQ(f->txtNum[5]->text(), "Over $ 42.00");
    EXPECT_TRUE(f->btnIssueRefund->isEnabled());
    EXPECT_FALSE(f->btnDeleteRefund->isEnabled());

    // Issue: the dialog comes prefilled; the clerk adds a note and accepts.
    QTimer::singleShot(0, [this] {
        frmIssueRefund* d = f->RefundDialog;
        EXPECT_EQ(d->txtFields[0]->text(), "SMITH JOHN & MARY 2");
        EXPECT_EQ(d->txtAddress->toPlainText(), "12 Main St\nSpringfield PA");
        EXPECT_EQ(d->txtNum[0]->value(), cur("42"));
        d->txtFields[1]->setText("mail Monday");
        QTest::mouseClick(d->Command1, Qt::LeftButton);
    });
    click(f->btnIssueRefund);
    EXPECT_EQ(f->txtNum[6]->text(), "$ 42.00");
    EXPECT_EQ(f->btnIssueRefund->text(), "Review Refund");
    EXPECT_TRUE(f->btnDeleteRefund->isEnabled());
    EXPECT_TRUE(f->btnPostPayment->isEnabled());

    // Review: an edited amount is saved; closing by the close box changes nothing.
    QTimer::singleShot(0, [this] {
        f->RefundDialog->txtNum[0]->setValue(cur("40"));
        QTest::mouseClick(f->RefundDialog->Command1, Qt::LeftButton);
    });
    click(f->btnIssueRefund);
    EXPECT_EQ(f->txtNum[6]->text(), "$ 40.00");
    EXPECT_EQ(f->txtNum[5]->text(), "Over $ 2.00");
    EXPECT_FALSE(f->btnPostPayment->isEnabled());
    QTimer::singleShot(0, [this] {
        f->RefundDialog->txtNum[0]->setValue(cur("42"));
        f->RefundDialog->close();
    });
    click(f->btnIssueRefund);
    EXPECT_EQ(f->txtNum[6]->text(), "$ 40.00");
    // A negative amount is refused by the dialog itself.
    QTimer::singleShot(0, [this] {
        f->RefundDialog->txtNum[0]->setValue(cur("-42"));
        QTest::mouseClick(f->RefundDialog->Command1, Qt::LeftButton);
        EXPECT_TRUE(f->RefundDialog->isVisible());
        f->RefundDialog->txtNum[0]->setValue(cur("42"));
        QTest::mouseClick(f->RefundDialog->Command1, Qt::LeftButton);
    });
    click(f->btnIssueRefund);
    EXPECT_EQ(prompts.lastMessage()->text, "The Refund Amount cannot be negative!");
    ASSERT_TRUE(f->btnPostPayment->isEnabled());

    click(f->btnPostPayment);
    const qint64 payment = value("SELECT ID FROM Payments");
    ASSERT_GT(payment, 0);
    EXPECT_EQ(lh::CCur(db.value("SELECT Amount FROM Refunds WHERE PaymentID = ?", {payment})), cur("42"));
    EXPECT_EQ(db.value("SELECT Notes FROM Refunds WHERE PaymentID = ?", {payment}).toString(), "mail Monday");
    EXPECT_EQ(f->btnIssueRefund->text(), "Issue Refund");
    EXPECT_FALSE(f->btnDeleteRefund->isEnabled());
}

TEST_F(PostPaymentForm, EnterOnPostPaymentPostsOnceTheLastCheckBalances)
{
    open();
    addParcel(2);
    type(f->txtCheckNumber, "77");
    type(f->txtNum[1], "600");
    QTest::keyClick(f->txtNum[1], Qt::Key_Return); // adds the check
    // Balanced: the focus moves to Post Payment, and Enter there posts.
    ASSERT_EQ(QApplication::focusWidget(), f->btnPostPayment);
    lh::test::queueKeys(f.get(), QStringLiteral("\r"));
    QCoreApplication::processEvents();
    wm.settle();
    const qint64 payment = value("SELECT ID FROM Payments");
    ASSERT_GT(payment, 0);
    EXPECT_EQ(value("SELECT PaymentID FROM Checks WHERE [Number] = '77'"), payment);
    EXPECT_EQ(lh::CCur(db.value("SELECT CashAmount FROM Payments")), cur("0"));
}

TEST_F(PostPaymentForm, AReceiptNumberInUseAsksForAnother)
{
    const qint64 old = addBill(db, parcel(3), County, "1", 2020);
    db.execute("UPDATE AssessedValues SET ReceiptNumber = 100, Paid = 1 WHERE ID = ?", {old});
    open();
    prompts.answerInput("12a").answerInput("4000");
    addParcel(1);
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[0].title, "Receipt # 100 Already Used");
    EXPECT_EQ(prompts.asked[0].text, "Enter Alternate Receipt Number");
    EXPECT_EQ(prompts.asked[1].text, "A receipt number is a whole number from 1 to 2,147,483,646.");
    EXPECT_EQ(column(frmPostPayment::colReceipt), (QStringList{"4000", "4000", "500"}));
    EXPECT_EQ(counter(db, 1), 4001);

    // Change Receipt Number on the School line: a number in use is refused, a free one taken.
    db.execute("UPDATE AssessedValues SET ReceiptNumber = 600, Paid = 1 WHERE ID = ?", {addBill(db, parcel(3), School, "1", 2020)});
    prompts.asked.clear();
    f->TDBGrid1->setCurrentCell(2, 0);
    prompts.answerInput("600").answerInput("650");
    f->mnuChangeReceiptNumber_Click();
    EXPECT_EQ(column(frmPostPayment::colReceipt), (QStringList{"4000", "4000", "650"}));
    EXPECT_EQ(prompts.asked[1].title, "Receipt # 600 Already Used");
    EXPECT_EQ(counter(db, 2), 651);

    // An empty answer stops the load: the parcel's lines made so far stay.
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = 100 WHERE ID = 1");
    prompts.answerInput("");
    addParcel(2);
    EXPECT_EQ(f->TDBGrid1->rowCount(), 3);
}

TEST_F(PostPaymentForm, ReceiptBoxesNameAMissingOrSpentCounter)
{
    db.execute("UPDATE TaxGroups SET ReceiptCounterID = NULL WHERE ID = 2");
    open();
    prompts.answerInput("x").answerInput("77");
    addParcel(1);
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[0].title, "No Receipt Counter");
    EXPECT_EQ(prompts.asked[0].text, "There is no receipt counter for the tax group School.\r\n\r\nEnter Receipt Number");
    EXPECT_EQ(prompts.asked[1].title, "Not a Receipt Number");
    EXPECT_EQ(prompts.asked[2].title, "No Receipt Counter"); // asked again as before
    EXPECT_EQ(column(frmPostPayment::colReceipt), (QStringList{"100", "100", "77"}));

    // Interim bills of a fiscal year and sub-year without a counter.
    const qint64 ib = db.insert("INSERT INTO InterimBills (PARID, FiscalSubYear) VALUES (?, 'c')", {parcel(3)});
    addBill(db, parcel(3), County, "10", 2007, 1, ib);
    f->cboInterims->setCurrentIndex(2);
    prompts.asked.clear();
    prompts.answerInput("");
    addParcel(3);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text,
              "There is no receipt counter for the interim bills of fiscal year 2007, sub-year C.\r\n\r\nEnter Receipt Number");
    f->cboInterims->setCurrentIndex(0);

    // A counter at its end gives no number and says so.
    prompts.asked.clear();
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = 2147483647 WHERE ID = 1");
    addParcel(2);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, "Receipt Counter at Its End");
    EXPECT_TRUE(prompts.asked[0].text.startsWith(
        "The receipt counter \"County\" has no number left to give: receipt numbers go up to 2,147,483,646."));
    EXPECT_TRUE(prompts.asked[0].text.contains("the tax group CNTY of parcel " + parcel(2)));
    EXPECT_EQ(f->TDBGrid1->rowCount(), 3);
    EXPECT_EQ(counter(db, 1), 2147483647);

    // A counter set to 0 holds no number at all: it is named, and the typed
    // number is taken (never "Receipt # 0 Already Used").
    prompts.asked.clear();
    db.execute("UPDATE ReceiptCounters SET NextStampNumber = 0 WHERE ID = 1");
    prompts.answerInput("3000").answerInput("78"); // the School group still has no counter
    addParcel(2);
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[0].title, "No Next Receipt Number");
    EXPECT_EQ(prompts.asked[0].text, "The receipt counter \"County\" holds no next number.\r\n\r\nEnter Receipt Number");
    EXPECT_EQ(column(frmPostPayment::colReceipt).mid(3), (QStringList{"3000", "3000", "78"}));
    EXPECT_EQ(counter(db, 1), 3001);
}

TEST_F(PostPaymentForm, ClearAllParcelsClearsThePaymentsMoney)
{
    open();
    addParcel(1);
    type(f->txtCheckNumber, "77");
    type(f->txtNum[1], "100");
    click(f->btnAddCheck);
    type(f->txtNum[0], "650");
    f->Posting().SaveRefund({"Payee", "", "", cur("150")});
    f->RefreshTotals();
    ASSERT_TRUE(f->btnPostPayment->isEnabled());

    prompts.answer(lh::vbNo);
    click(f->btnClearAllParcels);
    EXPECT_EQ(f->TDBGrid1->rowCount(), 3);
    EXPECT_EQ(f->txtNum[0]->text(), "$ 650.00");

    // A check begun and not added yet goes with the payment too.
    type(f->txtCheckNumber, "88");
    type(f->txtNum[1], "25");
    prompts.answer(lh::vbYes);
    click(f->btnClearAllParcels);
    EXPECT_EQ(f->txtCheckNumber->text(), "");
    EXPECT_EQ(f->txtNum[1]->value(), cur("0"));
    EXPECT_EQ(prompts.lastMessage()->title, "Clear All Parcels from This Payment?");
    EXPECT_EQ(prompts.lastMessage()->text, "This action will Remove all Parcels from this Payment.\r\n\r\n"
                                           "The Cash Amount, the checks and the refund of this Payment are cleared as well.\r\n\r\n"
                                           "Are you sure this is the action you want to take.");
    EXPECT_EQ(f->TDBGrid1->rowCount(), 0);
    EXPECT_EQ(f->grdChecks->rowCount(), 0);
    EXPECT_FALSE(f->Posting().PendingRefund());
    EXPECT_EQ(f->txtNum[0]->text(), "$ 0.00");
    EXPECT_EQ(f->txtNum[6]->text(), "$ 0.00");
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", ""), "0");
    EXPECT_EQ(f->btnIssueRefund->text(), "Issue Refund");

    // The next taxpayer's payment starts from nothing, also after the screen
    // is shown again: a check amount and Return add no check under the
    // earlier number.
    click(f->btnCancel);
    open();
    addParcel(2);
    EXPECT_EQ(f->txtNum[3]->text(), "$ 0.00");
    EXPECT_EQ(f->txtNum[5]->text(), "(Short $ 600.00)");
    QTest::mouseClick(f->txtNum[1], Qt::LeftButton);
    keys("600");
    key(Qt::Key_Return);
    wm.settle();
    EXPECT_EQ(prompts.lastMessage()->text, "Must Enter a Check Number before adding a check!");
    EXPECT_EQ(f->grdChecks->rowCount(), 0);
}

// Post refused because another workstation paid the bill; the clerk takes
// the parcel out and goes on with the next taxpayer by the keys: the first
// taxpayer's cash goes with the parcel and never lands on the next payment.
TEST_F(PostPaymentForm, ARefusedTaxpayersCashNeverPaysTheNextTaxpayer)
{
    open();
    addParcel(1);
    type(f->txtNum[0], "600");
    ASSERT_TRUE(f->btnPostPayment->isEnabled());
    payParcelOneElsewhere();
    click(f->btnPostPayment);
    ASSERT_EQ(prompts.lastMessage()->title, "Bill Already Paid");

    prompts.answer(lh::vbYes);
    lineMenu(0, 2); // Remove Parcel from Payment
    EXPECT_EQ(prompts.lastMessage()->title, "Remove Parcel?");
    EXPECT_EQ(prompts.lastMessage()->text, "This Action will Remove this Parcel from this Payment.\r\n\r\n\tParcel:\t" + parcel(1) +
                                               "\r\n\r\nIt is the last Parcel of this Payment: its money is cleared with it.\r\n\r\n"
                                               "\tCash Amount:\t$ 600.00\r\n\r\nAre you sure you want to take this action?");
    EXPECT_EQ(f->TDBGrid1->rowCount(), 0);
    EXPECT_EQ(f->txtNum[0]->text(), "$ 0.00");
    EXPECT_EQ(lh::test::storedSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", ""), "0");

    // The next taxpayer: parcel number, Enter; Check Number, Enter; Enter; Enter.
    const qsizetype asked = prompts.asked.size();
    enterParcel("1-1-1.0-2");
    ASSERT_EQ(f->TDBGrid1->rowCount(), 3) << f->ParcelEntry1->Value().toStdString() << prompts.messages().join('|').toStdString();
    QTest::mouseClick(f->txtCheckNumber, Qt::LeftButton);
    keys("1001");
    key(Qt::Key_Return);
    EXPECT_EQ(f->txtNum[1]->text(), "$ 600.00"); // the whole amount due, not a remainder
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), f->btnPostPayment);
    lh::test::queueKeys(f.get(), QStringLiteral("\r"));
    QCoreApplication::processEvents();
    wm.settle();
    EXPECT_EQ(prompts.asked.size(), asked) << prompts.messages().join('|').toStdString();

    const qint64 mine = paymentOf(2);
    ASSERT_GT(mine, 0);
    ASSERT_NE(mine, paymentOf(1));
    EXPECT_EQ(lh::CCur(db.value("SELECT CashAmount FROM Payments WHERE ID = ?", {mine})), cur("0"));
    EXPECT_EQ(lh::CCur(db.value("SELECT Sum(Amount) FROM Checks WHERE PaymentID = ?", {mine})), cur("600"));
    // The only cash taken is the other workstation's, on its own payment of parcel 1.
    EXPECT_EQ(value("SELECT Count(*) FROM Payments WHERE CashAmount <> 0 AND ID <> ?", {paymentOf(1)}), 0);
}

// Parcels stay after one leaves: the clerk says whether the money typed
// with it stays on the payment.
TEST_F(PostPaymentForm, MoneyTypedForAParcelThatLeftIsClearedOrKeptAsTheClerkSays)
{
    addBill(db, parcel(2), County, "500"); // parcel 2: 1,100.00
    for (const int answer : {lh::vbYes, lh::vbNo}) {
        SCOPED_TRACE(answer == lh::vbYes ? "cleared" : "kept");
        f->Posting().StartNewPayment();
        db.execute("UPDATE AssessedValues SET Paid = 0, PaymentPending = 0, PaymentID = 0");
        open();
        addParcel(1);
        addParcel(3);
        type(f->txtCheckNumber, "88");
        type(f->txtNum[1], "1000");
        click(f->btnAddCheck);
        type(f->txtNum[0], "200");
        ASSERT_TRUE(f->btnPostPayment->isEnabled());
        db.execute("UPDATE AssessedValues SET Paid = 1 WHERE PARID = ?", {parcel(1)}); // paid meanwhile
        click(f->btnPostPayment);
        ASSERT_EQ(prompts.lastMessage()->title, "Bill Already Paid");

        prompts.answer(lh::vbYes).answer(answer);
        lineMenu(0, 2);
        EXPECT_EQ(prompts.lastMessage()->title, "Clear the Money of This Payment?");
        EXPECT_EQ(prompts.lastMessage()->text,
                  "Parcel " + parcel(1) + " has left this Payment; the money typed for it has not:\r\n\r\n"
                  "\tCash Amount:\t$ 200.00\r\n\tChecks:\t1 check ($ 1,000.00)\r\n\r\nThe Payment is now Over $ 600.00.\r\n\r\n"
                  "Do you want to clear the money of this Payment and enter it again for the Parcels left?\r\n\r\n"
                  "Yes clears the Cash Amount, the checks and the refund; No keeps them on this Payment.");
        EXPECT_EQ(f->TDBGrid1->rowCount(), 3);
        if (answer == lh::vbYes) {
            EXPECT_EQ(f->grdChecks->rowCount(), 0);
            EXPECT_EQ(f->txtNum[0]->text(), "$ 0.00");
            EXPECT_EQ(f->txtNum[5]->text(), "(Short $ 600.00)");
        } else {
            EXPECT_EQ(f->grdChecks->rowCount(), 1);
            EXPECT_EQ(f->txtNum[0]->text(), "$ 200.00");
            EXPECT_EQ(f->txtNum[5]->text(), "Over $ 600.00");
            EXPECT_FALSE(f->btnPostPayment->isEnabled());
            // The kept money does not quietly pay the next parcel: the
            // check box offers no remainder.
            addParcel(2);
            ASSERT_EQ(f->txtNum[5]->text(), "(Short $ 500.00)");
            QTest::mouseClick(f->txtNum[1], Qt::LeftButton);
            EXPECT_EQ(f->txtNum[1]->text(), "$ 0.00");
        }
        click(f->btnCancel);
    }
    EXPECT_EQ(value("SELECT Count(*) FROM Payments"), 0);
}

TEST_F(PostPaymentForm, WhatPostRefusesIsSaidPlainly)
{
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    lh::engine::PaymentPosting there(other);
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char* title;
        const char* text;
    } cases[] = {
        {"a bill removed", [&] { other.execute("DELETE FROM AssessedValues WHERE PARID = ? AND TaxTypeID = 2", {parcel(1)}); },
         "Bill Removed", "The Municipal bill of parcel 01-001-001.0-001.00 has been removed meanwhile on another workstation."},
        {"its receipt number posted by another workstation",
         [&] {
             there.AddParcel(parcel(3), lh::engine::BillsToLoad::All, kFace);
             there.ChangeReceiptNumber(there.Lines(kFace).first().id, "101");
             ASSERT_EQ(there.Post(kFace, cur("600")).status, lh::engine::PostOutcome::Posted);
         },
         "Receipt # 101 Already Used", "Receipt # 101 of parcel 01-001-001.0-002.00 has been used meanwhile for another payment or parcel."},
    };
    open();
    int i = 1;
    for (const Case& c : cases) {
        f->Posting().StartNewPayment();
        addParcel(i++);
        type(f->txtNum[0], "600");
        ASSERT_TRUE(f->btnPostPayment->isEnabled()) << c.what;
        c.meanwhile();
        const qint64 payments = value("SELECT Count(*) FROM Payments");
        click(f->btnPostPayment);
        ASSERT_TRUE(prompts.lastMessage()) << c.what;
        EXPECT_EQ(prompts.lastMessage()->title, c.title) << c.what;
        EXPECT_TRUE(prompts.lastMessage()->text.startsWith(c.text)) << prompts.lastMessage()->text.toStdString();
        EXPECT_EQ(value("SELECT Count(*) FROM Payments"), payments) << c.what;
        EXPECT_EQ(f->TDBGrid1->rowCount(), 3) << c.what;
    }
}

TEST_F(PostPaymentForm, ThePostingDatePricesTheLinesAndMustBeADate)
{
    open();
    addParcel(1);
    type(f->DatePosted, "02012026");
    EXPECT_EQ(column(frmPostPayment::colAmount), (QStringList{"$98.00", "$196.00", "$300.00"}));
    EXPECT_EQ(column(frmPostPayment::colPeriod), (QStringList{"Discount", "Discount", "Discount"}));
    EXPECT_EQ(f->TDBGrid1->item(0, frmPostPayment::colPeriod)->background().color(), QColor(0, 255, 0));
    EXPECT_EQ(f->TDBGrid1->item(2, frmPostPayment::colPeriod)->background().color(), QColor(255, 255, 0)); // no School discount
    EXPECT_EQ(f->txtNum[4]->text(), "$ 594.00");

    // The tax types in use are the office's choice, kept in the database.
    f->grdTaxTypes->item(1, 1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(f->grdTaxTypes->item(1, 0)->text(), "Municipal");
    EXPECT_EQ(value("SELECT [Use] FROM TaxTypes WHERE ID = 2"), 0);

    // No date: nothing is added or posted.
    f->DatePosted->SetValue(QVariant());
    f->txtNum[0]->setValue(cur("594"));
    f->RefreshTotals();
    click(f->btnPostPayment);
    EXPECT_EQ(prompts.lastMessage()->text, "Please enter a valid Posted Date.");
    addParcel(2);
    EXPECT_EQ(prompts.messages().size(), 2);
    // Nor with a date the stored date form cannot hold.
    f->DatePosted->SetValue(QDate(-44, 3, 15));
    f->txtNum[0]->setValue(cur("600")); // priced at face then
    f->RefreshTotals();
    ASSERT_TRUE(f->btnPostPayment->isEnabled());
    click(f->btnPostPayment);
    EXPECT_EQ(prompts.lastMessage()->text, "The Posted Date must lie between 01/01/0001 and 12/31/9999.");
    addParcel(2);
    EXPECT_EQ(prompts.messages().size(), 4);
    EXPECT_EQ(f->TDBGrid1->rowCount(), 3);
    EXPECT_EQ(value("SELECT Count(*) FROM Payments"), 0);

    // Cancel keeps the payment being entered; the next showing brings it back with the cash.
    type(f->txtNum[0], "12.5");
    click(f->btnCancel);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->Loaded());
    open();
    EXPECT_EQ(f->DatePosted->date(), QDate(2026, 5, 1));
    EXPECT_EQ(column(frmPostPayment::colAmount), (QStringList{"$100.00", "$200.00", "$300.00"}));
    EXPECT_EQ(f->txtNum[0]->text(), "$ 12.50");
    EXPECT_EQ(counter(db, 1), 101);
}

TEST_F(PostPaymentForm, TheParcelEntryTakesAChangedDefaultDistrictAtTheNextShowing)
{
    lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "1");
    open();
    EXPECT_EQ(f->ParcelEntry1->part(0)->text(), "01");
    // Hidden after a payment, the screen stays loaded; the district changes meanwhile.
    f->accept();
    lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "5");
    open();
    EXPECT_EQ(f->ParcelEntry1->DefaultDistrict(), 5);
    EXPECT_EQ(f->ParcelEntry1->part(0)->text(), "05");
    // A parcel number held in the entry stays.
    f->ParcelEntry1->setValue(parcel(2));
    f->accept();
    lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "7");
    open();
    EXPECT_EQ(f->ParcelEntry1->DefaultDistrict(), 7);
    EXPECT_EQ(f->ParcelEntry1->Value(), parcel(2));
}

// As on the parcel screen: a whole number 0 to 99, as the Preferences
// dialog saves it; anything else is no district chosen.
TEST_F(PostPaymentForm, ADefaultDistrictOutsideWhatThePreferencesSaveCountsAs99)
{
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"150", 99}, {"7", 7}, {"-1", 99}, {"2.5", 99}, {"300", 99}};
    for (const auto& [stored, district] : cases) {
        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", QString::fromLatin1(stored));
        open();
        EXPECT_EQ(f->ParcelEntry1->DefaultDistrict(), district) << stored;
        f->accept(); // hidden and kept loaded: the next showing reads the setting again
    }
}

TEST_F(PostPaymentForm, FromTheParcelScreenOnePaymentThenHidden)
{
    Screens::Register("frmPostPayment", [] { return new frmPostPayment; });
    auto* deposit = new DepositScreen;
    Screens::Register("frmMakeDeposit", [deposit] { return deposit; });
    auto* w = static_cast<frmPostPayment*>(Screens::Instance("frmPostPayment"));

    // Leftovers of an abandoned payment, on another day.
    clock.set(lh::naive(QDate(2026, 4, 20), QTime(10, 0)));
    w->AddParcel(parcel(1));
    w->Posting().AddCheck("9", cur("1"));
    w->Posting().SaveRefund({"x", "", "", cur("1")});
    lh::test::storeSetting(LevyhallTitle(), "frmPostPayment", "CashAmount", "17");
    clock.set(lh::naive(QDate(2026, 5, 1), QTime(9, 0)));

    // A parcel number that does not exist changes nothing.
    w->AddParcel("77-777-777.7-777.77");
    EXPECT_EQ(prompts.lastMessage()->text, "Not Valid Parcel ID!");
    EXPECT_EQ(w->Posting().Lines(kFace).size(), 3);

    w->setProperty("SingleEntry", true);
    w->setProperty("PostingFromParcelScreen", true);
    w->AddParcel(parcel(2));
    // The clerk is told what money went with the abandoned payment.
    EXPECT_EQ(prompts.lastMessage()->title, "Unfinished Payment Cleared");
    EXPECT_EQ(prompts.lastMessage()->text, "The Payment left unfinished on this workstation (Parcel " + parcel(1) +
                                               ") was cleared, and its money with it:\r\n\r\n\tCash Amount:\t$ 17.00\r\n"
                                               "\tChecks:\t1 check ($ 1.00)\r\n\tRefund:\t$ 1.00");
    EXPECT_EQ(w->DatePosted->date(), QDate(2026, 5, 1));
    EXPECT_EQ(w->TDBGrid1->rowCount(), 3);
    EXPECT_EQ(w->grdChecks->rowCount(), 0);
    EXPECT_FALSE(w->Posting().PendingRefund());

    bool posted = false;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(w->focusWidget(), w->txtCheckNumber);
        EXPECT_EQ(w->txtNum[0]->text(), "$ 0.00");
        w->txtNum[0]->setFocus();
        w->txtNum[0]->selectAll();
        QTest::keyClicks(w->txtNum[0], "600");
        QTest::mouseClick(w->btnPostPayment, Qt::LeftButton);
        posted = true;
    });
    Screens::ShowModal(w);
    w->setProperty("PostingFromParcelScreen", false);
    EXPECT_TRUE(posted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(value("SELECT Count(*) FROM AssessedValues WHERE PARID = ? AND Paid <> 0", {parcel(2)}), 3);
    EXPECT_EQ(value("SELECT Count(*) FROM Checks"), 0);
    EXPECT_EQ(deposit->updates, 1);
}

// The deposit screen stays open beside the posting screen: a check posted
// is on offer there at once, without showing the deposit screen again.
TEST_F(PostPaymentForm, APostedCheckIsOnOfferAtOnceOnTheOpenDepositScreen)
{
    Screens::Register("frmMakeDeposit", [] { return new frmMakeDeposit; });
    QWidget* deposit = Screens::Instance("frmMakeDeposit");
    deposit->show();
    wm.activate(deposit);
    wm.settle();
    auto* checks = deposit->findChild<QTableWidget*>("grdChecks");
    ASSERT_NE(checks, nullptr);
    ASSERT_EQ(checks->rowCount(), 0);

    open();
    addParcel(1); // 600.00 at face
    QTest::mouseClick(f->txtCheckNumber, Qt::LeftButton);
    keys("1041");
    key(Qt::Key_Return);
    keys("600");
    key(Qt::Key_Return);
    ASSERT_EQ(f->grdChecks->rowCount(), 1);
    click(f->btnPostPayment);
    EXPECT_EQ(prompts.messages(), QStringList());
    ASSERT_EQ(value("SELECT Count(*) FROM Checks WHERE [Number] = '1041'"), 1);

    ASSERT_EQ(checks->rowCount(), 1);
    EXPECT_EQ(checks->item(0, 1)->text(), "1041");
    deposit->hide();
}

TEST_F(PostPaymentForm, TypedMoneyTheBooksCannotHoldIsRefusedNamingItsBox)
{
    open();
    addParcel(1); // 600.00 at face
    // A check of a hundred billion, and one with a third decimal, typed the clerk's way.
    for (const char* amount : {"100000000000", "250.005"}) {
        type(f->txtCheckNumber, "1041");
        type(f->txtNum[1], amount);
        QTest::keyClick(f->txtNum[1], Qt::Key_Return);
        wm.settle();
    }
    EXPECT_EQ(prompts.messages(), (QStringList{"Check Amount cannot be more than $ 99,999,999,999.99.",
                                               "Check Amount takes dollars and cents only (two decimals)."}));
    EXPECT_EQ(f->grdChecks->rowCount(), 0);
    EXPECT_EQ(f->txtNum[1], QApplication::focusWidget());

    // Cash of 600.005 leaves half a cent over: no refund is made of it.
    prompts.asked.clear();
    type(f->txtNum[0], "600.005");
    ASSERT_TRUE(f->btnIssueRefund->isEnabled());
    click(f->btnIssueRefund);
    EXPECT_EQ(prompts.messages(), QStringList{"Cash Amount takes dollars and cents only (two decimals)."});
    EXPECT_FALSE(f->RefundDialog && f->RefundDialog->isVisible());

    // The refund dialog refuses a refund of a hundred billion and stays open.
    prompts.asked.clear();
    type(f->txtNum[0], "700");
    QTimer::singleShot(0, [this] {
        frmIssueRefund* d = f->RefundDialog;
        type(d->txtNum[0], "100000000000");
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    click(f->btnIssueRefund);
    EXPECT_EQ(prompts.messages(), QStringList{"Refund Amount cannot be more than $ 99,999,999,999.99."});

    // Nor is a refund made of a hundred billion in cash.
    prompts.asked.clear();
    type(f->txtNum[0], "100000000000");
    click(f->btnIssueRefund);
    EXPECT_EQ(prompts.messages(), QStringList{"Cash Amount cannot be more than $ 99,999,999,999.99."});
    EXPECT_FALSE(f->btnPostPayment->isEnabled());
    EXPECT_EQ(value("SELECT Count(*) FROM Payments"), 0);
    EXPECT_EQ(value("SELECT Count(*) FROM temp.TempRefunds"), 0);

    // Cash that is no amount makes no Total Payment and no Imbalance: they
    // show no figure, never a $ 0.00 that reads as balanced; Post Payment is
    // pressable and names the box.
    type(f->txtNum[0], "600,00");
    EXPECT_EQ(f->txtNum[0]->text(), "600,00");
    EXPECT_EQ(f->txtNum[3]->text(), "");
    EXPECT_TRUE(f->txtNum[5]->isVisible());
    EXPECT_EQ(f->txtNum[5]->text(), "");
    EXPECT_TRUE(f->btnPostPayment->isEnabled());
    prompts.asked.clear();
    click(f->btnPostPayment);
    EXPECT_EQ(prompts.messages(), QStringList{"Cash Amount takes an amount of dollars and cents."});
    EXPECT_EQ(value("SELECT Count(*) FROM Payments"), 0);
    type(f->txtNum[0], "600");
    EXPECT_EQ(f->txtNum[3]->text(), "$ 600.00");
    EXPECT_FALSE(f->txtNum[5]->isVisible());

    // A thousands separator out of place is no grouping the clerk meant:
    // no amount either, never a million read into it.
    type(f->txtNum[0], "1003,485.99");
    EXPECT_FALSE(f->txtNum[0]->readable());
    EXPECT_EQ(f->txtNum[0]->text(), "1003,485.99");
    prompts.asked.clear();
    click(f->btnPostPayment);
    EXPECT_EQ(prompts.messages(), QStringList{"Cash Amount takes an amount of dollars and cents."});
    EXPECT_EQ(value("SELECT Count(*) FROM Payments"), 0);
    type(f->txtNum[0], "1,003,485.99");
    EXPECT_EQ(f->txtNum[0]->value(), lh::Currency::parse("1003485.99"));
}

// With the county group renamed as the street-light plug-in renames it, the
// tax-type grid at the screen's opening size (a 1024x768 monitor) shows
// each row's tax type and its tick, whatever the groups are named.
TEST_F(PostPaymentForm, TheTaxTypeGridShowsTheTypesAndTheirTicksOnASmallScreen)
{
    db.execute("UPDATE TaxGroups SET GroupName = 'CNTY, MUNI & STLGHT' WHERE ID = 1");
    db.execute("INSERT INTO TaxTypes (ID, Type, TaxGroupID, [Use]) VALUES (4, 'Street Lights', 1, 1)");
    open();
    QTableWidget* g = f->grdTaxTypes;
    ASSERT_EQ(g->rowCount(), 4);
    QStringList types;
    for (int r = 0; r < g->rowCount(); ++r)
        types << g->item(r, 0)->text();
    types.sort();
    EXPECT_EQ(types, (QStringList{"County", "Municipal", "School", "Street Lights"}));
    for (int c : {0, 1}) {
        SCOPED_TRACE(g->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_GE(g->columnViewportPosition(c), 0);
        EXPECT_LE(g->columnViewportPosition(c) + g->columnWidth(c), g->viewport()->width());
    }
    for (int r = 0; r < g->rowCount(); ++r)
        EXPECT_GE(g->columnWidth(0), g->fontMetrics().horizontalAdvance(g->item(r, 0)->text()));
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Tax Type");
}

// The posting screen's boxes whose text is written to a column: the check
// number (box and grid) and the refund's payee, address and notes. One
// character past the column is refused at the press naming the box, the
// text staying in it; the column's exact width is posted.
TEST_F(PostPaymentForm, TextWiderThanItsColumnIsRefusedNamingItsBoxAndTheExactWidthIsPosted)
{
    open();
    addParcel(1); // 600.00 at face
    const QString number(50, u'7');

    // Check Number, Enter, Check Amount, Enter, with no delay between keys.
    QTest::mouseClick(f->txtCheckNumber, Qt::LeftButton);
    keys(number + QStringLiteral("8"));
    key(Qt::Key_Return);
    keys("100");
    key(Qt::Key_Return);
    wm.settle();
    EXPECT_EQ(prompts.messages(), QStringList{"Check Number holds at most 50 characters."});
    EXPECT_EQ(f->grdChecks->rowCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), f->txtCheckNumber);
    EXPECT_EQ(f->txtCheckNumber->text(), number + QStringLiteral("8"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    wm.settle();
    ASSERT_EQ(f->grdChecks->rowCount(), 1);
    EXPECT_EQ(f->grdChecks->item(0, 0)->text(), number);

    // The number typed over in the checks grid.
    prompts.asked.clear();
    QTableWidgetItem* cell = f->grdChecks->item(0, 0);
    f->grdChecks->setFocus();
    f->grdChecks->setCurrentItem(cell);
    f->grdChecks->editItem(cell); // the number selected in its editor
    QTest::keyClicks(QApplication::focusWidget(), number + QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor's text is taken after its Return
    wm.settle();
    EXPECT_EQ(prompts.messages(), QStringList{"Check Number holds at most 50 characters."});
    EXPECT_EQ(f->grdChecks->item(0, 0)->text(), number);
    EXPECT_EQ(f->Posting().Checks().value(0).number, number);

    // The refund's boxes: the address as stored, each line ending in CR LF.
    type(f->txtNum[0], "600"); // 100.00 over
    const QString notes(255, u'n'), payee(100, u'P');
    const QString address = QString(200, u'a') + QLatin1Char('\r') + QString(53, u'b'); // 255 stored
    const struct {
        const char* box;
        int width;
        std::function<QWidget*()> field;
        QString exact;
    } cases[] = {
        {"Owner", 100, [this] { return f->RefundDialog->txtFields[0]; }, payee},
        {"Address", 255, [this] { return f->RefundDialog->txtAddress; }, address},
        {"Notes", 255, [this] { return f->RefundDialog->txtFields[1]; }, notes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        prompts.asked.clear();
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            frmIssueRefund* d = f->RefundDialog;
            QWidget* box = c.field();
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            lh::test::typeKeys(d, c.exact + QStringLiteral("x"));
            QTest::mouseClick(d->Command1, Qt::LeftButton);
            wm.settle();
            stayed = d->isVisible() && QApplication::focusWidget() == box;
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::mouseClick(d->Command1, Qt::LeftButton);
            if (d->isVisible()) { // the test ends with its failure, not in the dialog
                ADD_FAILURE() << "the column's width was refused";
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        click(f->btnIssueRefund);
        QApplication::setActiveWindow(f.get()); // the desktop gives the screen back its activation
        EXPECT_TRUE(stayed);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("%1 holds at most %2 characters.").arg(c.box).arg(c.width)});
    }
    ASSERT_TRUE(f->btnPostPayment->isEnabled());
    click(f->btnPostPayment);
    const qint64 payment = value("SELECT ID FROM Payments");
    ASSERT_GT(payment, 0);
    EXPECT_EQ(db.value("SELECT [Number] FROM Checks WHERE PaymentID = ?", {payment}).toString(), number);
    const auto refund = db.row("SELECT Owner, Address, Notes FROM Refunds WHERE PaymentID = ?", {payment});
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->value(0).toString(), payee);
    EXPECT_EQ(refund->value(1).toString(), QString(address).replace(QStringLiteral("\r"), QStringLiteral("\r\n")));
    EXPECT_EQ(refund->value(2).toString(), notes);
}

#include "postpayment_form_test.moc"
