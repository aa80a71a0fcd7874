/*
 * Shows a data source's recordset as an editable table widget. GridModel maps each GridColumn to a
 * recordset field and holds the edits of one pending row. GridDelegate makes the cell editors, and
 * Grid::Impl owns the views, the optional fixed left pane of held columns and the filter bar of
 * line edits above them. Edits stay in the model until the clerk leaves the row, presses Enter or
 * calls commitLine; the write goes through a clone of the recordset, through the host's writer
 * when one is set, and the rows are then read again. Grid keeps the order in which rows were
 * selected alongside Qt's selection model, so selectedRows can report rows in picking order.
 * Column setters go through Grid::columnChanged, which lays the panes out again or repaints, and
 * print draws the visible columns page by page with a QPainter.
 */
#include "platform/grid/grid.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace lh {

namespace {

// Rows as the grid shows them: one model column per grid column, mapped to
// the recordset field named by the column's data field.
class GridModel : public QAbstractTableModel {
public:
    // A child of its grid, so it goes with it.
    explicit GridModel(Grid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    // Swaps the recordset model inside one model reset, so no view sees rows from the old source
    // and the new one together. The old source's connections to this model are dropped first.
    // Resets, inserts and removals in the new source rebuild everything through reset(), which
    // also drops pending edits. A source dataChanged is widened to whole grid rows, because any
    // grid column may be fed by the changed source column.
    void setSource(db::RecordsetModel* src)
    {
        beginResetModel();
        if (src_)
            QObject::disconnect(src_, nullptr, this, nullptr);
        src_ = src;
        if (src_) {
            connect(src_, &QAbstractItemModel::modelReset, this, [this] { reset(); });
            connect(src_, &QAbstractItemModel::rowsInserted, this, [this] { reset(); });
            connect(src_, &QAbstractItemModel::rowsRemoved, this, [this] { reset(); });
            connect(src_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
                // With no grid columns there is no last index to name, so nothing is emitted.
                if (columnCount() > 0)
                    emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
            });
        }
        endResetModel();
    }

    // Drops the pending row, its typed values and the shown values together with the rows. Any
    // edits not yet written are lost, which is why commitLine clears its state itself before it
    // calls here. layOut runs after endResetModel, so the panes in sight get their new rows laid
    // out before the next paint.
    void reset()
    {
        beginResetModel();
        pendingRow_ = -1;
        pending_.clear();
        shown_.clear();
        endResetModel();
        if (layOut)
            layOut();
    }
    void columnsChanged() { reset(); }
    // Repaints every cell and caption without a reset, so the pending row, selection and scroll
    // position survive. Used when callbacks, flags or column attributes change what cells show but
    // not how many rows or columns there are. The max(0, …) keeps the caption range from going
    // negative on a grid with no columns.
    void refreshAll()
    {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    }

    // Counts only the records; rowCount adds the new line on top. Example: 10 records with
    // allowAddNew_ set give rowCount 11, and row 10 is the '*' line.
    int sourceRows() const { return src_ ? src_->rowCount() : 0; }
    int rowCount(const QModelIndex& p = {}) const override
    {
        if (p.isValid())
            return 0;
        return sourceRows() + (allowAddNew_ ? 1 : 0);
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : grid_->columnCount(); }

    // Resolves a grid column to a recordset column, or -1 when it has none. An explicit field
    // index wins, and it gives -1 when it lies past the source's columns (index 7 with 5 source
    // columns). Otherwise the data field is looked up by name. A column with neither is unbound.
    int sourceColumn(int col) const
    {
        GridColumn* c = grid_->column(col);
        if (!src_ || !c)
            return -1;
        if (c->fieldIndex() >= 0)
            return c->fieldIndex() < src_->columnCount() ? c->fieldIndex() : -1;
        if (c->dataField().isEmpty())
            return -1;
        return src_->columnOf(c->dataField());
    }

    // The stored value of a cell (EditRole of the recordset), pending edits first.
    QVariant value(int row, int col) const
    {
        // Pending values are checked before the range test, so the new line (row == sourceRows)
        // still shows what the clerk typed into it.
        if (row == pendingRow_) {
            auto it = pending_.find(col);
            if (it != pending_.end())
                return it->second;
        }
        if (row < 0 || row >= sourceRows())
            return {};
        const int sc = sourceColumn(col);
        // Only a truly unbound column (no field index and no data field) asks the host's callback.
        // A column naming a field the source lacks shows nothing. A callback that throws gives an
        // empty cell rather than breaking the paint.
        if (sc < 0) {
            GridColumn* c = grid_->column(col);
            if (!unbound_ || !c || c->fieldIndex() >= 0 || !c->dataField().isEmpty())
                return {};
            try {
                return unbound_(row, col);
            } catch (...) {
                return {};
            }
        }
        // EditRole gives the raw stored value, which text() then formats.
        return src_->data(src_->index(row, sc), Qt::EditRole);
    }

    // Null or invalid values show as empty. A column's number format is tried first, except on
    // booleans, and the defaults below are used if formatting throws. Currency uses its own text
    // and booleans read True or False.
    QString text(int row, int col) const
    {
        const QVariant v = value(row, col);
        if (!v.isValid() || lh::IsNull(v))
            return {};
        if (GridColumn* c = grid_->column(col); c && !c->numberFormat().isEmpty() && v.typeId() != QMetaType::Bool) {
            try {
                return lh::Format(v, c->numberFormat());
            } catch (...) {
            }
        }
        if (v.typeId() == qMetaTypeId<lh::Currency>())
            return v.value<lh::Currency>().toString();
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // A date-time whose time is exactly 00:00 shows as a short date alone; any other time
            // shows as a short date and time.
            return lh::Format(dt, dt.time() == QTime(0, 0) ? lh::formats::ShortDate : lh::formats::ShortDateTime);
        }
        return v.toString();
    }

