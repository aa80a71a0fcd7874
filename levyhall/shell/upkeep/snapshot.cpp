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
    // The data layer's online copy: one consistent state of the file, also
    // while other workstations write or this connection reads.
    db.snapshotInto(targetPath);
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
