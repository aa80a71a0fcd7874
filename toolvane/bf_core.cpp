#include "toolvane/bf_core.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The general date-and-time text of the time stamp: short date, a blank,
// long time ("12/12/2026 9:30:00 AM"), also at midnight.
QString generalDateTime(const QDateTime& dt)
{
    return lh::Format(dt, QStringLiteral("Short Date")) + QLatin1Char(' ') + lh::Format(dt, QStringLiteral("Long Time"));
}

// Appends under a lock beside the log, so two programs reporting at the same
// moment both keep their entries. Returns false when it could not.
bool appendToLog(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(15000))
        return false;
    // Never through a symbolic link planted at the log's name, and only into
    // a plain file (a pipe or device there is not written to either).
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (f.write(bytes) != bytes.size())
        return false;
    return f.flush();
}

} // namespace

void BfCore::setParentApplication(QObject* application)
{
    auto* app = qobject_cast<QCoreApplication*>(application);
    if (!app)
        return;
    parent_ = app;
    AppTitle = QCoreApplication::applicationName();
    setAppPath(QCoreApplication::applicationDirPath());
}

bool BfCore::IsDevEnvironmentName(const QString& programPath)
{
    QString name = programPath;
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
    const QString tab = QStringLiteral("\t");
    return QStringLiteral("Error #") + tab + tab + QString::number(Number) + kCrLf
           + QStringLiteral("Description:") + tab + Description + kCrLf
           + QStringLiteral("Source:") + tab + tab + Source + kCrLf
           + kCrLf
           + QStringLiteral("Location:") + tab + tab + Location + kCrLf
           + QStringLiteral("TimeStamp:") + tab + generalDateTime(lh::appClock().now());
}

QString BfCore::ErrorLogFolder() const
{
    if (!AppPath().isEmpty())
        return AppPath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Levyhall");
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
        if (AppPath().isEmpty())
            QDir().mkpath(ErrorLogFolder());
        written = appendToLog(path, (kCrLf + text).toUtf8());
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
    int answer = AbortRetry ? lh::vbAbort : lh::vbOK;
    try {
        answer = lh::prompter().msgBox(shown, style, title);
    } catch (...) {
    }
    return AbortRetry ? answer : lh::vbOK;
}

} // namespace tv
