#pragma once
// frmBankDeposits, "Review Bank Deposits": the record screen over the bank
// deposits (navigator caption "Bank Deposits", screen stack name
// "BankDeposits"). It shows one deposit with its checks; the clerk marks
// checks cleared by the bank (one by one in the Cleared Bank column, or all
// at once), reprints the deposit report and adds a deposit through the
// deposit creation screen. A Deposit Number is checked when the clerk typed
// it; the number a deposit holds (an earlier release stored 0 and below;
// a stored 0 shows as an empty box) stays while its cash or date changes.
//
// Clearing and the paid state of the payments' bills go through
// lh::engine::SetCheckCleared / MarkAllChecksCleared, each one transaction.
// An accepted deposit's check amount is never edited; of its cash, date and
// number, those the clerk changed are saved (Save on the navigator) only
// after the clerk confirms (No drops them, Cancel keeps them typed), through
// lh::engine::ChangeAcceptedDeposit, which keeps the cash on hand at or
// above zero and writes each value only while the deposit still holds what
// was shown of it: changed at another workstation, nothing is written, each
// box it changed shows what is stored and the others keep what was typed; a
// deposit deleted there is said so and another shown. A refusal keeps what
// was typed.
//
// It reads the deposits again (Update) at the notice DepositAccepted
// (ScreenNotices) that the deposit creation screen gives after an acceptance.

#include "levyhall/records/recordscreen.h"

#include <array>

class FormattedBox;
class QLabel;
class QPushButton;
class QTimer;

namespace lh {
class Grid;
}

class frmBankDeposits : public RecordScreen {
    Q_OBJECT
public:
    explicit frmBankDeposits(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    // Reads the deposits again and repositions the navigator; loads the
    // screen (hidden) first when it is not loaded yet.
    void Update();

    // Ticks or unticks the Cleared Bank cell of a row of the checks grid.
    void ToggleCleared(int row);
    void btnMarkAllCleared_Click();

    lh::Grid* ChecksGrid() const { return grdChecks_; }
    lh::db::DataSource* daoChecks() const { return daoChecks_; }
    // The grid's columns.
    enum CheckColumn { ColDateReceived, ColAmount, ColNumber, ColOwner, ColClearedBank, ColDateCleared, ColID };

protected:
    void LoadAfterNavigator() override;
    void ActivateRefresh() override;

private:
    void Reposition();
    qint64 currentDepositId() const;
    void onBeforeAdd();
    void addDeposit();
    void onPrint();
    void onCheckFields();
    void onBeforeSave();
    void Timer1_Timer();

    lh::db::DataSource* daoChecks_ = nullptr;
    lh::Grid* grdChecks_ = nullptr;
    FormattedBox* txtDates0_ = nullptr;
    std::array<FormattedBox*, 8> txtNum_{};
    QLabel* lblChecksTotal_ = nullptr;
    QPushButton* btnMarkAllCleared_ = nullptr;
    QTimer* Timer1_ = nullptr;
};
