/*
 * Edits a lookup list held in one table as lines of a grid bound to a data source, inside a modal
 * dialog that stays loaded between showings. The constructor wires the grid's events to flags
 * (adding_, editing_, savePending_) and to DataListRules, which decides saves, deletes and
 * searches. After the grid writes a line, savePending_ is set, and the 25 ms timer's followUpSave
 * re-reads the list, marks new rows and places the cursor. Keys reach handleKey both from the
 * grid's keyDown signal and from a filter on the live cell editor. showEvent runs Form_Load on the
 * first showing only, then Form_Activate on every showing; Form_Activate re-reads the list and
 * resizes the window to column 1.
 */
#include "levyhall/navigation/frmdatalist.h"

#include "levyhall/shell/rules/datahelpers.h"
#include "platform/db/datasource.h"
#include "platform/db/errors.h"
#include "platform/db/shownrow.h"
#include "platform/grid/grid.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"
#include "platform/ui/twips.h"
#include "toolvane/formsutil.h"
#include "toolvane/handlerguard.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMainWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kGridExtraTwips = 1000;  // the grid beyond column 1
constexpr int kFormExtraTwips = 135;   // the window beyond the grid
constexpr int kMinHeightTwips = 2000;

// The list's writes of the shared file (RunDataStep): a line written (and
// the new lines' marker after it), a line deleted.
const WriteAction kSaveLine("frmDataList/SaveLine", "saving the list's line");
const WriteAction kDeleteLine("frmDataList/DeleteLine", "deleting the list's line");

// True only when the key's text is exactly one character from a to z, so digits, accented letters
// and multi-character texts are never upper-cased by handleKey.
bool isLowerLetter(const QKeyEvent* e)
{
    const QString t = e->text();
    return t.size() == 1 && t.at(0) >= QLatin1Char('a') && t.at(0) <= QLatin1Char('z');
}

} // namespace