    // Decides the checked state of check-box columns and the printed [X] marks. Strings are
    // trimmed and are false when empty, "0" or any casing of "false", so " FALSE " is unchecked
    // while "no" is checked. Currency has its own zero test. Anything else is true when it
    // converts to a non-zero number or is a Bool holding true.
    static bool truthy(const QVariant& v)
    {
        if (!v.isValid() || lh::IsNull(v))
            return false;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            return !s.isEmpty() && s != QLatin1String("0") && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
        }
        if (v.typeId() == qMetaTypeId<lh::Currency>())
            return !v.value<lh::Currency>().isZero();
        return v.toDouble() != 0 || (v.typeId() == QMetaType::Bool && v.toBool());
    }

    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (!idx.isValid())
            return {};
        GridColumn* c = grid_->column(idx.column());
        if (!c)
            return {};
        switch (role) {
        case Qt::DisplayRole: {
            // Check-box columns show their state through CheckStateRole, so they draw no text.
            if (c->checkBox())
                return {};
            const QString t = text(idx.row(), idx.column());
            // In a merged column, a cell whose text matches the row above shows blank, so each run
            // of equal values is printed once, at its top. Row 0 and the new line are never
            // blanked.
            if (c->merge() && idx.row() > 0 && idx.row() < sourceRows() && text(idx.row() - 1, idx.column()) == t)
                return QString();
            return t;
        }
        case Qt::EditRole:
            // The editor is given the formatted text rather than the raw value, so the clerk edits
            // what was shown. Check-box columns edit a bool.
            return c->checkBox() ? QVariant(truthy(value(idx.row(), idx.column()))) : QVariant(text(idx.row(), idx.column()));
        case Qt::CheckStateRole:
            // The new line shows no box until an edit makes it the pending row, so an empty '*'
            // row does not look unchecked.
            if (!c->checkBox() || (idx.row() >= sourceRows() && idx.row() != pendingRow_))
                return {};
            return truthy(value(idx.row(), idx.column())) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c->alignment() | Qt::AlignVCenter);
        case Qt::FontRole: {
            // With no style flag set, nothing is returned and the view keeps its own font.
            // Otherwise the grid's font gets the column's three flags.
            if (!c->bold() && !c->italic() && !c->underline())
                return {};
            QFont f = grid_->font();
            f.setBold(c->bold());
            f.setItalic(c->italic());
            f.setUnderline(c->underline());
            return f;
        }
        case Qt::BackgroundRole: {
            // The host's per-cell color wins over the column's back color, but only on real rows.
            // An invalid color, or a callback that throws, falls back to the column's color.
            if (cellColor_ && idx.row() < sourceRows()) {
                QColor cell;
                try {
                    cell = cellColor_(idx.row(), idx.column());
                } catch (...) {
                }
                if (cell.isValid())
                    return cell;
            }
            return c->backColor().isValid() ? QVariant(c->backColor()) : QVariant();
        }
        case Qt::ForegroundRole: {
            // The text color comes only from the host's callback and only on real rows; an invalid
            // result leaves the view's default.
            if (!textColor_ || idx.row() >= sourceRows())
                return {};
            QColor cell;
            try {
                cell = textColor_(idx.row(), idx.column());
            } catch (...) {
            }
            return cell.isValid() ? QVariant(cell) : QVariant();
        }
        case Qt::UserRole:
            // UserRole carries the row's bookmark, read from the source's first column; the new
            // line has none.
            return idx.row() < sourceRows() ? src_->data(src_->index(idx.row(), 0), Qt::UserRole) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            GridColumn* c = grid_->column(section);
            return c ? c->caption() : QString();
        }
        if (o == Qt::Vertical && role == Qt::DisplayRole)
            return section >= sourceRows() ? QStringLiteral("*") : QString();
        return QAbstractTableModel::headerData(section, o, role);
    }

    // A cell is editable only where its row kind allows it: the new line needs allowAddNew_ and a
    // real row needs allowUpdate_. The column must also be bound to a source column, so unbound
    // and unmatched columns stay read-only. Check-box columns become user-checkable instead of
    // editable, so a click toggles them without opening an editor.
    Qt::ItemFlags flags(const QModelIndex& idx) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!idx.isValid())
            return f;
        const bool newLine = idx.row() >= sourceRows();
        if ((newLine && allowAddNew_) || (!newLine && allowUpdate_)) {
            const int sc = sourceColumn(idx.column());
            if (sc >= 0) {
                GridColumn* c = grid_->column(idx.column());
                f |= c && c->checkBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
            }
        }
        return f;
    }

    bool setData(const QModelIndex& idx, const QVariant& v, int role) override
    {
        // Edits go into pending_ and are not written to the recordset here; commitLine writes
        // them.
        if (!idx.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole))
            return false;
        // Editing a different row first commits the pending one. If that write is cancelled or
        // fails, the new edit is refused, so there is at most one pending row. Starting the new
        // line first asks the host through beforeInsert, which may cancel.
        if (pendingRow_ != idx.row()) {
            if (pendingRow_ >= 0 && !grid_->commitLine())
                return false;
            bool cancel = false;
            if (idx.row() >= sourceRows())
                emit grid_->beforeInsert(&cancel);
            if (cancel)
                return false;
            pendingRow_ = idx.row();
        }
        // What the cell showed before the clerk first typed into it: the
        // line is written only while the row still holds it.
        if (!pending_.count(idx.column()))
            shown_[idx.column()] = value(idx.row(), idx.column());
        // A check click arrives as a Qt::CheckState int and is stored as a bool, which truthy
        // reads back the same way.
        pending_[idx.column()] = role == Qt::CheckStateRole ? QVariant(v.toInt() == Qt::Checked) : v;
        // The whole row is marked changed, so every cell of the pending row is read again.
        emit dataChanged(index(idx.row(), 0), index(idx.row(), columnCount() - 1));
        return true;
    }

    Grid* grid_;
    // Lays the new rows out in the panes in sight (Grid::Impl::layOutNow).
    std::function<void()> layOut;
    // Not owned: Grid::Impl::srcModel owns it.
    db::RecordsetModel* src_ = nullptr;
    // Values of unbound columns by row and column; empty when the host set none.
    Grid::CellValueFetch unbound_;
    Grid::CellColorFetch cellColor_;
    Grid::CellColorFetch textColor_;
    bool allowAddNew_ = false;
    bool allowUpdate_ = false;
    // -1 while no row holds unsaved edits; equal to sourceRows() while the new line is being
    // filled.
    int pendingRow_ = -1;
    // The typed values, keyed by grid column.
    std::map<int, QVariant> pending_;
    std::map<int, QVariant> shown_; // the pending cells' values as shown
};

// Makes cell editors. The host may veto editing a column, and text editors are capped at the
// column's data width in characters.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(Grid* g) : QStyledItemDelegate(g), grid_(g) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& idx) const override
    {
        bool cancel = false;
        // When beforeColEdit cancels, no editor is returned and the cell is not edited.
        emit grid_->beforeColEdit(idx.column(), &cancel);
        if (cancel)
            return nullptr;
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, idx);
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            auto it = dataWidth.find(idx.column());
            // A width of 0 or less, or no width set, leaves the length unlimited.
            if (it != dataWidth.end() && it->second > 0)
                le->setMaxLength(it->second);
        }
        return w;
    }
    Grid* grid_;
    // Maximum characters keyed by grid column, set through Grid::setDataWidth.
    std::map<int, int> dataWidth;
};

// The record selectors' width once the grid shows rows: an empty selector
// and the new line's "*", in the bold a selected row's selector is drawn
// in. The header is kept at least that wide, so it does not grow when the
// first rows come, and a grid sized by its hint before its rows keeps every
// column in sight after.
int selectorsContentWidth(const QHeaderView* h)
{
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.orientation = Qt::Vertical;
    QFont bold = h->font();
    bold.setBold(true);
    opt.fontMetrics = QFontMetrics(bold);
    int width = 0;
    // Both texts are measured and the larger size kept, so the width fits the new line's '*' as
    // well as a blank selector.
    for (const QString& text : {QString(), QStringLiteral("*")}) {
        opt.text = text;
        width = std::max(width, h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width());
    }
    return width;
}

// Run on each layout, so the minimum follows the header's current font and style.
void keepSelectorsWidth(QHeaderView* h) { h->setMinimumWidth(selectorsContentWidth(h)); }

// The width the table view gives its vertical header (as QTableView lays it
// out: its hint, within its minimum and maximum).
int selectorsWidth(const QHeaderView* h)
{
    return std::min(std::max(h->minimumWidth(), h->sizeHint().width()), h->maximumWidth());
}

} // namespace

