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
// The figures are read off the screen's thread, on a read-only connection
// of the screen's own to the program's database file, so the window is up
// at once and answers the clerk while they are added up: meanwhile the
// boxes and cells are empty, the status line says "Adding up the
// figures..." and the pointer over the window is busy. A selection already
// shown in this showing comes back at once while the file has not changed
// (DashboardCache). The connection is closed when the screen is left.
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
//
// A sum beyond the largest amount money holds shows "Too large to show" in
// its box or cell; every other figure shows as usual.
//
// The reader's thread lives as long as the screen: deleting the screen
// stops and joins it (the program deletes its screens when it ends,
// Startup::Finish).

#include "levyhall/engine/dashboard.h"

#include "platform/runtime/error.h"

#include <QDialog>
#include <QList>


class DashboardReader;
class FormattedBox;
class QThread;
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

    // Reads the figures again and shows them once they are added up.
    void Update();
    // The figures shown now.
    const lh::engine::DashboardFigures& Figures() const { return figures_; }
    // True while the figures of the last Update are being added up.
    bool Computing() const { return computing_; }
    // The name of the reader's thread.
    static QString ReaderThreadName() { return QStringLiteral("DashboardReader"); }
    // What a box or cell shows for a sum too large to show.
    static QString TooLargeText() { return QStringLiteral("Too large to show"); }
    // The status line's note while the figures are added up.
    static QString ComputingNote() { return QStringLiteral("Adding up the figures..."); }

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

signals:
    // The figures of the last Update are shown (or could not be read).
    void FiguresShown();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    QVariant taxTypeCell(int row, int col) const;
    void clearFigures();
    void showFigures(const lh::engine::DashboardFigures& f, bool reused);
    void figuresFailed(const lh::Error& e);
    void stopReader();
    QVariant totalCell(int col) const;
    void placeSelector();

    QWidget* selectorSlot_ = nullptr;
    QThread* readerThread_ = nullptr;
    DashboardReader* reader_ = nullptr; // lives on readerThread_
    lh::engine::DashboardCache localCache_; // a database without a file: read here
    int request_ = 0;          // the last Update's number
    bool computing_ = false;
    lh::engine::DashboardFigures figures_;
    bool valid_ = false; // figures_ were read by the last Update
    bool loading_ = false;
    bool loaded_ = false;
};
