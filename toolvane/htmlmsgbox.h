#pragma once
// The HTML message box and the text viewer of the utility library.
//
// frmHTMLmsgbox shows a message written in HTML, or an HTML file, in a
// QTextBrowser ("wb1") that runs no scripts and follows no links; the page
// is shown straight from the text or the file, no temporary file is
// written. Its buttons are the control array "btnChoices" (indexes 0 to 2,
// index 0 the rightmost), its check box is "chkDontshow". The close box is
// disabled: the box closes only through its buttons (Escape presses the
// cancel button of a set that has one).
//
// frmView is a separate, non-modal window with a text in a fixed-width
// font, in the read-only text box "Text1".

#include <QDialog>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

namespace tv {

// Flags of HTML_MSGBOX, combined by adding.
enum HTML_MSG_Arguments : long {
    koOKOnly = 1,
    koOKCancel = 2,
    koAbortRetryIgnore = 4,
    koYesNoCancel = 8,
    koYesNo = 16,
    koRetryCancel = 32,
    koAcceptance = 64,
    koContinueAbort = 128,
    koDefaultButton1 = 256,
    koDefaultButton2 = 512,
    koDefaultButton3 = 1024,
    koShowDisableMSGCheckBox = 2048,
    koShowFullScreen = 4096,
    koShowinTaskBar = 8192, // accepted; has no effect
};

// The answer: one button value, plus koDontDisplayAgain when the check box
// was ticked. The "&Retry" button answers 0.
enum HTML_MSG_Results : long {
    koOK = 1,
    koCancel = 2,
    koAbort = 4,
    koIgnore = 8,
    koYes = 16,
    koNo = 32,
    koContinue = 64,
    koDontContinue = 128,
    koAccept = 256,
    koDontAccept = 512,
    koDontDisplayAgain = 1024,
};

class frmHTMLmsgbox : public QDialog {
    Q_OBJECT
public:
    explicit frmHTMLmsgbox(QWidget* parent = nullptr);

    long Arguments = koOKOnly;
    QString Message;
    QString Title;
    long SelectedButton = 0; // the answer, 0 until a button is pressed
    bool DontDisplayAgain = false;

    // Builds the box from the public variables. A Message that names an
    // existing file shows that file; raises lh::Error when it cannot be read.
    void Init();

    // The button set's captions from left to right, for the given arguments.
    static QStringList captionsFor(long arguments);
    // The answer a button caption gives (0 for "&Retry").
    static long answerFor(const QString& caption);

protected:
    void reject() override;

private:
    void press(QPushButton* b);

    QTextBrowser* wb1_ = nullptr;
    QPushButton* btnChoices_[3] = {};
    QCheckBox* chkDontshow_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class frmView : public QWidget {
    Q_OBJECT
public:
    explicit frmView(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTitle(const QString& title);
    // Maximised when true, normal when false.
    void setFullScreen(bool fullScreen);

protected:
    bool event(QEvent* e) override;

private:
    QPlainTextEdit* Text1_ = nullptr;
};

} // namespace tv