// Private state of Grid: its widgets, the list that owns every GridColumn, the selection
// bookkeeping and the print settings.
struct Grid::Impl {
    Grid* q;
    db::DataSource* source = nullptr;
    // Owns the recordset model that GridModel reads; replaced by each setDataSource.
    std::unique_ptr<db::RecordsetModel> srcModel;
    // Children of the grid that ~Grid deletes in a set order.
    GridModel* model = nullptr;
    QTableView* view = nullptr;
    // The fixed left pane of the held columns (made when a column is first
    // held); the rest scroll sideways in `view` beside it.
    QTableView* held = nullptr;
    QHBoxLayout* panes = nullptr;
    bool recordSelectors = true;
    GridDelegate* delegate = nullptr;
    QWidget* bar = nullptr;
    // One filter entry per column, in column order, while the filter bar is on; empty while it is
    // off.
    std::vector<QLineEdit*> editors;
    std::vector<std::unique_ptr<GridColumn>> columns;
    bool filterBar = false;
    bool allowDelete = false;
    Grid::Writer writer;
    // Set while setFilterText writes into an entry, so the entry's textChanged handler does not
    // echo the change back as a filter change.
    bool syncing = false;
    // The current cell before the latest move, passed to rowColChange. lastCol also keeps a column
    // chosen while the grid has no rows.
    int lastRow = -1, lastCol = -1;
    // Rows in the order the clerk selected them. An entry counts while
    // orderAt holds its place for the row; a deselected row's entry stays
    // behind until the list is compacted, so both stay linear in the rows.
    QList<int> selectionOrder;
    QHash<int, int> orderAt;
    // The lone selected row counts as a selection only when the clerk
    // picked it with the record selector; otherwise it is just the current row.
    bool selectorPick = false;
    GridPrintInfo printInfo;

    // A write of the rows, through the host's writer when it has one.
    bool written(Grid::WriteKind kind, const std::function<void()>& write)
    {
        // The host's writer decides whether and how the write runs, and its result says whether it
        // ran.
        if (writer)
            return writer(kind, write);
        write();
        return true;
    }
    void layOutNow();
    void rebuildBar();
    void placeBar();
    void applyLayout();
    bool heldPaneShown() const;
    void makeHeldPane();
    void noteSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void clearSelectionOrder()
    {
        selectionOrder.clear();
        orderAt.clear();
    }
};

// New rows in a pane in sight are laid out at once, so the grid is painted
// once. Left to the view's timer, the layout runs after the first paint, or
// inside it when a cell's value asks where the rows lie (rowsShownFrom),
// and moves the scroll bars. The scroll area lays its scroll bars out again
// in a call it queues when their ranges change (and at a layout request
// when one is shown or hidden); each such pass raises both bars, which
// marks them and the frame around them for painting: run after the first
// paint, it paints the grid's frame, its scroll bars and the screen behind
// them a second time. Those queued passes are run here too, before any
// paint.
void Grid::Impl::layOutNow()
{
    for (QTableView* v : {view, held}) {
        // Hidden panes are skipped; only panes in sight are laid out here.
        if (!v || !v->isVisible())
            continue;
        v->doItemsLayout();
        // A bar shown or hidden by the first pass asks for another (its
        // layout request); the second settles.
        for (int pass = 0; pass < 2; ++pass) {
            QCoreApplication::sendPostedEvents(v, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(v, QEvent::LayoutRequest);
        }
        // A bar just shown is marked for painting by an event the showing
        // posts: marked now, it joins the same paint.
        for (QScrollBar* bar : {v->verticalScrollBar(), v->horizontalScrollBar()}) {
            QCoreApplication::sendPostedEvents(bar->parentWidget(), QEvent::UpdateLater);
            QCoreApplication::sendPostedEvents(bar, QEvent::UpdateLater);
        }
    }
}

// Keeps selectionOrder and orderAt in step with Qt's selection changes. A deselected row loses
// only its orderAt entry and leaves a stale slot in the list. A newly selected row is appended
// with its list position unless it is already live, so selecting a row again moves nothing. Ranges
// are cut at the source rows, so the new line is never recorded.
void Grid::Impl::noteSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    for (const QItemSelectionRange& r : deselected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            orderAt.remove(row);
    const int rows = model->sourceRows();
    for (const QItemSelectionRange& r : selected) {
        for (int row = r.top(); row <= std::min(r.bottom(), rows - 1); ++row) {
            if (orderAt.contains(row))
                continue;
            orderAt.insert(row, int(selectionOrder.size()));
            selectionOrder.append(row);
        }
    }
    // Drop the entries left behind once they outnumber the live ones.
    if (selectionOrder.size() > 2 * orderAt.size() + 64) {
        QList<int> live;
        live.reserve(orderAt.size());
        for (int i = 0; i < selectionOrder.size(); ++i) {
            const int row = selectionOrder.at(i);
            if (orderAt.value(row, -1) == i) {
                orderAt[row] = int(live.size());
                live.append(row);
            }
        }
        selectionOrder = std::move(live);
    }
}

// ---- GridColumn ----------------------------------------------------------------

void GridColumn::setCaption(const QString& c) { caption_ = c; grid_->columnChanged(this, false); }
// The field is resolved again on every read by sourceColumn, so the column shows the new field
// after the refresh.
void GridColumn::setDataField(const QString& f) { dataField_ = f; grid_->columnChanged(this, false); }
void GridColumn::setFieldIndex(int i) { fieldIndex_ = i; grid_->columnChanged(this, false); }
// Negative widths are stored as 0. Width, visibility and holding pass true, so the panes are laid
// out again; the other setters only repaint.
void GridColumn::setWidth(int px) { width_ = std::max(0, px); grid_->columnChanged(this, true); }
void GridColumn::setAlignment(Qt::Alignment a) { alignment_ = a; grid_->columnChanged(this, false); }
void GridColumn::setBold(bool on) { bold_ = on; grid_->columnChanged(this, false); }
void GridColumn::setItalic(bool on) { italic_ = on; grid_->columnChanged(this, false); }
void GridColumn::setUnderline(bool on) { underline_ = on; grid_->columnChanged(this, false); }
void GridColumn::setVisible(bool on) { visible_ = on; grid_->columnChanged(this, true); }
void GridColumn::setCheckBox(bool on) { checkBox_ = on; grid_->columnChanged(this, false); }
void GridColumn::setMerge(bool on) { merge_ = on; grid_->columnChanged(this, false); }
void GridColumn::setBackColor(const QColor& c) { backColor_ = c; grid_->columnChanged(this, false); }
// A held column moves into the fixed left pane, which applyLayout creates the first time it is
// needed.
void GridColumn::setHold(bool on) { hold_ = on; grid_->columnChanged(this, true); }
void GridColumn::setNumberFormat(const QString& f) { numberFormat_ = f; grid_->columnChanged(this, false); }
// Stores the filter and copies it into the column's entry when the texts differ. syncing is set
// around the copy, so a filter set by code raises no filterChange.
void GridColumn::setFilterText(const QString& t)
{
    filterText_ = t;
    const int i = index();
    if (i >= 0 && i < int(grid_->d->editors.size()) && grid_->d->editors[i]->text() != t) {
        grid_->d->syncing = true;
        grid_->d->editors[i]->setText(t);
        grid_->d->syncing = false;
    }
}
// Linear search for this column's position; -1 once the column is no longer in the grid's list.
int GridColumn::index() const
{
    const auto& cols = grid_->d->columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].get() == this)
            return int(i);
    return -1;
}

// ---- Grid --------------------------------------------------------------------------

