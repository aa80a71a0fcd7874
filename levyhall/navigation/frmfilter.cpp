/*
 * Presents a query's rows in a read-only grid with a filter bar, lets the clerk narrow, sort,
 * print or export them, and hands back the first field of the chosen row as foundID_. setRS splits
 * the caller's query into a base query and a base filter. The first show runs Load once and then
 * Activate, which builds the columns, fits the width, sets the opening sort and calls ApplyFilter.
 * ApplyFilter joins the base query, the base filter, the filter-bar condition and sortClause_ into
 * a new record source for data1_. Keys and status-panel clicks route to small handlers that change
 * joinOr_, sortClause_ or the filter texts and then call ApplyFilter again. Filter history lives
 * in the program settings, keyed by the host form's name.
 */
#include "levyhall/navigation/frmfilter.h"

#include "levyhall/navigation/filterquery.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/errors.h"
#include "platform/grid/grid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/sheet/sheet.h"
#include "platform/ui/prompter.h"
#include "levyhall/navigation/clogo.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/handlerguard.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The module's one utility object.
BrennaFunctions& bf()
{
    // Every use of the utility object in this file goes through this accessor.
    return NavigatorUtility();
}

// Appended to the caption while a sort runs, and taken off again once ApplyFilter returns.
const QString kSorting = QStringLiteral("    Sorting...");
const QString kBar = QStringLiteral("|");
// At 15 twips per pixel the minimum size comes to 366 x 200 pixels (integer division).
constexpr int kMinWidthTwips = 5500;
constexpr int kMinHeightTwips = 3000;
constexpr int kTwipsPerPixel = 15;
// fitWidth(true) never opens the window narrower than this, even when the columns need less.
constexpr int kOpeningWidth = 640; // pixels, when the columns need less

// Shown in panel 1 while the export walks the rows.
QString exportProgress(double percent)
{
    return QStringLiteral("Exporting Data to Excel....Percent Complete ") + lh::Format(percent, QStringLiteral("##0"))
           + QStringLiteral("%");
}

} // namespace

frmFilter::frmFilter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    lh::OpenWithFirstFocus(this);
    setWindowTitle(title_);
    setSizeGripEnabled(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    data1_.setObjectName(QStringLiteral("Data1"));
    data1_.setReadOnly(true);
    // Parented to the dialog, but deleted explicitly in the destructor so that it goes before
    // data1_.
    grid_ = new lh::Grid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setFilterBar(true);
    grid_->setDataSource(&data1_);
    lay->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSelect_ = new QPushButton(QStringLiteral("Select"), this);
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnSelect_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSelect_);
    buttons->addWidget(btnCancel_);
    lay->addLayout(buttons);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    // Six panels, numbered from 1 through the "panel" property; setPanel and panelText use the
    // same numbering. The "key" property picks the click action in StatusBarPanelClick, and the
    // panels with an empty key do nothing when clicked.
    struct PanelDef { const char* key; const char* text; const char* tip; int stretch; };
    const PanelDef defs[] = {
        {"", "", "", 3},
        {"", "", "", 1},
        {"Compare", "Compare using : 'AND'", "", 0},
        {"Print", "Print  ", "", 0},
        {"Excel", "Excel", "Copy Data to Excel", 0},
        {"", "        ", "", 0},
    };
    int n = 0;
    for (const PanelDef& d : defs) {
        auto* l = new QLabel(QString::fromUtf8(d.text), statusBar_);
        l->setObjectName(QStringLiteral("panel%1").arg(++n));
        l->setProperty("panel", n);
        l->setProperty("key", QString::fromUtf8(d.key));
        l->setToolTip(QString::fromUtf8(d.tip));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Clicks on the labels arrive through eventFilter.
        l->installEventFilter(this);
        statusBar_->addWidget(l, d.stretch);
        panels_.append(l);
    }
    // The fifth panel ("Excel") stays hidden until ShowExcel is set; Activate applies showExcel_
    // again on each show.
    panels_[4]->setVisible(false);
    lay->addWidget(statusBar_);

    // The minimum size also sets the floor that fitWidth measures against.
    setMinimumSize(kMinWidthTwips / kTwipsPerPixel, kMinHeightTwips / kTwipsPerPixel);
    resize(kOpeningWidth, 420);
    lh::OpenWithinScreen(this);

    connect(btnSelect_, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    // While Activate runs, the grid's filter changes do not start a second ApplyFilter; Activate
    // calls ApplyFilter itself at its end.
    connect(grid_, &lh::Grid::filterChange, this, [this] {
        if (!activating_)
            ApplyFilter();
    });
    // A double-click is the same as pressing Select.
    connect(grid_, &lh::Grid::dblClick, this, [this] { btnSelect_Click(); });
    // A header click sorts by that column and reverses the direction on the next click.
    connect(grid_, &lh::Grid::headClick, this, [this](int col) { SortByColumn(col); });
    connect(grid_, &lh::Grid::keyDown, this, [this](QKeyEvent* e, bool* handled) { gridKeyDown(e, handled); });
}

