#pragma once
// The data-bound grid: a table over a bound data source (lh::db::DataSource)
// whose columns are built at run time, each bound to one field of the
// recordset, with a filter bar (one entry per column) above the rows.
//
//   lh::Grid grid(this);
//   grid.setDataSource(&data1);                // rows follow the data source
//   lh::GridColumn* c = grid.addColumn("Owner", "Owner Name");
//   c->setWidth(120); c->setAlignment(Qt::AlignRight); c->setBold(true);
//   grid.setFilterBar(true);
//   connect(&grid, &lh::Grid::filterChange, ...);   // a clerk typed in the bar
//
// Columns keep their set-up (caption, field, width, styles, filter text)
// while the data source is refreshed or re-queried: the rows change, the
// columns stay. A column bound to a field the recordset does not have shows
// empty cells.
//
// Editing (AllowUpdate / AllowAddNew / AllowDelete, all off by default) goes
// line by line: a changed line is written through the data source's
// recordset when the clerk leaves it (Enter, another row) or on
// commitLine(); beforeUpdate may cancel it. Each cell changed is written
// only while the row still holds what the cell showed when the clerk began
// typing into it (Recordset::setShown): another workstation's change of it
// meanwhile fails the write with 3197, a row deleted meanwhile with 3167,
// reported through error() with nothing written. Writing a line reads that
// row again and no other (the data source announces it as rowUpdated), so a
// mark typed into a long list costs the same as into a short one; a new
// line (AllowAddNew, an empty line after the last row) reads the rows again.
//
// New rows of a grid in sight (a refresh, a requery, a line added or
// deleted) are laid out within the step that brought them, scroll bars and
// all, so the screen paints the grid once for them (Grid::Impl::layOutNow).
//
// Printing: printInfo() holds the page header and footer, margins and
// preview options; printPreview() opens the preview of all rows,
// print(QPrinter*) prints them (tests print to a PDF file).

#include "platform/db/datasource.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;
class QKeyEvent;
class QTableView;
class QHeaderView;

namespace lh {

class Grid;

// One run-time column of a grid. Owned by the grid; pointers stay valid until
// the column is removed (removeColumn, clearColumns).
class GridColumn {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // The recordset field the column shows (compared without regard to case).
    QString dataField() const { return dataField_; }
    void setDataField(const QString& field);
    // Binds by field position instead (for queries whose fields share a
    // name); -1 (the default) binds by dataField.
    int fieldIndex() const { return fieldIndex_; }
    void setFieldIndex(int index);
    // Width in pixels.
    int width() const { return width_; }
    void setWidth(int pixels);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);
    bool bold() const { return bold_; }
    void setBold(bool on);
    bool italic() const { return italic_; }
    void setItalic(bool on);
    bool underline() const { return underline_; }
    void setUnderline(bool on);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    // Values shown as check boxes (true when the value is non-zero / True).
    bool checkBox() const { return checkBox_; }
    void setCheckBox(bool on);
    // Cells merged down: a value equal to the one above is not repeated.
    bool merge() const { return merge_; }
    void setMerge(bool on);
    // Back colour of the cells; an invalid colour is the grid's default.
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& c);
    // The column's filter-bar entry. Setting it from code raises no
    // filterChange (the caller re-queries itself).
    QString filterText() const { return filterText_; }
    void setFilterText(const QString& text);
    // The format a cell's value is shown in (the runtime's Format:
    // "Currency", "mm/dd/yy", "##,###,##0", ...); empty shows its plain text.
    QString numberFormat() const { return numberFormat_; }
    void setNumberFormat(const QString& format);
    // Hold: shown in the fixed left pane (does not scroll sideways).
    bool hold() const { return hold_; }
    void setHold(bool on);
    // Position in the grid's columns.
    int index() const;

private:
    friend class Grid;
    explicit GridColumn(Grid* g) : grid_(g) {}
    Grid* grid_;
    QString caption_;
    QString dataField_;
    int fieldIndex_ = -1;
    int width_ = 100;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool bold_ = false, italic_ = false, underline_ = false;
    bool visible_ = true, checkBox_ = false, merge_ = false, hold_ = false;
    QColor backColor_;
    QString filterText_;
    QString numberFormat_;
};