Grid::Grid(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    // Builds the filter bar above a horizontal layout of panes that holds the main view. Caption
    // clicks, double clicks, selector presses, scrolling and selection are wired to the grid's
    // signals and bookkeeping. The held pane is later inserted into the same layout, on the left.
    d->q = this;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    d->bar = new QWidget(this);
    d->bar->setObjectName(QStringLiteral("filterBar"));
    d->bar->setVisible(false);
    d->view = new QTableView(this);
    d->view->setObjectName(QStringLiteral("gridView"));
    d->model = new GridModel(this);
    // The model lays the panes out through this hook; the destructor clears it before the panes
    // go.
    d->model->layOut = [this] { d->layOutNow(); };
    d->view->setModel(d->model);
    d->delegate = new GridDelegate(this);
    d->view->setItemDelegate(d->delegate);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab goes on to the next control; the arrow keys move from cell to cell.
    d->view->setTabKeyNavigation(false);
    d->view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    d->view->horizontalHeader()->setSectionsClickable(true);
    d->view->horizontalHeader()->setSortIndicatorShown(false);
    // Rows are the font's line height plus 6 pixels tall.
    d->view->verticalHeader()->setDefaultSectionSize(d->view->fontMetrics().height() + 6);
    lay->addWidget(d->bar);
    d->panes = new QHBoxLayout;
    d->panes->setSpacing(0);
    d->panes->addWidget(d->view, 1);
    lay->addLayout(d->panes, 1);
    // Filtering the view catches the keys for delete, commit and cancel; filtering its viewport
    // catches mouse presses, which end a selector pick.
    d->view->installEventFilter(this);
    d->view->viewport()->installEventFilter(this);

    // A caption click makes that column current before the host hears of the click.
    connect(d->view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        setCol(logical);
        emit headClick(logical);
    });
    // A double click opens an editor on an editable cell, so the host's dblClick is raised only on
    // cells that cannot be edited.
    connect(d->view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& idx) {
        if (!(d->model->flags(idx) & Qt::ItemIsEditable))
            emit dblClick();
    });
    // A press on a record selector marks the coming selection as picked, so selectedRows reports
    // even a single row.
    connect(d->view->verticalHeader(), &QHeaderView::sectionPressed, this, [this] { d->selectorPick = true; });
    // The filter entries follow their columns when sections resize, move or scroll sideways.
    auto placeBar = [this] { d->placeBar(); };
    connect(d->view->horizontalHeader(), &QHeaderView::sectionResized, this, placeBar);
    connect(d->view->horizontalHeader(), &QHeaderView::sectionMoved, this, placeBar);
    connect(d->view->horizontalHeader(), &QHeaderView::geometriesChanged, this, placeBar);
    connect(d->view->horizontalScrollBar(), &QScrollBar::valueChanged, this, placeBar);
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        d->clearSelectionOrder(); // new rows: the selection went with the old ones
        // Column widths, hiding and order are applied again after each reset.
        d->applyLayout();
    });
    if (d->view->selectionModel()) {
        connect(d->view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& cur, const QModelIndex& prev) {
                    // Leaving the pending row for another row commits it; moving to another cell
                    // in the same row keeps the edits pending. A failed commit does not stop the
                    // move.
                    if (prev.isValid() && cur.row() != prev.row() && d->model->pendingRow_ == prev.row())
                        commitLine();
                    // rowColChange receives the previous cell, read before lastRow and lastCol
                    // move on.
                    const int lr = d->lastRow, lc = d->lastCol;
                    d->lastRow = cur.row();
                    d->lastCol = cur.column();
                    emit rowColChange(lr, lc);
                });
        connect(d->view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& sel, const QItemSelection& desel) {
                    d->noteSelection(sel, desel);
                    emit selChange();
                });
    }
}

Grid::~Grid()
{
    d->model->layOut = nullptr; // no pane left to lay out
    // The child widgets go first, while the state their signals reach still lives.
    if (d->held) {
        d->held->removeEventFilter(this);
        d->held->viewport()->removeEventFilter(this);
        QObject::disconnect(d->held->horizontalHeader(), nullptr, this, nullptr);
        delete d->held;
    }
    d->view->removeEventFilter(this);
    d->view->viewport()->removeEventFilter(this);
    for (QLineEdit* e : d->editors)
        e->removeEventFilter(this);
    // The connections are cut before the deletes, so no selection or scroll signal raised during
    // teardown reaches the grid's handlers.
    QObject::disconnect(d->view->selectionModel(), nullptr, this, nullptr);
    QObject::disconnect(d->view->horizontalHeader(), nullptr, this, nullptr);
    QObject::disconnect(d->view->horizontalScrollBar(), nullptr, this, nullptr);
    for (QLineEdit* e : d->editors)
        QObject::disconnect(e, nullptr, this, nullptr);
    // The filter entries are children of bar and go with it; the list is then emptied of the
    // pointers to them.
    delete d->bar;
    d->editors.clear();
    delete d->view;
    // The row model after the view that showed it, while the grid it reads still lives.
    delete d->model;
}

// Rebinds the grid to a new source. The destroyed hook is moved from the old source to the new
// one, so a source deleted first leaves an empty grid. The old recordset model stays alive in
// `old` until the row model has switched to the new one, so the views do not read a deleted model.
// With a null source the row model gets no source and the grid shows no rows.
void Grid::setDataSource(db::DataSource* source)
{
    if (d->source)
        QObject::disconnect(d->source, &QObject::destroyed, this, nullptr);
    d->source = source;
    if (source)
        connect(source, &QObject::destroyed, this, [this] {
            // The data source went first: show no rows rather than reach it.
            d->source = nullptr;
            d->model->setSource(nullptr);
            d->srcModel.reset();
        });
    auto old = std::move(d->srcModel);
    if (source) {
        d->srcModel = std::make_unique<db::RecordsetModel>(source, nullptr);
        // Owned by srcModel alone, outside the Qt object tree.
        d->srcModel->setParent(nullptr);
    }
    d->model->setSource(d->srcModel.get());
}

db::DataSource* Grid::dataSource() const { return d->source; }
void Grid::setUnboundValues(CellValueFetch fetch)
{
    // Each of these three setters repaints every cell, since the callbacks supply values and
    // colors as cells are read.
    d->model->unbound_ = std::move(fetch);
    d->model->refreshAll();
}
void Grid::setCellBackColor(CellColorFetch fetch)
{
    d->model->cellColor_ = std::move(fetch);
    d->model->refreshAll();
}
void Grid::setCellForeColor(CellColorFetch fetch)
{
    d->model->textColor_ = std::move(fetch);
    d->model->refreshAll();
}
int Grid::rowCount() const { return d->model->sourceRows(); }
QVariant Grid::cellValue(int row, int col) const { return d->model->value(row, col); }
QString Grid::cellText(int row, int col) const { return d->model->text(row, col); }
// Counts the rows on screen from `row` down to the last one in sight, at least 1. It answers 1
// when the view is hidden, shows no rows, or `row` lies above the top row. When the viewport's
// bottom lies below the last row, rowAt gives -1 and the count runs to the last source row: with
// rows 10 to 19 in sight, rowsShownFrom(12) is 19 - 12 + 1 = 8.
int Grid::rowsShownFrom(int row) const
{
    const int height = d->view->isVisible() ? d->view->viewport()->height() : 0;
    if (row < 0 || height <= 0 || d->view->rowAt(0) < 0 || row < d->view->rowAt(0))
        return 1;
    const int last = d->view->rowAt(height - 1);
    return std::max(1, (last < 0 ? rowCount() - 1 : last) - row + 1);
}

QVariant Grid::rowBookmark(int row) const
{
    // Only source rows have bookmarks; the new line and rows out of range give an invalid value.
    if (row < 0 || row >= d->model->sourceRows())
        return {};
    return d->srcModel->data(d->srcModel->index(row, 0), Qt::UserRole);
}

