#pragma once
// frmCreateRemittance: the remittance builder ("Create Remittance"). The
// clerk chooses the tax type, fiscal year, districts and kind of bill (and
// whether payments not yet cleared may go), builds the list of bills that
// may be remitted, marks the ones that go (one by one in the grid, all, or
// by the posting date of their payment), prints the Remittal report and
// accepts it. What it reads, marks and writes is RemittanceBuilder
// (levyhall/engine/remittance.h) on the program's open database; this
// window shows it and wires the controls.
//
// One program-wide instance (Screens "frmCreateRemittance"), shown modally
// from the main window's Reports menu. Every showing starts afresh; the
// screen is left only through Accept (answered Yes) or Cancel (Escape
// clicks Cancel; the close box does nothing). The list and its marks are this screen's own
// (its connection's work table), not the shared marks on the bills.
//
// Settings (section "frmCreateRemittance"): SelectedTaxTypeID (stored when
// the clerk picks a tax type), BillTypeIndex and chkAllowUnclearedPayments
// (stored when the screen is left), SelectedDistricts (stored by Build).

#include "levyhall/engine/remittance.h"

#include <QDialog>
#include <QList>
#include <memory>

class FormattedBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class ucDistrictSelector;
namespace lh {
class Grid;
}
namespace lh::db {
class DataSource;
}

class frmCreateRemittance : public QDialog {
    Q_OBJECT
public:
    explicit frmCreateRemittance(QWidget* parent = nullptr);
    ~frmCreateRemittance() override;

    // The display format of the two money fields.
    static QString MoneyFormat();

    // ---- controls ------------------------------------------------------------
    QComboBox* cboTaxType = nullptr;
    QComboBox* cboFiscalYear = nullptr;
    ucDistrictSelector* ucDistrictSelector1 = nullptr;
    QComboBox* cboInterims = nullptr;
    QCheckBox* chkAllowUnclearedPayments = nullptr;
    QPushButton* btnBuild = nullptr;
    lh::db::DataSource* daoTempRemittals = nullptr;
    lh::Grid* grdRemittals = nullptr;
    QWidget* Picture1 = nullptr;
    FormattedBox* txtStart = nullptr;
    FormattedBox* txtEnd = nullptr;
    QPushButton* btnSelectRange = nullptr;
    QPushButton* btnClearRange = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnClearAll = nullptr;
    QList<QLineEdit*> txtNum;          // 0 Total Payments, 1 Selected Payments
    QList<QLabel*> lblPaymentCount;    // 0 bills listed, 1 bills marked
    QPushButton* btnPrintReport = nullptr;
    QPushButton* btnAcceptRemittance = nullptr;
    QPushButton* btnCreateNewRemittance = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;

    // Grid columns.
    enum Column {
        colSelected, colReceiptNumber, colPostedDate, colParID, colOwner, colTaxType, colTaxAmount, colAmountPaid,
        colPaidInPeriod, colPaymentPending
    };

    // The engine of this screen.
    lh::engine::RemittanceBuilder& Builder();
    bool RemittancePrinted() const { return printed_; }
    // The criteria as the controls stand.
    lh::engine::RemittanceCriteria Criteria() const;
    // The bill shown in a grid row (0 when none).
    qint64 BillIdAt(int row) const;

    // ---- the screen's routines -------------------------------------------------
    // False when the clerk cancelled it at a locked file: nothing changed.
    // `opening`: as the screen opens (else Create New).
    bool ResetRemittanceScreen(bool opening = false);
    void LoadRemittanceBills();
    void UpdateRemittanceTotals();

    // ---- actions (each traps its errors and reports them) -----------------------
    void btnBuild_Click();
    void btnSelectAll_Click();
    void btnClearAll_Click();
    void btnSelectRange_Click();
    void btnClearRange_Click();
    void btnPrintReport_Click();
    void btnAcceptRemittance_Click();
    void btnCreateNewRemittance_Click();
    void btnCancel_Click();
    void Timer1_Timer();

    // ---- life cycle ---------------------------------------------------------------
    void Form_Load();
    void Form_Unload();
    bool Loaded() const { return loaded_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    void buildControls();
    void placeSelector();
    void setMarkingEnabled(bool on);
    void setCriteriaEnabled(bool on);
    // A press about to disable its own button while it holds the focus
    // hands the focus to `next` (Qt would pass it down the Tab order,
    // to Cancel, where Enter leaves the screen).
    void handFocusOn(QWidget* pressed, QWidget* next);
    void markRange(bool on);
    // After the list's marks or rows changed (sameRows: its marks alone).
    void afterMarking(bool sameRows = false);
    void showListRows();
    void commitGridLine();
    void markFromGrid(bool* cancel);
    void leave();
    QVariant cellValue(int row, int col) const;
    QColor cellColor(int row, int col) const;
    // RunHandler with reporting_ as its box-open flag: the timer keeps
    // ticking while an error box is open and waits, so that one failing
    // database gives one box and not a pile of them.
    bool guard(const char* handler, const std::function<void()>& work);

    std::unique_ptr<lh::engine::RemittanceBuilder> builder_;
    QWidget* selectorSlot_ = nullptr;
    bool printed_ = false;
    bool loaded_ = false;
    bool filling_ = false;
    bool reporting_ = false; // an error box is open
    int gridLineRow_ = -1;   // the grid's line being edited
};
