#include "levyhall/shell/upkeep/backup.h"

#include "levyhall/shell/data/preferences.h"
#include "levyhall/shell/upkeep/snapshot.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/zip/zip.h"
#include "toolvane/brennafunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace upkeep {

namespace {
const QString kSource = QStringLiteral("Upkeep.Backup");

int wholeNumber(const QVariant& v, int fallback)
{
    if (!v.isValid() || lh::IsNull(v))
        return fallback;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return fallback;
    return int(qRound64(d));
}
} // namespace

QString backupArchivePath(const QString& folder, const QString& baseName, const QDateTime& now)
{
    return QDir(folder).filePath(baseName + QLatin1Char(' ') + lh::Format(now, QStringLiteral("mm-dd-yy h ampm")) +
                                 QStringLiteral(" Backup.ZIP"));
}

QStringList pruneBackups(const QString& folder, int days, const QDateTime& now)
{
    QStringList deleted;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (!fi.fileName().toUpper().endsWith(QLatin1String("BACKUP.ZIP")))
            continue;
        // An archive is never changed once written, so its modification
        // time is the time it was made.
        const QDateTime written = lh::naive(fi.lastModified());
        if (lh::DateDiff(QStringLiteral("d"), written, now) <= days)
            continue;
        QFile f(fi.absoluteFilePath());
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        if (!f.remove())
            throw lh::Error(70, kSource,
                            QStringLiteral("Could not delete the old backup '%1': %2").arg(fi.absoluteFilePath(), f.errorString()));
        deleted << fi.absoluteFilePath();
    }
    return deleted;
}

void writeDatabaseArchive(lh::db::Connection& db, const QString& archivePath, lh::zip::ZipComponent* zip)
{
    const QString work = makePrivateTempFolder(QStringLiteral("levyhall-snapshot-"));
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{work};
    QString name = QFileInfo(db.path()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Database.db");
    const QString copy = QDir(work).filePath(name);
    snapshotDatabase(db, copy);

    lh::zip::ZipComponent own;
    lh::zip::ZipComponent& z = zip ? *zip : own;
    BrennaFunctions bf;
    z.ZIPFile = archivePath;
    z.ItemList = bf.DQ(copy);
    z.setActionDZ(4);
}

std::optional<QDateTime> readPreferenceDate(const QVariant& value)
{
    if (!value.isValid() || lh::IsNull(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
        return lh::naive(value.toDate());
    const QString text = value.toString().trimmed();
    if (auto d = lh::db::fromStoredDate(text))
        return d;
    return lh::db::parseUsDate(text);
}

} // namespace upkeep

QString ExpandAppPath(const QString& path, const QString& programFolder)
{
    QString out = path;
    out.replace(QRegularExpression(QStringLiteral("\\{APPPATH\\}"), QRegularExpression::CaseInsensitiveOption),
                QDir::fromNativeSeparators(programFolder));
    return out;
}

QString BackupDatabase(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                       const BackupMessages& messages, const QString& runPath)
{
    const QDateTime now = lh::appClock().now();
    const QDateTime last = upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QStringLiteral("1/1/2000"), db))
                               .value_or(lh::naive(QDate(2000, 1, 1)));
    const int hours = upkeep::wholeNumber(GetPreference(QStringLiteral("Backuphours"), QStringLiteral("0"), db), 0);
    if (std::llabs(lh::DateDiff(QStringLiteral("h"), last, now)) <= hours)
        return QString();

    QString archive;
    // Without a backup folder of its own the database is backed up into the
    // run path (the setting RunPathLocation); with neither, nothing is done.
    const QString backupPath = GetPreference(QStringLiteral("BackupPath"), runPath, db).toString().trimmed();
    if (!backupPath.isEmpty()) {
        if (messages.splash)
            messages.splash(QStringLiteral("Making Backup of Database"));
        const QString folder = ExpandAppPath(backupPath, programFolder);
        if (!QFileInfo(folder).isDir()) {
            // Leave LastBackup as it is, so the next start tries again.
            if (messages.status)
                messages.status(QStringLiteral("Backup folder not found: ") + folder);
            return QString();
        }
        archive = upkeep::backupArchivePath(folder, baseName, now);
        upkeep::writeDatabaseArchive(db, archive);
        QCoreApplication::processEvents();
        // At least one day, as the preferences dialog keeps it: a zero or
        // negative age stored by an older program would prune the archive
        // just written.
        const int days = std::max(1, upkeep::wholeNumber(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), 7, db), 7));
        if (messages.splash)
            messages.splash(QStringLiteral("Deleting Old Backup Copies"));
        upkeep::pruneBackups(folder, days, now);
    }
    SetPreference(QStringLiteral("LastBackup"), now, db);
    return archive;
}
