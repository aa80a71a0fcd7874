#include "toolvane/textfile.h"

#include "platform/runtime/error.h"
#include "toolvane/kostring.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>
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
    const QString folder = fi.absolutePath();
    if (fileName.isEmpty() || !QFileInfo(folder).isDir())
        throw lh::Error::pathNotFound(kSource);
    if (fi.isDir())
        throw lh::Error::permissionDenied(kSource);
    QTemporaryFile tmp(folder + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw lh::Error::permissionDenied(kSource);
    const QByteArray bytes = text.toUtf8();
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        throw lh::Error::permissionDenied(kSource);
    ::fsync(tmp.handle());
    // The file keeps the rights it had (made writable for its owner, since a
    // read-only file is replaced too); a new file gets the usual ones.
    struct stat old {};
    if (::stat(QFile::encodeName(fileName).constData(), &old) == 0) {
        ::fchmod(tmp.handle(), (old.st_mode & 07777) | S_IWUSR);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(tmp.handle(), 0666 & ~mask);
    }
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw lh::Error::permissionDenied(kSource);
    tmp.setAutoRemove(false);
}

} // namespace tv
