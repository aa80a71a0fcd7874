#pragma once
// frmMakeDeposit, "Create Bank Deposit": gathers checks that no deposit
// holds and cash on hand into one bank deposit. The clerk ticks the checks
// that go to the bank (the ticks belong to this screen, lh::engine::
// DepositDraft), enters the cash, prints the deposit report and accepts it.
//
// One program-wide instance (Screens registry, "frmMakeDeposit"), shown
// modally from the main window's "Create Bank Deposit" and "Bank Deposits"
// items and from the deposits screen's Add; Accept and Cancel only hide it.
// Escape clicks Cancel; the close box is disabled.
//
// It reads the checks on hand again (Update) at the notice PaymentPosted
// (ScreenNotices) and gives the notice DepositAccepted after an acceptance.
// The deposits screen calls Clear before showing it and reads NewDepositID
// afterwards (also as the property "NewDepositID").
//
// Print and Accept are greyed only while there is nothing to deposit: what
// the clerk typed wrong (the cash, the number, the date) is named at their
// press, the focus goes to its box and the text stays. The screen remembers
// what it printed last; Accept after a change since that print asks for a
// new print instead of accepting. Accept without a print is allowed. The acceptance itself is lh::engine::AcceptDeposit. The
// deposit number it proposes is only a proposal: unless the clerk typed a
// number or printed it on the slip, Accept takes the next free number inside
// its transaction, so a deposit made meanwhile on another workstation never
// turns it into a duplicate-number question.

#include "levyhall/engine/deposits.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class FormattedBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class frmMakeDeposit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qlonglong NewDepositID READ NewDepositID)
public:
    explicit frmMakeDeposit(QWidget* parent = nullptr);
    ~frmMakeDeposit() override;

    // Prepares a new deposit: cash to deposit 0, the date today, nothing
    // printed. The ticks and the deposit number stay.
    void Clear();
    // Reads the checks no deposit holds again (a payment was posted).
    void Update();

    // The deposit accepted in the latest showing; 0 after Cancel.
    qlonglong NewDepositID() const { return newDepositID_; }
    bool DepositPrinted() const { return depositPrinted_; }
    const lh::engine::DepositDraft& Draft() const { return draft_; }

    // The buttons' actions (public for the deposits screen's tests).
    void btnSelectAll_Click();
    void btnUnselectAll_Click();
    void btnFillCashDeposit_Click();
    void btnPrintDeposit_Click();
    void btnAccept_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void Form_Activate();
    void RecalcDeposit();
    void fillChecks();
    // Reads the boxes into the draft; forSlip: the number is about to be printed.
    void readFields(bool forSlip = false);
    void checkTicked(QTableWidgetItem* item);
    void showFigure(int index, const QVariant& value);
    void proposeNumber();
    // At Print or Accept: the first box that is wrong (the cash: no amount,
    // negative, one the books cannot take or above the cash on hand; the
    // number; the date: empty or no date) is named, gets the focus and
    // keeps what was typed; also refused with nothing to deposit.
    bool refused();
    // A Deposit Number that is no deposit number (not a whole number from 1
    // to the column's largest): the same.
    bool numberRefused();
    // After a refused Accept: the list, the cash on hand, the cash to
    // deposit (no more than the office now holds), the totals and a number
    // not typed by the clerk, as they are now.
    void workOutAgain();

    lh::engine::DepositDraft draft_;
    std::optional<lh::engine::DepositRequest> printed_;
    bool depositPrinted_ = false;
    qlonglong newDepositID_ = 0;
    bool numberTyped_ = false; // the deposit number is the clerk's, not the one proposed
    bool loaded_ = false;
    bool updating_ = false;

    QTableWidget* grdChecks_ = nullptr;
    std::array<FormattedBox*, 8> txtNum_{};
    FormattedBox* DepositDate_ = nullptr;
    QPushButton* btnSelectAll_ = nullptr;
    QPushButton* btnUnselectAll_ = nullptr;
    QPushButton* btnFillCashDeposit_ = nullptr;
    QPushButton* btnPrintDeposit_ = nullptr;
    QPushButton* btnAccept_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