frmFilter::~frmFilter()
{
    // data1_ is a member, so it is destroyed only after this body has run.
    delete grid_;   // before the data source it shows
}

// ---- members ---------------------------------------------------------------------

QString frmFilter::Title() const { return title_; }

// Writing the title loads the form first, as writing DataBase and ShowExcel do, so that a later
// Load cannot undo the written value.
void frmFilter::setTitle(const QString& t)
{
    ensureLoaded();
    title_ = t;
    setWindowTitle(t);
}

// Nothing is read here. The current base filter goes into the split, and both parts are replaced
// by the result, which Activate and ApplyFilter use later.
void frmFilter::setRS(const QString& s)
{
    const FinderQuery q = SplitFinderQuery(s, baseFilter_);
    baseQuery_ = q.baseQuery;
    baseFilter_ = q.baseFilter;
}

// Load has already run, and in mode 1 it clears dataBase_, so a path written now is the one that
// stays.
void frmFilter::setDataBase(const QString& path)
{
    ensureLoaded();
    dataBase_ = path;
    data1_.setDatabaseName(path);
}

void frmFilter::setDataMode(int mode)
{
    // Values outside 0..255 raise an overflow error. Load raises 0 to 1, and only mode 1 reads any
    // data.
    if (mode < 0 || mode > 255)
        throw lh::Error::overflow(QStringLiteral("frmFilter"));
    dataMode_ = mode;
}

void frmFilter::setShowExcel(bool on)
{
    ensureLoaded();
    showExcel_ = on;
    // The width is fitted again so that the panel's text is not cut.
    panels_[4]->setVisible(on);
    fitWidth(false);
}

QString frmFilter::panelText(int panel) const
{
    // Panels are numbered from 1; a number out of range gives an empty text.
    return panel >= 1 && panel <= panels_.size() ? panels_[panel - 1]->text() : QString();
}

// A number out of range is ignored. Each change refits the width, but never to the columns.
void frmFilter::setPanel(int panel, const QString& text)
{
    if (panel >= 1 && panel <= panels_.size()) {
        panels_[panel - 1]->setText(text);
        fitWidth(false);
    }
}

// The window is never narrower than its status panels need, so no panel's
// text is cut; when it opens it is as wide as its columns, within the screen.
void frmFilter::fitWidth(bool toColumns)
{
    // The panels' texts may have changed just now: their room is measured afresh.
    for (QLayout* l : {statusBar_->layout(), layout()}) {
        // Without the invalidate, the minimum sizes would still reflect the old panel texts.
        l->invalidate();
        l->activate();
    }
    // The floor is the largest of 366 pixels, the layout's minimum and the status bar's hint.
    const int least = std::max({kMinWidthTwips / kTwipsPerPixel, layout()->minimumSize().width(),
                                statusBar_->minimumSizeHint().width()});
    setMinimumWidth(least);
    // When toColumns is false the current width is kept, and the window only grows if it is below
    // the floor.
    int want = width();
    if (toColumns) {
        QTableView* v = grid_->view();
        // The room for the columns counts both frame sides, the row header and the vertical scroll
        // bar, plus each visible column.
        int columns = 2 * v->frameWidth() + v->verticalHeader()->sizeHint().width() + v->verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < grid_->columnCount(); ++c)
            if (grid_->column(c)->visible())
                columns += grid_->column(c)->width();
        // For example, columns needing 500 pixels give 640, while 900 pixels give 900, which is
        // then capped at the screen's width.
        want = std::max(kOpeningWidth, columns);
        // The screen's room less the desktop's frame, also before the
        // window has one: its borders stay on the screen.
        if (const QRect room = lh::ScreenRoom(this); room.isValid())
            want = std::min(want, room.width());
    }
    // The floor still wins over the screen cap, so a narrow screen can leave the window wider than
    // the screen.
    want = std::max(want, least);
    if (want == width())
        return;
    resize(want, height());
    // Kept on the screen, frame and all, when it grew past its right edge.
    if (const QRect room = lh::ScreenRoom(this); room.isValid() && geometry().right() > room.right())
        move(pos() + QPoint(std::max(room.left() - geometry().left(), room.right() - geometry().right()), 0));
}

