#include "levyhall/shell/upkeep/backup.h"

#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/upkeep/snapshot.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"
#include "platform/runtime/pathtrust.h"
#include "platform/runtime/variant.h"
#include "platform/zip/zip.h"
#include "toolvane/brennafunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
    return QDir(folder).filePath(baseName + QLatin1Char(' ') + lh::Format(now, lh::formats::ArchiveHour) +
                                 QStringLiteral(" Backup.ZIP"));
}

QString backupComment(const QString& databasePath)
{
    const QString canonical = QFileInfo(databasePath).canonicalFilePath();
    return QStringLiteral("Levyhall backup of ") + (canonical.isEmpty() ? QFileInfo(databasePath).absoluteFilePath() : canonical);
}

QString freeArchivePath(const QString& archivePath)
{
    const QFileInfo archive(archivePath);
    const lh::FolderHandle dir = lh::FolderHandle::open(archive.absolutePath());
    const std::optional<lh::FileFacts> there = dir.factsAt(archive.fileName());
    // Free, or this user's own archive (of an earlier backup this hour) or
    // link, which the archive replaces.
    if (!dir.isOpen() || !there || ((there->regular || there->link) && there->owner == unsigned(::geteuid())))
        return archivePath;
    // "<base> mm-dd-yy h AM Backup XXXXXX.ZIP": a name nobody can plant
    // before the backup takes it.
    QString stem = archive.fileName();
    stem.chop(4);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString name = lh::FolderHandle::newName(stem + u' ') + QStringLiteral(".ZIP");
        if (!dir.factsAt(name))
            return dir.pathOf(name);
    }
    return archivePath;
}

