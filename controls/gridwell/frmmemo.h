#pragma once
// The memo window: a memo field's text edited as several lines, with a
// status line, clipboard commands, opening or dropping a text file and a
// remembered font. There is no Cancel: whatever the text holds when the
// window closes is the result. Closing (close box, Escape, close()) saves
// the font and the window's place and only hides the window, so exec()
// returns and value() can still be read.
//
// Use: frmMemo w; w.setTitle("Field: " + name); w.setValue(text);
//      w.exec(); text = w.value();
//
// Line breaks: value() and setValue() use CR LF, as memo values are kept.

#include <QDialog>
#include <QPlainTextEdit>

class QLabel;
class QTimer;
class QAction;
class QStatusBar;
class frmChooseFont;

namespace gw {
// The memo window's editing box: drops only a single text file, and a paste
// with no text on the clipboard leaves the selection alone.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);
    // Replaces the whole text by a file's content; false (after a report)
    // when the file cannot be read.
    bool loadFile(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

signals:
    void keyPressed();
};
} // namespace gw

class frmMemo : public QDialog {
    Q_OBJECT
public:
    explicit frmMemo(QWidget* parent = nullptr);
    ~frmMemo() override;

    QString title() const;
    void setTitle(const QString& title);
    QString value() const;
    void setValue(const QString& text);

    // How the focus just arrived: 1 Tab, 4 Shift+Tab, 2 a shortcut (Alt),
    // 3 the mouse, 0 any other way.
    static int GotFocusMethod(Qt::FocusReason reason);

    // The font in use and remembered (name, size). A size of 5 or less is
    // remembered but not applied to the box.
    QString fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }
    void applyFont(const QString& name, double size);

    // Status-line texts and the refresh behind them (also run by the timer).
    void CalcCursorPos();
    QString linesText() const;
    QString caretText() const;

    // The menu commands.
    void mnuOpenFile_Click();
    void mnuSelectAll_Click();
    void mnuCopy_Click();
    void mnuCut_Click();
    void mnuPaste_Click();
    void mnuFont_Click();

    QPlainTextEdit* editor() const;
    // The one font chooser shared by the memo windows of this thread.
    static frmChooseFont& chooser();

public slots:
    void done(int r) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void saveOnClose();
    void tick();

    gw::MemoEdit* txtMemo_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panels_[6] = {};
    QTimer* timer_ = nullptr;
    QAction* mnuCopy_ = nullptr;
    QAction* mnuCut_ = nullptr;
    QString fontName_;
    double fontSize_ = 10;
    bool closing_ = false;
};

// The font chooser: a list of the screen fonts, a size list and a sample.
// Ok and Cancel hide it; it stays loaded with its last choice.
class frmChooseFont : public QDialog {
    Q_OBJECT
public:
    explicit frmChooseFont(QWidget* parent = nullptr);

    QString Font_Name() const { return fontName_; }
    void setFont_Name(const QString& name);
    double Font_Size() const { return fontSize_; }
    void setFont_Size(double size);
    bool Canceled = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Every opening starts at the font list, with Ok the button Enter
    // presses, wherever the focus was when it last closed.
    void showEvent(QShowEvent* e) override;

private:
    void LoadFonts();
    void lstFonts_Click();
    void cboSize_Click();

    QString fontName_;
    double fontSize_ = 0;
    class QListWidget* lstFonts_ = nullptr;
    class QComboBox* cboSize_ = nullptr;
    QLabel* lblSample_ = nullptr;
    class QPushButton* btnOk_ = nullptr;
};
