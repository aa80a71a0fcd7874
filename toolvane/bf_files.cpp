/*
 * Provides the file, path, host and process members of BfFiles, along with the shared procedures
 * setFileOpener, SetProcessPriority and ShellWait. ViewFile first checks existence through
 * FileExists. It then refuses programs that isProgram detects, and otherwise hands a file URL to
 * the opener installed with setFileOpener or to QDesktopServices. The process members read the
 * program links under /proc through processes(), and niceOf and classOf translate between priority
 * classes and nice values. Both ShellAndWait overloads end in ShellWait, which runs the program
 * directly with forwarded channels.
 */
#include "toolvane/bf_files.h"

#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "toolvane/kostring.h"
#include "toolvane/waittimer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

namespace {

// Source name given to the errors this file raises.
const QString kSource = QStringLiteral("Toolvane");

FileOpener& fileOpener()
{
    // Function-local static, so the opener exists on first use; setFileOpener replaces it, and an
    // empty one makes ViewFile fall back to QDesktopServices::openUrl.
    static FileOpener opener;
    return opener;
}

// Programs and launchers are never "opened" by ViewFile: a file with the
// execute right that holds a program (machine code or a "#!" script), and
// files that desktops or a Windows layer would run by their extension.
// (Documents on a mounted Windows share often carry the execute right too;
// they still open.)
bool isProgram(const QFileInfo& fi)
{
    if (fi.isDir())
        return false;
    // The extension check comes before the execute-right check, so a file named like a launcher is
    // refused even without that right; letter case is ignored.
    static const QStringList runnable = {QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("com"),
                                         QStringLiteral("bat"),     QStringLiteral("cmd"), QStringLiteral("msi"),
                                         QStringLiteral("scr"),     QStringLiteral("pif"), QStringLiteral("vbs"),
                                         QStringLiteral("ps1"),     QStringLiteral("jar"), QStringLiteral("appimage"),
                                         QStringLiteral("sh"),      QStringLiteral("run")};
    if (runnable.contains(fi.suffix(), Qt::CaseInsensitive))
        return true;
    if (!fi.isExecutable())
        return false;
    QFile f(fi.absoluteFilePath());
    // An executable file that can't be read can't be shown to be a document, so it is treated as a
    // program.
    if (!f.open(QIODevice::ReadOnly))
        return true;
    // Only the first four bytes are needed: the ELF header or a "#!" line marks machine code or a
    // script.
    const QByteArray head = f.read(4);
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

// Errors that mean the medium or the network share is not there right now.
bool notReady(int err)
{
    // FileExists offers Retry only for these errno values; any other error counts as not found.
    return err == EIO || err == ENOMEDIUM || err == ETIMEDOUT || err == EHOSTDOWN || err == ESTALE
           || err == ENOTCONN;
}

// Maps a priority class to a nice value from 19 (lowest) to -20 (highest); ppNormal and unknown
// classes give 0.
int niceOf(int priorityClass)
{
    switch (priorityClass) {
    case ppIdle: return 19;
    case ppBelownormal: return 10;
    case ppAboveNormal: return -5;
    case ppHigh: return -10;
    case ppRealtime: return -20;
    default: return 0;
    }
}

// Maps nice values back to classes by range, so a value set elsewhere still gets a class: 19 gives
// ppIdle, 1 to 18 ppBelownormal, 0 ppNormal, -1 to -5 ppAboveNormal, -6 to -19 ppHigh, -20
// ppRealtime. Each value niceOf returns maps back to its own class, e.g. 10 to ppBelownormal.
int classOf(int nice)
{
    if (nice >= 19)
        return ppIdle;
    if (nice > 0)
        return ppBelownormal;
    if (nice == 0)
        return ppNormal;
    if (nice >= -5)
        return ppAboveNormal;
    if (nice > -20)
        return ppHigh;
    return ppRealtime;
}

struct ProcessEntry {
    QString path;
    QString base;
};

// The program file of every process whose program can be read.
QList<ProcessEntry> processes()
{
    QList<ProcessEntry> out;
    // Only all-digit entries of /proc are processes; the number check below skips the rest.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool ok = false;
        pid.toLongLong(&ok);
        if (!ok)
            continue;
        // The exe link of another user's process usually can't be read, so its target is empty and
        // the process is left out.
        QString target = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        if (target.isEmpty())
            continue;
        // The kernel adds " (deleted)" to the link when the program file was removed or replaced;
        // chop(10) strips exactly that suffix so the name still matches.
        if (target.endsWith(QLatin1String(" (deleted)")))
            target.chop(10);
        target = target.trimmed();
        out.append({target, target.mid(target.lastIndexOf(u'/') + 1)});
    }
    return out;
}

} // namespace

// ---- shared procedures ----------------------------------------------------------

void setFileOpener(FileOpener opener) { fileOpener() = std::move(opener); }

int SetProcessPriority(qint64 pid, int priorityClass)
{
    // For setpriority and getpriority, who 0 means the calling process.
    const id_t who = pid == 0 ? 0 : id_t(pid);
    // Raising the priority needs rights the clerk usually lacks; then
    // nothing changes, as when the process cannot be opened for setting.
    ::setpriority(PRIO_PROCESS, who, niceOf(priorityClass));
    // getpriority can return -1 as a valid nice value, so errno is cleared first; only -1 with
    // errno set counts as a failure and returns 0.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, who);
    if (nice == -1 && errno != 0)
        return 0;
    // Reads back the nice value in effect, so a refused raise reports the class the process still
    // has, e.g. ppNormal for nice 0.
    return classOf(nice);
}

