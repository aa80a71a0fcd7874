/*
 * The memo dialog's text box (gw::MemoEdit), the memo dialog (frmMemo) and the font chooser it
 * opens (frmChooseFont). Text enters and leaves the box through toBox and fromBox, so callers and
 * the clipboard see CR LF while the box works in LF. The status panels are refreshed after every
 * key the box handles and again by a 100 ms timer, which also switches Copy and Cut on or off. The
 * constructor loads the remembered font and window place; saveOnClose writes them back once per
 * showing, guarded by closing_. A single chooser per thread is primed with the memo's font before
 * each exec and read back unless Canceled is set.
 */
#include "controls/gridwell/frmmemo.h"

#include "controls/gridwell/gridwelllib.h"
#include "platform/settings/keptsettings.h"
#include "platform/ui/twips.h"
#include "platform/runtime/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// These names serve both as the windows' object names and as the object part of every error
// location below.
const char* const kMemo = "frmMemo";
const char* const kChooser = "frmChooseFont";

// For example, memoLoc("Sub", "CalcCursorPos") gives the text "Sub 'CalcCursorPos' of Form
// 'frmMemo'".
QString memoLoc(const char* kind, const char* proc) { return gw::location(kind, proc, "Form", kMemo); }
QString chooserLoc(const char* kind, const char* proc) { return gw::location(kind, proc, "Form", kChooser); }