frmDataList::frmDataList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDataList"));
    setWindowTitle(QStringLiteral("Data List"));

    // The data source is a child of the dialog and lives as long as it does; the grid is bound to
    // it below.
    Data1 = new lh::db::DataSource(this);
    Data1->setObjectName(QStringLiteral("Data1"));

    grdDataList = new lh::Grid(this);
    grdDataList->setObjectName(QStringLiteral("grdDataList"));
    grdDataList->setColumnHeaders(true);
    grdDataList->setMultiSelect(false);
    grdDataList->setAllowUpdate(true);
    grdDataList->setAllowAddNew(true);
    grdDataList->setAllowDelete(true);
    grdDataList->addColumn(QStringLiteral("ID"), QStringLiteral("ID"));
    grdDataList->addColumn(QString(), QStringLiteral("Type"));
    grdDataList->setDataSource(Data1);
    // A line write is labelled kSaveLine and any other kind kDeleteLine; the grid is told the
    // write succeeded only when RunDataStep answers vbOK.
    grdDataList->setWriter([](lh::Grid::WriteKind kind, const std::function<void()>& write) {
        return RunDataStep(kind == lh::Grid::WriteKind::Line ? kSaveLine : kDeleteLine, write, nullptr, DataErrors::PassOn) ==
               lh::vbOK;
    });
    // Cell editors are children of the view's viewport: watch them as they come.
    grdDataList->view()->viewport()->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 1 carries the count text written by showCount.
    tv::addStatusPanel(StatusBar1, 1);
    // Panel 2 is the clickable search icon; eventFilter turns a mouse release on it into
    // searchList.
    searchPanel_ = tv::addStatusPanel(StatusBar1, 2);
    searchPanel_->setObjectName(QStringLiteral("SearchPanel"));
    searchPanel_->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    searchPanel_->setToolTip(QStringLiteral("Click here to perform a Search thru the List"));
    searchPanel_->setCursor(Qt::PointingHandCursor);
    searchPanel_->installEventFilter(this);
    tv::addStatusPanel(StatusBar1, 3, QStringLiteral("CAPS"));
    tv::addStatusPanel(StatusBar1, 4, QStringLiteral("NUM"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(grdDataList, 1);
    lay->addWidget(StatusBar1);
    // Only the height has a floor here; Form_Activate fixes the width on every activation.
    setMinimumHeight(lh::twipsToPixels(kMinHeightTwips));
    resize(360, 400);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Once started in Form_Load, the timer fires every 25 ms; followUpSave returns at once unless
    // afterUpdate has set savePending_, so the follow-up runs shortly after each written line.
    Timer1->setInterval(25);
    connect(Timer1, &QTimer::timeout, this, &frmDataList::followUpSave);

    // The count in panel 1 is rewritten whenever the record moves, the list is re-read, or a row
    // is added or deleted.
    connect(Data1, &lh::db::DataSource::currentChanged, this, &frmDataList::showCount);
    connect(Data1, &lh::db::DataSource::refreshed, this, &frmDataList::showCount);
    connect(Data1, &lh::db::DataSource::rowAdded, this, &frmDataList::showCount);
    connect(Data1, &lh::db::DataSource::rowDeleted, this, &frmDataList::showCount);

    // adding_ is set as a new line begins; beforeUpdate clears it once that line is saved or
    // refused.
    connect(grdDataList, &lh::Grid::beforeInsert, this, [this](bool*) { adding_ = true; });
    connect(grdDataList, &lh::Grid::beforeColEdit, this, [this](int col, bool* cancel) {
        if (col == 0) { // the identifier is the engine's
            *cancel = true;
            return;
        }
        editing_ = true;
        // The edited row is recorded because a line is usually saved by moving off it, for example
        // by Enter's Down key, and grid row() then already points at the next line; beforeUpdate
        // reads the ID from this row.
        editRow_ = grdDataList->row();
    });
    connect(grdDataList, &lh::Grid::beforeUpdate, this, &frmDataList::beforeUpdate);
    connect(grdDataList, &lh::Grid::afterUpdate, this, [this] {
        // Only flags the save; the re-read and marker update wait for the timer, after the grid
        // has finished its own update.
        savePending_ = true;
        editing_ = false;
    });
    connect(grdDataList, &lh::Grid::beforeDelete, this, &frmDataList::beforeDelete);
    // A line changed or deleted at another workstation since it was shown:
    // nothing written, said plainly, and the list as stored shown.
    connect(grdDataList, &lh::Grid::error, this, [this](int number, const QString&, bool* show) {
        if (number != lh::db::ErrChangedElsewhere && number != lh::db::ErrRecordDeleted)
            return;
        *show = false;
        // The item name is lower-cased for the message, or "entry" when the setup has none.
        const QString item = rules_.setup.ItemName.isEmpty() ? QStringLiteral("entry") : rules_.setup.ItemName.toLower();
        lh::MsgBox(number == lh::db::ErrChangedElsewhere ? lh::db::ChangedElsewhereText(item) : lh::db::DeletedElsewhereText(item),
                   lh::vbExclamation, rules_.setup.Title);
        // Deferred with a zero delay so the line is cancelled and the list re-read only after the
        // grid has returned from reporting its error.
        QTimer::singleShot(0, this, [this] {
            grdDataList->cancelLine();
            editing_ = false;
            RunHandler(this, QStringLiteral("RefreshData"), [this] { RefreshData(); });
        });
    });
    connect(grdDataList, &lh::Grid::keyDown, this, &frmDataList::gridKeyDown);
    connect(grdDataList, &lh::Grid::rowColChange, this, [this](int, int) {
        // The data source follows the grid's line.
        const int r = grdDataList->row();
        // Row rowCount() is the empty new line, which has no record, so any row outside
        // 0..rowCount()-1 leaves the recordset where it is.
        if (!Data1->hasRecordset() || r < 0 || r >= grdDataList->rowCount())
            return;
        // A failed move is swallowed, and the recordset keeps its previous position.
        try {
            if (Data1->recordset().absolutePosition() != r)
                Data1->recordset().setAbsolutePosition(r);
        } catch (const lh::Error&) {
        }
    });
}

frmDataList::~frmDataList() = default;

void frmDataList::setAutoFieldValue(const QString& v)
{
    DataListRules::ParseMarkerLiteral(v); // raises for anything but a plain literal
    rules_.setup.AutoFieldValue = v;
}

void frmDataList::applySetup(const DataListSetup& setup)
{
    // An empty marker value is checked as Null; the whole setup replaces the old one only after
    // the check passes, so a bad literal leaves the previous setup in place.
    DataListRules::ParseMarkerLiteral(setup.AutoFieldValue.isEmpty() ? QStringLiteral("Null") : setup.AutoFieldValue);
    rules_.setup = setup;
}

// ---- load, activation, list ---------------------------------------------------------

void frmDataList::RefreshData()
{
    if (rules_.setup.Table.isEmpty())
        return;
    // Both the rules (duplicate checks, reference counts, marker update) and the data source are
    // pointed at the program database, and the record source is rebuilt from the current setup, so
    // a changed setup takes effect on the next refresh.
    rules_.setConnection(ProgramDatabase());
    Data1->setConnection(ProgramDatabase());
    Data1->setRecordSource(rules_.RecordSource());
    Data1->refresh();
}

void frmDataList::Form_Load()
{
    // Set first, so showEvent runs Form_Load only once for the life of the window.
    loaded_ = true;
    RunHandler(this, QStringLiteral("Form_Load"), [this] { SetDataControls(this); });
    tv::CenterForm(this);
    // RefreshData runs at every activation, which follows at once.
    Timer1->start();
}

void frmDataList::Form_Activate()
{
    setWindowTitle(rules_.setup.Title);
    // Clears the loading text that ShowProductLines put in panel 1 of the main menu's status bar.
    if (auto* menu = qobject_cast<QMainWindow*>(tv::FindLoadedForm(QStringLiteral("frmMenu"))))
        tv::setStatusPanelText(menu->statusBar(), 1, QString());
    // A line typed and not yet written stays: the list is read again once
    // it is written or given up.
    if (grdDataList->lineChanged())
        return;
    // A line typed but not yet written returns before this point, so the flag is cleared only when
    // the list is about to be re-read.
    editing_ = false;
    RunHandler(this, QStringLiteral("RefreshData"), [this] { RefreshData(); });

    // Column 1 shows the record source's second field, as wide as its size.
    QString field;
    int size = 0;
    if (Data1->hasRecordset()) {
        const QList<lh::db::FieldInfo> fields = Data1->recordset().fields();
        if (fields.size() > 1) {
            field = fields.at(1).name;
            size = fields.at(1).size;
        }
    }
    lh::GridColumn* col1 = grdDataList->column(1);
    col1->setDataField(field);
    grdDataList->setDataWidth(1, size);
    // The column is as wide as the field's size plus one character, with a floor of 10; a field of
    // size 4 gives 11 X's and one of size 30 gives 31. With no second field, size stays 0 and the
    // width is 11 X's.
    const int charWidth = fontMetrics().horizontalAdvance(QString(qMax(size, 10) + 1, QLatin1Char('X')));
    col1->setWidth(charWidth);
    // Column 0 and the row header share a fixed 1000 twips, so the grid is column 1 plus that
    // amount.
    grdDataList->column(0)->setWidth(lh::twipsToPixels(kGridExtraTwips) - grdDataList->view()->verticalHeader()->width());
    const int gridWidth = charWidth + lh::twipsToPixels(kGridExtraTwips);
    const int formWidth = gridWidth + lh::twipsToPixels(kFormExtraTwips) +
                          grdDataList->view()->verticalScrollBar()->sizeHint().width();
    // Equal minimum and maximum widths fix the window's width to the grid, the window margin and
    // the vertical scroll bar; only the height can be changed by the user.
    setMinimumWidth(formWidth);
    setMaximumWidth(formWidth);
    resize(formWidth, height());
    showCount();
    // Ends the busy pointer that ShowProductLines turns on before showing the window.
    tv::MouseNormal();
}

void frmDataList::showEvent(QShowEvent* e)
{
    // On the first showing, Form_Load runs before Form_Activate, which starts the timer and
    // centres the form before the list is read.
    QDialog::showEvent(e);
    if (!loaded_)
        Form_Load();
    Form_Activate();
}

void frmDataList::showCount()
{
    // Without a recordset the count is 0; CountText uses the singular item name only for 1.
    const int n = Data1->hasRecordset() ? GetRecordsetCount(Data1->recordset()) : 0;
    tv::setStatusPanelText(StatusBar1, 1, rules_.CountText(n));
}

// ---- saving a line -----------------------------------------------------------------------

QVariant frmDataList::currentId() const
{
    const int r = grdDataList->row();
    // The empty new line sits at index rowCount() and has no ID, so it yields Null, as does no
    // current row (-1).
    if (r < 0 || r >= grdDataList->rowCount())
        return lh::Null();
    return grdDataList->cellValue(r, 0);
}

void frmDataList::beforeUpdate(bool* cancel)
{
    const bool ended = RunHandler(this, QStringLiteral("grdDataList_BeforeUpdate"), [&] {
        // A new line is at index rowCount() and has no ID yet (Null); an existing line is the one
        // recorded by beforeColEdit, and its ID is read from column 0.
        const bool isNew = grdDataList->addingNewLine();
        const int row = isNew ? grdDataList->rowCount() : editRow_;
        const QVariant id = isNew ? QVariant(lh::Null()) : grdDataList->cellValue(row, 0);
        grdDataList->setCol(1);
        const QString typed = grdDataList->cellText(row, 1);
        QString text = typed;
        // CheckSave may rewrite text (double quotes become single), asks for any confirmation, and
        // returns what to do with the line.
        const DataListRules::SaveCheck check = rules_.CheckSave(text, id, isNew);
        if (text != typed) {
            // The cell takes the text with its double quotes made single.
            QAbstractItemModel* m = grdDataList->view()->model();
            m->setData(m->index(row, 1), text);
        }
        // For an existing line that was saved or declined, the ID is remembered so followUpSave
        // treats it as a change and leaves the cursor where it is.
        if (!isNew && (check == DataListRules::SaveCheck::Save || check == DataListRules::SaveCheck::Declined))
            rememberedId_ = id;
        switch (check) {
        case DataListRules::SaveCheck::Save:
            if (isNew) {
                adding_ = false;
                // Zero is the marker followUpSave reads as "a new line was saved".
                rememberedId_ = 0; // the follow-up puts the grid on the next new line
            }
            break;
        case DataListRules::SaveCheck::Declined:
            *cancel = true; // the line keeps what was typed
            break;
        case DataListRules::SaveCheck::Blank:
        case DataListRules::SaveCheck::Duplicate:
            adding_ = false;
            *cancel = true;
            editing_ = false;
            grdDataList->cancelLine(); // the refused edits are discarded
            break;
        }
    });
    // If the handler failed (RunHandler returned false), the update is cancelled so nothing is
    // written.
    if (!ended)
        *cancel = true;
}

void frmDataList::followUpSave()
{
    if (!savePending_)
        return;
    savePending_ = false;
    try {
        if (Data1->hasRecordset()) {
            // The first re-read brings in the written line with its engine-given ID before new
            // rows are marked; a second re-read follows only when MarkNewRows reports that it ran
            // its update.
            Data1->recordset().requery();
            bool marked = false;
            RunDataStep(kSaveLine, [&] { marked = rules_.MarkNewRows(); }, nullptr, DataErrors::PassOn);
            if (marked)
                Data1->recordset().requery();
        }
    } catch (const lh::Error&) {
        // The list stays as it was read last.
    }
    // Zero or Null means a new line was just saved (see beforeUpdate); the grid then moves to the
    // empty new line, index rowCount(), column 1. Any other value was an edited line: it is reset
    // to 0 and the cursor stays.
    if (rememberedId_.toLongLong() == 0 || lh::IsNull(rememberedId_)) {
        // A new line was saved: stand on the empty new line for the next one.
        try {
            if (Data1->hasRecordset() && !Data1->recordset().isEmpty())
                Data1->recordset().moveLast();
        } catch (const lh::Error&) {
        }
        grdDataList->setRow(grdDataList->rowCount());
        grdDataList->setCol(1);
    } else {
        rememberedId_ = 0;
    }
    showCount();
}

// ---- deleting ---------------------------------------------------------------------------------

void frmDataList::beforeDelete(bool* cancel)
{
    bool keep = false;
    // Cancelled when the handler fails or when rules_.BeforeDelete answers false; keep is the
    // inverse of that answer.
    if (!RunHandler(this, QStringLiteral("grdDataList_BeforeDelete"), [&] { keep = !rules_.BeforeDelete(currentId()); })
        || keep)
        *cancel = true;
}

void frmDataList::deleteWithCtrl()
{
    // Does nothing on an empty grid, or when the reference check refuses or cannot be made.
    if (grdDataList->rowCount() < 1 || !rules_.CanDelete(currentId()))
        return;
    grdDataList->deleteCurrentRow();
}

// ---- searching ---------------------------------------------------------------------------------

void frmDataList::followList()
{
    // Moves the grid only when the recordset is on a record (neither BOF nor EOF), to the position
    // at which the rules left it by bookmark.
    if (Data1->hasRecordset() && !Data1->recordset().eof() && !Data1->recordset().bof())
        grdDataList->setRow(Data1->recordset().absolutePosition());
}

void frmDataList::searchList()
{
    // Without a recordset there is nothing to search, and no prompt is shown.
    if (!Data1->hasRecordset())
        return;
    RunHandler(this, QStringLiteral("SearchList"), [this] {
        if (rules_.SearchList(Data1->recordset()))
            followList();
    });
}

void frmDataList::findNextInList()
{
    if (!Data1->hasRecordset())
        return;
    RunHandler(this, QStringLiteral("FindNextInList"), [this] {
        // NoMatch beeps. Moved follows the list, and so does Searched: a fresh search that found
        // nothing leaves the recordset where it was, and the grid row is just set again.
        switch (rules_.FindNextInList(Data1->recordset())) {
        case DataListRules::FindNext::NoMatch:
            QApplication::beep();
            break;
        default:
            followList();
            break;
        }
    });
}

// ---- keys --------------------------------------------------------------------------------------

void frmDataList::gridKeyDown(QKeyEvent* e, bool* handled)
{
    // Keys typed in the filter bar (there is none here) are left alone.
    if (QApplication::focusWidget() && QApplication::focusWidget() != grdDataList->view() &&
        !grdDataList->view()->isAncestorOf(QApplication::focusWidget()))
        return;
    bool taken = true; // a key whose handling failed goes no further
    RunHandler(this, QStringLiteral("grdDataList_KeyDown"), [&] { taken = handleKey(e, grdDataList->view(), false); });
    *handled = taken;
}

bool frmDataList::handleKey(QKeyEvent* e, QWidget* target, bool inEditor)
{
    const int key = e->key();
    // Only Ctrl on its own counts; Ctrl+Shift+Delete falls through to the other checks.
    if (key == Qt::Key_Delete && e->modifiers() == Qt::ControlModifier) {
        deleteWithCtrl();
        return true;
    }
    if (key == Qt::Key_F3) {
        if (e->modifiers() & Qt::ShiftModifier)
            findNextInList();
        else
            searchList();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        enterKey();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Returning false lets the grid or editor handle Escape; Escape hides the window only when
        // no cell is being edited.
        if (inEditor || editing_) {
            // The grid cancels the cell edit itself.
            editing_ = false;
            return false;
        }
        hide();
        return true;
    }
    if (rules_.setup.ForceUppercase && isLowerLetter(e)) {
        // Qt's key code for a letter is the same in either case, so only the text is upper-cased.
        // When the target is the cell editor, this event passes through eventFilter again; "A" is
        // not a lower-case letter, so handleKey returns false and the editor receives it. Typing a
        // delivers A.
        QKeyEvent upper(e->type(), key, e->modifiers(), e->text().toUpper(), e->isAutoRepeat(), ushort(e->count()));
        QCoreApplication::sendEvent(target, &upper);
        return true;
    }
    return false;
}

void frmDataList::enterKey()
{
    // Finish the cell, then move down a line, which saves the line.
    QTableView* view = grdDataList->view();
    // A live editor is first made to hand its text to the model and close, so the Down key below
    // moves between lines rather than acting inside the editor.
    if (cellEditor_) {
        // As the editor's own delegate tells the view when an edit ends.
        QWidget* ed = cellEditor_;
        if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex())) {
            emit delegate->commitData(ed);
            emit delegate->closeEditor(ed, QAbstractItemDelegate::NoHint);
        }
    }
    const int before = grdDataList->row();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Moving down leaves the line, and the grid saves it; beforeUpdate and afterUpdate run from
    // this move.
    QCoreApplication::sendEvent(view, &down);
    // On the last line there is no line below: save it where it stands.
    if (grdDataList->lineChanged() && grdDataList->row() == before)
        grdDataList->commitLine();
}

