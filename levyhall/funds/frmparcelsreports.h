#pragma once
// The paid and unpaid parcel reports' dialogs: the clerk picks a tax type,
// a fiscal year and an order, and Print Report hands the report to the
// report engine (CR1(), levyhall/shell/screenregistry.h). The rows come from
// MakePaidParcelsJob and MakeUnpaidParcelsJob (levyhall/engine/
// parcelreports.h); printing writes nothing to the database.
//
//   frmPaidParcelsReport   "Paid Parcels Report"   order Parcel ID or Receipt Number
//   frmUnpaidParcelsReport "UnPaid Parcels Report" order Parcel ID or Owner's Name
//
// The rows are read under a progress window with Cancel, which gives the
// report up.
//
// One program-wide instance of each (Screens), shown modally from the main
// window's Reports menu; every showing fills its lists afresh. The dialog
// stays open after printing, so the clerk can print again with other
// choices; Cancel, the close box and Escape leave it.
//
// Tax types: those not disabled, by name; fiscal years: those with a bill
// not remitted. The tax type printed last is chosen again the next time
// (setting SelectedTaxTypeID in the dialog's own section).

#include <QDialog>


class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class ParcelsReportDialog : public QDialog {
    Q_OBJECT
public:
    QComboBox* cboTaxType = nullptr;    // item data: TaxTypes.ID
    QComboBox* cboFiscalYear = nullptr; // item data: the year
    QGroupBox* frmSortBy = nullptr;
    QRadioButton* optSort[2] = {};      // 0 Parcel ID, 1 the dialog's other order
    QPushButton* btnPrintReport = nullptr;
    QPushButton* btnCancel = nullptr;

    // Fills the lists (what showing the dialog does).
    void Form_Load();
    void btnPrintReport_Click();

protected:
    ParcelsReportDialog(const QString& formName, const QString& caption, const QString& otherOrder, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    // Makes the report of the chosen tax type and year and hands it to the engine.
    virtual void printReport(qint64 taxTypeId, int fiscalYear, int order) = 0;

private:
    QString form_;
};

class frmPaidParcelsReport : public ParcelsReportDialog {
    Q_OBJECT
public:
    explicit frmPaidParcelsReport(QWidget* parent = nullptr);

protected:
    void printReport(qint64 taxTypeId, int fiscalYear, int order) override;
};

class frmUnpaidParcelsReport : public ParcelsReportDialog {
    Q_OBJECT
public:
    explicit frmUnpaidParcelsReport(QWidget* parent = nullptr);

protected:
    void printReport(qint64 taxTypeId, int fiscalYear, int order) override;
};