// Page set-up of the grid's printout (the grid's default print settings).
struct GridPrintInfo {
    QString pageHeader;
    QString pageFooter;
    bool previewMaximize = false;
    int previewInitZoom = 100;          // percent
    bool repeatColumnHeaders = true;
    int marginLeft = 360, marginTop = 360, marginRight = 360, marginBottom = 360; // twips
    bool variableRowHeight = false;     // wrap long cell text onto more lines
    bool previewAllowFileOps = true;
    bool landscape = false;
};

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // ---- data -------------------------------------------------------------
    void setDataSource(lh::db::DataSource* source);
    lh::db::DataSource* dataSource() const;
    // Values of unbound columns (no data field and no field index): the
    // grid asks for a cell each time it shows it, naming the row and the
    // column, and caches nothing. An error of the fetch shows an empty cell.
    using CellValueFetch = std::function<QVariant(int row, int col)>;
    void setUnboundValues(CellValueFetch fetch);
    // The back colour of single cells; an invalid colour leaves the
    // column's own. Asked for each time a cell is drawn.
    using CellColorFetch = std::function<QColor(int row, int col)>;
    void setCellBackColor(CellColorFetch fetch);
    // The text colour of single cells, asked for in the same way; an
    // invalid colour leaves the grid's own.
    void setCellForeColor(CellColorFetch fetch);
    // Rows shown (without the new line).
    int rowCount() const;
    // The value of column col (grid position) in row; Empty outside.
    QVariant cellValue(int row, int col) const;
    // The text a cell shows.
    QString cellText(int row, int col) const;
    // Bookmark of a row (Empty outside the rows).
    QVariant rowBookmark(int row) const;
    // The rows the grid shows from `row` down to the last one in view,
    // `row` included; 1 for a row out of view or a grid not shown. What a
    // screen reads at once for a row first shown.
    int rowsShownFrom(int row) const;

    // ---- columns ----------------------------------------------------------
    int columnCount() const;
    GridColumn* column(int index) const;
    // The first column bound to a field; nullptr when none.
    GridColumn* columnByField(const QString& field) const;
    GridColumn* addColumn(const QString& dataField = QString(), const QString& caption = QString());
    GridColumn* insertColumn(int index, const QString& dataField = QString(), const QString& caption = QString());
    void removeColumn(int index);
    void clearColumns();
    // One column per recordset field, captioned with the field names.
    void bindAllFields();
    // Widens each visible column to its widest caption or cell text.
    void autoFitColumns();

    // ---- look and options -------------------------------------------------
    void setFilterBar(bool on);
    bool filterBar() const;
    void setColumnHeaders(bool on);
    void setRecordSelectors(bool on);
    void setAllowUpdate(bool on);
    bool allowUpdate() const;
    void setAllowAddNew(bool on);
    bool allowAddNew() const;
    void setAllowDelete(bool on);
    bool allowDelete() const;
    // Multi-row selection with Ctrl/Shift (on by default).
    void setMultiSelect(bool on);
    // The longest text the editor takes in a column (0 = no limit).
    void setDataWidth(int col, int chars);

    // ---- position ---------------------------------------------------------
    // Current column (-1 when none) and row (-1 when none; rowCount() is the
    // new line).
    int col() const;
    void setCol(int col);
    int row() const;
    void setRow(int row);
    // The current row's bookmark; Empty when there is no current row.
    QVariant bookmark() const;
    // Rows the clerk selected, in the order they were selected.
    QList<int> selectedRows() const;
    QVariantList selectedBookmarks() const;
    void clearSelection();
    // Puts the focus into the filter-bar entry of a column.
    void editFilterCell(int col);
    // Starts editing the current cell (AllowUpdate).
    void editCurrentCell();

    // ---- editing ----------------------------------------------------------
    bool lineChanged() const;
    bool addingNewLine() const;
    // Writes the changed line; false when cancelled or failed.
    bool commitLine();
    // Drops the edits of the current line.
    void cancelLine();
    // The rows' values were written by other means (the same rows, in the
    // same order): the values shown are read again from the data source,
    // the rows, the current cell and the scroll place kept (a data source's
    // refresh reads the rows themselves again). `columns`: the columns
    // whose values changed, the others left as they are shown (their cells
    // are not painted again); empty: every column.
    void rowValuesChanged(const QList<int>& columns = {});
    // Deletes the current row after beforeDelete (AllowDelete).
    bool deleteCurrentRow();
    // Runs each write of the grid's rows (a line written, a row deleted)
    // through `writer`, the host's runner of writes of the shared file: it
    // calls `write` and answers whether it ran; false (the clerk cancelled
    // it at a locked file) leaves the line as typed and the row where it is.
    // An error the write raises reaches the grid's report as before. Without
    // a writer the grid writes directly.
    enum class WriteKind { Line, Delete };
    using Writer = std::function<bool(WriteKind kind, const std::function<void()>& write)>;
    void setWriter(Writer writer);

    // ---- printing ---------------------------------------------------------
    GridPrintInfo& printInfo();
    const GridPrintInfo& printInfo() const;
    // Prints every row (visible columns) on the printer.
    void print(QPrinter* printer);
    // Opens the print preview over all rows (modal).
    void printPreview();

    // As wide as every shown column with the record selectors, the frame and
    // a vertical scroll bar: a window laid out at its size hint shows them all.
    QSize sizeHint() const override;

    // The table widget itself (for focus and tests).
    QTableView* view() const;
    // The filter-bar entry of a column (for tests); nullptr without a bar.
    QWidget* filterEditor(int col) const;

signals:
    // A filter-bar entry was changed by the clerk.
    void filterChange();
    void headClick(int col);
    void dblClick();
    // A key in the grid or its filter bar; set *handled to swallow it.
    void keyDown(QKeyEvent* event, bool* handled);
    void rowColChange(int lastRow, int lastCol);
    void selChange();
    // Editing notifications; *cancel = true stops the action.
    void beforeInsert(bool* cancel);
    void beforeColEdit(int col, bool* cancel);
    void beforeUpdate(bool* cancel);
    void afterUpdate();
    void beforeDelete(bool* cancel);
    void afterDelete();
    // A write failed: dataError is the data layer's error number;
    // *showMessage (default true) lets the grid show it.
    void error(int dataError, const QString& description, bool* showMessage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void reportDataError(const lh::Error& e);
    friend class GridColumn;
    void columnChanged(GridColumn* c, bool layout);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lh