bool frmDataList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchPanel_ && event->type() == QEvent::MouseButtonRelease) {
        searchList();
        return true;
    }
    // A cell editor is known once it is fully made: it is polished as it is shown.
    if (watched == grdDataList->view()->viewport() && event->type() == QEvent::ChildPolished) {
        // ChildPolished on the viewport is used because the editor is complete only when it is
        // polished, as it is shown.
        auto* child = static_cast<QChildEvent*>(event)->child();
        // Each new editor is filtered once; cellEditor_ is a QPointer, so it becomes null when the
        // editor is destroyed.
        if (auto* ed = qobject_cast<QLineEdit*>(child); ed && ed != cellEditor_) {
            cellEditor_ = ed;
            ed->installEventFilter(this);
        }
    }
    if (watched == cellEditor_ && event->type() == QEvent::KeyPress) {
        // Keys in the editor get the same handling as keys in the view, with inEditor set, so
        // Escape always goes to the editor.
        bool taken = true; // a key whose handling failed goes no further
        RunHandler(this, QStringLiteral("grdDataList_KeyDown"),
                   [&] { taken = handleKey(static_cast<QKeyEvent*>(event), cellEditor_, true); });
        return taken;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the program's instance and the product-line set-up ----------------------------------------

frmDataList& DataList()
{
    // Created without a parent on first use; if the window is ever destroyed, the QPointer becomes
    // null and the next call creates a fresh one with an empty setup.
    static QPointer<frmDataList> form;
    if (!form)
        form = new frmDataList;
    return *form;
}

void ShowProductLines()
{
    if (auto* menu = qobject_cast<QMainWindow*>(tv::FindLoadedForm(QStringLiteral("frmMenu"))))
        tv::setStatusPanelText(menu->statusBar(), 1, QStringLiteral("Loading Product Lines Screen...."));
    tv::MouseBusy();
    frmDataList& f = DataList();
    f.applySetup(ProductLinesSetup());
    // exec() returns when Escape hides the window; the instance and its search state are kept for
    // the next call.
    f.exec();
}
