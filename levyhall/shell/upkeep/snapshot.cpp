#include "levyhall/shell/upkeep/snapshot.h"

#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace upkeep {

namespace {
const QString kSource = QStringLiteral("Upkeep.Snapshot");
}

void snapshotDatabase(lh::db::Connection& db, const QString& targetPath)
{
    if (!db.isOpen())
        lh::db::raise(lh::db::ErrObjectNotSet, kSource);
    // Inside a transaction of its own the copy would carry uncommitted work.
    if (db.inTransaction())
        throw lh::Error(lh::db::ErrInvalidArgument, kSource,
                        QStringLiteral("The database cannot be copied while this connection has a transaction open."));
    if (QFileInfo::exists(targetPath))
        lh::db::raise(lh::db::ErrDatabaseExists, kSource, targetPath);

    // The data layer's compacted copy runs in one read transaction, so the
    // copy is one consistent state of the file even while other
    // workstations write; a writer holding the file is waited for as long as
    // the connection's busy timeout.
    try {
        db.vacuumInto(targetPath);
    } catch (...) {
        QFile::remove(targetPath);
        throw;
    }
}

QString makePrivateTempFolder(const QString& prefix)
{
    // mkdtemp underneath: a new folder with mode 0700 and an unguessable name.
    QTemporaryDir dir(QDir::temp().filePath(prefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid())
        throw lh::Error(75, kSource, QStringLiteral("Could not create a temporary folder: ") + dir.errorString());
    dir.setAutoRemove(false);
    return dir.path();
}

} // namespace upkeep