int Grid::columnCount() const { return int(d->columns.size()); }
GridColumn* Grid::column(int i) const { return i >= 0 && i < columnCount() ? d->columns[size_t(i)].get() : nullptr; }
GridColumn* Grid::columnByField(const QString& f) const
{
    // Field names match regardless of case, and the first match wins.
    for (const auto& c : d->columns)
        if (c->dataField().compare(f, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

GridColumn* Grid::addColumn(const QString& field, const QString& caption) { return insertColumn(columnCount(), field, caption); }

GridColumn* Grid::insertColumn(int index, const QString& field, const QString& caption)
{
    // The index is clamped, so -1 inserts first and anything past the end appends. The reset that
    // follows drops any pending edits, and the filter bar gets one entry per column again.
    index = std::clamp(index, 0, columnCount());
    auto c = std::unique_ptr<GridColumn>(new GridColumn(this));
    c->dataField_ = field;
    c->caption_ = caption;
    GridColumn* p = c.get();
    d->columns.insert(d->columns.begin() + index, std::move(c));
    d->model->columnsChanged();
    d->rebuildBar();
    return p;
}

void Grid::removeColumn(int index)
{
    // An index out of range does nothing. Otherwise pending edits go with the reset, as in
    // insertColumn.
    if (index < 0 || index >= columnCount())
        return;
    d->columns.erase(d->columns.begin() + index);
    d->model->columnsChanged();
    d->rebuildBar();
}

void Grid::clearColumns()
{
    d->columns.clear();
    d->model->columnsChanged();
    d->rebuildBar();
}

// Replaces every column with one per recordset field, captioned with the field's name; with no
// recordset the grid is left with no columns. The members are set directly rather than through
// setters, so the only refresh is the single reset below.
void Grid::bindAllFields()
{
    d->columns.clear();
    if (d->source && d->source->hasRecordset()) {
        for (const db::FieldInfo& f : d->source->recordset().fields()) {
            auto c = std::unique_ptr<GridColumn>(new GridColumn(this));
            c->dataField_ = f.name;
            c->caption_ = f.name;
            d->columns.push_back(std::move(c));
        }
    }
    d->model->columnsChanged();
    d->rebuildBar();
}

// Sizes each column to its widest text, caption or cell, in the grid's font, plus 12 pixels,
// reading every row's text. Example: a caption 40 pixels wide over cells up to 90 wide gives 102.
// width_ is set directly, so the one applyLayout below is the only layout pass.
void Grid::autoFitColumns()
{
    const QFontMetrics fm(font());
    for (int i = 0; i < columnCount(); ++i) {
        GridColumn* c = column(i);
        int w = fm.horizontalAdvance(c->caption());
        for (int r = 0; r < rowCount(); ++r)
            w = std::max(w, fm.horizontalAdvance(cellText(r, i)));
        c->width_ = w + 12;
    }
    d->applyLayout();
}

void Grid::setFilterBar(bool on)
{
    // Turning the bar on creates one entry per column; turning it off deletes them.
    d->filterBar = on;
    d->bar->setVisible(on);
    d->rebuildBar();
}
bool Grid::filterBar() const { return d->filterBar; }
void Grid::setColumnHeaders(bool on) { d->view->horizontalHeader()->setVisible(on); }
void Grid::setRecordSelectors(bool on)
{
    // Record selectors appear on only one pane, and applyLayout picks which.
    d->recordSelectors = on;
    d->applyLayout();
}
void Grid::setAllowUpdate(bool on)
{
    d->model->allowUpdate_ = on;
    d->model->refreshAll();
}
bool Grid::allowUpdate() const { return d->model->allowUpdate_; }
void Grid::setAllowAddNew(bool on)
{
    // An unchanged value returns early and keeps pending edits. A change adds or removes the '*'
    // row, so the model is reset and pending edits are dropped.
    if (d->model->allowAddNew_ == on)
        return;
    d->model->allowAddNew_ = on;
    d->model->reset();
}
bool Grid::allowAddNew() const { return d->model->allowAddNew_; }
void Grid::setAllowDelete(bool on) { d->allowDelete = on; }
void Grid::setWriter(Writer writer) { d->writer = std::move(writer); }
bool Grid::allowDelete() const { return d->allowDelete; }
void Grid::setMultiSelect(bool on)
{
    d->view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
// Caps in-cell text entry in column `col` at `chars` characters; 0 removes the cap.
void Grid::setDataWidth(int col, int chars) { d->delegate->dataWidth[col] = chars; }

int Grid::col() const
{
    const QModelIndex i = d->view->currentIndex();
    return i.isValid() ? i.column() : -1;
}
// Makes column c current in the current row, or in row 0 when no cell is current, without changing
// the selection. With no rows at all the column is only stored in lastCol.
void Grid::setCol(int c)
{
    if (c < 0 || c >= columnCount())
        return;
    int r = row();
    if (r < 0)
        r = d->model->rowCount() > 0 ? 0 : -1;
    if (r < 0) {
        d->lastCol = c;
        return;
    }
    d->view->selectionModel()->setCurrentIndex(d->model->index(r, c), QItemSelectionModel::NoUpdate);
}
int Grid::row() const
{
    const QModelIndex i = d->view->currentIndex();
    return i.isValid() ? i.row() : -1;
}
void Grid::setRow(int r)
{
    // The range check uses the model's count, so the '*' line can be made current. The column is
    // kept, or 0 when none is current, and a row set by code does not count as a selector pick.
    if (r < 0 || r >= d->model->rowCount())
        return;
    const int c = std::max(0, col());
    d->selectorPick = false;
    d->view->setCurrentIndex(d->model->index(r, c));
}
QVariant Grid::bookmark() const { return rowBookmark(row()); }

// Returns whole selected rows in the order they were picked. A range spanning every column counts
// all its rows; a narrower range counts a row only if the selection model sees the whole row
// selected. A single selected row that is just the current row, and was not picked on its
// selector, gives an empty list.
QList<int> Grid::selectedRows() const
{
    QList<int> out;
    const QItemSelectionModel* sm = d->view->selectionModel();
    if (!sm)
        return out;
    // Whole rows selected, marked in one pass over the selection's ranges.
    const int rows = d->model->rowCount();
    const int lastCol = d->model->columnCount() - 1;
    // One flag per row, so a row covered by overlapping ranges is counted once.
    std::vector<char> on(size_t(std::max(0, rows)), 0);
    int count = 0, only = -1;
    for (const QItemSelectionRange& r : sm->selection()) {
        const bool wholeRows = r.left() <= 0 && r.right() >= lastCol;
        for (int row = std::max(0, r.top()); row <= std::min(r.bottom(), rows - 1); ++row) {
            if (on[size_t(row)] || (!wholeRows && !sm->isRowSelected(row, QModelIndex())))
                continue;
            on[size_t(row)] = 1;
            ++count;
            only = row;
        }
    }
    if (count == 1 && only == row() && !d->selectorPick)
        return out;
    out.reserve(count);
    for (int i = 0; i < d->selectionOrder.size(); ++i) {
        const int r = d->selectionOrder.at(i);
        // Only live entries are kept, and r < rows skips entries for rows that no longer exist.
        if (d->orderAt.value(r, -1) == i && r < rows && on[size_t(r)])
            out.append(r);
    }
    return out;
}
QVariantList Grid::selectedBookmarks() const
{
    QVariantList out;
    for (int r : selectedRows())
        out.append(rowBookmark(r));
    return out;
}
void Grid::clearSelection()
{
    d->view->clearSelection();
    // Clearing the order as well means the next selection starts a fresh sequence.
    d->clearSelectionOrder();
}

void Grid::editFilterCell(int c)
{
    if (c >= 0 && c < int(d->editors.size()))
        d->editors[size_t(c)]->setFocus();
}
void Grid::editCurrentCell()
{
    if (d->view->currentIndex().isValid())
        d->view->edit(d->view->currentIndex());
}

bool Grid::lineChanged() const { return d->model->pendingRow_ >= 0; }
// With no pending row pendingRow_ is -1, below any row count, so this is true only while the '*'
// row holds edits.
bool Grid::addingNewLine() const { return d->model->pendingRow_ >= d->model->sourceRows(); }

// Writes the pending row through a clone of the recordset. With nothing pending it returns true.
// With pending edits but no recordset it returns false and keeps them. beforeUpdate may cancel,
// and the pending row is checked again after it, since a handler may have cleared it.
bool Grid::commitLine()
{
    GridModel* m = d->model;
    if (m->pendingRow_ < 0 || !d->source || !d->source->hasRecordset())
        return m->pendingRow_ < 0;
    bool cancel = false;
    emit beforeUpdate(&cancel);
    if (cancel || m->pendingRow_ < 0)
        return false;
    const int row = m->pendingRow_;
    const bool adding = row >= m->sourceRows();
    try {
        // A new line takes its identifier as it begins: that is a write too.
        const bool ran = d->written(WriteKind::Line, [&] {
            // The write goes through a clone, set either on a new record or on the row's absolute
            // position.
            db::Recordset c = d->source->recordset().clone();
            if (adding) {
                c.addNew();
            } else {
                c.setAbsolutePosition(row);
                c.edit();
            }
            for (const auto& [col, v] : m->pending_) {
                const int sc = m->sourceColumn(col);
                // Pending values of columns that no longer map to a source column are skipped.
                if (sc < 0)
                    continue;
                // For an existing row, each field is given the value the cell showed before it was
                // edited; a new record has no such values.
                if (!adding)
                    c.setShown(sc, m->shown_[col]);
                c.setValue(sc, v);
            }
            c.update();
        });
        // When the writer declines, the edits stay pending.
        if (!ran)
            return false;
    } catch (const lh::Error& e) {
        // A failed write is reported and the edits stay pending, for the clerk to correct or
        // cancel.
        reportDataError(e);
        return false;
    }
    // Pending state is cleared before the rows are read again, so the reset below has nothing left
    // to drop.
    m->pendingRow_ = -1;
    m->pending_.clear();
    m->shown_.clear();
    if (!adding) {
        // A line written changes its own row and no other: that row is
        // read again, the rest stay as they are, whatever the list's length.
        db::Recordset& rs = d->source->recordset();
        rs.resync();
        d->source->announce({db::RecordsetEvent::Updated, row});
        emit afterUpdate();
        return true;
    }
    // A new line joins the rows: they are read again. The cell the clerk is
    // on stays current over them, so the next key goes where the clerk is.
    const QModelIndex current = d->view->currentIndex();
    // A failed requery is ignored, since the line itself was written; the reset shows whatever the
    // recordset then holds.
    try {
        d->source->recordset().requery();
    } catch (const lh::Error&) {
    }
    m->reset();
    // The old current position is set again only if it still fits the new row and column counts.
    if (current.isValid() && current.row() < m->rowCount() && current.column() < m->columnCount())
        d->view->setCurrentIndex(m->index(current.row(), current.column()));
    emit afterUpdate();
    return true;
}

// The host hears of the error first and may take over the message.
void Grid::reportDataError(const lh::Error& e)
{
    bool show = true;
    emit error(e.number(), e.description(), &show);
    // The host suppresses the message box by setting show to false.
    if (show)
        lh::MsgBox(e.description(), vbCritical, QString());
}

// Discards the pending edits and repaints, so cells show their stored values again; the recordset
// is not touched, and an edited '*' row returns to empty.
void Grid::cancelLine()
{
    d->model->pendingRow_ = -1;
    d->model->pending_.clear();
    d->model->shown_.clear();
    d->model->refreshAll();
}

// The recordset is resynced first, so the repaint reads fresh values. An empty list repaints
// everything, and column numbers out of range are skipped.
void Grid::rowValuesChanged(const QList<int>& columns)
{
    if (d->source && d->source->hasRecordset())
        d->source->recordset().resync();
    if (columns.isEmpty()) {
        d->model->refreshAll();
        return;
    }
    // Only the cells in view show a value: each is told alone, so the
    // views paint those cells again and no other (a rows' range told at
    // once has the view paint all it shows). A cell out of view reads its
    // value when it comes into view.
    const int rows = d->model->sourceRows();
    const int height = d->view->viewport()->height();
    const int top = d->view->rowAt(0);
    if (!d->view->isVisible() || top < 0 || height <= 0)
        return;
    const int bottom = d->view->rowAt(height - 1);
    // Example: with rows 5 to 14 in sight and columns {2, 3}, 20 single-cell changes are emitted.
    // When the viewport runs past the last row, bottom is -1 and the loop stops at the last source
    // row.
    for (int row = top; row <= (bottom < 0 ? rows - 1 : std::min(bottom, rows - 1)); ++row)
        for (int col : columns)
            if (col >= 0 && col < d->model->columnCount()) {
                const QModelIndex cell = d->model->index(row, col);
                emit d->model->dataChanged(cell, cell);
            }
}

// Deletes the current source row after beforeDelete. The '*' line, a grid without delete
// permission and a grid without a source are refused.
bool Grid::deleteCurrentRow()
{
    const int r = row();
    if (!d->allowDelete || r < 0 || r >= rowCount() || !d->source)
        return false;
    // The line as it stands when the clerk is asked (the host may ask
    // before it lets the delete go): deleted only while the row still
    // holds it, so another workstation's change meanwhile is not lost.
    std::map<int, QVariant> shown;
    // Each bound source column is recorded once, even when several grid columns show it.
    for (int col = 0; col < columnCount(); ++col)
        if (const int sc = d->model->sourceColumn(col); sc >= 0 && !shown.count(sc))
            shown[sc] = d->srcModel->data(d->srcModel->index(r, sc), Qt::EditRole);
    bool cancel = false;
    emit beforeDelete(&cancel);
    if (cancel)
        return false;
    try {
        db::Recordset& rs = d->source->recordset();
        db::Recordset c = rs.clone();
        // The clone is positioned by the row's bookmark, taken from the grid's own recordset.
        c.setBookmark(rs.bookmarkAt(r));
        for (const auto& [sc, v] : shown)
            c.setShown(sc, v);
        // When the writer declines, the row stays in place.
        if (!d->written(WriteKind::Delete, [&] { c.deleteRecord(); }))
            return false;
        // The rows are read again, so the grid no longer shows the deleted one.
        rs.requery();
    } catch (const lh::Error& e) {
        reportDataError(e);
        return false;
    }
    d->model->reset();
    emit afterDelete();
    return true;
}

GridPrintInfo& Grid::printInfo() { return d->printInfo; }
const GridPrintInfo& Grid::printInfo() const { return d->printInfo; }
QTableView* Grid::view() const { return d->view; }

// Asks for a width that shows every visible column of both panes without scrolling: section
// widths, the record selectors as the table view lays them out, both frames, and one vertical
// scroll bar. The height is QWidget's own hint.
QSize Grid::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    int width = 0;
    for (QTableView* v : {d->view, d->held}) {
        if (!v || v->isHidden())
            continue;
        for (int i = 0; i < v->horizontalHeader()->count(); ++i)
            if (!v->isColumnHidden(i))
                width += v->horizontalHeader()->sectionSize(i);
        // isVisibleTo rather than isVisible, so the hint is right before the grid is first shown.
        if (v->verticalHeader()->isVisibleTo(this))
            width += selectorsWidth(v->verticalHeader());
        width += 2 * v->frameWidth();
    }
    width += d->view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d->view);
    hint.setWidth(std::max(hint.width(), width));
    return hint;
}
QWidget* Grid::filterEditor(int c) const
{
    return c >= 0 && c < int(d->editors.size()) && d->filterBar ? d->editors[size_t(c)] : nullptr;
}

void Grid::columnChanged(GridColumn*, bool layout)
{
    // Changes that move or resize columns lay the panes out again; every change repaints.
    if (layout)
        d->applyLayout();
    d->model->refreshAll();
}

// The host's keyDown sees each key first and can consume it; a handler that throws consumes it
// too. Keys in the filter entries reach keyDown as well, but the row actions below apply only to
// the panes. There, Delete removes the current row when allowed, Enter commits a pending row and
// Escape cancels it. Other keys go on to the view, where they may start editing.
bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse press among the cells ends a selector pick, so a single row chosen there counts only
    // as the current row.
    if (event->type() == QEvent::MouseButtonPress
        && (watched == d->view->viewport() || (d->held && watched == d->held->viewport())))
        d->selectorPick = false;
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        bool handled = false;
        try {
            emit keyDown(ke, &handled);
        } catch (...) {
            handled = true;
        }
        if (handled)
            return true;
        const bool inRows = watched == d->view || (d->held && watched == d->held);
        // Delete acts only without modifiers, and only where deleting is allowed.
        if (inRows && d->allowDelete && ke->key() == Qt::Key_Delete && ke->modifiers() == Qt::NoModifier
            ) {
            deleteCurrentRow();
            return true;
        }
        if (inRows && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && lineChanged()
            ) {
            commitLine();
            return true;
        }
        if (inRows && ke->key() == Qt::Key_Escape && lineChanged()
            ) {
            cancelLine();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Grid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    d->placeBar();
}

// Recreates every filter entry from its column's filter text. Each entry writes its text into its
// column and raises filterChange. The bar is one line edit high, and the applyLayout at the end
// places the entries.
void Grid::Impl::rebuildBar()
{
    for (QLineEdit* e : editors)
        delete e;
    editors.clear();
    if (filterBar) {
        for (size_t i = 0; i < columns.size(); ++i) {
            auto* e = new QLineEdit(bar);
            e->setObjectName(QStringLiteral("filter%1").arg(i));
            e->setText(columns[i]->filterText());
            e->installEventFilter(q);
            GridColumn* col = columns[i].get();
            // Every change to the column list rebuilds the bar, so each entry's captured column
            // belongs to the list that made it.
            QObject::connect(e, &QLineEdit::textChanged, q, [this, col](const QString& t) {
                if (syncing)
                    return;
                col->filterText_ = t;
                emit q->filterChange();
            });
            e->show();
            editors.push_back(e);
        }
        // A default QLineEdit's size hint gives the bar its height.
        bar->setFixedHeight(QLineEdit().sizeHint().height());
    }
    applyLayout();
}

// The split exists only while a held column is also visible; holding only hidden columns keeps a
// single pane.
bool Grid::Impl::heldPaneShown() const
{
    for (const auto& c : columns)
        if (c->hold() && c->visible())
            return true;
    return false;
}

// The held pane shows the same rows, selection and current cell as the
// main pane; it scrolls up and down with it and never sideways.
void Grid::Impl::makeHeldPane()
{
    held = new QTableView(q);
    held->setObjectName(QStringLiteral("gridHeldPane"));
    held->setModel(model);
    // Sharing the selection model keeps selection and current cell identical in both panes.
    held->setSelectionModel(view->selectionModel());
    held->setItemDelegate(delegate);
    held->setSelectionBehavior(view->selectionBehavior());
    held->setSelectionMode(view->selectionMode());
    held->setEditTriggers(view->editTriggers());
    held->setTabKeyNavigation(false);
    held->setFocusPolicy(view->focusPolicy());
    // The held pane has no scroll bars of its own; its vertical position is tied to the main
    // pane's by the two connections below.
    held->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    held->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    held->horizontalHeader()->setSectionsClickable(true);
    held->horizontalHeader()->setSortIndicatorShown(false);
    held->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
    held->installEventFilter(q);
    held->viewport()->installEventFilter(q);
    // Inserted at index 0, to the left of the main pane.
    panes->insertWidget(0, held);
    // Each bar sets the other. setValue with an unchanged value emits nothing, so the pair does
    // not loop.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, held->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(held->verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(), &QScrollBar::setValue);
    // The same height of rows: a horizontal scroll bar under the main pane
    // has its counterpart (empty) under the held one.
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::rangeChanged, held, [this](int, int max) {
        held->setHorizontalScrollBarPolicy(max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });
    QObject::connect(held->horizontalHeader(), &QHeaderView::sectionClicked, q, [this](int logical) {
        q->setCol(logical);
        emit q->headClick(logical);
    });
    QObject::connect(held, &QAbstractItemView::doubleClicked, q, [this](const QModelIndex& idx) {
        if (!(model->flags(idx) & Qt::ItemIsEditable))
            emit q->dblClick();
    });
    QObject::connect(held->verticalHeader(), &QHeaderView::sectionPressed, q, [this] { selectorPick = true; });
    QObject::connect(held->horizontalHeader(), &QHeaderView::sectionResized, q, [this] { placeBar(); });
    QObject::connect(held->horizontalHeader(), &QHeaderView::geometriesChanged, q, [this] { placeBar(); });
}

// Puts held columns first in the header's visual order, shows each column in one pane only, sets
// widths, places the record selectors and sizes the held pane to fit its columns. Runs after
// resets, layout-changing column edits and selector changes.
void Grid::Impl::applyLayout()
{
    QHeaderView* h = view->horizontalHeader();
    // Held columns first, in their order, then the rest.
    int visual = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < columns.size() && int(i) < h->count(); ++i) {
            // Example: with columns 0 to 3 and column 2 held, pass 0 moves column 2 to visual 0,
            // and pass 1 puts columns 0, 1 and 3 at visuals 1 to 3.
            if (columns[i]->hold() != (pass == 0))
                continue;
            const int from = h->visualIndex(int(i));
            if (from != visual)
                h->moveSection(from, visual);
            ++visual;
        }
    const bool split = heldPaneShown();
    if (split && !held)
        makeHeldPane();
    int heldWidth = 0;
    for (size_t i = 0; i < columns.size() && int(i) < h->count(); ++i) {
        const bool visible = columns[i]->visible();
        const bool inHeld = split && columns[i]->hold();
        // A column is never narrower than its caption: the header stays readable.
        const int width = std::max(columns[i]->width(), h->sectionSizeHint(int(i)));
        // When split, the main pane hides the held columns and the held pane shows only them, so
        // each visible column appears in exactly one pane.
        view->setColumnHidden(int(i), !visible || inHeld);
        if (visible)
            h->resizeSection(int(i), width);
        if (held) {
            held->setColumnHidden(int(i), !(visible && inHeld));
            if (visible && inHeld) {
                held->horizontalHeader()->resizeSection(int(i), width);
                heldWidth += width;
            }
        }
    }
    // Record selectors: on the held pane when there is one, else on the main one.
    keepSelectorsWidth(view->verticalHeader());
    view->verticalHeader()->setVisible(recordSelectors && !split);
    if (held) {
        keepSelectorsWidth(held->verticalHeader());
        held->verticalHeader()->setVisible(recordSelectors && split);
        if (split) {
            const int selectors = recordSelectors ? selectorsWidth(held->verticalHeader()) : 0;
            // Example: held columns 80 and 60 wide, selectors 20 wide and a frame of 1 give a
            // fixed width of 162.
            held->setFixedWidth(heldWidth + selectors + 2 * held->frameWidth());
            // Brought into line with the main pane's vertical scroll position.
            held->verticalScrollBar()->setValue(view->verticalScrollBar()->value());
        }
        held->setVisible(split);
    }
    q->updateGeometry(); // the size hint follows the columns
    placeBar();
}

void Grid::Impl::placeBar()
{
    if (!filterBar)
        return;
    const bool split = held && heldPaneShown();
    // Each entry lies over its column, in the pane that shows it; the entries
    // of the scrolling pane are cut off at the held pane's edge.
    auto origin = [](QTableView* v) {
        // A pane's columns start after its frame and, when shown, its record selectors;
        // sectionViewportPosition adds the sideways scroll.
        return v->x() + v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0);
    };
    const int mainLeft = split ? held->x() + held->width() : 0;
    for (size_t i = 0; i < editors.size(); ++i) {
        QLineEdit* e = editors[i];
        const int c = int(i);
        const bool inHeld = split && i < columns.size() && columns[i]->hold();
        QTableView* v = inHeld ? held : view;
        QHeaderView* h = v->horizontalHeader();
        bool shown = c < h->count() && !h->isSectionHidden(c);
        int left = shown ? origin(v) + h->sectionViewportPosition(c) : 0;
        int width = shown ? h->sectionSize(c) : 0;
        // Example: the held pane ends at x = 150 and a scrolled column starts at 120, 100 wide;
        // its entry is cut to 70 wide at x = 150. A column wholly under the held pane hides its
        // entry.
        if (shown && !inHeld && left < mainLeft) {
            width -= mainLeft - left;
            left = mainLeft;
            shown = width > 0;
        }
        e->setVisible(shown);
        if (shown)
            e->setGeometry(left, 0, width, bar->height());
    }
}

