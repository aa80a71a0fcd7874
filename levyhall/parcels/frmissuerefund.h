#pragma once
// frmIssueRefund: the details of the pending refund of the payment being
// posted (payee, address, notes, amount), shown modally by the posting
// screen. Accept checks the payee, address and notes against their columns
// (BoxFitsColumn) and the amount (given, not negative, not zero, dollars and
// cents up to 99,999,999,999.99), sets UserCancel to false and hides the
// dialog; Cancel and the close box set UserCancel to true. The caller fills
// the fields before showing it and reads them afterwards.

#include "levyhall/parcels/moneybox.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmIssueRefund : public QDialog {
    Q_OBJECT
public:
    explicit frmIssueRefund(QWidget* parent = nullptr);

    bool UserCancel = true;

    // 0 Owner, 2 Notes; the address (1) is txtAddress.
    QList<QLineEdit*> txtFields;
    QPlainTextEdit* txtAddress = nullptr;
    QList<MoneyBox*> txtNum; // 0 Refund Amount
    QPushButton* Command1 = nullptr;
    QPushButton* btnCancel = nullptr;

    // The address as stored: lines joined by carriage return and line feed.
    QString Address() const;
    void setAddress(const QString& stored);

    // Shows the dialog modally and returns true when the clerk accepted.
    bool ShowModal();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Command1_Click();
    void btnCancel_Click();
};
