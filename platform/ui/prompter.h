#pragma once
// Every question the program puts to the clerk goes through one Prompter:
// message boxes, input boxes and the file, folder, colour and font dialogs.
// Tests install a scripted one (testsupport/scriptedprompter.h) that answers
// from a list and records what was asked.
//
// This interface is Qt Core only (library lh_prompt), so rules and tools that
// ask nothing of the desktop link no Qt Gui or Widgets. The desktop's boxes
// and dialogs (QtPrompter, platform/ui/qtprompter.h) are in lh_ui, which
// makes them the prompter in use whenever it is loaded; without it a
// question is written to standard error and gets the default answer (the
// default button, or cancelled). The colour and font members take Qt Gui
// values and are defined in lh_ui.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// Code that sees Qt Gui gets QColor and QFont with this header, as before the
// interface moved to Qt Core; a Qt Core program sees their names only.
#if __has_include(<QColor>)
#include <QColor>
#include <QFont>
#else
class QColor;
class QFont;
#endif

namespace lh {

// Message-box style bits, as every caller writes them:
// one button set + one icon + one default button, added together.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The button the clerk chose.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct MessageRequest {
    QString text;
    int style = vbOKOnly;
    QString title; // never empty: an empty caption becomes the application title
};

// A wait the clerk is shown: what the program waits for and what it will
// do then, the window's title, how often it tries again and for how long.
struct WaitRequest {
    QString text;
    QString title;
    int everyMs = 250;
    int forMs = 0;
    // The wait of a write that keeps its place in the engine's queue for
    // another workstation's lock, its transaction open on purpose (the data
    // layer's LockWaitHandover): shown all the same, the one window put up
    // while a transaction is open.
    bool keepsItsPlace = false;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

enum class FileDialogKind { Open, OpenMany, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString initialDir;
    QString fileName;      // proposed file name
    QStringList filters;   // Qt filter texts, e.g. "Text Files (*.txt)"
    int filterIndex = 0;   // which filter is selected first
    QString defaultSuffix; // added to a saved name that has none
};

struct FileDialogAnswer {
    bool accepted = false;
    QStringList files;     // one entry for Open, Save and Folder
    int filterIndex = 0;   // the filter chosen
};

// The buttons a style offers, in order, and the one that is the default.
QList<int> buttonsOf(int style);
int defaultButtonOf(int style);
// The answer given when a box is closed without a choice (Escape, close box).
int cancelButtonOf(int style);

// Every question first asks whether the calling thread holds a database
// transaction open (platform/runtime/transactionprobe.h). While one is open
// nothing is shown: the question is refused with an lh::Error (number 5,
// source "Prompter"), which rolls the caller's transaction back on its way
// out; the caller's handler reports it once the database is free.
class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a message box and returns the button chosen (MsgBoxResult).
    int msgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());
    // Shows an input box; nullopt when cancelled.
    std::optional<QString> inputBox(const QString& prompt, const QString& title = QString(),
                                    const QString& defaultText = QString());
    FileDialogAnswer fileDialog(const FileDialogRequest& request);
    // Shows that the program waits, and for what, with a Cancel button,
    // while `again` is tried every request.everyMs milliseconds for up to
    // request.forMs: vbOK once again() answered true, vbCancel when the
    // clerk cancelled, vbIgnore when the time ran out. Nothing is held while
    // it waits (again() is the one that tries), unless the request keeps its
    // place (WaitRequest::keepsItsPlace).
    int waitBox(const WaitRequest& request, const std::function<bool()>& again);
    // Convenience forms of fileDialog; an empty text or list when cancelled.
    QString openFileName(const QString& title, const QString& dir, const QStringList& filters = {});
    QString saveFileName(const QString& title, const QString& dir, const QStringList& filters = {});
    QString folder(const QString& title, const QString& dir);
    // Colour and font dialogs (defined in lh_ui); nullopt when cancelled.
    std::optional<QColor> color(const QColor& initial, const QString& title = QString());
    std::optional<QFont> font(const QFont& initial, const QString& title = QString());

protected:
    // Every member calls this before it shows anything: it counts the
    // question (questionCount) and refuses it while a transaction is open.
    void beginQuestion(const QString& kind, const QString& text);
    // Called instead of showing a question asked while a transaction is
    // open: `kind` as ScriptedPrompter names them ("msgbox", "input",
    // "file", "color", "font"), `text` the message, prompt or title. Throws;
    // a test prompter may record the question before it does.
    [[noreturn]] virtual void refuseInTransaction(const QString& kind, const QString& text);
    virtual int showMessage(const MessageRequest& request) = 0;
    virtual std::optional<QString> showInput(const InputRequest& request) = 0;
    virtual FileDialogAnswer showFileDialog(const FileDialogRequest& request) = 0;
    // The wait without a window (a prompter without one: it tries again
    // after each pause until the time runs out).
    virtual int showWait(const WaitRequest& request, const std::function<bool()>& again);
    // The colour or font chosen (a QColor or QFont in the variant), starting
    // from `initial`; an invalid variant when cancelled (the default: a
    // prompter without these dialogs cancels them).
    virtual QVariant showColor(const QVariant& initial, const QString& title);
    virtual QVariant showFont(const QVariant& initial, const QString& title);
};

// The prompter in use: the one a test installed, else the desktop's (when
// lh_ui is loaded), else the standard-error one.
Prompter& prompter();
// Installs a prompter (not owned); nullptr goes back to the desktop's.
void setPrompter(Prompter* p);
// The desktop's prompter, installed by lh_ui when it is loaded.
void setDesktopPrompter(Prompter* p);

// How many questions (boxes, input boxes, file and other dialogs) have been
// put so far in this process. A window tells from it whether one of its own
// handlers asked something, e.g. to know that its next activation comes
// from that box closing.
quint64 questionCount();

// The title a box gets when its caller gives none: the program's application
// title (QCoreApplication::applicationName unless set here).
QString defaultTitle();
void setDefaultTitle(const QString& title);

// Shortcut for lh::prompter().msgBox(...), the form product code calls.
inline int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString())
{
    return prompter().msgBox(text, style, title);
}

} // namespace lh
