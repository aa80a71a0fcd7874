#include "toolvane/bf_core.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/heldfile.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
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

// Appends under a lock on the log itself, so two programs reporting at the
// same moment both keep their entries. Never through a symbolic link
// planted at the log's name, and only into a plain file (a pipe or device
// there is not written to either). The log is its user's alone: made so,
// and narrowed when an older release made it wider. Returns false when it
// could not append.
bool appendToLog(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        return false;
    const lh::Readers readers = lh::readersOf(lh::MadeFile::ErrorLog);
    lh::HeldFile log = lh::HeldFile::create(path, lh::HeldFile::Access::ReadWrite, readers);
    if (!log.isOpen() && log.error() == EEXIST)
        log = lh::HeldFile::open(path, lh::HeldFile::Access::ReadWrite);
    const std::optional<lh::FileFacts> facts = log.facts();
    if (!facts || !facts->regular || !log.lock(lh::HeldFile::Lock::Exclusive, {}, 15000))
        return false;
    if (facts->owner == unsigned(::geteuid()) && (facts->mode & 077) != 0)
        lh::GiveReaders(log.handle(), readers);
    const int fd = log.handle();
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), end + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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
        if (AppPath().isEmpty())
            lh::MakeFolder(lh::MadeFile::DataFolder, ErrorLogFolder());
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
