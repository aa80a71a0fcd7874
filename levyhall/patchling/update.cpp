#include "levyhall/patchling/update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace patchling {

bool parseRequest(const QString& text, Request& out)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() != 3 || parts[1].trimmed().isEmpty() || parts[2].trimmed().isEmpty())
        return false;
    out.caption = parts[0];
    out.masterPath = parts[1].trimmed();
    out.targetPath = parts[2].trimmed();
    return true;
}

bool isTrustedMaster(const QString& path, QString* why)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = QStringLiteral("The master copy %1 was not found.").arg(path);
        return false;
    }
    // Its group may write it (the office's shared set-up); everybody may not.
    if ((st.st_mode & S_IWOTH) != 0) {
        if (why)
            *why = QStringLiteral("The master copy %1 can be changed by users outside its owner and group; it is not used.")
                       .arg(path);
        return false;
    }
    const QString dir = QFileInfo(path).absolutePath();
    struct stat ds {};
    if (::stat(QFile::encodeName(dir).constData(), &ds) != 0) {
        if (why)
            *why = QStringLiteral("The folder %1 was not found.").arg(dir);
        return false;
    }
    // A group-writable office folder is the usual shared set-up. A folder
    // everybody may write is not, even a sticky one: others may still put
    // files in it.
    if ((ds.st_mode & S_IWOTH) != 0) {
        if (why)
            *why = QStringLiteral("The folder %1 can be changed by users outside its owner and group; its master copy "
                                  "is not used.")
                       .arg(dir);
        return false;
    }
    return true;
}

bool replaceProgram(const QString& masterPath, const QString& targetPath, QString* why)
{
    QFile master(masterPath);
    if (!master.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("Cannot read %1: %2").arg(masterPath, master.errorString());
        return false;
    }
    const QFileInfo mi(masterPath);
    QSaveFile out(targetPath); // writes a temporary file beside the target, renamed on commit
    if (!out.open(QIODevice::WriteOnly)) {
        if (why)
            *why = QStringLiteral("Cannot write %1: %2").arg(targetPath, out.errorString());
        return false;
    }
    char buf[1 << 16];
    qint64 n;
    while ((n = master.read(buf, sizeof buf)) > 0) {
        if (out.write(buf, n) != n)
            break;
    }
    if (n < 0) {
        out.cancelWriting();
        if (why)
            *why = QStringLiteral("Cannot read %1").arg(masterPath);
        return false;
    }
    // The copy keeps the master's time, or the two workstations' checks
    // would see the copy as newer and push it back.
    out.setFileTime(mi.lastModified(), QFileDevice::FileModificationTime);
    out.setPermissions(mi.permissions());
    if (!out.commit()) {
        if (why)
            *why = QStringLiteral("Cannot replace %1: %2").arg(targetPath, out.errorString());
        return false;
    }
    QFile f(targetPath);
    if (f.open(QIODevice::ReadWrite)) // the rename may have reset the time on some file systems
        f.setFileTime(mi.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

} // namespace patchling
