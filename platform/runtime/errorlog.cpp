/*
 * Builds one error-log entry and appends it to the log file. ErrorLogEntry stamps the text with
 * the program clock's time. AppendToErrorLog creates or opens the log, takes an exclusive lock on
 * it, narrows its permission bits when it belongs to this user, and then writes at the end of the
 * file.
 */
#include "platform/runtime/errorlog.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/heldfile.h"
#include "platform/runtime/madefiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace lh {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The general date-and-time text of the time stamp: short date, a blank,
// long time ("12/12/2026 9:30:00 AM"), also at midnight.
QString generalDateTime(const QDateTime& dt)
{
    return Format(dt, formats::ShortDate) + QLatin1Char(' ') + Format(dt, formats::LongTime);
}

} // namespace

QString ErrorLogEntry(long number, const QString& description, const QString& source, const QString& location)
{
    const QString tab = QStringLiteral("\t");
    // The Source line ends with two CR LF, so a blank line falls between Source and Location.
    // Nothing ends the time stamp; the next append supplies the leading CR LF.
    return QStringLiteral("Error #") + tab + tab + QString::number(number) + kCrLf + QStringLiteral("Description:") + tab +
           description + kCrLf + QStringLiteral("Source:") + tab + tab + source + kCrLf + kCrLf + QStringLiteral("Location:") +
           tab + tab + location + kCrLf + QStringLiteral("TimeStamp:") + tab + generalDateTime(appClock().now());
}

bool AppendToErrorLog(const QString& path, const QString& entry)
{
    const QByteArray bytes = (kCrLf + entry).toUtf8();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        return false;
    const Readers readers = readersOf(MadeFile::ErrorLog);
    HeldFile log = HeldFile::create(path, HeldFile::Access::ReadWrite, readers);
    // Create fails with EEXIST when the log is already there. The log is then opened instead, so
    // the first writer and later writers all reach the lock.
    if (!log.isOpen() && log.error() == EEXIST)
        log = HeldFile::open(path, HeldFile::Access::ReadWrite);
    const std::optional<FileFacts> facts = log.facts();
    // If the facts cannot be read, the entry is not a regular file, or the lock is not obtained
    // within the wait, the function returns false before writing anything.
    if (!facts || !facts->regular || !log.lock(HeldFile::Lock::Exclusive, {}, 15000))
        return false;
    if (facts->owner == unsigned(::geteuid()) && (facts->mode & 077) != 0)
        GiveReaders(log.handle(), readers);
    const int fd = log.handle();
    // The end is read only after the lock is held, so an entry appended by another program while
    // this one waited is not overwritten.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), end + off_t(done));
        // An interrupted write is retried. A zero-byte or failing write returns false, and part of
        // the entry may already be in the log.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace lh
