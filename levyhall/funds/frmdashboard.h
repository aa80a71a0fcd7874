#pragma once
// frmDashBoard ("Tax Dashboard"): a read-only summary of the office. The
// banking summation (cash on hand, checks in the drawer, checks deposited
// and not cleared, refunds not paid, checks taken for services) is never
// filtered; the tax summation per tax type and in total follows the chosen
// districts and kind of bill. The figures come from ComputeDashboard
// (levyhall/engine/dashboard.h), computed once per Update; the grids show
// them without asking the database again. Nothing is written to the
// database.
//
// One program-wide instance (Screens "frmDashBoard"), shown modally from
// the main window's Reports > DashBoard and its Dashboard button; every
// showing starts afresh ("ALL Bills", the districts as below) and Escape
// leaves it.
//
// Districts: with one district configured the selector shows "ALL" and is
// disabled; otherwise it starts with the selection saved when the screen
// was last left (setting SelectedDistricts, section "frmDashBoard",
// default "ALL"). A selected district that is not in the Districts table is
// left out and named in the status line.

#include "levyhall/engine/dashboard.h"

#include <QDialog>
#include <QList>


class FormattedBox;
class QComboBox;
class QLabel;
class ucDistrictSelector;
namespace lh {
class Grid;
}
namespace lh::db {
class DataSource;
}

class frmDashBoard : public QDialog {
    Q_OBJECT
public:
    explicit frmDashBoard(QWidget* parent = nullptr);
    ~frmDashBoard() override;

    // The display format of the five money boxes.
    static QString MoneyFormat();

    // Reads the figures again and shows them.
    void Update();
    // The figures shown now.
    const lh::engine::DashboardFigures& Figures() const { return figures_; }

    // ---- controls ---------------------------------------------------------------
    QComboBox* cboInterims = nullptr;           // "ALL Bills", "Normal Bills Only", "Interim Bills Only"
    ucDistrictSelector* ucDistrictSelector1 = nullptr;
    QList<FormattedBox*> txtNum;                // 0 Cash On Hand ... 4 Received for Services
    QList<QLabel*> lblCheckCount;               // beside boxes 4, 1, 2, 3 (index 0 is beside box 4)
    lh::db::DataSource* daoTaxTypes = nullptr;
    lh::db::DataSource* daoTaxTypesTotal = nullptr;
    lh::Grid* grdTaxTypes1 = nullptr;
    lh::Grid* grdTaxTypesTotal = nullptr;
    QLabel* lblStatus = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    QVariant taxTypeCell(int row, int col) const;
    QVariant totalCell(int col) const;
    void placeSelector();

    QWidget* selectorSlot_ = nullptr;
    lh::engine::DashboardFigures figures_;
    bool valid_ = false; // figures_ were read by the last Update
    bool loading_ = false;
    bool loaded_ = false;
};