// Memo values keep CR LF line breaks; the box works with LF.
QString toBox(QString text)
{
    // For example, "a\r\nb" becomes "a\nb"; a lone CR is left in place.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString fromBox(QString text)
{
    // Every LF becomes CR LF, so "a\nb" becomes "a\r\nb". The box's plain text uses LF only, so no
    // CR is doubled.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// A text file's content: UTF-8 when it is valid UTF-8, else Latin-1.
QString readTextFile(const QString& path)
{
    QFile f(path);
    // Callers catch this exception and report it under their own location.
    if (!f.open(QIODevice::ReadOnly))
        throw lh::Error::fileNotFound(QStringLiteral("frmMemo"));
    const QByteArray bytes = f.readAll();
    // The decoder is stateless, so hasError after decoding the whole buffer means some byte
    // sequence was not valid UTF-8. The Latin-1 fallback maps each byte to one character and
    // cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace

// ---------------------------------------------------------------- MemoEdit

namespace gw {

// The viewport receives the drag events of a scroll area, so it must accept drops as well as the
// widget. Lines never wrap, and both scroll bars are always shown.
MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool MemoEdit::loadFile(const QString& path)
{
    try {
        const QString text = readTextFile(path);
        // Replacing the text through a cursor keeps it a single undoable edit. setPlainText would
        // clear the undo history.
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        c.insertText(toBox(text));
        return true;
    } catch (...) {
        // Any failure is reported here and turned into false. The drop handler ignores the result,
        // so this report is all the user sees.
        gw::reportError(memoLoc("Sub", "txtMemo_OLEDragDrop"));
        return false;
    }
}

// Gives the path only for exactly one local URL naming an existing regular file. Several files, a
// folder, a remote URL or plain text all give an empty string.
static QString singleDroppedFile(const QMimeData* md)
{
    if (!md || !md->hasUrls())
        return {};
    const QList<QUrl> urls = md->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

// The drag is refused at entry unless a single file is offered, so the cursor shows no drop.
void MemoEdit::dragEnterEvent(QDragEnterEvent* e)
{
    if (!singleDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

// The test must be repeated on every move as well; a move event that is not accepted ends in a
// refused drop.
void MemoEdit::dragMoveEvent(QDragMoveEvent* e)
{
    if (!singleDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void MemoEdit::dropEvent(QDropEvent* e)
{
    const QString path = singleDroppedFile(e->mimeData());
    if (path.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // A read failure has already been reported inside loadFile.
    loadFile(path);
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    // Paste: only text replaces the selection; anything else leaves it be.
    if (!source || !source->hasText() || source->text().isEmpty())
        return;
    textCursor().insertText(source->text());
}

void MemoEdit::keyPressEvent(QKeyEvent* e)
{
    try {
        // Only a plain Tab lands here. Ctrl+Tab and Alt+Tab go to the default handling, and
        // Shift+Tab is caught by the next branch.
        if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            // Tab types a tab character; with a selection it does nothing.
            if (!textCursor().hasSelection())
                textCursor().insertText(QStringLiteral("\t"));
            e->accept();
            // The status panels are updated at once rather than waiting for the next timer tick.
            emit keyPressed();
            return;
        }
        // Shift+Tab arrives either as Key_Backtab or as Key_Tab with Shift, depending on the
        // platform, so both forms are checked.
        if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier))) {
            // Shift+Tab takes back a tab just before the caret.
            QTextCursor c = textCursor();
            // For example, with "ab\t" before the caret it leaves "ab". Any other character before
            // the caret, or a selection, changes nothing.
            if (!c.hasSelection() && c.position() > 0
                && document()->characterAt(c.position() - 1) == QLatin1Char('\t'))
                c.deletePreviousChar();
            e->accept();
            emit keyPressed();
            return;
        }
        // Only a bare Insert toggles overwrite mode. CalcCursorPos, run through keyPressed, then
        // shows OVR or INS.
        if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
            setOverwriteMode(!overwriteMode());
            e->accept();
            emit keyPressed();
            return;
        }
    } catch (...) {
        gw::reportError(memoLoc("Sub", "txtMemo_KeyPress"));
        return;
    }
    // Every other key gets the normal editing behaviour. The signal then refreshes the status
    // line, since the edit may have moved the caret.
    QPlainTextEdit::keyPressEvent(e);
    emit keyPressed();
}

bool MemoEdit::focusNextPrevChild(bool)
{
    // Tab belongs to the text; the box keeps the focus.
    return false;
}

} // namespace gw

// ----------------------------------------------------------------- frmMemo

frmMemo::frmMemo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QLatin1String(kMemo));
    setModal(true);
    setSizeGripEnabled(true);
    // This is the starting size; GetFormPos in the loading step may replace it with the remembered
    // place.
    resize(480, 320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menuBar"));
    QMenu* mnuFile = menu->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction* open = mnuFile->addAction(QStringLiteral("Open Text File"));
    open->setObjectName(QStringLiteral("mnuOpenFile"));
    QMenu* mnuEdit = menu->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* selAll = mnuEdit->addAction(QStringLiteral("Select All"));
    selAll->setObjectName(QStringLiteral("mnuSelectAll"));
    selAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEdit->addSeparator();
    // Copy and Cut are kept as members because tick enables them only while text is selected.
    mnuCopy_ = mnuEdit->addAction(QStringLiteral("Copy"));
    mnuCopy_->setObjectName(QStringLiteral("mnuCopy"));
    mnuCopy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuCut_ = mnuEdit->addAction(QStringLiteral("Cut"));
    mnuCut_->setObjectName(QStringLiteral("mnuCut"));
    mnuCut_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction* paste = mnuEdit->addAction(QStringLiteral("Paste"));
    paste->setObjectName(QStringLiteral("mnuPaste"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    QMenu* mnuView = menu->addMenu(QStringLiteral("View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    QAction* font = mnuView->addAction(QStringLiteral("Font"));
    font->setObjectName(QStringLiteral("mnuFont"));
    font->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // With the window context, the shortcuts fire while the focus is anywhere in the dialog,
    // including inside the text box.
    for (QAction* a : {selAll, mnuCopy_, mnuCut_, paste, font})
        a->setShortcutContext(Qt::WindowShortcut);
    layout->setMenuBar(menu);

    connect(open, &QAction::triggered, this, [this] { mnuOpenFile_Click(); });
    connect(selAll, &QAction::triggered, this, [this] { mnuSelectAll_Click(); });
    connect(mnuCopy_, &QAction::triggered, this, [this] { mnuCopy_Click(); });
    connect(mnuCut_, &QAction::triggered, this, [this] { mnuCut_Click(); });
    connect(paste, &QAction::triggered, this, [this] { mnuPaste_Click(); });
    connect(font, &QAction::triggered, this, [this] { mnuFont_Click(); });

    txtMemo_ = new gw::MemoEdit(this);
    txtMemo_->setObjectName(QStringLiteral("txtMemo"));
    layout->addWidget(txtMemo_, 1);
    // Caret moves made by keys reach the status line through this signal. Mouse moves are picked
    // up by the timer.
    connect(txtMemo_, &gw::MemoEdit::keyPressed, this, [this] { CalcCursorPos(); });

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    // Panel 1 stretches on the left, and panels 2 to 6 sit on the right. CalcCursorPos writes
    // panel 2 (line count), panel 3 (caret) and panel 6 (INS or OVR).
    for (int i = 0; i < 6; ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        if (i == 0)
            statusBar_->addWidget(panels_[i], 1);
        else
            statusBar_->addPermanentWidget(panels_[i]);
    }
    // Panels 4 and 5 (Caps Lock, Num Lock) stay empty: the key states cannot
    // be read through the toolkit on this desktop.
    layout->addWidget(statusBar_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    // The status line lags a mouse click by at most 100 ms, since clicks do not go through
    // keyPressed.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });

    // Loading.
    try {
        // The settings application is set before the position and font are read, so they come from
        // the Gridwell settings.
        gw::bf().setSettingsApp(lh::kept::Gridwell);
        gw::bf().GetFormPos(this);
        const QString name = lh::GetSetting(lh::kept::Gridwell, lh::kept::MemoFontName);
        bool ok = false;
        double size = lh::GetSetting(lh::kept::Gridwell, lh::kept::MemoFontSize).toDouble(&ok);
        // A missing or non-numeric saved size falls back to 10.
        if (!ok)
            size = 10;
        applyFont(name, size);
    } catch (...) {
        gw::reportError(memoLoc("Sub", "Form_Load"));
    }
    // The timer starts and the panels are filled even when loading failed and was reported.
    timer_->start();
    CalcCursorPos();
}

frmMemo::~frmMemo() = default;

QString frmMemo::title() const { return windowTitle(); }
void frmMemo::setTitle(const QString& title) { setWindowTitle(title); }

QString frmMemo::value() const { return fromBox(txtMemo_->toPlainText()); }

void frmMemo::setValue(const QString& text)
{
    // Unlike loadFile, setPlainText clears the undo history, so the caller's value starts a fresh
    // editing session.
    txtMemo_->setPlainText(toBox(text));
    CalcCursorPos();
}

QPlainTextEdit* frmMemo::editor() const { return txtMemo_; }

// Any reason not listed, such as Qt::ActiveWindowFocusReason, maps to 0.
int frmMemo::GotFocusMethod(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason: return 1;
    case Qt::BacktabFocusReason: return 4;
    case Qt::ShortcutFocusReason: return 2;
    case Qt::MouseFocusReason: return 3;
    default: return 0;
    }
}

void frmMemo::applyFont(const QString& name, double size)
{
    try {
        // The name and size are stored before anything else, so saveOnClose keeps them even when
        // the size is not applied or a later step throws.
        fontName_ = name;
        fontSize_ = size;
        QFont f = txtMemo_->font();
        f.setFamily(name);
        // Bold, italic and underline are always cleared; only the family and the size come from
        // the arguments.
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        // A size of 5 or less leaves the box's current point size. For example, size 4 is
        // remembered as 4, but the text keeps its previous size.
        if (size > 5)
            f.setPointSizeF(size);
        txtMemo_->setFont(f);
    } catch (...) {
        gw::reportError(memoLoc("Sub", "SetFont"));
    }
}

QString frmMemo::caretText() const { return panels_[2]->text(); }
QString frmMemo::linesText() const { return panels_[1]->text(); }

void frmMemo::CalcCursorPos()
{
    try {
        const QTextCursor c = txtMemo_->textCursor();
        int line = 1, col = 1;
        // Line and column count from 1. For example, a caret at the end of "ab\nc" is in block 1
        // at offset 1, which shows "Ln 2, Col 2".
        if (c.position() > 0) {
            line = c.blockNumber() + 1;
            col = c.positionInBlock() + 1;
        }
        panels_[2]->setText(QStringLiteral("  Ln %1, Col %2  ").arg(line).arg(col));
        // An empty document still has one block, so it shows "1 Line".
        const int lines = txtMemo_->document()->blockCount();
        panels_[1]->setText(QStringLiteral("%1 %2").arg(lines).arg(lines == 1 ? QStringLiteral("Line") : QStringLiteral("Lines")));
        panels_[5]->setText(txtMemo_->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    } catch (...) {
        gw::reportError(memoLoc("Sub", "CalcCursorPos"));
    }
}

void frmMemo::tick()
{
    try {
        CalcCursorPos();
        // Copy and Cut are enabled only while text is selected. Their shortcuts follow the same
        // state, up to 100 ms late.
        const bool sel = txtMemo_->textCursor().hasSelection();
        mnuCopy_->setEnabled(sel);
        mnuCut_->setEnabled(sel);
    } catch (...) {
        gw::reportError(memoLoc("Sub", "Timer1_Timer"));
    }
}

void frmMemo::mnuOpenFile_Click()
{
    try {
        lh::FileDialogRequest req;
        req.kind = lh::FileDialogKind::Open;
        req.title = QStringLiteral("Select A Text File From Below");
        req.initialDir = QDir::homePath();
        req.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")};
        const lh::FileDialogAnswer a = lh::prompter().fileDialog(req);
        // A cancelled dialog, an empty answer or a path that is not a regular file returns without
        // a message. Only a read failure is reported.
        if (!a.accepted || a.files.isEmpty() || a.files.front().isEmpty())
            return;
        const QString path = a.files.front();
        if (!QFileInfo(path).isFile())
            return;
        const QString text = readTextFile(path);
        QTextCursor c(txtMemo_->document());
        c.select(QTextCursor::Document);
        // The whole text is replaced as one undoable edit, in the same way as a dropped file.
        c.insertText(toBox(text));
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuOpenFile_Click"));
    }
}

void frmMemo::mnuSelectAll_Click()
{
    try {
        txtMemo_->selectAll();
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuSelectAll_Click"));
    }
}

void frmMemo::mnuCopy_Click()
{
    try {
        const QTextCursor c = txtMemo_->textCursor();
        if (c.hasSelection())
            QApplication::clipboard()->setText(fromBox(c.selection().toPlainText()));
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuCopy_Click"));
    }
}

void frmMemo::mnuCut_Click()
{
    try {
        QTextCursor c = txtMemo_->textCursor();
        if (c.hasSelection()) {
            QApplication::clipboard()->setText(fromBox(c.selection().toPlainText()));
            // The edited cursor is written back to the box; removing text through a copy alone
            // would leave the box's own caret unaware of the change.
            c.removeSelectedText();
            txtMemo_->setTextCursor(c);
        }
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuCut_Click"));
    }
}

void frmMemo::mnuPaste_Click()
{
    try {
        // With no text on the clipboard the selection is left alone.
        const QString text = QApplication::clipboard()->text();
        if (text.isEmpty())
            return;
        // CR LF on the clipboard is turned into LF before insertion. The text replaces the
        // selection or goes in at the caret.
        txtMemo_->textCursor().insertText(toBox(text));
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuPaste_Click"));
    }
}

frmChooseFont& frmMemo::chooser()
{
    // Lives as long as the program: a window must not outlive the
    // application object, so it is left for the end of the process.
    thread_local frmChooseFont* one = nullptr;
    // The chooser is created on first use, with no parent, and reused for every later memo window
    // on this thread.
    if (!one)
        one = new frmChooseFont();
    return *one;
}

void frmMemo::mnuFont_Click()
{
    try {
        frmChooseFont& c = chooser();
        // The chooser is primed with this window's font each time, because it keeps whatever was
        // chosen on its last opening.
        c.setFont_Name(fontName_);
        c.setFont_Size(fontSize_);
        c.exec();
        // Cancel, Escape or any other close sets Canceled, and the memo's font is then left as it
        // was.
        if (!c.Canceled)
            applyFont(c.Font_Name(), c.Font_Size());
    } catch (...) {
        gw::reportError(memoLoc("Sub", "mnuFont_Click"));
    }
}

bool frmMemo::event(QEvent* e)
{
    // Each time the window becomes active, the focus returns to the text box.
    if (e->type() == QEvent::WindowActivate)
        txtMemo_->setFocus(Qt::ActiveWindowFocusReason);
    return QDialog::event(e);
}

void frmMemo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Clearing the guard lets a window that is shown again save its settings on its next close.
    closing_ = false;
    txtMemo_->setFocus(Qt::OtherFocusReason);
}

void frmMemo::keyPressEvent(QKeyEvent* e)
{
    // Only a bare Escape closes; it goes through close(), so closeEvent saves the settings.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmMemo::saveOnClose()
{
    // One closing can pass through both closeEvent and done. The guard writes the settings once
    // until showEvent clears it.
    if (closing_)
        return;
    closing_ = true;
    try {
        lh::SaveSetting(lh::kept::Gridwell, lh::kept::MemoFontName, fontName_);
        lh::SaveSetting(lh::kept::Gridwell, lh::kept::MemoFontSize, QString::number(fontSize_));
        gw::bf().SaveFormPos(this);
    } catch (...) {
        gw::reportError(memoLoc("Sub", "Form_QueryUnload"));
    }
}

void frmMemo::closeEvent(QCloseEvent* e)
{
    saveOnClose();
    QDialog::closeEvent(e); // hides; the window stays and keeps its text
}

void frmMemo::done(int r)
{
    // Escape and every close from code end here: save, then hide.
    saveOnClose();
    QDialog::done(r);
}

// ------------------------------------------------------------ frmChooseFont

frmChooseFont::frmChooseFont(QWidget* parent) : QDialog(parent)
{
    setObjectName(QLatin1String(kChooser));
    setWindowTitle(QStringLiteral("Choose Font"));
    setModal(true);
    // No close box: the window is left through Ok or Cancel.
    gw::bf().DisableCloseButton(this);

    lstFonts_ = new QListWidget(this);
    lstFonts_->setObjectName(QStringLiteral("lstFonts"));
    auto* label = new QLabel(QStringLiteral("Size"), this);
    label->setObjectName(QStringLiteral("Label2"));
    cboSize_ = new QComboBox(this);
    cboSize_->setObjectName(QStringLiteral("cboSize"));
    for (const char* s : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30", "36", "48", "72"})
        cboSize_->addItem(QLatin1String(s));
    // No size is selected until setFont_Size finds an exact match.
    cboSize_->setCurrentIndex(-1);
    auto* frame = new QGroupBox(QStringLiteral("Sample"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    lblSample_ = new QLabel(QStringLiteral("Label1"), frame);
    lblSample_->setObjectName(QStringLiteral("lblSample"));
    (new QVBoxLayout(frame))->addWidget(lblSample_);
    // Ok is kept as a member so that showEvent can make it the default button again on each
    // opening.
    auto* ok = btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* right = new QVBoxLayout;
    right->addWidget(label);
    right->addWidget(cboSize_);
    right->addWidget(frame, 1);
    right->addWidget(ok);
    right->addWidget(cancel);
    auto* top = new QHBoxLayout(this);
    top->addWidget(lstFonts_, 1);
    top->addLayout(right);

    // A font is chosen by selecting it (a click, the arrow keys, Font_Name).
    // The list's current row alone chooses nothing: the list makes its first
    // row current when it takes the focus with none, and Ok must then give
    // back the remembered name.
    connect(lstFonts_, &QListWidget::itemSelectionChanged, this, [this] { lstFonts_Click(); });
    // activated fires only on the user's choice, not on setCurrentIndex; setFont_Size therefore
    // calls cboSize_Click itself.
    connect(cboSize_, &QComboBox::activated, this, [this] { cboSize_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            Canceled = false;
            // fontName_ and fontSize_ already hold the choice, updated by the list and size
            // handlers as the user picked.
            hide();
            QDialog::done(Accepted);
        } catch (...) {
            gw::reportError(chooserLoc("Sub", "btnOk_Click"));
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        try {
            Canceled = true;
            // A cancelled session may still have changed fontName_ and fontSize_ by clicks.
            // Callers read Canceled and ignore the values.
            QDialog::done(Rejected);
        } catch (...) {
            gw::reportError(chooserLoc("Sub", "btnCancel_Click"));
        }
    });
    // At construction fontName_ is empty, so no font row is made current here.
    LoadFonts();
}

void frmChooseFont::LoadFonts()
{
    try {
        // The font families are listed only once; every later call returns at this point.
        if (lstFonts_->count() > 0)
            return;
        // Signals are blocked so that filling the list and making a row current do not run
        // lstFonts_Click and overwrite fontName_.
        const QSignalBlocker block(lstFonts_);
        lstFonts_->addItems(QFontDatabase::families());
        const auto hits = lstFonts_->findItems(fontName_, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!hits.isEmpty())
            lstFonts_->setCurrentItem(hits.front());
    } catch (...) {
        gw::reportError(chooserLoc("Sub", "LoadFonts"));
    }
}

void frmChooseFont::setFont_Name(const QString& name)
{
    try {
        fontName_ = name;
        LoadFonts();
        // This match is not blocked, so the selection change runs lstFonts_Click and the sample
        // takes the family.
        const auto hits = lstFonts_->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!hits.isEmpty())
            lstFonts_->setCurrentItem(hits.front());
        else {
            const QSignalBlocker block(lstFonts_);
            // For a name not in the list, the selection is cleared quietly. fontName_ keeps the
            // given name, so Ok returns it unchanged.
            lstFonts_->setCurrentRow(-1);
        }
    } catch (...) {
        gw::reportError(chooserLoc("Property", "Font_Name"));
    }
}

void frmChooseFont::setFont_Size(double size)
{
    try {
        fontSize_ = size;
        for (int i = 0; i < cboSize_->count(); ++i) {
            // The match is numeric and exact. For example, 10 matches "10", but 10.5 matches
            // nothing: fontSize_ becomes 10.5 while the combo and the sample keep their earlier
            // state.
            if (cboSize_->itemText(i).toDouble() == size) {
                cboSize_->setCurrentIndex(i);
                cboSize_Click();
                break;
            }
        }
    } catch (...) {
        gw::reportError(chooserLoc("Property", "Font_Size"));
    }
}

void frmChooseFont::lstFonts_Click()
{
    try {
        const QList<QListWidgetItem*> chosen = lstFonts_->selectedItems();
        // An empty selection keeps the previously chosen name.
        if (chosen.isEmpty())
            return;
        fontName_ = chosen.front()->text();
        QFont f = lblSample_->font();
        f.setFamily(fontName_);
        lblSample_->setFont(f);
    } catch (...) {
        gw::reportError(chooserLoc("Sub", "lstFonts_Click"));
    }
}

void frmChooseFont::cboSize_Click()
{
    try {
        // This handles index -1, where no size is picked yet.
        if (cboSize_->currentIndex() < 0)
            return;
        fontSize_ = cboSize_->currentText().toDouble();
        QFont f = lblSample_->font();
        f.setPointSizeF(fontSize_);
        lblSample_->setFont(f);
    } catch (...) {
        gw::reportError(chooserLoc("Sub", "cboSize_Click"));
    }
}

void frmChooseFont::closeEvent(QCloseEvent* e)
{
    // The close box is off; a close from elsewhere counts as Cancel.
    Canceled = true;
    QDialog::closeEvent(e);
}

void frmChooseFont::showEvent(QShowEvent* e)
{
    btnOk_->setDefault(true);
    // The list takes the focus on every opening, so the arrow keys choose a font straight away.
    lstFonts_->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(e);
}

void frmChooseFont::keyPressEvent(QKeyEvent* e)
{
    // Escape cancels with any modifiers held, unlike the memo window, which reacts only to a bare
    // Escape.
    if (e->key() == Qt::Key_Escape) {
        Canceled = true;
        QDialog::done(Rejected);
        return;
    }
    QDialog::keyPressEvent(e);
}
