#pragma once
// frmPostPayment: the payment posting screen ("Post Payment"). The clerk
// adds parcels (their open bills become work lines with receipt numbers and
// the amount due on the posting date), enters checks and cash, issues a
// refund for an over-payment, and posts. What it reads, computes and writes
// is PaymentPosting (levyhall/engine/posting.h) over the program's open
// database; this window shows it and wires the controls.
//
// One program-wide instance (Screens "frmPostPayment"), shown modally:
//   - the main window sets SingleEntry to false and shows it;
//   - the parcel screen sets SingleEntry and PostingFromParcelScreen to
//     true, calls AddParcel(parcel number) (a new payment for that parcel)
//     and shows it unless the clerk cancelled that at a locked file; after
//     one posted payment the screen hides itself:
//
//       QWidget* w = Screens::Instance("frmPostPayment");
//       w->setProperty("SingleEntry", true);
//       w->setProperty("PostingFromParcelScreen", true);
//       if (qobject_cast<ParcelPosting*>(w)->AddParcel(parId))
//           Screens::ShowModal(w);
//       w->setProperty("PostingFromParcelScreen", false);
//
// After each posted payment it gives the notice PaymentPosted
// (ScreenNotices), which the deposit screen takes to read its checks again.
//
// Cancel and the close box unload the screen (the next showing loads it
// again: posting date today); the payment being entered stays in this
// workstation's work tables. Settings (section "frmPostPayment"):
// BillTypeIndex, CashAmount, ChkAutoPost.

#include "levyhall/engine/posting.h"
#include "levyhall/parcels/parcelposting.h"
#include "levyhall/parcels/moneybox.h"

#include <QDialog>
#include <QList>
#include <memory>

class ParcelEntry;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class frmIssueRefund;
namespace lh {
class DateBox;
}

class frmPostPayment : public QDialog, public ParcelPosting {
    Q_OBJECT
    Q_INTERFACES(ParcelPosting)
    Q_PROPERTY(bool SingleEntry READ SingleEntry WRITE setSingleEntry)
    Q_PROPERTY(bool PostingFromParcelScreen MEMBER PostingFromParcelScreen)

public:
    explicit frmPostPayment(QWidget* parent = nullptr);
    ~frmPostPayment() override;

    bool SingleEntry() const { return singleEntry_; }
    void setSingleEntry(bool on) { singleEntry_ = on; }
    bool PostingFromParcelScreen = false;

    // Starts a new payment for the parcel: when it exists, the lines, checks,
    // refund and cash of an earlier unfinished payment are dropped (the clerk
    // is told what money went), the posting date becomes today and the
    // parcel's bills are added.
    bool AddParcel(const QString& PARID) override;
    // Recomputes the payment boxes, the refund and Post buttons and the count.
    void RefreshTotals();

    // The engine of this screen (loaded on first use).
    lh::engine::PaymentPosting& Posting();
    // The posting date; invalid while the date box holds no date.
    QDateTime PostingDate() const;

    // ---- controls ----------------------------------------------------------
    QComboBox* cboInterims = nullptr;
    ParcelEntry* ParcelEntry1 = nullptr;
    QPushButton* btnSearchForParcel = nullptr;
    QPushButton* btnAddParcel = nullptr;
    QPushButton* btnClearAllParcels = nullptr;
    QWidget* picParcelInfo = nullptr;
    QTableWidget* grdOwners = nullptr;
    QPlainTextEdit* txtAddress = nullptr;  // txtFields(3)
    QLineEdit* txtLocation = nullptr;      // txtFields(4)
    QTableWidget* grdTaxTypes = nullptr;
    QTableWidget* TDBGrid1 = nullptr;      // the work lines
    QLabel* lblParcelCount = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuChangeReceiptNumber = nullptr;
    QAction* mnuRemoveParcel = nullptr;

    lh::DateBox* DatePosted = nullptr;
    QLineEdit* txtCheckNumber = nullptr;   // txtFields(0)
    QList<MoneyBox*> txtNum;               // 0 cash .. 6 refund
    QPushButton* btnAddCheck = nullptr;
    QPushButton* btnClearAllChecks = nullptr;
    QTableWidget* grdChecks = nullptr;
    QPushButton* btnIssueRefund = nullptr;
    QPushButton* btnDeleteRefund = nullptr;
    QPushButton* btnPostPayment = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* ChkAutoPost = nullptr;
    frmIssueRefund* RefundDialog = nullptr;

    // Work-line grid columns.
    enum LineColumn { colParcel, colOwner, colLocation, colUse, colTax, colAmount, colGroup, colSubTotal, colReceipt, colPeriod };

    // ---- actions (the buttons and menu items) ------------------------------
    void btnAddParcel_Click();
    void btnSearchForParcel_Click();
    void btnClearAllParcels_Click();
    void mnuChangeReceiptNumber_Click();
    void mnuRemoveParcel_Click();
    void btnAddCheck_Click();
    void btnClearAllChecks_Click();
    void btnIssueRefund_Click();
    void btnDeleteRefund_Click();
    void btnPostPayment_Click();
    void btnCancel_Click();
    // The work line shown in a grid row (0 when none).
    qint64 LineIdAt(int row) const;

    // ---- life cycle --------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    bool Loaded() const { return loaded_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildControls();
    void ensureLoaded();
    void addParcelFromEntry();
    void refreshLines();
    void refreshChecks();
    void refreshTaxTypes();
    void showParcelInfo(const QString& parId);
    void datePostedChanged();
    void repriceLines();
    void cashEdited();
    void cashGotFocus();
    void checkAmountGotFocus();
    void lineItemChanged(int row, int col);
    void checkItemChanged(int row, int col);
    void taxTypeItemChanged(int row, int col);
    void linesContextMenu(const QPoint& pos);
    bool postingDateOk();
    // The per-user Default District as the parcel entry takes it.
    static int defaultDistrict();
    void setCash(std::optional<lh::Currency> cash);
    // The money the payment holds (its cash as last typed, its checks, its
    // pending refund), a line each as the boxes name it; "" when none.
    QString moneyHeld();
    // Clears the cash box, the checks and the pending refund; the lines stay.
    void clearMoney();
    // The payment's money went (cleared, or taken by a new payment or a
    // posting): the cash box and the check being typed (number and amount)
    // empty, the checks and totals show it.
    void moneyGone();
    // After a parcel left while others stay: asks whether the money typed
    // with it stays on the payment.
    void askAboutMoneyLeft(const QString& parId, const QString& held);

    std::unique_ptr<lh::engine::PaymentPosting> posting_;
    lh::engine::PostingTotals totals_;
    QDate pricedDate_;
    bool singleEntry_ = false;
    bool loaded_ = false;
    bool loading_ = false;
    bool filling_ = false;
    bool focusOnActivate_ = false;
    // The parcel the last refused Post named: the money on the payment was
    // typed with its lines.
    QString refusedParcel_;
    // The clerk kept money typed for a parcel that has left: the got-focus
    // fills offer nothing until the money changes, so that money never
    // quietly pays the next parcel added.
    bool keptMoney_ = false;
};
