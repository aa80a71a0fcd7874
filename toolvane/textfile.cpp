#include "toolvane/textfile.h"

#include "platform/runtime/error.h"
#include "platform/runtime/folderhandle.h"
#include "toolvane/kostring.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <unistd.h>

namespace tv {

namespace {
const QString kSource = QStringLiteral("Toolvane");
}

QString ReadTextFile(const QString& fileName, bool binary)
{
    if (fileName.isEmpty())
        return QString();
    const QFileInfo fi(fileName);
    if (!fi.exists() || fi.isDir())
        throw lh::Error::fileNotFound(kSource);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw lh::Error::permissionDenied(kSource);
    const QByteArray bytes = f.readAll();
    if (binary)
        return ko::fromAnsi(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return ko::fromAnsi(bytes);
    return text;
}

void WriteTextFile(const QString& text, const QString& fileName)
{
    const QFileInfo fi(fileName);
    if (fileName.isEmpty() || !QFileInfo(fi.absolutePath()).isDir())
        throw lh::Error::pathNotFound(kSource);
    if (fi.isDir())
        throw lh::Error::permissionDenied(kSource);
    // Written whole under a new name beside the file, through one handle of
    // the folder, then renamed over it: the old content stays until the new
    // one is complete, and a link at the name is replaced, never written
    // through. The file keeps the bits it had (writable for its owner, since
    // a read-only file is replaced too).
    const lh::FolderHandle folder = lh::FolderHandle::open(fi.absolutePath());
    if (!folder.isOpen())
        throw lh::Error::permissionDenied(kSource);
    const lh::Readers readers = lh::readersOf(lh::MadeFile::TextFile, lh::fileFactsAt(fileName));
    QString temp;
    const lh::FolderHandle::File made = folder.createNewFile(QLatin1Char('.') + fi.fileName() + u'.', readers, &temp);
    if (!made.isOpen())
        throw lh::Error::permissionDenied(kSource);
    const QByteArray bytes = text.toUtf8();
    QFile out;
    if (!out.open(made.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) || out.write(bytes) != bytes.size() ||
        !out.flush() || ::fsync(made.handle()) != 0 || !folder.rename(temp, made.facts, fi.fileName())) {
        (void)folder.remove(temp, made.facts);
        throw lh::Error::permissionDenied(kSource);
    }
}

} // namespace tv
