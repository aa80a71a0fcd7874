#pragma once
// frmRemittals: the review of accepted remittances ("Remittals"), a record
// screen (levyhall/records/recordscreen.h) over the Remittals table, read
// only. For the remittance shown: its number, date and tax type, its bills
// (those whose RemittalID is its identifier) with their total and count.
// The navigator's Print reprints the Remittal report of the remittance (it
// reads the bills and writes nothing); View Parcel on a bill's pop-up menu
// jumps to the parcel screen and back.
//
// Requestable through the screen stack under the name "Remittals" with a
// remittance number (the parcel screen's View Remittal): the main window
// sets SearchID and SecondTimeThru and shows the screen (Screens
// "frmRemittals").

#include "levyhall/engine/remittance.h"
#include "levyhall/records/recordscreen.h"

class FormattedBox;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
namespace lh {
class Grid;
}

class frmRemittals : public RecordScreen {
    Q_OBJECT
public:
    explicit frmRemittals(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    // ---- controls ----------------------------------------------------------
    QList<QLineEdit*> txtNum;         // 0 ID (bound), 1 Total Remitted
    FormattedBox* txtDate = nullptr;  // bound to Date
    QLineEdit* txtText0 = nullptr;    // the tax type's name
    QLabel* lblPaymentCount1 = nullptr; // "(n)"
    lh::db::DataSource* daoParcels = nullptr;
    lh::Grid* grdRemittals = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuViewParcel = nullptr;

    enum Column { colReceiptNumber, colPostedDate, colParID, colOwner, colTaxAmount, colAmountPaid, colPaidInPeriod,
                  colPaymentPending };

    // The remittance shown (0 when none).
    qint64 CurrentRemittalID() const;

    // ---- actions --------------------------------------------------------------
    // The navigator's Print: the Remittal report of the remittance shown.
    void KON1_PrintButtonPressed();
    // View Parcel: the parcel of the grid's current bill.
    void mnuViewParcel_Click();
    // Fills the fields and the bills of the remittance shown.
    void ShowRemittance();

protected:
    void ActivateRefresh() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QVariant cellValue(int row, int col) const;
    // daoMain moved or was read again: the remittance is shown when it is
    // another one than the one shown, at the end of the record screen's
    // step under way (loading, an activation), for where the step ends.
    void remittanceMoved();
    void showWhenMoved();
    mutable lh::engine::RemittanceLinePages lines_;
    qint64 shownId_ = -1; // the remittance shown (-1: none yet)
    int stepping_ = 0;    // inside a step of the record screen
    bool moved_ = false;  // daoMain moved during that step
};
