/*
 * Turns the helper's one argument into a request, opens and checks the master copy, and copies an
 * open program file over a target name. MasterCopy::open passes the path to lh::OpenTrusted and
 * keeps the file it opened, so copyOver reads from that same descriptor and never from the name
 * again. isTrustedMaster reports only whether that open succeeded. copyOver writes a new dot-named
 * file in the target's folder through one folder handle, copies the bytes, sets the source's
 * times, syncs and renames it over the name; any failure after the new file exists removes it
 * again. replaceProgram opens a path itself and hands its descriptor to copyOver.
 */
#include "levyhall/patchling/update.h"

#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace patchling {

namespace {

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

bool parseRequest(const QString& text, Request& out)
{
    const QStringList parts = text.split(u'|');
    // Three or four parts are taken and a fourth is ignored, so "c|/a|/b|/d" gives the target
    // "/b"; a blank master or target, as in "caption||/target", is refused. Paths are trimmed but
    // the caption is kept as given.
    if ((parts.size() != 3 && parts.size() != 4) || parts[1].trimmed().isEmpty() || parts[2].trimmed().isEmpty())
        return false;
    out.caption = parts[0];
    out.masterPath = parts[1].trimmed();
    out.targetPath = parts[2].trimmed();
    return true;
}

MasterCopy MasterCopy::open(const QString& path, QString* why)
{
    MasterCopy m;
    QString refused;
    // The reason for a refusal arrives in refused and ends the message built below.
    m.file_ = lh::OpenTrusted(path, lh::TrustedKind::Program, &refused);
    if (!m.isOpen())
        say(why, QStringLiteral("The master copy '%1' is not used: whoever may change it or a folder on its way could put "
                                "a program of his own in its place, and %2")
                     .arg(path, refused));
    return m;
}

bool isTrustedMaster(const QString& path, QString* why)
{
    // The opened copy is not kept; only whether it could be opened is returned.
    return MasterCopy::open(path, why).isOpen();
}

bool copyOver(int source, const QString& targetPath, QString* why)
{
    struct stat st {};
    // A negative handle or anything but a regular file is refused before the target's folder is
    // touched.
    if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        say(why, QStringLiteral("The program to copy is not a file."));
        return false;
    }
    const QFileInfo target(targetPath);
    const lh::FolderHandle folder = lh::FolderHandle::open(target.absolutePath());
    if (!folder.isOpen()) {
        say(why, QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(folder.error())));
        return false;
    }
    // The copy takes the source's bits, with no write but its owner's.
    const lh::Readers readers = lh::readersOf(lh::MadeFile::ProgramCopy, lh::fileFactsOfStat(&st));
    QString temp;
    // The new file's name starts with a dot, the target's name and a dot (".levyhall." for
    // "levyhall"); the name actually made is returned in temp for the later removal or rename.
    lh::FolderHandle::File out = folder.createNewFile(QLatin1Char('.') + target.fileName() + u'.', readers, &temp);
    if (!out.isOpen()) {
        say(why, QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(out.error())));
        return false;
    }
    // On any later failure the half-written file is closed and removed by its name, so the
    // target's name still holds what it held before.
    auto fail = [&](const QString& text) {
        out.close();
        (void)folder.remove(temp, out.facts);
        say(why, text);
        return false;
    };
    char buf[1 << 16];
    off_t at = 0;
    for (;;) {
        // pread reads at an explicit offset, so the copy starts at byte 0 whatever position the
        // descriptor had.
        const ssize_t n = ::pread(source, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("Cannot read the program: %1").arg(systemError(errno)));
        if (n == 0)
            break;
        // A write may take fewer bytes than asked, so each chunk is written until all n bytes are
        // done; a write of 0 counts as a failure so the loop cannot spin.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.handle(), buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return fail(QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
            done += w;
        }
        at += n;
    }
    // The copy keeps the source's time, or the two workstations' checks
    // would see the copy as newer and push it back.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // fsync runs before the rename so the data is on disk before the name points at it.
    if (::futimens(out.handle(), times) != 0 || ::fsync(out.handle()) != 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(targetPath, systemError(errno)));
    // The name is replaced, whatever lies there: a link is never followed.
    QString renamed;
    if (!folder.rename(temp, out.facts, target.fileName(), &renamed))
        return fail(QStringLiteral("Cannot replace %1: %2").arg(targetPath, renamed));
    return true;
}

bool replaceProgram(const QString& sourcePath, const QString& targetPath, QString* why)
{
    // O_NONBLOCK keeps the open from waiting on something like a pipe at that path; copyOver then
    // refuses anything that is not a regular file.
    const int fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        say(why, QStringLiteral("Cannot read %1: %2").arg(sourcePath, systemError(errno)));
        return false;
    }
    const bool copied = copyOver(fd, targetPath, why);
    ::close(fd);
    return copied;
}

} // namespace patchling