// Grid columns count from 0, while filterField_ is indexed by field number from 1. The offset
// leftOut_ + 1 adds the number of fields left out. For example, with leftOut_ = 1, grid column 0
// reads entry 2. Outside 1..kMaxColumns the result is an empty string.
QString frmFilter::filterFieldOf(int gridCol) const
{
    const int entry = gridCol + leftOut_ + 1;
    return entry >= 1 && entry <= kMaxColumns ? filterField_[size_t(entry)] : QString();
}

// ---- loading and showing ----------------------------------------------------------

void frmFilter::ensureLoaded()
{
    // unload clears loaded_, so a form that is shown again loads again.
    if (!loaded_)
        Load();
}

void frmFilter::Load()
{
    loaded_ = true;
    // A mode below 1 counts as mode 1.
    if (dataMode_ < 1)
        dataMode_ = 1;
    if (dataMode_ == 1) {
        // The program's database; a DataBase written after loading overrides it.
        dataBase_.clear();
        if (ProgramDatabase().isOpen())
            data1_.setConnection(ProgramDatabase());
        // An empty record source is set before the refresh, so no rows are read yet.
        data1_.setRecordSource(lh::db::SqlText());
        try {
            data1_.refresh();
        } catch (const lh::Error&) {
            // No database yet: showing the window reports it.
        }
    }
}

void frmFilter::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events from the window system, such as restoring a minimized window, do not rebuild the
    // list.
    if (e->spontaneous())
        return;
    ensureLoaded();
    Activate();
}

void frmFilter::Activate()
{
    // Activate resets the selection, the sort directions and the history position. It then retries
    // its whole set-up for as long as the clerk answers Retry.
    activating_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cancel leaves foundID_ at 0 because of this reset.
    foundID_ = 0;
    sortDesc_.fill(false);
    historyPos_ = 0;
    panels_[4]->setVisible(showExcel_);
    for (;;) {
        try {
            if (dataMode_ == 1) {
                // When the base filter is empty, the base query is used alone. Otherwise it is
                // joined with " Where ", trailing statement ends are stripped, and FinderText
                // wraps the result.
                data1_.setRecordSource(FinderText(StripStatementEnds(
                    baseFilter_.isEmpty() ? baseQuery_ : baseQuery_ + QStringLiteral(" Where ") + baseFilter_)));
                data1_.refresh();
                const int fields = data1_.hasRecordset() ? data1_.recordset().fieldCount() : 0;
                refreshCount();
                // When the "|"-separated column definitions do not match the query's field count,
                // they are dropped, the columns are built from the fields themselves, and
                // searchField_ goes back to 1.
                if (fields != bf().ItemCount(fieldDefs_, kBar)) {
                    fieldDefs_.clear();
                    searchField_ = 1;
                }
            }
            SetupColumns();
            fitWidth(true);
            const QString caption = windowTitle();
            setWindowTitle(caption + kSorting);
            // The opening sort uses the filter field at entry leftOut_ + 1, capped at kMaxColumns.
            // Without one, it uses the name of the first grid column's field, and without columns
            // there is no sort.
            QString f = filterField_[size_t(std::min(leftOut_ + 1, kMaxColumns))];
            if (f.isEmpty() && grid_->columnCount() > 0)
                f = fieldOfColumn(0).name;
            sortClause_ = f.isEmpty() ? lh::db::SqlText() : FinderSortClause(f, sortDesc_[0]);
            // The flag was reset to false just above, so the opening sort uses the false
            // direction. The flip makes a first header click on column 0 sort the other way.
            sortDesc_[0] = !sortDesc_[0];
            ApplyFilter();
            setWindowTitle(caption);
            break;
        } catch (const lh::Error& e) {
            // The title is restored from title_ because the caption may still carry the
            // "Sorting..." suffix.
            setWindowTitle(title_);
            QApplication::restoreOverrideCursor(); // the clerk answers the box with the normal pointer
            const int b = ShowDataError(e);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (b == lh::vbRetry)
                continue;
            // The cancel is queued, so it runs only after Activate and showEvent have returned.
            if (b == lh::vbAbort)
                QMetaObject::invokeMethod(this, [this] { btnCancel_Click(); }, Qt::QueuedConnection);
            break;
        }
    }
    activating_ = false;
    QApplication::restoreOverrideCursor();
}

