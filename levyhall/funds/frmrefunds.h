#pragma once
// frmRefunds, "Refunds": the record screen over the refunds owed to payers
// who paid more than their bills asked (screen stack name "Refunds"). It
// shows one refund: payee, address, notes and amount; the date its payment
// was posted and how long ago that was; whether the refund check has been
// sent, the date it was mailed and its number. The clerk edits these and
// saves through the navigator; ticking Sent stamps today's date when none
// is shown and moves to the check number.
//
// At save, when the clerk changed them, the Sent box and the mailing date
// go into the one write of the refund with its other boxes: a sent refund
// carries its date, one not sent carries none. Each box is written only
// while the refund still holds what it was shown from
// (platform/db/shownrow.h): a marking or a box changed at another
// workstation meanwhile stops the whole Save, nothing is written, and every
// box the other workstation changed shows what it stored; what the clerk
// typed elsewhere stays for the next Save. A refund deleted meanwhile is
// said so plainly and the screen moves to a refund that exists. A refund
// still waiting for its payment (PaymentID 0) shows an empty posted date
// and age. A sent refund cannot be deleted. The close box is disabled. An
// Amount the clerk changed follows the rule for typed money
// (lh::engine::RefundAmountProblem, an emptied box too); once the refund's
// payment is posted its Amount box is read-only, and a Save of an Amount
// changed meanwhile is refused naming why (lh::engine::RefundAmountFixed).
// A Refund Sent date that is none is refused: Save names the box.
//
// Re-activating the screen (the clerk back from another program, or from a
// box a refused Save showed) keeps every change not yet saved, the Sent box
// and its date included; the refunds are read again only when nothing is
// pending.
//
// Controls (objectName): txtFields0 Owner, txtFields1 Address (its lines
// one under the other), txtFields2 Notes, txtNum1 Amount, txtNum0 Check #, DatePosted, txtAge, chkSent,
// DateRefundSent (with its caption lblRefundSent).

#include "levyhall/records/recordscreen.h"

class FormattedBox;
class MemoBox;
class QCheckBox;
class QLabel;
class QLineEdit;

class frmRefunds : public RecordScreen {
    Q_OBJECT
public:
    explicit frmRefunds(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    // Owner (0) and Notes (2); the Address is txtAddress.
    QLineEdit* txtFields(int index) const;
    MemoBox* txtAddress() const { return txtAddress_; }
    FormattedBox* txtNum(int index) const { return index == 0 ? txtNum0_ : txtNum1_; }
    FormattedBox* DatePosted() const { return DatePosted_; }
    QLineEdit* txtAge() const { return txtAge_; }
    QCheckBox* chkSent() const { return chkSent_; }
    FormattedBox* DateRefundSent() const { return DateRefundSent_; }
    // Whether the Refund Sent date is shown (the field's wide form).
    bool RefundSentDateShown() const;
    qint64 CurrentRefundID() const;

protected:
    void LoadAfterNavigator() override;
    void ActivateRefresh() override;
    bool UnsavedOwnEdits() const override;

private:
    void Reposition();
    void chkSent_Click();
    void onCheckFields();
    void onBeforeSave();
    void onChangedElsewhere(QList<lh::db::TypedOver>* typed);
    void showSentState(const QVariant& sent, const QVariant& mailed);
    void onDeleteRecord();
    void showSentDate(bool wide);

    QLineEdit* txtFields_[3] = {};
    MemoBox* txtAddress_ = nullptr;
    FormattedBox* txtNum0_ = nullptr;
    FormattedBox* txtNum1_ = nullptr;
    FormattedBox* DatePosted_ = nullptr;
    QLineEdit* txtAge_ = nullptr;
    QCheckBox* chkSent_ = nullptr;
    QLabel* lblRefundSent_ = nullptr;
    FormattedBox* DateRefundSent_ = nullptr;
    bool RefundLoading_ = false;
    // Sent and DateCheckMailed as last read or written by this screen.
    QVariant shownSent_;
    QVariant shownMailed_;
    // The Refund Sent box's value as shown with them.
    QVariant shownDateBox_;
    // PaymentID as last read: the Amount is fixed once it is above 0.
    QVariant shownPaymentId_;
};
