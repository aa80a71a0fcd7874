#pragma once
// frmParcels: the parcel screen. One Parcels record at a time (a record
// screen, levyhall/records/recordscreen.h: navigator over Parcels by ParID,
// Find through the record finder, no adding or deleting), with its
// address, location, legal line, book, page, acres, tax code, land use,
// clean-and-green mark and notes, and below them three grids of the
// parcel: its owners (latest first), its bills and their payment periods.
//
// A parcel is reached with the navigator, the record finder, a screen-stack
// request (SearchID), or the parcel-number entry ParcelEntry1, typed or
// read by a bar-code reader (the key "{" anywhere on the screen readies the
// entry for one). A number without a parcel hides the record's fields and
// grids until a number with one is entered.
//
// Pop-up menus: the text fields offer "Change Address"; the owners grid
// "Edit Owner Record", "Add New Owner", "Delete Owner", "Make Current
// Owner" (the three record items only for owners entered here); the bills
// grid "Enter Exoneration", "Backout Payment", "Remove Bill", "View
// Payment", "View Remittal", "View Interim Bill Info". What they compute and
// write is in the money engine (levyhall/engine: parcelbills.h, owners.h,
// exoneration.h); the screen asks the clerk and shows the answers. An
// owner's row, the address lines and the bills' values are written only
// while they hold what the clerk was shown: changed at another workstation,
// the dialog comes again with what is stored in each box the other changed
// and what was typed in the rest. A dialog cancelled changes nothing on the
// screen; one that wrote shows the record again keeping what was typed.
//
// The strip above the grids holds the Post Payment button (the posting
// screen frmPostPayment through the screen registry: SingleEntry and
// PostingFromParcelScreen set, AddParcel called with the entry's number)
// and one toolbar button per parcel-function plug-in of the site
// configuration.
//
// Every handler reports its own errors (DisplayError); none reaches Qt.

#include "levyhall/engine/owners.h"
#include "levyhall/records/recordscreen.h"

#include <QPointer>

class DataCombo;
class FormattedBox;
class MemoBox;
class ParcelEntry;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class frmAddNewOwner;
class frmEditAddress;
class frmExoneration;
class frmInterimInfo;
namespace lh {
class Grid;
}

class frmParcels : public RecordScreen {
    Q_OBJECT
public:
    // Columns of the bills grid (grdAssessedValues) and of the
    // payment-periods grid (grdPaymentPeriods).
    enum BillColumn {
        colEffDate, colFairLand, colFairBldg, colFairValue, colLand, colBuilding, colTotal, colType, colMills,
        colTaxAmount, colTaxGroup, colGroupTotal, colPayment, colAmountPaid, colGroupPaid, colPaymentDate,
        colReceipt, colRemitted, BillColumnCount
    };
    enum PeriodColumn {
        ppEffective, ppType, ppRate, ppTaxGroup, ppTaxAmount, ppGroupTotal, ppFaceAmount, ppFaceStart, ppFaceEnd,
        ppDiscountAmount, ppDiscountStart, ppDiscountEnd, ppPenaltyAmount, ppPenaltyStart, ppPenaltyEnd,
        PeriodColumnCount
    };

    explicit frmParcels(QWidget* parent = nullptr);
    ~frmParcels() override;
    static RecordScreenSetup ScreenSetup();

    // ---- controls, for hosts and tests
    ParcelEntry* ParcelEntry1() const { return parcelEntry_; }
    lh::Grid* grdOwners() const { return grdOwners_; }
    lh::Grid* grdAssessedValues() const { return grdBills_; }
    lh::Grid* grdPaymentPeriods() const { return grdPeriods_; }
    lh::db::DataSource* daoOwners() const { return daoOwners_; }
    lh::db::DataSource* daoAssessedValues() const { return daoBills_; }
    QTabWidget* SSTab1() const { return tabs_; }
    QToolBar* Toolbar1() const { return toolbar_; }
    QPushButton* btnPostPayment() const { return btnPostPayment_; }
    QPushButton* btnTimeStamp() const { return btnTimeStamp_; }
    // txtFields(0..6): tax code name, land use name, notes, address,
    // location, legal line, clean-and-green.
    QWidget* txtFields(int index) const;
    // txtNum(0) book, (1) page, (3) acres.
    FormattedBox* txtNum(int index) const;
    QMenu* mnuBills() const { return mnuBills_; }
    QMenu* mnuOwners() const { return mnuOwners_; }
    QMenu* mnuAddress() const { return mnuAddress_; }

