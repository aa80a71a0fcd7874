#pragma once
// frmAddStreetLightBill: the clerk adds a street-light bill to a parcel:
// the parcel number (the parcel screen's parcel to start with), the payment
// periods, the amount and the effective date, then Add Street Light Bill.
// The bill itself is added by the street-light rules (streetlight.h), in one
// transaction that checks the one-bill-per-year rule again.
//
// Entry states: 0 no parcel found (amount and Add disabled), 1 parcel found
// (amount enabled, focused), 2 an amount above 0 typed. Add is greyed only
// in state 0: what the clerk typed is checked at its press, in the order of
// the boxes (the six payment-period dates, the amount, the effective date),
// and a box the bill cannot take is named, gets the focus and keeps what it
// holds, with nothing written. The first activation of a showing puts the
// clerk on the amount; a later one leaves the focus where it was. The form
// is left by Cancel (or Escape, or closing it from code, which count as
// Cancel) or, with SingleEntry, by adding a bill; the window's close box
// does nothing.
//
// Loading the form makes sure the street-light tax type exists; an error
// there is raised to whoever creates the form, and a locked file offers
// Retry, whose Cancel leaves the form unloaded (Loaded() false: it is not
// shown). Errors of the buttons are reported in the form, which stays open
// with nothing written; a locked file offers Retry there too.

#include "platform/db/connection.h"
#include "plugins/common/frmabout.h"

#include <QDialog>

class MoneyBox;
class ParcelEntry;
class PaymentPeriods;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
namespace lh {
class DateBox;
}

namespace lampwick {


class frmAddStreetLightBill : public QDialog {
    Q_OBJECT
public:
    frmAddStreetLightBill(lh::db::Connection& db, const lh::plugin::AboutInfo& about, QWidget* parent = nullptr);
    ~frmAddStreetLightBill() override;

    // The parcel number; writing it also sets the parcel entry and looks
    // the parcel up.
    QString PARID() const { return parid_; }
    void setPARID(const QString& parid);
    // When true the form closes after one bill has been added.
    bool SingleEntry = false;
    // True when the form was left by Cancel.
    bool UserCanceled = false;

    void setDefaultDistrict(int district);
    void EnforceTaxStructure();

    int State() const { return state_; }
    // False when the clerk cancelled loading at a locked file.
    bool Loaded() const { return loaded_; }
    // The bill the last Add added (0 while none).
    qint64 AddedBillID() const { return addedBillId_; }

public slots:
    void btnAddBill_Click();
    void btnCancel_Click();
    void ParcelEntry1_Change(const QString& value);
    void txtAmount_Change();
    void StatusBar1_PanelClick(const QString& key);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void setState(int state);
    void applyStateRule(bool moveFocus = true);

    lh::db::Connection db_;
    lh::plugin::AboutInfo about_;
    QString parid_;
    int state_ = 0;
    bool activated_ = false; // this showing has had its first activation
    bool loaded_ = false;
    qint64 addedBillId_ = 0;

    ParcelEntry* ParcelEntry1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    PaymentPeriods* ucPaymentPeriods1 = nullptr;
    MoneyBox* txtAmount = nullptr;
    lh::DateBox* txtEffDate = nullptr;
    QPushButton* btnAddBill = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* panel1 = nullptr;
};

// The payment windows the form starts with, in the year given: discount
// 01/01 to the end of February, face 03/01 to 06/30, penalty 07/01 to 12/31.
QList<QDate> StartingPeriods(int year);

} // namespace lampwick
