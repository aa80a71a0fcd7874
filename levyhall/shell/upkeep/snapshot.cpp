#include "levyhall/shell/upkeep/snapshot.h"

#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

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

    sqlite3* target = nullptr;
    const QByteArray path = QFile::encodeName(targetPath);
    int rc = sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const lh::Error e = lh::db::translateSqlite(target, rc, kSource);
        sqlite3_close(target);
        QFile::remove(targetPath);
        throw e;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", db.handle(), "main");
    if (!backup) {
        const lh::Error e = lh::db::translateSqlite(target, sqlite3_errcode(target), kSource);
        sqlite3_close(target);
        QFile::remove(targetPath);
        throw e;
    }
    // All pages in one step: the source stays read-locked for the whole
    // copy, so no write of another connection lands half-way through it.
    // A writer holding the file makes the step report busy; wait for it.
    int waited = 0;
    const int timeout = db.options().busyTimeoutMs;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < timeout) {
            sqlite3_sleep(20);
            waited += 20;
            continue;
        }
        break;
    }
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : finish;
        const lh::Error e = lh::db::translateSqlite(code, QString::fromUtf8(sqlite3_errstr(code)), kSource);
        sqlite3_close(target);
        QFile::remove(targetPath);
        throw e;
    }
    // The copy is a plain file for the archive: no journal left behind.
    sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    rc = sqlite3_close(target);
    if (rc != SQLITE_OK) {
        QFile::remove(targetPath);
        throw lh::db::translateSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)), kSource);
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