lh::db::FieldInfo frmFilter::fieldOfColumn(int gridCol) const
{
    // columnField_ maps a grid column to its field index. An unknown column, or no recordset,
    // gives an empty FieldInfo.
    const int i = fieldIndexOfColumn(gridCol);
    if (i < 0 || !data1_.hasRecordset())
        return {};
    const QList<lh::db::FieldInfo> f = data1_.recordset().fields();
    return i < f.size() ? f.at(i) : lh::db::FieldInfo{};
}

int frmFilter::fieldIndexOfColumn(int gridCol) const
{
    return gridCol >= 0 && gridCol < columnField_.size() ? columnField_.at(gridCol) : -1;
}

void frmFilter::SetupColumns()
{
    int n = 0;
    QList<lh::db::FieldInfo> fields;
    if (dataMode_ == 1) {
        // The record source is read again here, so the columns follow its current fields.
        data1_.refresh();
        if (data1_.hasRecordset()) {
            fields = data1_.recordset().fields();
            n = fields.size();
        }
    }
    grid_->clearColumns();
    columnField_.clear();
    // The same check as in Activate, because SetupColumns also runs alone from ToggleMerge.
    if (n != bf().ItemCount(fieldDefs_, kBar))
        fieldDefs_.clear();
    leftOut_ = 0;
    // With fewer than two fields the grid is left without columns.
    if (n < 2)
        return;
    // Error 9 is raised here. In Activate it reaches ShowDataError, and the clerk can retry or
    // abort.
    if (n > kMaxColumns)
        throw lh::Error(9, QStringLiteral("frmFilter"),
                        QStringLiteral("The query has more than %1 fields.").arg(kMaxColumns));

    using T = lh::db::FieldType;
    QList<FinderColumnDef> defs;
    for (int i = 1; i <= n; ++i) {
        const lh::db::FieldInfo& fi = fields.at(i - 1);
        // What the field itself gives: text, memo and dates left-aligned at
        // their size, numbers right-aligned at 10 characters.
        const bool textLike = fi.type == T::Text || fi.type == T::Memo || fi.type == T::Date;
        // Widths are counted in characters. A text field takes its declared size, or 50 when it
        // has none. A memo takes 50, and dates and numbers take 10.
        const int ownWidth = fi.type == T::Text ? (fi.size > 0 ? fi.size : 50)
                             : fi.type == T::Memo ? 50
                             : fi.type == T::Date ? 10
                                                  : 10;
        FinderColumnDef d;
        if (fieldDefs_.isEmpty()) {
            d.caption = fi.name;
            d.width = ownWidth;
            d.alignment = textLike ? QLatin1Char('L') : QLatin1Char('R');
            d.filterField = fi.name;
        } else {
            // The i-th "|" item defines field i. A missing width falls back to the field's own
            // width. A missing flag set means left alignment, whatever the field's type.
            d = ParseFinderColumn(bf().Item(fieldDefs_, kBar, i));
            if (!d.hasWidth)
                d.width = ownWidth;
            if (!d.hasFlags)
                d.alignment = QLatin1Char('L');
        }
        // Every field fills its entry, including the ones left out of the grid below.
        filterField_[size_t(i)] = d.filterField;
        defs.append(d);
    }

    const QFontMetrics fm(font());
    for (int i = 1; i <= n; ++i) {
        const FinderColumnDef& d = defs.at(i - 1);
        // A width of 0 or less keeps the field out of the grid and adds it to leftOut_.
        if (d.width <= 0) {
            ++leftOut_;
            continue;
        }
        const QString field = fields.at(i - 1).name;
        // The caption is the field's name unless column definitions were given.
        lh::GridColumn* c = grid_->addColumn(field, fieldDefs_.isEmpty() ? field : d.caption);
        c->setFieldIndex(i - 1);   // fields of a join may share a name
        columnField_.append(i - 1);
        // The width in pixels is that of d.width "X" characters in the dialog's font. For example,
        // 10 gives the width of "XXXXXXXXXX".
        c->setWidth(fm.horizontalAdvance(QString(d.width, QLatin1Char('X'))));
        c->setAlignment(d.alignment == QLatin1Char('R')   ? Qt::AlignRight
                        : d.alignment == QLatin1Char('C') ? Qt::AlignHCenter
                                                          : Qt::AlignLeft);
        c->setBold(d.bold);
        c->setItalic(d.italic);
        c->setUnderline(d.underline);
        c->setCheckBox(d.checkBox);
        c->setHold(d.hold);
    }
}

