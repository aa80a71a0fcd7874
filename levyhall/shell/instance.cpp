#include "levyhall/shell/instance.h"

#include "platform/runtime/folderhandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& folder, const QString& name)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    path_ = QDir(dir).filePath(QStringLiteral("%1-%2.instance.lock").arg(name).arg(::geteuid()));
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    // The per-user data folder is made (or narrowed, when an older release
    // left it wider) at every start, whichever folder the lock takes.
    const QString data = lh::UserDataFolder();
    lh::MakeFolder(lh::MadeFile::DataFolder, data);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 022) == 0)
        return runtime;
    return data;
}

bool SingleInstance::tryAcquire()
{
    if (lock_.isOpen())
        return true;
    using lh::HeldFile;
    for (int attempt = 0; attempt < 5; ++attempt) {
        HeldFile file = HeldFile::create(path_, HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::InstanceLock));
        if (!file.isOpen() && file.error() == EEXIST) {
            file = HeldFile::open(path_, HeldFile::Access::ReadWrite);
            const std::optional<lh::FileFacts> facts = file.facts();
            if (!facts || !facts->regular || facts->owner != unsigned(::geteuid())) {
                // Not the user's own lock file: no instance of the user's
                // holds it. It goes, and the lock is made new.
                file.close();
                const QFileInfo at(path_);
                const lh::FolderHandle folder = lh::FolderHandle::open(at.absolutePath());
                const std::optional<lh::FileFacts> there = folder.factsAt(at.fileName());
                if (there && !folder.remove(at.fileName(), *there))
                    return false;
                continue;
            }
        }
        if (!file.isOpen())
            return false;
        if (!file.lock(HeldFile::Lock::Exclusive))
            return false; // another instance holds it
        if (file.isAtItsName()) {
            lock_ = std::move(file);
            return true;
        }
        // Put aside meanwhile: look again.
    }
    return false;
}