    // The program-wide dialogs of the screen (made on first use, kept).
    frmAddNewOwner* OwnerDialog();
    frmEditAddress* AddressDialog();
    frmExoneration* ExonerationDialog();
    frmInterimInfo* InterimViewer();

    // ---- handlers (public so that tests drive them as the clerk does)
    // The record display (daoMain moved, or called after a change).
    void daoMain_Reposition();
    void ParcelEntry1_Changed(const QString& value);
    void btnTimeStamp_Click();
    void btnPostPayment_Click();
    // Sets the items of the bills or owners menu for the grid's current
    // row (false: no menu, the grid is empty).
    bool PrepareBillsMenu();
    bool PrepareOwnersMenu();
    void mnuAddNewOwner_Click();
    void mnuEditOwner_Click();
    void mnuDeleteOwner_Click();
    void mnuMakeCurrentOwner_Click();
    void mnuChangeAddress_Click();
    void mnuEnterExoneration_Click();
    void mnuBackoutPayment_Click();
    void mnuRemoveBill_Click();
    void mnuViewPayment_Click();
    void mnuViewRemittal_Click();
    void mnuViewInterimBillInfo_Click();
    void Toolbar1_ButtonClick(QAction* button);

    // The computed cells of the two grids.
    QVariant BillsCell(int row, int col) const;
    QColor BillsCellColor(int row, int col) const;
    QVariant PeriodsCell(int row, int col) const;

    // Whether the record's fields and grids are shown (a number without a
    // parcel hides them).
    bool RecordShown() const { return recordShown_; }

protected:
    void LoadBeforeNavigator() override;
    void LoadAfterNavigator() override;
    void ActivateRefresh() override;
    void RecordReadAgain() override;
    bool ActivationSuspended() const override { return addressDialogOpen_; }
    void FindRequested() override;
    void ExitRequested() override;
    void UnloadRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields();
    void buildGrids();
    void buildMenus();
    void BuildToolbar();
    void setBillCaptions();
    void displayRecord();
    void showRecord(bool on);
    QString currentParID() const;
    QVariant billField(int row, const QString& field) const;
    QVariant ownerField(int row, const QString& field) const;
    int billRow() const;
    int ownerRow() const;
    // The owners grid's current row when it is a user-entered owner; else
    // the refusal is shown and -1 comes back.
    int userOwnerRow(const QString& refusal, const QString& title);
    // An owners grid row as it is shown (what a write of it depends on).
    lh::engine::ShownOwner shownOwner(int row) const;
    // True when the owner write landed; else its refusal told and the
    // owners shown as stored.
    bool ownerWritten(const lh::engine::OwnerOutcome& out, const QString& title);
    void guardedAction(const QString& handler, void (frmParcels::*action)());

    ParcelEntry* parcelEntry_ = nullptr;
    lh::db::DataSource* daoOwners_ = nullptr;
    lh::db::DataSource* daoBills_ = nullptr;
    lh::Grid* grdOwners_ = nullptr;
    lh::Grid* grdBills_ = nullptr;
    lh::Grid* grdPeriods_ = nullptr;
    QWidget* periodSplits_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QWidget* picParcelFunctions_ = nullptr;
    QPushButton* btnPostPayment_ = nullptr;
    QPushButton* btnTimeStamp_ = nullptr;
    QPlainTextEdit* address_ = nullptr;  // txtFields(3)
    QWidget* fields_[7] = {};
    FormattedBox* nums_[4] = {};
    MemoBox* notes_ = nullptr;           // txtFields(2)
    QList<QWidget*> recordWidgets_;      // hidden for a number without a parcel
    QMenu* mnuBills_ = nullptr;
    QMenu* mnuOwners_ = nullptr;
    QMenu* mnuAddress_ = nullptr;
    QPointer<frmAddNewOwner> ownerDialog_;
    QPointer<frmEditAddress> addressDialog_;
    QPointer<frmExoneration> exonerationDialog_;
    QPointer<frmInterimInfo> interimViewer_;
    bool addressDialogOpen_ = false;  // activation does nothing
    bool addressWriting_ = false;     // record display and entry do nothing
    bool recordShown_ = true;
};
