/*
 * Ties a core object's title and folder to the running application and reports program errors.
 * DisplayError builds a log entry and appends it to Error.Log, in the application folder or, when
 * that path is empty, the user data folder. It then shows the entry in a message box. Errors while
 * logging or showing are swallowed, and a log that failed is named in the box text.
 */
#include "toolvane/bf_core.h"

#include "platform/runtime/error.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/madefiles.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace tv {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

void BfCore::setParentApplication(QObject* application)
{
    auto* app = qobject_cast<QCoreApplication*>(application);
    // Any object that is not a QCoreApplication, or null, leaves the title, path and parent
    // unchanged.
    if (!app)
        return;
    parent_ = app;
    AppTitle = QCoreApplication::applicationName();
    setAppPath(QCoreApplication::applicationDirPath());
}

bool BfCore::IsDevEnvironmentName(const QString& programPath)
{
    QString name = programPath;
    // Cuts at the first NUL, so a name padded with NULs still matches; with no slash lastIndexOf
    // gives -1 and mid(0) keeps the whole name, so "c:\dir\vb6.exe" and "vb6.exe" both become
    // "VB6.EXE".
    const qsizetype cut = name.indexOf(QChar(u'\0'));
    if (cut >= 0)
        name.truncate(cut);
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1).toUpper();
    static const QRegularExpression pattern(QStringLiteral("^VB[0-9]\\.EXE$"));
    return pattern.match(name).hasMatch();
}

bool BfCore::RunningAsVBP() const { return IsDevEnvironmentName(QCoreApplication::applicationFilePath()); }

QString BfCore::ErrorEntry(long Number, const QString& Description, const QString& Source,
                           const QString& Location)
{
    return lh::ErrorLogEntry(Number, Description, Source, Location);
}

QString BfCore::ErrorLogFolder() const
{
    if (!AppPath().isEmpty())
        return AppPath();
    return lh::UserDataFolder();
}

QString BfCore::ErrorLogPath() const
{
    QString folder = ErrorLogFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Error.Log");
}

int BfCore::DisplayError(const lh::Error& oError, const QString& Location, bool AbortRetry)
{
    return DisplayError(oError.number(), oError.description(), oError.source(), Location, AbortRetry);
}

int BfCore::DisplayError(long Number, const QString& Description, const QString& Source,
                         const QString& Location, bool AbortRetry)
{
    QString text;
    bool written = false;
    QString path;
    try {
        text = ErrorEntry(Number, Description, Source, Location);
        path = ErrorLogPath();
        // Only the user data folder is created here; an application folder path is used as it is.
        if (AppPath().isEmpty())
            lh::MakeFolder(lh::MadeFile::DataFolder, ErrorLogFolder());
        written = lh::AppendToErrorLog(path, text);
    } catch (...) {
        written = false;
    }
    QString shown = text;
    if (!written)
        shown += kCrLf + QStringLiteral("The error log could not be written: ") + path;

    // An object whose AppTitle was never set titles its box with the
    // program's own title, never an empty "[]".
    const QString title = QStringLiteral("[") + (AppTitle.isEmpty() ? lh::defaultTitle() : AppTitle) +
                          QStringLiteral("] Program Error");
    const int style = lh::vbInformation | (AbortRetry ? lh::vbAbortRetryIgnore : lh::vbOKOnly);
    // Kept when the prompter throws: Abort for an abort/retry/ignore box, OK otherwise.
    int answer = AbortRetry ? lh::vbAbort : lh::vbOK;
    try {
        answer = lh::prompter().msgBox(shown, style, title);
    } catch (...) {
    }
    // Without AbortRetry the caller always gets vbOK, whatever the box returned.
    return AbortRetry ? answer : lh::vbOK;
}

} // namespace tv