// ---- printing -----------------------------------------------------------------------

void Grid::print(QPrinter* printer)
{
    // Prints the visible columns of every row using the grid's print settings, with headers as
    // configured and the page number in each footer. Throws lh::Error when the painter cannot
    // start on the printer.
    const GridPrintInfo& pi = d->printInfo;
    printer->setPageOrientation(pi.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Margins are divided by 1440 to give the inches setPageMargins is told to use.
    printer->setPageMargins(QMarginsF(pi.marginLeft / 1440.0, pi.marginTop / 1440.0, pi.marginRight / 1440.0,
                                      pi.marginBottom / 1440.0),
                            QPageLayout::Inch);
    QPainter p;
    if (!p.begin(printer))
        throw lh::Error(482, QStringLiteral("Grid"), QStringLiteral("Printer error"));

    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRect area(0, 0, page.width(), page.height());
    // Screen widths are scaled by the ratio of printer to widget logical DPI; the max keeps a zero
    // widget DPI from dividing by zero.
    const double scale = double(printer->logicalDpiX()) / std::max(1, logicalDpiX());

    QList<int> cols;
    for (int i = 0; i < columnCount(); ++i)
        if (column(i)->visible())
            cols.append(i);
    // Widths in printer pixels. When their sum exceeds the page, each is scaled by page width over
    // total, so 600, 500 and 400 on a 1200-wide page become 480, 400 and 320.
    QList<int> widths;
    int total = 0;
    for (int c : cols) {
        widths.append(int(column(c)->width() * scale));
        total += widths.last();
    }
    // Columns wider than the page together are shrunk to fit across it.
    if (total > area.width() && total > 0)
        for (int& w : widths)
            w = w * area.width() / total;

    QFont base(font(), printer);
    QFont headFont = base;
    headFont.setBold(true);
    p.setFont(base);
    const int lineH = QFontMetrics(base, printer).height();
    // Cell padding is a sixth of a line height, at least one pixel.
    const int pad = std::max(1, lineH / 6);

    // Gives one line plus padding. With variable heights it gives the tallest word-wrapped cell of
    // the row instead, measured in a box as wide as the cell's text area and tall enough not to
    // limit it.
    auto rowHeight = [&](int r) {
        if (!pi.variableRowHeight)
            return lineH + 2 * pad;
        int h = lineH;
        for (int k = 0; k < cols.size(); ++k) {
            const QRect br = p.fontMetrics().boundingRect(QRect(0, 0, std::max(1, widths[k] - 2 * pad), 100000),
                                                          Qt::TextWordWrap, cellText(r, cols[k]));
            h = std::max(h, br.height());
        }
        return h + 2 * pad;
    };

    int pageNo = 1;
    int y = 0;
    // Draws the page header, two lines tall and centred, when one is set. Then come the captions
    // on the first page, and on every page when repeatColumnHeaders is set. y is left just below
    // them.
    auto header = [&]() {
        y = 0;
        if (!pi.pageHeader.isEmpty()) {
            p.setFont(headFont);
            p.drawText(QRect(0, 0, area.width(), lineH * 2), Qt::AlignHCenter | Qt::AlignVCenter, pi.pageHeader);
            y += lineH * 2;
        }
        if (pageNo == 1 || pi.repeatColumnHeaders) {
            p.setFont(headFont);
            int x = 0;
            for (int k = 0; k < cols.size(); ++k) {
                const QRect cell(x, y, widths[k], lineH + 2 * pad);
                p.drawRect(cell);
                p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | Qt::AlignLeft, column(cols[k])->caption());
                x += widths[k];
            }
            y += lineH + 2 * pad;
        }
        p.setFont(base);
    };
    // Footer text at the left and the page number at the right, on the page's last line.
    auto footer = [&]() {
        const QRect fr(0, area.height() - lineH, area.width(), lineH);
        p.drawText(fr, Qt::AlignLeft | Qt::AlignVCenter, pi.pageFooter);
        p.drawText(fr, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(pageNo));
    };
    // Rows stop two lines above the page bottom, leaving room for the footer.
    const int bottom = area.height() - lineH * 2;
    header();
    for (int r = 0; r < rowCount(); ++r) {
        const int h = rowHeight(r);
        // A row that does not fit starts a new page, unless the page has no more than four lines
        // used. Then the row is drawn here anyway, so a row too tall for any page does not leave a
        // page with only its header.
        if (y + h > bottom && y > lineH * 4) {
            footer();
            printer->newPage();
            ++pageNo;
            header();
        }
        int x = 0;
        for (int k = 0; k < cols.size(); ++k) {
            GridColumn* c = column(cols[k]);
            QFont f = base;
            f.setBold(c->bold());
            f.setItalic(c->italic());
            f.setUnderline(c->underline());
            p.setFont(f);
            const QRect cell(x, y, widths[k], h);
            if (c->backColor().isValid())
                p.fillRect(cell, c->backColor());
            QString t = cellText(r, cols[k]);
            // Check-box columns print [X] or [ ] from the same truth test the screen uses.
            if (c->checkBox())
                t = GridModel::truthy(cellValue(r, cols[k])) ? QStringLiteral("[X]") : QStringLiteral("[ ]");
            int flags = int(c->alignment()) | Qt::AlignVCenter;
            if (pi.variableRowHeight)
                flags |= Qt::TextWordWrap;
            p.drawText(cell.adjusted(pad, pad, -pad, -pad), flags, t);
            x += widths[k];
        }
        y += h;
    }
    footer();
    p.end();
}

// Opens a modal preview that calls print whenever the dialog asks for pages. An lh::Error from
// print is shown as a message rather than passed on. The zoom starts at previewInitZoom percent,
// at least 10.
void Grid::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&printer, this);
    if (d->printInfo.previewMaximize)
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    // The preview widget is looked up among the dialog's children to set its starting zoom; if it
    // is not found, the dialog keeps its own zoom.
    if (auto* w = dlg.findChild<QPrintPreviewWidget*>()) {
        w->setZoomMode(QPrintPreviewWidget::CustomZoom);
        w->setZoomFactor(std::max(10, d->printInfo.previewInitZoom) / 100.0);
    }
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* pr) {
        try {
            print(pr);
        } catch (const lh::Error& e) {
            lh::MsgBox(e.description(), vbCritical, QString());
        }
    });
    dlg.exec();
}

} // namespace lh