// ---- the filter --------------------------------------------------------------------

lh::db::SqlText frmFilter::dataFieldSql(int gridCol) const
{
    const lh::db::FieldInfo fi = fieldOfColumn(gridCol);
    // A name that more than one field of the query has is written with its table.
    int same = 0;
    if (data1_.hasRecordset())
        for (const lh::db::FieldInfo& f : data1_.recordset().fields())
            same += f.name.compare(fi.name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (same > 1 && !fi.table.isEmpty() && !fi.origin.isEmpty())
        return SqlName(fi.table + QLatin1Char('.') + fi.origin);
    return SqlName(fi.name);
}

lh::db::Sql frmFilter::BuildFilter()
{
    QList<FilterCell> cells;
    // Each grid column gives one cell: its typed text, its SQL field name, its filter field, and
    // the match rule for its field type.
    for (int c = 0; c < grid_->columnCount(); ++c) {
        FilterCell cell;
        cell.entry = grid_->column(c)->filterText();
        cell.dataField = dataFieldSql(c);
        cell.filterField = filterFieldOf(c);
        cell.rule = FilterRuleFor(fieldOfColumn(c).type);
        cells.append(cell);
    }
    const lh::db::Sql condition = BuildFilterCondition(cells, joinOr_);
    // BuildFilterCondition may rewrite an entry. Only the cells whose text changed are written
    // back to the filter bar.
    for (int c = 0; c < cells.size(); ++c)
        if (cells[c].entry != grid_->column(c)->filterText())
            grid_->column(c)->setFilterText(cells[c].entry);
    return condition;
}

void frmFilter::refreshCount()
{
    // Panel 2 shows the row count, which is 0 when there is no recordset.
    const int count = data1_.hasRecordset() ? GetRecordsetCount(data1_.recordset()) : 0;
    setPanel(2, lh::Format(count, QStringLiteral("###,##0")) + QStringLiteral(" Items"));
}

void frmFilter::ApplyFilter()
{
    // Only mode 1 has a record source to filter.
    if (dataMode_ != 1)
        return;
    // The current column is remembered so that the cursor stays in it after the refresh.
    const int col = grid_->col();
    // Any message left by an earlier filter is cleared from panel 1.
    setPanel(1, QString());
    const lh::db::Sql condition = BuildFilter();
    lh::db::Sql source = ComposeRecordSource(baseQuery_, baseFilter_, condition, sortClause_);
    // An ambiguous field gets exactly one retry, over the bare base query, without the base
    // filter, condition or sort.
    bool narrowed = false;
    for (;;) {
        try {
            data1_.setRecordSource(source);
            data1_.refresh();
            break;
        } catch (const lh::Error& e) {
            switch (e.number()) {
            // This case returns before the row and column are restored.
            case lh::db::ErrTooFewParameters: {
                // Was it the sort? Try the same rows unsorted.
                QString message = QStringLiteral("Can not search by that field!");
                // If the same rows load without the sort, the sort was the cause. If they still
                // fail, the search was.
                if (!sortClause_.isEmpty()) {
                    try {
                        data1_.setRecordSource(ComposeRecordSource(baseQuery_, baseFilter_, condition, lh::db::SqlText()));
                        data1_.refresh();
                        message = QStringLiteral("Can't Sort by that field!");
                    } catch (const lh::Error&) {
                    }
                }
                setPanel(1, message);
                refreshCount();
                return;
            }
            // These errors end the loop with no message.
            case lh::db::ErrSyntax:
            case 3138:
            case 91:
                break;   // the grid keeps the rows it showed
            case lh::db::ErrAmbiguousField:
                if (!narrowed) {
                    narrowed = true;
                    // On the retry the clerk's filter and the sort are both dropped.
                    source = lh::db::Sql(FinderText(StripStatementEnds(baseQuery_)));
                    continue;
                }
                break;
            default: {
                // Retry repeats the same source. Abort returns without restoring the position, and
                // any other answer goes on as after a success.
                const int b = ShowDataError(e);
                if (b == lh::vbRetry)
                    continue;
                if (b == lh::vbAbort)
                    return;
                break;
            }
            }
            break;
        }
    }
    // When the new rows have no current row, the first row is selected.
    if (grid_->rowCount() > 0 && grid_->row() < 0)
        grid_->setRow(0);
    if (col >= 0)
        grid_->setCol(col);
    refreshCount();
}

// ---- select and cancel ----------------------------------------------------------------

void frmFilter::btnSelect_Click()
{
    const QVariant bm = grid_->bookmark();
    // Without a current row nothing is picked, and the dialog stays open.
    if (bm.isValid()) {
        bool stop = false;
        // Each step runs through RunDataStep. Only an Abort answer stops the steps after it.
        auto step = [&](const std::function<void()>& f) {
            if (!stop && RunDataStep(f) == lh::vbAbort)
                stop = true;
        };
        step([&] {
            // A clone reads the row, so the grid's own position does not move. The row's first
            // field becomes foundID_.
            lh::db::Recordset rs = data1_.recordset().clone();
            rs.setBookmark(bm);
            foundID_ = rs.value(0);
        });
        step([&] { SaveFilterHistory(); });
        step([&] { baseFilter_.clear(); });
        step([&] { accept(); });
    }
    // History saving and recalling stay off after any Select click, until allowHistory_ is set
    // again.
    allowHistory_ = false;
}

void frmFilter::btnCancel_Click()
{
    unload();
}

// Escape and the window's close button take the same path as Cancel.
void frmFilter::reject()
{
    unload();
}

void frmFilter::unload()
{
    // The base filter is cleared and loaded_ reset, so the next show loads and activates from the
    // start.
    baseFilter_.clear();
    loaded_ = false;
    QDialog::reject();
}

// ---- filter history -----------------------------------------------------------------

void frmFilter::SaveFilterHistory()
{
    if (!allowHistory_)
        return;
    // One history entry holds the filter texts of all the grid columns.
    QStringList texts;
    for (int c = 0; c < grid_->columnCount(); ++c)
        texts << grid_->column(c)->filterText();
    const QString entry = FilterHistoryEntry(texts);
    // An empty entry is not stored.
    if (entry.isEmpty())
        return;
    const lh::SettingAt history = lh::stored::FilterHistory.of(hostFormName_);
    const QString old = lh::GetSetting(lh::stored::Program, history);
    const QString now = FilterHistoryAdd(old, entry);
    // The setting is written only when adding the entry changed the stored value.
    if (now != old)
        lh::SaveSetting(lh::stored::Program, history, now);
}

void frmFilter::RecallFilterHistory(int step)
{
    if (!allowHistory_)
        return;
    const QString value = lh::GetSetting(lh::stored::Program, lh::stored::FilterHistory.of(hostFormName_));
    // F9 steps by +1 and F10 by -1. FilterHistoryStep places the new position among the stored
    // entries, counted by kFilterSep.
    historyPos_ = FilterHistoryStep(historyPos_, step, bf().ItemCount(value, kFilterSep));
    const QString entry = bf().Item(value, kFilterSep, historyPos_);
    // The entry is split into exactly one text per grid column, and each text goes into its
    // column's filter cell.
    const QStringList texts = FilterHistoryTexts(entry, grid_->columnCount());
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->column(c)->setFilterText(texts.at(c));
    ApplyFilter();
}

// ---- keys, sort, panels ----------------------------------------------------------------

void frmFilter::SortByColumn(int col)
{
    // Column numbers outside the checked range are ignored.
    if (col < 0 || col > kMaxColumns)
        return;
    const QString caption = windowTitle();
    setWindowTitle(caption + kSorting);
    // The column's filter field is used when it has one, and its field name otherwise.
    QString f = filterFieldOf(col);
    if (f.isEmpty())
        f = fieldOfColumn(col).name;
    // Each column keeps its own direction in sortDesc_. The current one is used and then flipped,
    // so repeated clicks alternate.
    sortClause_ = FinderSortClause(f, sortDesc_[size_t(col)]);
    sortDesc_[size_t(col)] = !sortDesc_[size_t(col)];
    ApplyFilter();
    setWindowTitle(caption);
}

void frmFilter::ToggleCompare()
{
    // Panel 3 shows the operator now in use, and the filter is applied again with it.
    joinOr_ = !joinOr_;
    setPanel(3, QStringLiteral("Compare using: ") + (joinOr_ ? QStringLiteral("'OR'") : QStringLiteral("'AND'")));
    ApplyFilter();
}

void frmFilter::ClearFilterBar()
{
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->column(c)->setFilterText(QString());
    ApplyFilter();
}

void frmFilter::ToggleMerge()
{
    // Column 0's merge flag stands for the whole grid. When it is set, SetupColumns rebuilds the
    // columns, which drops the merge and the background colour. Otherwise every column is merged
    // and given a pale yellow background.
    if (grid_->columnCount() > 0 && grid_->column(0)->merge()) {
        SetupColumns();
        return;
    }
    for (int c = 0; c < grid_->columnCount(); ++c) {
        grid_->column(c)->setMerge(true);
        grid_->column(c)->setBackColor(QColor(255, 255, 192));
    }
}

void frmFilter::ShowHelp()
{
    QStringList lines{QStringLiteral(" Alt+S - Sort by the current Column."),
                      QStringLiteral("   ESC - Exit this screen w/o making a selection."),
                      QStringLiteral("   F6  - Toggo Merge Cells."),
                      QStringLiteral("   F7  - Toggo between AND & OR Compare operators."),
                      QStringLiteral("   F8  - Clear contents of filter bar.")};
    // F9 and F10 appear in the help only while history is allowed, as RecallFilterHistory does
    // nothing otherwise.
    if (allowHistory_)
        lines << QStringLiteral("   F9  - Last Filter.") << QStringLiteral("   F10  - Prev. Filter.");
    lines << QStringLiteral("   F11 - Toggo Full Screen");
    lh::MsgBox(lines.join(QLatin1Char('\r')), lh::vbInformation, QStringLiteral("Help"));
}

void frmFilter::gridKeyDown(QKeyEvent* e, bool* handled)
{
    *handled = true;
    RunHandler(this, QStringLiteral("Grid_KeyDown"), [&] {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnSelect_Click();
            return;
        case Qt::Key_S:
            // Only Alt on its own makes S sort; S with other modifiers goes on to the grid.
            if (e->modifiers() == Qt::AltModifier) {
                // Without a current column, the sort uses column 0.
                SortByColumn(grid_->col() >= 0 ? grid_->col() : 0);
                return;
            }
            break;
        case Qt::Key_F1: ShowHelp(); return;
        case Qt::Key_F6: ToggleMerge(); return;
        case Qt::Key_F7: ToggleCompare(); return;
        case Qt::Key_F8: ClearFilterBar(); return;
        case Qt::Key_F9: RecallFilterHistory(+1); return;
        case Qt::Key_F10: RecallFilterHistory(-1); return;
        case Qt::Key_F11:
            // F11 switches between maximized and normal and keeps the other window-state flags.
            setWindowState(isMaximized() ? (windowState() & ~Qt::WindowMaximized) : (windowState() | Qt::WindowMaximized));
            return;
        default:
            break;
        }
        *handled = false;
    });
}

