#pragma once
// Files, paths and processes members of BrennaFunctions (and Wait).
//
// Text files are read and written whole by textfile.h (ReadFile, WriteFile).
//
// Programs are started from a program and an argument list, never through a
// shell: nothing in an argument is interpreted.

#include "toolvane/bf_core.h"
#include "toolvane/textfile.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace tv {

// The priority classes SetAppPriority accepts.
enum ProcessPriorities {
    ppIdle = 64,
    ppBelownormal = 16384,
    ppAboveNormal = 32768,
    ppNormal = 32,
    ppHigh = 128,
    ppRealtime = 256,
};
enum enPriority_Class { NORMAL_PRIORITY_CLASS = 32, IDLE_PRIORITY_CLASS = 64, HIGH_PRIORITY_CLASS = 128 };
enum enSW { SW_HIDE = 0, SW_NORMAL = 1, SW_MAXIMIZE = 3, SW_MINIMIZE = 6 };

// ---- procedures the rest of the library shares ----------------------------

// How ViewFile hands a file to the desktop's file handler. Tests install
// their own; an empty function restores QDesktopServices::openUrl.
using FileOpener = std::function<bool(const QUrl&)>;
void setFileOpener(FileOpener opener);

// Sets the scheduling priority of a process (0: this one) from a priority
// class and returns the class it then has.
int SetProcessPriority(qint64 pid, int priorityClass);

// Starts a program and returns when it has ended; with `withEvents` the
// caller's pending events run every 100 ms meanwhile. Raises file not found
// (53) when the program cannot be started.
void ShellWait(const QString& program, const QStringList& arguments, int windowStyle, bool withEvents);

class BfFiles : public virtual BfCore {
public:
    // The machine's and the logged-on user's names.
    QString GetCompName() const;
    QString GetLogonUser() const;
    // The folder of the system's programs, "" when there is none.
    QVariant GetSystemPath() const;
    // Opens a document (or a folder) through the desktop's file handler.
    // Shows "File:" + name + CR + "Does not exist!" when there is no such
    // file or folder; refuses programs and launchers (executable programs
    // and scripts, ".desktop", ".exe" and the like) with a message rather
    // than running them.
    void ViewFile(const QString& File_Name) const;
    // The network form of a path. Shares are mounted into the file tree
    // here, so a path is already the form every workstation uses: it comes
    // back unchanged.
    QString ToUNC(const QString& Path) const;
    // The folder chosen in the folder browser, "" when cancelled.
    QString BrowseForFolder(QWidget* Owner, const QString& Title, const QString& StartPath) const;
    QString ReadFile(const QString& Filename, bool Binary = false) const { return ReadTextFile(Filename, Binary); }
    void WriteFile(const QString& Str, const QString& Filename) const { WriteTextFile(Str, Filename); }
    // `Path` with one "/" appended unless it already ends with one.
    QString sPath(const QString& Path) const;
    // True for an existing, visible file (not a folder); "*" and "?" match
    // any such file. A drive that is not ready offers Retry and Cancel.
    bool FileExists(const QString& Filename) const;
    void SetAppPriority(int Priority = ppNormal) const;
    qint64 GetPID() const;
    // Starts the program of a command line (program and arguments split as
    // the command line quotes them, never run by a shell) and waits for it.
    void ShellAndWait(const QString& App, int WindowState = SW_NORMAL, bool DoEvents_ = false) const;
    void ShellAndWait(const QString& Program, const QStringList& Arguments, int WindowState = SW_NORMAL,
                      bool DoEvents_ = false) const;
    // Whether a running process's program file has that name, with or
    // without its folder (letter case ignored).
    bool IsProcessRunning(const QString& ProcessName) const;
    // The program files of the running processes that can be read, one per
    // line (CR LF), base names or full paths.
    QString ListProcesses(bool IncludePaths = false) const;

    // Waits that many milliseconds while the user interface keeps running.
    void Wait(qint32 mSeconds) const;
};

} // namespace tv
