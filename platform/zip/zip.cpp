/*
 * Writes ZIP archives with libzip and reads back their comment and entry names, raising lh::Error
 * on every failure. Each function keeps its libzip handle in an Archive, so a throw discards the
 * handle. writeArchive hands the handle back to libzip only after zip_close has written the file.
 * ZipComponent turns its quoted item list into entries and passes its fields to writeArchive.
 */
#include "platform/zip/zip.h"

#include "platform/runtime/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

namespace lh::zip {

namespace {

const QString kSource = QStringLiteral("ZIP");

// Every libzip failure is raised as error 31000, with the caller's text followed by libzip's own
// message.
Error zipError(const QString& what, zip_error_t* e)
{
    return Error(31000, kSource, what + QStringLiteral(": ") + QString::fromLocal8Bit(zip_error_strerror(e)));
}

// Owns an open handle. Destruction discards it, dropping pending changes and writing nothing.
// After a successful zip_close, the caller must set z to nullptr, because libzip has already freed
// the handle.
struct Archive {
    zip_t* z = nullptr;
    ~Archive()
    {
        if (z)
            zip_discard(z);
    }
};

zip_t* openArchive(const QString& path, int flags)
{
    int code = 0;
    // zip_open reports failure only as an integer code. It is wrapped in a zip_error_t to get its
    // text, and the Error is built before zip_error_fini releases that text.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        Error err = zipError(QStringLiteral("Cannot open archive '%1'").arg(path), &e);
        zip_error_fini(&e);
        throw err;
    }
    return z;
}

} // namespace

void writeArchive(const QString& archivePath, const QList<Entry>& entries, const QString& comment,
                  const std::function<bool()>& stopped)
{
    // Sources and the target folder are checked before the archive is opened. These failures
    // therefore leave no file behind and carry their own numbers, 53 and 76, instead of libzip's.
    for (const Entry& en : entries) {
        if (!QFileInfo(en.sourcePath).isFile())
            throw Error(53, kSource, QStringLiteral("File not found: %1").arg(en.sourcePath));
    }
    const QString dir = QFileInfo(archivePath).absolutePath();
    if (!QFileInfo(dir).isDir())
        throw Error(76, kSource, QStringLiteral("Path not found: %1").arg(dir));

    Archive a;
    // ZIP_TRUNCATE drops whatever an existing archive of that name held, so the result holds only
    // these entries.
    a.z = openArchive(archivePath, ZIP_CREATE | ZIP_TRUNCATE);
    for (const Entry& en : entries) {
        const QString name = en.nameInArchive.isEmpty() ? QFileInfo(en.sourcePath).fileName() : en.nameInArchive;
        // Only the source is set up here; its data is read and compressed later, when zip_close
        // writes the archive.
        zip_source_t* src = zip_source_file(a.z, QFile::encodeName(en.sourcePath).constData(), 0, -1);
        if (!src)
            throw zipError(QStringLiteral("Cannot read '%1'").arg(en.sourcePath), zip_get_error(a.z));
        // ZIP_FL_OVERWRITE lets a later entry replace an earlier one with the same name in this
        // call, so two sources both named Tax.db leave one entry: the last.
        const zip_int64_t index = zip_file_add(a.z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add does not take ownership of the source when it fails, so the source is
            // freed here.
            zip_source_free(src);
            throw zipError(QStringLiteral("Cannot add '%1'").arg(name), zip_get_error(a.z));
        }
        // zlib's default level: a database compresses about four times as
        // fast as at the best level, for a few per cent more bytes.
        if (zip_set_file_compression(a.z, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) < 0)
            throw zipError(QStringLiteral("Cannot add '%1'").arg(name), zip_get_error(a.z));
    }
    if (!comment.isEmpty()) {
        const QByteArray c = comment.toUtf8();
        // The ZIP comment length is a 16-bit field, so a longer comment is cut to its first 65535
        // bytes.
        if (zip_set_archive_comment(a.z, c.constData(), zip_uint16_t(std::min<qsizetype>(c.size(), 65535))) < 0)
            throw zipError(QStringLiteral("Cannot write archive '%1'").arg(archivePath), zip_get_error(a.z));
    }
    // The capture-free lambda converts to the plain function pointer libzip takes, and the
    // std::function travels as its state. No free function is given, since the state is not owned.
    // libzip asks it during zip_close, and an answer of 1 cancels the write.
    if (stopped)
        zip_register_cancel_callback_with_state(
            a.z, [](zip_t*, void* s) { return (*static_cast<const std::function<bool()>*>(s))() ? 1 : 0; }, nullptr,
            const_cast<std::function<bool()>*>(&stopped));
    // On failure the handle stays open and Archive discards it, which also drops libzip's
    // temporary file. A failed or stopped write therefore leaves nothing, as the tests check.
    if (zip_close(a.z) < 0) {
        if (zip_error_code_zip(zip_get_error(a.z)) == ZIP_ER_CANCELLED)
            throw Error(18, kSource, QStringLiteral("The archive '%1' was not written: its writing was stopped.").arg(archivePath));
        throw zipError(QStringLiteral("Cannot write archive '%1'").arg(archivePath), zip_get_error(a.z));
    }
    // zip_close succeeded and freed the handle; clearing z stops the destructor from discarding it
    // a second time.
    a.z = nullptr;
}