void frmFilter::StatusBarPanelClick(const QString& key)
{
    RunHandler(this, QStringLiteral("StatusBar1_PanelClick"), [&] {
        // The key is compared in upper case. The panels with an empty key match no branch.
        const QString k = key.toUpper();
        if (k == QLatin1String("COMPARE"))
            ToggleCompare();
        else if (k == QLatin1String("PRINT"))
            PrintGrid();
        else if (k == QLatin1String("EXCEL"))
            ExportToSpreadsheet();
    });
}

bool frmFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release on any of the panels is consumed after its click action has run.
        if (auto* l = qobject_cast<QLabel*>(watched); l && panels_.contains(l)) {
            StatusBarPanelClick(l->property("key").toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFilter::resizeEvent(QResizeEvent* e)
{
    // The minimum size (5500 x 3000 twips) keeps the window from shrinking further.
    QDialog::resizeEvent(e);
}

// ---- printing --------------------------------------------------------------------

void frmFilter::PreparePrint()
{
    // A cancelled title box leaves the page header empty.
    const auto title = lh::prompter().inputBox(QStringLiteral("Please enter a title for the print out below"),
                                               QStringLiteral("Title:"), windowTitle());
    lh::GridPrintInfo& pi = grid_->printInfo();
    pi.pageHeader = title.value_or(QString());
    pi.pageFooter = QStringLiteral("Printed: ") + lh::Format(lh::appClock().now(), lh::formats::PrintedOn);
    pi.previewMaximize = true;
    pi.previewInitZoom = 100;
    pi.repeatColumnHeaders = true;
    pi.marginLeft = pi.marginTop = pi.marginRight = pi.marginBottom = 360;
    pi.variableRowHeight = true;
    pi.previewAllowFileOps = true;
}

void frmFilter::PrintGrid()
{
    PreparePrint();
    grid_->printPreview();
}

// ---- spreadsheet export ------------------------------------------------------------

void frmFilter::ExportToSpreadsheet()
{
    // Without a recordset there is nothing to export.
    if (!data1_.hasRecordset())
        return;
    // The sheet name is cut to the workbook's name limit, and the offered file name is built from
    // it.
    const QString sheetName = (QStringLiteral("Data From ") + lh::defaultTitle()).left(lh::sheet::kMaxSheetNameLength);
    lh::FileDialogRequest req;
    req.kind = lh::FileDialogKind::Save;
    req.title = QStringLiteral("Copy Data to Excel");
    req.initialDir = QDir::homePath();
    req.fileName = sheetName + QStringLiteral(".xlsx");
    req.filters = {QStringLiteral("Excel Workbook (*.xlsx)")};
    req.defaultSuffix = QStringLiteral("xlsx");
    const lh::FileDialogAnswer answer = lh::prompter().fileDialog(req);
    // A cancelled dialog or an empty path ends the export.
    if (!answer.accepted || answer.files.isEmpty() || answer.files.first().isEmpty())
        return;
    QString path = answer.files.first();
    // The suffix is added when the clerk typed a name without it.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");

    lh::sheet::Workbook wb;
    lh::sheet::Worksheet* ws = wb.addWorksheet(sheetName);

    // Header row: the visible columns, numbered from 1.
    using T = lh::db::FieldType;
    QList<int> cols;
    for (int c = 0; c < grid_->columnCount(); ++c) {
        if (!grid_->column(c)->visible())
            continue;
        cols.append(c);
        const int x = cols.size();
        // The leading apostrophe makes each caption go in as text.
        ws->setValue(1, x, QStringLiteral("'") + grid_->column(c)->caption());
        const T type = fieldOfColumn(c).type;
        // Rows 2 to 25000 of text and memo columns are formatted as text, and those of date
        // columns take the date format.
        if (type == T::Text || type == T::Memo)
            ws->setNumberFormat(2, 25000, x, QStringLiteral("Text"));
        else if (type == T::Date)
            ws->setNumberFormat(2, 25000, x, lh::formats::Date);
    }
    // With no visible columns the header colour still covers column 1.
    const int lastCol = std::max<int>(1, cols.size());
    ws->setInteriorColor(1, 1, 1, lastCol, QColor(0, 255, 0));

    // A clone is walked, so the grid's current row stays where it was.
    lh::db::Recordset clone = data1_.recordset().clone();
    int row = 1;
    // row starts at 1, so the first data row is row 2. Even rows are grey and odd rows yellow.
    auto writeRow = [&] {
        ++row;
        for (int k = 0; k < cols.size(); ++k)
            ws->setValue(row, k + 1, clone.value(fieldIndexOfColumn(cols[k])));
        ws->setInteriorColor(row, 1, row, lastCol, bf().IsEven(row) ? QColor(210, 210, 210) : QColor(247, 253, 170));
    };
    const QVariantList selected = grid_->selectedBookmarks();
    // Without a selection every row is written. Otherwise only the selected rows are written, in
    // the order of the selection.
    if (selected.isEmpty()) {
        if (!clone.isEmpty()) {
            clone.moveLast();
            clone.moveFirst();
            while (!clone.eof()) {
                setPanel(1, exportProgress(clone.percentPosition()));
                writeRow();
                clone.moveNext();
            }
        }
    } else {
        for (int i = 0; i < selected.size(); ++i) {
            clone.setBookmark(selected.at(i));
            // Progress is the share of rows already written. For example, the third of four
            // selected rows shows 50.
            setPanel(1, exportProgress(double(i) / selected.size() * 100));
            writeRow();
        }
    }
    // The auto-filter spans the header and every row written.
    ws->setAutoFilter(1, 1, row, lastCol);
    ws->autoFitColumns();
    try {
        wb.saveAs(path);
    } catch (...) {
        // The panel is cleared before the error is rethrown, so no progress text stays behind.
        setPanel(1, QString()); // no progress left standing; the handler guard reports it
        throw;
    }
    // Panel 1 shows 100 only after the save has succeeded.
    setPanel(1, exportProgress(100));
}