QStringList pruneBackups(const QString& folder, int days, const QDateTime& now, const QString& baseName,
                         const QString& databasePath, QStringList* passedOver,
                         const std::function<void(const QString&)>& beforeReading)
{
    // "<base> mm-dd-yy h AM Backup.ZIP", as backupArchivePath names them, or
    // with six letters and digits before ".ZIP" (freeArchivePath), and what
    // a killed archive writer left: the same name followed by a dot and six
    // characters.
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(baseName) +
                                      QStringLiteral(" \\d\\d-\\d\\d-\\d\\d \\d{1,2} \\S+ BACKUP( [A-Za-z0-9]{6})?\\.ZIP(\\.[A-Za-z0-9]{6})?$"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QString comment = backupComment(databasePath);
    QStringList deleted;
    // Through one handle of the folder (another account may change it): a
    // name is removed only while it is still the file read here.
    const lh::FolderHandle dir = lh::FolderHandle::open(folder);
    QStringList names = dir.names();
    names.sort();
    for (const QString& name : std::as_const(names)) {
        const QRegularExpressionMatch match = ours.match(name);
        const std::optional<lh::FileFacts> facts = dir.factsAt(name);
        if (!match.hasMatch() || !facts || !facts->regular)
            continue;
        const bool partial = !match.captured(2).isEmpty();
        // An archive is never changed once written, so its modification
        // time is the time it was made.
        const QDateTime written = lh::naive(QDateTime::fromSecsSinceEpoch(facts->modified));
        if (lh::DateDiff(QStringLiteral("d"), written, now) <= days)
            continue;
        // Only this database's own archives: another database backed up
        // into the same folder (or a file that is no archive of ours) stays.
        // A partial archive has no comment yet: its name is all it has. The
        // comment is read through the file opened here without waiting
        // (something put at the name meanwhile, a pipe, is not read) and
        // only when it is the file checked.
        if (!partial) {
            if (beforeReading)
                beforeReading(name);
            const lh::FolderHandle::File archive = dir.openFile(name);
            if (!archive.isOpen() || !archive.facts.regular || !archive.facts.sameFileAs(*facts))
                continue;
            QString theirs;
            try {
                theirs = lh::zip::archiveComment(archive.handle());
            } catch (const lh::Error&) {
                continue;
            }
            if (theirs != comment)
                continue;
        }
        // One that may not be removed here (another account's, in a folder
        // that keeps each account's names its own) stays, and is said.
        QString why;
        if (!dir.remove(name, *facts, &why)) {
            if (passedOver)
                *passedOver << QStringLiteral("The old backup '%1' was not deleted: %2").arg(dir.pathOf(name), why);
            continue;
        }
        deleted << dir.pathOf(name);
    }
    return deleted;
}

QString backupWorkPrefix() { return QStringLiteral(".levyhall-backup-"); }

QString updateCopyPrefix() { return QStringLiteral(".levyhall-update-"); }

QStringList removeUnfinishedBackups(const QString& backupFolder)
{
    // This user's working folders, and those an earlier release made in the
    // backup folder itself.
    QStringList removed = RemoveUnfinishedWork(backupWorkPlace(), backupWorkPrefix());
    if (QFileInfo(backupFolder).absoluteFilePath() != QFileInfo(backupWorkPlace()).absoluteFilePath())
        removed += RemoveUnfinishedWork(backupFolder, backupWorkPrefix());
    // The last release copied the books into the system's temporary folder.
    const lh::FolderHandle temp = lh::FolderHandle::open(QDir::tempPath());
    const QDateTime dayAgo = lh::appClock().now().addDays(-1);
    for (const QString& name : temp.names()) {
        if (!name.startsWith(QLatin1String("levyhall-snapshot-")))
            continue;
        const std::optional<lh::FileFacts> at = temp.factsAt(name);
        if (!at || at->link || !at->folder || at->owner != unsigned(::geteuid()) ||
            lh::naive(QDateTime::fromSecsSinceEpoch(at->modified)) > dayAgo)
            continue;
        const lh::FolderHandle folder = temp.openFolder(name);
        const std::optional<lh::FileFacts> opened = folder.facts();
        if (opened && opened->sameFileAs(*at) && holdsOnlyACopyOfTheBooks(folder) && temp.removeTree(name, *at))
            removed << temp.pathOf(name);
    }
    return removed;
}

namespace {

// How a working folder's copy is taken: the copy's progress, and whether it
// must reach the disk before the caller goes on.
struct CopySteps {
    std::function<bool()> stopped;
    std::function<void(int remaining, int total)> betweenSteps;
    bool durable = false;
};

// A new working folder's copy of the open database (named as the
// database's file), in its "copy" folder; returns the copy's path.
QString snapshotInto(lh::db::Connection& db, const WorkFolder& work, const CopySteps& steps = {})
{
    QString name = QFileInfo(db.path()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Database.db");
    // Inside the working folder, which is the user's alone.
    const lh::FolderHandle copy = work.folder().makeFolder(QStringLiteral("copy"), lh::readersOf(lh::MadeFile::WorkFolderLock));
    if (!copy.isOpen())
        throw lh::Error(75, kSource, QStringLiteral("Could not create a folder in '%1'.").arg(work.path()));
    const QString path = copy.pathOf(name);
    snapshotDatabase(db, path, steps.stopped, steps.betweenSteps);
    if (steps.durable) {
        // The copy, its name and its folder's on the disk: a power cut after
        // the caller's change of the file still finds the copy whole.
        const lh::FolderHandle::File f = copy.openFile(name);
        if (!f.isOpen() || ::fsync(f.handle()) != 0 || ::fsync(copy.handle()) != 0 || ::fsync(work.folder().handle()) != 0)
            throw lh::Error(75, kSource, QStringLiteral("Could not write the copy of the database '%1': %2")
                                             .arg(path, QString::fromLocal8Bit(std::strerror(f.isOpen() ? errno : f.error()))));
    }
    return path;
}

// Puts the finished archive `name` of the working folder at `archivePath`:
// written there as a new file of the backup folder under a name of its own
// ("<archive>.XXXXXX", which pruning knows), given the readers of the
// database it copies, then renamed to its name, each step through the
// folder's handle (lh::PlaceFile). A name another account changed meanwhile
// stops the step: the partial file goes only while it is still this one's,
// and lh::Error says what was found.
void placeArchive(const WorkFolder& work, const QString& name, const QString& archivePath, const QString& databasePath,
                  const std::function<bool()>& stopped, const std::function<void(const QString&)>& beforePlacing)
{
    const lh::FolderHandle::File source = work.folder().openFile(name);
    if (!source.isOpen())
        throw lh::Error(75, kSource, QStringLiteral("Could not write the archive '%1': %2")
                                         .arg(archivePath, QString::fromLocal8Bit(std::strerror(source.error()))));
    lh::Placing how;
    how.replace = true;
    how.partialStem = QFileInfo(archivePath).fileName() + u'.';
    how.stopped = stopped;
    how.beforePlacing = beforePlacing;
    const lh::Placed placed =
        lh::PlaceFile(lh::MadeFile::BackupArchive, source.handle(), archivePath, lh::fileFactsAt(databasePath), how);
    if (!placed.placed)
        throw lh::Error(placed.error == 0 ? 18 : 75, kSource, QStringLiteral("The archive was not written: ") + placed.why);
}

// Writes the archive of `items` in the working folder through the
// compression component, then puts it into its place at `archivePath`
// (placeArchive).
void writeThenPlace(lh::zip::ZipComponent& z, const WorkFolder& work, const QString& archivePath, const QString& items,
                    const QString& databasePath, const std::function<void(const QString&)>& beforePlacing = {})
{
    const QString name = QFileInfo(archivePath).fileName();
    z.ZIPFile = work.filePath(name);
    z.ItemList = items;
    z.setActionDZ(4);
    placeArchive(work, name, archivePath, databasePath, z.Stopped, beforePlacing);
    z.ZIPFile = archivePath;
}

} // namespace

QString backupWorkPlace()
{
    lh::MakeFolder(lh::MadeFile::DataFolder, lh::UserDataFolder());
    return lh::UserDataFolder();
}

void writeDatabaseArchive(lh::db::Connection& db, const QString& archivePath, lh::zip::ZipComponent* zip)
{
    const std::shared_ptr<WorkFolder> work = WorkFolder::make(backupWorkPlace(), backupWorkPrefix());
    struct Cleanup {
        WorkFolder& work;
        ~Cleanup() { work.remove(); }
    } cleanup{*work};
    const QString copy = snapshotInto(db, *work);
    lh::zip::ZipComponent own;
    BrennaFunctions bf;
    writeThenPlace(zip ? *zip : own, *work, archivePath, bf.DQ(copy), db.path());
}

QString defaultBackupFolder(const QString& runPath, bool make)
{
    const QString run = runPath.trimmed();
    if (!run.isEmpty()) {
        const QFileInfo fi(run);
        if (fi.isDir() && fi.isWritable())
            return run;
    }
    const QString folder = lh::UserDataFolder() + QStringLiteral("/Backups");
    if (make) {
        lh::MakeFolder(lh::MadeFile::DataFolder, lh::UserDataFolder());
        lh::MakeFolder(lh::MadeFile::BackupFolder, folder);
    }
    return folder;
}

QString backupFolderRefusal(const QString& folder, const QString& databasePath)
{
    QString why;
    if (lh::OpenTrusted(folder, lh::TrustedKind::Folder, &why, QFileInfo(databasePath).absolutePath()).isOpen())
        return QString();
    return QStringLiteral("Backups are not written to '%1': whoever may change it or a folder on its way could take "
                          "or replace them, and %2")
        .arg(folder, why);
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
    return lh::ParseDate(text);
}

} // namespace upkeep

QString ExpandAppPath(const QString& path, const QString& programFolder)
{
    QString out = path;
    out.replace(QRegularExpression(QStringLiteral("\\{APPPATH\\}"), QRegularExpression::CaseInsensitiveOption),
                QDir::fromNativeSeparators(programFolder));
    return out;
}

bool IsBackupDue(lh::db::Connection& db, const QDateTime& now)
{
    const QDateTime last = upkeep::readPreferenceDate(GetPreference(QStringLiteral("LastBackup"), QStringLiteral("1/1/2000"), db))
                               .value_or(lh::naive(QDate(2000, 1, 1)));
    const int hours = upkeep::wholeNumber(GetPreference(QStringLiteral("Backuphours"), QStringLiteral("0"), db), 0);
    return std::llabs(lh::DateDiff(QStringLiteral("h"), last, now)) > hours;
}

namespace upkeep {
namespace {

// A backup planned when due (`whenDue`), or now whatever the time: then
// into the default backup folder when the preference's does not exist. Its
// working folder is named `workPrefix` + random characters.
std::optional<PendingBackup> planBackup(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                        const BackupMessages& messages, const QString& runPath, bool whenDue,
                                        const QString& workPrefix = backupWorkPrefix())
{
    const QDateTime now = lh::appClock().now();
    // Without a backup folder of its own the database is backed up into the
    // run path when this user can write it, else into the per-user data
    // folder: never into a folder every start would fail to write.
    const QString backupPath = GetPreference(QStringLiteral("BackupPath"), QString(), db).toString().trimmed();
    auto folderOf = [&](bool make) {
        return backupPath.isEmpty() ? upkeep::defaultBackupFolder(runPath, make) : ExpandAppPath(backupPath, programFolder);
    };
    // What a backup cut short left behind goes at every start.
    if (const QString there = folderOf(false); QFileInfo(there).isDir())
        upkeep::removeUnfinishedBackups(there);
    if (whenDue && !IsBackupDue(db, now))
        return std::nullopt;

    if (messages.splash)
        messages.splash(QStringLiteral("Making Backup of Database"));
    QString folder = folderOf(true);
    if (!whenDue && !QFileInfo(folder).isDir())
        folder = upkeep::defaultBackupFolder(runPath, true);
    if (!QFileInfo(folder).isDir()) {
        // Leave LastBackup as it is, so the next start tries again.
        if (messages.status)
            messages.status(QStringLiteral("Backup folder not found: ") + folder);
        return std::nullopt;
    }
    // A copy of the books goes only where nobody outside the office may
    // take or replace it; else into the user's own folder, saying so.
    if (const QString refused = upkeep::backupFolderRefusal(folder, db.path()); !refused.isEmpty()) {
        const QString own = upkeep::defaultBackupFolder(QString(), true);
        const bool ownServes = own != folder && upkeep::backupFolderRefusal(own, db.path()).isEmpty();
        if (messages.status)
            messages.status(ownServes ? refused + QStringLiteral(" This backup goes to '%1'.").arg(own) : refused);
        if (!ownServes)
            return std::nullopt;
        folder = own;
    }

    PendingBackup b;
    b.baseName = baseName;
    b.folder = folder;
    b.now = now;
    b.archivePath = upkeep::backupArchivePath(folder, baseName, now);
    // What another account put at this hour's name stays his: the backup
    // takes a free name of its own beside it.
    if (const QString free = upkeep::freeArchivePath(b.archivePath); free != b.archivePath) {
        if (messages.status)
            messages.status(QStringLiteral("The backup name '%1' is held by something this workstation does not replace; "
                                           "the backup is written as '%2'.")
                                .arg(b.archivePath, QFileInfo(free).fileName()));
        b.archivePath = free;
    }
    b.databasePath = db.path();
    b.work = upkeep::WorkFolder::make(upkeep::backupWorkPlace(), workPrefix);
    return b;
}

// The planned backup with its snapshot taken (on the database's thread).
std::optional<PendingBackup> withSnapshot(std::optional<PendingBackup> b, lh::db::Connection& db)
{
    if (!b)
        return b;
    try {
        b->snapshotPath = upkeep::snapshotInto(db, *b->work);
    } catch (...) {
        b->work->remove();
        throw;
    }
    return b;
}

} // namespace
} // namespace upkeep

std::optional<PendingBackup> PlanBackup(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                        const BackupMessages& messages, const QString& runPath)
{
    return upkeep::planBackup(baseName, db, programFolder, messages, runPath, true);
}

std::optional<PendingBackup> PrepareBackup(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                           const BackupMessages& messages, const QString& runPath)
{
    return upkeep::withSnapshot(PlanBackup(baseName, db, programFolder, messages, runPath), db);
}

void TakeBackupSnapshot(PendingBackup& backup)
{
    lh::db::OpenOptions o;
    o.readOnly = true;
    lh::db::Connection db = lh::db::Connection::open(backup.databasePath, o);
    backup.snapshotPath = upkeep::snapshotInto(db, *backup.work, {backup.stopped(), {}, false});
}

PendingBackup TakeCopyBeforeUpdate(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                                   const BackupMessages& messages, const QString& runPath)
{
    std::optional<PendingBackup> b =
        upkeep::planBackup(baseName, db, programFolder, {{}, messages.status}, runPath, false, upkeep::updateCopyPrefix());
    if (!b)
        throw lh::Error(75, upkeep::kSource,
                        QStringLiteral("The database could not be copied before its update: no backup folder could be made."));
    b->beforeUpdate = true;
    int shown = -1;
    auto show = [&](int percent) {
        if (messages.splash && percent != shown)
            messages.splash(QStringLiteral("Copying the database before its update: %1%").arg(percent));
        shown = percent;
    };
    show(0);
    try {
        b->snapshotPath = upkeep::snapshotInto(
            db, *b->work, {{}, [&](int remaining, int total) { show(total > 0 ? int(qint64(total - remaining) * 100 / total) : 100); }, true});
        show(100);
    } catch (...) {
        b->work->remove();
        throw;
    }
    return *b;
}

QStringList KeptUpdateCopies()
{
    QStringList copies;
    for (const QString& folder : upkeep::UnfinishedWork(upkeep::backupWorkPlace(), upkeep::updateCopyPrefix())) {
        const lh::FolderHandle copy = lh::FolderHandle::open(folder).openFolder(QStringLiteral("copy"));
        for (const QString& name : copy.names())
            if (!name.endsWith(QLatin1String("-journal")))
                copies << copy.pathOf(name);
    }
    return copies;
}

void WriteBackupArchive(const PendingBackup& backup)
{
    lh::zip::ZipComponent z;
    BrennaFunctions bf;
    z.Comment = upkeep::backupComment(backup.databasePath);
    z.Stopped = backup.stopped();
    upkeep::writeThenPlace(z, *backup.work, backup.archivePath, bf.DQ(backup.snapshotPath), backup.databasePath,
                           backup.beforePlacing);
}

std::function<bool()> PendingBackup::stopped() const
{
    return [stop = stop] { return stop && stop->load(); };
}

QString DiscardBackup(const PendingBackup& backup)
{
    QString why;
    if (backup.work && !backup.work->remove(&why))
        return why;
    return QString();
}

void FinishBackup(const PendingBackup& backup, lh::db::Connection& db, const BackupMessages& messages)
{
    struct Cleanup {
        const PendingBackup& b;
        const BackupMessages& messages;
        ~Cleanup()
        {
            if (const QString why = DiscardBackup(b); !why.isEmpty() && messages.status)
                messages.status(QStringLiteral("The backup's working folder was not removed: ") + why);
        }
    } cleanup{backup, messages};
    // At least one day, as the preferences dialog keeps it: a zero or
    // negative age stored by an older program would prune the archive
    // just written.
    const int days = std::max(1, upkeep::wholeNumber(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), 7, db), 7));
    if (messages.splash)
        messages.splash(QStringLiteral("Deleting Old Backup Copies"));
    QStringList passedOver;
    upkeep::pruneBackups(backup.folder, days, backup.now, backup.baseName, backup.databasePath, &passedOver);
    SetPreference(QStringLiteral("LastBackup"), backup.now, db);
    if (messages.status && !passedOver.isEmpty())
        messages.status(passedOver.join(u' '));
}

namespace upkeep {
namespace {

// Writes the archive of a prepared backup and finishes it.
QString completeBackup(const PendingBackup& pending, lh::db::Connection& db, const BackupMessages& messages)
{
    try {
        WriteBackupArchive(pending);
    } catch (...) {
        DiscardBackup(pending);
        throw;
    }
    QCoreApplication::processEvents();
    FinishBackup(pending, db, messages);
    return pending.archivePath;
}

} // namespace
} // namespace upkeep

QString BackupDatabase(const QString& baseName, lh::db::Connection& db, const QString& programFolder,
                       const BackupMessages& messages, const QString& runPath)
{
    const std::optional<PendingBackup> pending = PrepareBackup(baseName, db, programFolder, messages, runPath);
    return pending ? upkeep::completeBackup(*pending, db, messages) : QString();
}

