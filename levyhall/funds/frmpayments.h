#pragma once
// frmPayments, "Payments": the read-only record screen over the posted
// payments (screen stack name "Payments"). For the payment shown: its cash
// and posting date; its checks, each row coloured by its way to the bank
// (not deposited red with white text, deposited yellow, cleared green);
// the bills it paid with their owner, location, tax, group, the parcel's
// sub total and the pay period the payment fell in (coloured discount
// green, face yellow, penalty red); and its totals: checks, total payment,
// tax paid and refund.
//
// The clerk jumps through the screen stack to a check's bank deposit
// ("View Bank Deposit" on the checks grid), a bill's parcel ("View Parcel"
// on the bills grid) and the payment's refund ("View Refund" on the Refund
// field); each jump pushes ("Payments", this payment) first, so leaving
// the target comes back here.
//
// What it shows is read through the money engine (levyhall/engine/
// reviews.h): totals from one reading of the payment's rows, periods and
// amounts from each bill's own pricing on its payment's posted date. It
// writes nothing.
//
// Controls (objectName): txtNum0 Cash Amount, txtNum2 Check SubTotal,
// txtNum4 Total Payment, txtNum1 Tax SubTotal, txtNum6 Refund, DatePosted;
// grdChecks, TDBGrid1 (bills); fraLegend with lblNotDeposited,
// lblDepositedNotCleared, lblDepositedCleared.

#include "levyhall/records/recordscreen.h"

#include <QMap>

class FormattedBox;
class QMenu;

namespace lh {
class Grid;
}

class frmPayments : public RecordScreen {
    Q_OBJECT
public:
    explicit frmPayments(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    enum BillColumn {
        ColParcelID, ColOwner, ColLocation, ColUse, ColTax, ColTaxAmount, ColTaxGroup, ColSubTotal, ColReceipt,
        ColPeriod, ColBillID
    };
    enum CheckColumn { ColNumber, ColAmount, ColCheckID, ColDeposited, ColCleared, ColBankDepositID };

    lh::Grid* grdChecks() const { return grdChecks_; }
    lh::Grid* TDBGrid1() const { return TDBGrid1_; }
    // txtNum(0) cash, (1) tax sub total, (2) check sub total, (4) total, (6) refund.
    FormattedBox* txtNum(int index) const { return txtNum_.value(index); }
    FormattedBox* DatePosted() const { return DatePosted_; }
    // The payment shown; 0 when none.
    qint64 CurrentPaymentID() const;

    // Whether each pop-up menu is offered now: View Parcel while the bills
    // grid has a current row; View Bank Deposit while the checks grid's
    // current check lies in a deposit; View Refund while the refund is not 0.
    bool ViewParcelOffered() const;
    bool ViewBankDepositOffered() const;
    bool ViewRefundOffered() const;
    // The jumps (what the menu items do).
    void mnuViewParcel_Click();
    void mnuViewBankDeposit_Click();
    void mnuViewRefund_Click();

protected:
    void LoadAfterNavigator() override;
    void ActivateRefresh() override;
    void FindRequested() override;

private:
    void Reposition();
    // Widens the Owner and Tax Group columns for the names of the payment shown.
    void fitNameColumns();
    QVariant billCell(int row, int col) const;
    QColor billCellColor(int row, int col) const;
    void popup(QMenu* menu, QWidget* over, const QPoint& pos);

    lh::db::DataSource* daoChecks_ = nullptr;
    lh::db::DataSource* daoParcels_ = nullptr;
    lh::Grid* grdChecks_ = nullptr;
    lh::Grid* TDBGrid1_ = nullptr;
    QMap<int, FormattedBox*> txtNum_;
    FormattedBox* DatePosted_ = nullptr;
    QMenu* mnuBills_ = nullptr;
    QMenu* mnuChecks_ = nullptr;
    QMenu* mnuRefund_ = nullptr;
};
