#pragma once
// frmFilter: the record finder. A modal window over an SQL query: a grid
// with a filter bar (one entry per column), AND/OR joining, sorting by
// column, an optional filter history per host screen, printing and export
// of the rows to a spreadsheet file. The caller reads FoundID, the first
// field of the chosen row (0 when nothing was chosen).
//
//   frmFilter* f = ...;                       // one instance for the whole run
//   f->setProperty("RS", "Select ParID, Owner From Parcels");
//   f->setProperty("Title", "Select Parcel from the list below");
//   f->setProperty("FieldDefs", "PARID~0|Owner~40~L");
//   Screens::ShowModal(f);                    // exec(): Select or Cancel ends it
//   QVariant id = f->property("FoundID");
//
// Cancel (or Escape) unloads the window: the next showing loads it anew.
// Select hides it; it stays loaded.

#include "platform/db/datasource.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>

class QLabel;
class QPushButton;
class QStatusBar;
class QKeyEvent;
namespace lh {
class Grid;
}

class frmFilter : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString RecordSource READ RS WRITE setRecordSource)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString RS READ RS WRITE setRS)
    Q_PROPERTY(QString DataBase READ DataBase WRITE setDataBase)
    Q_PROPERTY(QString FieldDefs READ FieldDefs WRITE setFieldDefs)
    Q_PROPERTY(int SearchField READ SearchField WRITE setSearchField)
    Q_PROPERTY(QVariant FoundID READ FoundID)
    Q_PROPERTY(int DataMode READ DataMode WRITE setDataMode)
    Q_PROPERTY(QString Connection READ Connection WRITE setConnection)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(bool AllowFilterHistory READ AllowFilterHistory WRITE setAllowFilterHistory)
    Q_PROPERTY(QString HostFormName READ HostFormName WRITE setHostFormName)
    Q_PROPERTY(bool ShowExcel READ ShowExcel WRITE setShowExcel)

public:
    static constexpr int kMaxColumns = 100;

    explicit frmFilter(QWidget* parent = nullptr);
    ~frmFilter() override;

    // ---- the caller's members ----------------------------------------------
    void setRecordSource(const QString& s) { setRS(s); }
    QString Title() const;
    void setTitle(const QString& t);
    QString RS() const { return baseQuery_; }
    void setRS(const QString& s);
    QString DataBase() const { return dataBase_; }
    void setDataBase(const QString& path);
    QString FieldDefs() const { return fieldDefs_; }
    void setFieldDefs(const QString& d) { fieldDefs_ = d; }
    int SearchField() const { return searchField_; }
    void setSearchField(int f) { searchField_ = f; }
    QVariant FoundID() const { return foundID_; }
    int DataMode() const { return dataMode_; }
    // 0..255; anything else is refused with the overflow error (6).
    void setDataMode(int mode);
    QString Connection() const { return QString(); }
    void setConnection(const QString&) {}
    QString Filter() const { return baseFilter_; }
    void setFilter(const QString& f) { baseFilter_ = f; }
    bool AllowFilterHistory() const { return allowHistory_; }
    void setAllowFilterHistory(bool on) { allowHistory_ = on; }
    QString HostFormName() const { return hostFormName_; }
    void setHostFormName(const QString& n) { hostFormName_ = n; }
    bool ShowExcel() const { return showExcel_; }
    void setShowExcel(bool on);

    // ---- actions (also driven by keys, buttons and panels) -------------------
    // Runs the query again with the filter bar, the base filter and the sort.
    void ApplyFilter();
    // The condition of the filter-bar entries, without WHERE, the typed
    // values bound.
    lh::db::Sql BuildFilter();
    void SortByColumn(int col);
    void btnSelect_Click();
    void btnCancel_Click();
    void SaveFilterHistory();
    // F9 (+1) and F10 (-1).
    void RecallFilterHistory(int step);
    void ToggleCompare();
    void ClearFilterBar();
    void ToggleMerge();
    void ShowHelp();
    // Print: asks the title and sets the page up; then the preview.
    void PrintGrid();
    // The page set-up of PrintGrid without the preview.
    void PreparePrint();
    // Writes the rows (the selected ones, or all) to an .xlsx file.
    void ExportToSpreadsheet();
    void StatusBarPanelClick(const QString& key);

    // ---- for hosts and tests ---------------------------------------------------
    lh::Grid* grid() const { return grid_; }
    lh::db::DataSource* data1() { return &data1_; }
    QStatusBar* statusBar() const { return statusBar_; }
    QString panelText(int panel) const;
    lh::db::SqlText sortClause() const { return sortClause_; }
    bool joinOr() const { return joinOr_; }
    bool isLoaded() const { return loaded_; }
    int leftOutCount() const { return leftOut_; }
    // The filter field of a grid column (definition table entry).
    QString filterFieldOf(int gridCol) const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Activate();
    void SetupColumns();
    void unload();
    void ensureLoaded();
    void gridKeyDown(QKeyEvent* e, bool* handled);
    lh::db::SqlText dataFieldSql(int gridCol) const;
    lh::db::FieldInfo fieldOfColumn(int gridCol) const;
    int fieldIndexOfColumn(int gridCol) const;
    void setPanel(int panel, const QString& text);
    void fitWidth(bool toColumns);
    void refreshCount();

    lh::db::DataSource data1_;
    lh::Grid* grid_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QList<QLabel*> panels_;

    QString title_ = QStringLiteral("Filter");
    QString baseQuery_;
    QString baseFilter_;
    lh::db::SqlText sortClause_;
    QString fieldDefs_;
    QString dataBase_;
    QString hostFormName_;
    QVariant foundID_ = 0;
    int searchField_ = 0;
    int dataMode_ = 0;
    int leftOut_ = 0;
    int historyPos_ = 0;
    bool joinOr_ = false;
    bool allowHistory_ = false;
    bool showExcel_ = false;
    bool loaded_ = false;
    bool activating_ = false;
    std::array<bool, kMaxColumns + 1> sortDesc_{};
    // Per definition column, 1..100; entry 0 unused.
    std::array<QString, kMaxColumns + 1> filterField_;
    // Recordset field index of each grid column.
    QList<int> columnField_;
};
