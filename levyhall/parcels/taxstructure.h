#pragma once
// The tax structure screens: tax types, tax groups and receipt counters,
// each a record screen (levyhall/records/recordscreen.h) with its bound
// fields. Deleting a record that is still referenced is refused:
//
//   tax type         used by a bill (AssessedValues.TaxTypeID)
//   tax group        used by a tax type (TaxTypes.TaxGroupID)
//   receipt counter  used by a tax group (TaxGroups.ReceiptCounterID)
//
// The tax types screen opens the tax groups screen (its "Tax Group" list
// then offers what was added there), and the tax groups screen opens the
// receipt counters screen on the group's counter; the button is disabled
// while the group has no counter.
//
// Saving is refused, naming the box, for a Discount % or Penalty % outside
// 0 to 100 (lh::engine::TaxTypePercentProblem) and for a Next Stamp Number
// that is not a whole number from 1 to the highest receipt number.
//
// Controls carry the names of the fields they show (txtType, cboTaxGroup,
// txtDiscountPercent, ...), so hosts and tests find them by objectName.

#include "levyhall/records/recordscreen.h"

class DataCombo;
class FormattedBox;
class QCheckBox;
class QLineEdit;
class QPushButton;

class frmTaxTypes : public RecordScreen {
    Q_OBJECT
public:
    explicit frmTaxTypes(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    lh::db::DataSource* daoTaxGroups() const { return daoTaxGroups_; }
    QLineEdit* txtType() const { return txtType_; }
    DataCombo* cboTaxGroup() const { return cboTaxGroup_; }

    void btnBuildTaxGroups_Click();

protected:
    void FirstActivation() override;

private:
    void deleteRecord();
    // The navigator's Save: refuses a percentage out of range, naming its box.
    void checkFields();

    lh::db::DataSource* daoTaxGroups_ = nullptr;
    QLineEdit* txtType_ = nullptr;
    DataCombo* cboTaxGroup_ = nullptr;
    FormattedBox* txtDiscount_ = nullptr;
    FormattedBox* txtPenalty_ = nullptr;
    QLineEdit* txtReportTitle_ = nullptr;
    QCheckBox* chkDisabled_ = nullptr;
    QPushButton* btnBuildTaxGroups_ = nullptr;
};

class frmTaxGroups : public RecordScreen {
    Q_OBJECT
public:
    explicit frmTaxGroups(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    lh::db::DataSource* daoReceiptCounters() const { return daoReceiptCounters_; }
    DataCombo* cboReceiptCounter() const { return cboReceiptCounter_; }
    QPushButton* btnBuildReceiptCounter() const { return btnBuildReceiptCounter_; }

    // Reads daoMain and the list of counters again.
    Q_INVOKABLE void Update();
    void btnBuildReceiptCounter_Click();

protected:
    void FirstActivation() override;

private:
    void deleteRecord();
    void enableCounterButton();

    lh::db::DataSource* daoReceiptCounters_ = nullptr;
    QLineEdit* txtGroupName_ = nullptr;
    QLineEdit* txtReportLine1_ = nullptr;
    QLineEdit* txtReportLine2_ = nullptr;
    DataCombo* cboReceiptCounter_ = nullptr;
    QPushButton* btnBuildReceiptCounter_ = nullptr;
};

class frmReceiptCounters : public RecordScreen {
    Q_OBJECT
    // Moves to the counter with this ID at once (loading the screen first).
    Q_PROPERTY(QVariant SearchID READ SearchID WRITE SetCounterID)
public:
    explicit frmReceiptCounters(QWidget* parent = nullptr);
    static RecordScreenSetup ScreenSetup();

    void SetCounterID(const QVariant& id);

private:
    void deleteRecord();
};