void ShellWait(const QString& program, const QStringList& arguments, int /*windowStyle*/, bool withEvents)
{
    QProcess p;
    // The child's output and input go to this process's own streams rather than being buffered by
    // QProcess.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(program, arguments);
    // A program that cannot be started, missing or not executable, raises file not found.
    if (!p.waitForStarted(-1))
        throw lh::Error::fileNotFound(kSource);
    if (!withEvents) {
        p.waitForFinished(-1);
        return;
    }
    // Waits in slices of 100 ms and runs pending events in between, so the user interface keeps
    // painting while the program runs.
    while (p.state() != QProcess::NotRunning) {
        if (p.waitForFinished(100))
            break;
        QCoreApplication::processEvents();
    }
}

// ---- members ------------------------------------------------------------------------

QString BfFiles::GetCompName() const { return QSysInfo::machineHostName().remove(QChar(u'\0')); }

QString BfFiles::GetLogonUser() const
{
    QString name;
    // Takes the effective user's name from the password database; USER is used only when that
    // gives none, and NUL characters are removed from either.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.remove(QChar(u'\0'));
}

QVariant BfFiles::GetSystemPath() const
{
    const QString bin = QStringLiteral("/usr/bin");
    // Returned as a string in a QVariant, empty when /usr/bin is not a folder.
    return QFileInfo(bin).isDir() ? bin : QString();
}

void BfFiles::ViewFile(const QString& File_Name) const
{
    const QFileInfo fi(File_Name);
    // Folders pass even though FileExists accepts only regular files; hidden files fail it and are
    // reported as missing.
    if (!FileExists(File_Name) && !fi.isDir()) {
        lh::MsgBox(QStringLiteral("File:") + File_Name + QStringLiteral("\rDoes not exist!"), lh::vbCritical);
        return;
    }
    if (isProgram(fi)) {
        lh::MsgBox(QStringLiteral("File:") + File_Name + QStringLiteral("\rIs a program and is not opened."),
                   lh::vbCritical);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
    // A test opener installed by setFileOpener takes the place of the desktop handler; either one
    // reports false when the file was not opened.
    const bool opened = fileOpener() ? fileOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        lh::MsgBox(QStringLiteral("File:") + File_Name + QStringLiteral("\rCould not be opened!"), lh::vbCritical);
}

QString BfFiles::ToUNC(const QString& Path) const { return Path; }

QString BfFiles::BrowseForFolder(QWidget* /*Owner*/, const QString& Title, const QString& StartPath) const
{
    return lh::prompter().folder(Title, StartPath);
}

QString BfFiles::sPath(const QString& Path) const
{
    // Appends one "/": "a/b" becomes "a/b/", "a/b/" stays, and "" becomes "/".
    return Path.endsWith(u'/') ? Path : Path + u'/';
}

bool BfFiles::FileExists(const QString& Filename) const
{
    if (Filename.isEmpty())
        return false;
    // Repeats the check after each Retry until it gives an answer or the user cancels.
    for (;;) {
        const QFileInfo fi(Filename);
        int err = 0;
        bool found = false;
        // A wildcard in the last part is matched against the files of its folder; entryList
        // without QDir::Hidden leaves out hidden files, like the dot rule below.
        if (fi.fileName().contains(u'*') || fi.fileName().contains(u'?')) {
            const QDir dir = fi.dir();
            errno = 0;
            // err keeps whatever errno holds after the folder check, so only a not-ready condition
            // seen there offers Retry.
            if (!dir.exists())
                err = errno;
            else
                found = !dir.entryList({fi.fileName()}, QDir::Files).isEmpty();
        } else {
            struct stat st {};
            // stat follows symbolic links, so a link to a regular file counts; names starting with
            // a dot count as hidden.
            if (::stat(QFile::encodeName(Filename).constData(), &st) == 0)
                found = S_ISREG(st.st_mode) && !fi.fileName().startsWith(u'.');
            else
                err = errno;
        }
        if (!notReady(err))
            return found;
        // Anything but Retry returns false.
        const int answer = lh::MsgBox(QStringLiteral("Error # 71\r\nDisk not ready"), lh::vbRetryCancel | lh::vbCritical);
        if (answer != lh::vbRetry)
            return false;
    }
}

void BfFiles::SetAppPriority(int Priority) const { SetProcessPriority(0, Priority); }

qint64 BfFiles::GetPID() const { return QCoreApplication::applicationPid(); }

void BfFiles::ShellAndWait(const QString& App, int WindowState, bool DoEvents_) const
{
    // Splits as QProcess::splitCommand reads quotes, so "a b" in quotes stays one argument; an
    // empty command raises file not found.
    QStringList parts = QProcess::splitCommand(App);
    if (parts.isEmpty())
        throw lh::Error::fileNotFound(kSource);
    const QString program = parts.takeFirst();
    ShellWait(program, parts, WindowState, DoEvents_);
}

void BfFiles::ShellAndWait(const QString& Program, const QStringList& Arguments, int WindowState,
                           bool DoEvents_) const
{
    ShellWait(Program, Arguments, WindowState, DoEvents_);
}

bool BfFiles::IsProcessRunning(const QString& ProcessName) const
{
    if (ProcessName.isEmpty())
        return false;
    // Matches either the bare program name or the full path through ko::IsSame.
    for (const ProcessEntry& p : processes())
        if (ko::IsSame(p.base, ProcessName) || ko::IsSame(p.path, ProcessName))
            return true;
    return false;
}

QString BfFiles::ListProcesses(bool IncludePaths) const
{
    QStringList names;
    for (const ProcessEntry& p : processes())
        names << (IncludePaths ? p.path : p.base);
    // Entries keep /proc order, and a program with several processes appears once per process.
    return names.join(QStringLiteral("\r\n"));
}

void BfFiles::Wait(qint32 mSeconds) const
{
    koTimer timer;
    timer.Wait(float(mSeconds));
}

} // namespace tv