QString archiveComment(const QString& archivePath)
{
    Archive a;
    a.z = openArchive(archivePath, ZIP_RDONLY);
    int length = 0;
    // The comment text belongs to the handle, so it is copied into the returned QString before the
    // local Archive is destroyed.
    const char* c = zip_get_archive_comment(a.z, &length, ZIP_FL_ENC_GUESS);
    return c ? QString::fromUtf8(c, length) : QString();
}

QString archiveComment(int fd)
{
    struct stat st {};
    // A directory, pipe or other non-regular file is refused before libzip sees it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(31000, kSource, QStringLiteral("Cannot open archive: it is not a file."));
    // libzip closes what it is given: a descriptor of its own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throw Error(31000, kSource, QStringLiteral("Cannot open archive: ") + QString::fromLocal8Bit(std::strerror(errno)));
    int code = 0;
    Archive a;
    // On success zip_fdopen owns the duplicate and closes it with the handle. On failure it does
    // not, hence the close below. The caller's descriptor is never closed.
    a.z = zip_fdopen(own, ZIP_RDONLY, &code);
    if (!a.z) {
        ::close(own);
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        Error err = zipError(QStringLiteral("Cannot open archive"), &e);
        zip_error_fini(&e);
        throw err;
    }
    int length = 0;
    const char* c = zip_get_archive_comment(a.z, &length, ZIP_FL_ENC_GUESS);
    return c ? QString::fromUtf8(c, length) : QString();
}

QStringList entryNames(const QString& archivePath)
{
    Archive a;
    // ZIP_CHECKCONS adds consistency checks on opening, so a file that is not an archive is
    // refused here instead of being listed.
    a.z = openArchive(archivePath, ZIP_RDONLY | ZIP_CHECKCONS);
    QStringList names;
    // Names are read by index, from 0 to n - 1.
    const zip_int64_t n = zip_get_num_entries(a.z, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        names << QString::fromUtf8(zip_get_name(a.z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
    return names;
}

QStringList ZipComponent::parseItemList(const QString& list)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // A double quote opens or closes a path, blanks outside quotes separate words, and anything
    // else joins the current path. For "\"/x.db\" /y.db", the closing quote emits /x.db, the blank
    // finds cur empty, and the end flushes /y.db. A closing quote emits even an empty path, so ""
    // gives one empty item. Text before an opening quote joins the quoted part, and an unclosed
    // quote keeps the rest, blanks included.
    for (QChar c : list) {
        if (c == u'"') {
            if (quoted) {
                out << cur;
                cur.clear();
            }
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            if (!cur.isEmpty()) {
                out << cur;
                cur.clear();
            }
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

void ZipComponent::setActionDZ(int action)
{
    // 4 is the only action accepted; any other value raises Error::invalidProcedureCall and writes
    // nothing.
    if (action != 4)
        throw Error::invalidProcedureCall(kSource);
    QList<Entry> entries;
    // Each entry keeps its bare file name, so two items with the same file name in different
    // folders leave only the later one.
    for (const QString& p : parseItemList(ItemList))
        entries.append({p, QString()});
    writeArchive(ZIPFile, entries, Comment, Stopped);
}

} // namespace lh::zip
