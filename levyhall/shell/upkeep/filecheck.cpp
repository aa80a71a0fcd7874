#include "levyhall/shell/upkeep/filecheck.h"

#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/connection.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/runtime/heldfile.h"
#include "platform/db/sessions.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/db/storedforms.h"
#include "toolvane/kostring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kFirstLine = QByteArrayLiteral("Levyhall runs 1");

using lh::FileFacts;
using lh::HeldFile;
using tv::ko::sq;

quint32 bigEndian(const QByteArray& b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint32(quint8(b[at + 3]));
}

QByteArray header(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(100);
}

// A connection for reading the file. A rollback journal left by a run that
// did not end lets no read-only connection read; a connection that may
// write rolls it back first, as the engine does for every reader, which
// brings the file back to its last committed state.
lh::db::Connection openForReading(const QString& path)
{
    lh::db::OpenOptions o;
    const QFileInfo journal(path + QStringLiteral("-journal"));
    o.readOnly = !(journal.exists() && journal.size() > 0);
    return lh::db::Connection::open(path, o);
}

// Whether the open file is a run file of the program: a regular file under
// one name, not the database, whose first line is the program's own. Only
// such a file is ever locked, written or removed.
bool isRunFile(const HeldFile& file, const FileFacts& database)
{
    const std::optional<FileFacts> facts = file.facts();
    if (!facts || !facts->regular || facts->links != 1 || facts->sameFileAs(database))
        return false;
    const QByteArray want = kFirstLine + '\n';
    QByteArray first(want.size(), '\0');
    return ::pread(file.handle(), first.data(), size_t(first.size()), 0) == ssize_t(first.size()) && first == want;
}

// The runs a run file holds; nullopt when it cannot be read or is not one.
std::optional<DatabaseRuns> readRuns(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > 1 << 20)
        return std::nullopt;
    QByteArray all(qsizetype(st.st_size), '\0');
    if (::pread(fd, all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
        return std::nullopt;
    const QList<QByteArray> lines = all.split('\n');
    if (lines.value(0) != kFirstLine)
        return std::nullopt;
    DatabaseRuns runs;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("clean ")) {
            const QList<QByteArray> v = line.mid(6).split(' ');
            if (v.size() != 6)
                return std::nullopt;
            DatabaseFileState s;
            s.changeCounter = quint32(v[0].toULong());
            s.pageCount = quint32(v[1].toULong());
            s.size = v[2].toLongLong();
            s.modifiedNs = v[3].toLongLong();
            s.device = v[4].toULongLong();
            s.inode = v[5].toULongLong();
            runs.cleanEnd = s;
        } else if (line.startsWith("run ")) {
            // An earlier build wrote no time of entry.
            const QList<QByteArray> v = line.mid(4).split('\t');
            if (v.size() != 3 && v.size() != 4)
                return std::nullopt;
            DatabaseRun r{QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2])};
            bool ok = false;
            if (const qint64 began = v.value(3).toLongLong(&ok); ok)
                r.began = QDateTime::fromSecsSinceEpoch(began, Qt::UTC); // naive, as written
            runs.open.append(r);
        } else if (!line.isEmpty()) {
            return std::nullopt;
        }
    }
    return runs;
}

// The run file beside the database, opened and locked for the life of the
// object (waiting up to `waitMs` for another holder). It is made new
// (exclusive creation, never through a link, its first line written at
// once) or it is a file whose first line is the program's own; anything
// else lying at its name is left as it is and the object is not usable.
class RunFile {
public:
    enum Open { CreateWhenMissing, ExistingOnly };

    RunFile(const QString& databasePath, Open how, int waitMs, const std::function<void()>& waiting = {})
    {
        const std::optional<FileFacts> database = lh::fileFactsAt(databasePath);
        if (!database)
            return;
        db_ = *database;
        const QString path = RunFilePath(databasePath);
        if (how == CreateWhenMissing) {
            // Whoever may read and write the database may keep its runs.
            file_ = HeldFile::create(path, HeldFile::Access::ReadWrite, lh::readersOf(lh::MadeFile::RunRecord, db_));
            if (file_.isOpen()) {
                created_ = true;
                const QByteArray first = kFirstLine + '\n';
                if (::pwrite(file_.handle(), first.constData(), size_t(first.size()), 0) != ssize_t(first.size())) {
                    // Ours and still empty: nothing is left behind.
                    file_.removeName();
                    file_.close();
                    return;
                }
            } else if (file_.error() != EEXIST) {
                return;
            }
        }
        if (!file_.isOpen())
            file_ = HeldFile::open(path, HeldFile::Access::ReadWrite);
        if (!file_.isOpen() || !isRunFile(file_, db_)) {
            file_.close();
            return;
        }
        if (file_.hold(HeldFile::Lock::Exclusive))
            return;
        // Another start holds it, through its full check: said, then waited
        // for a bounded time.
        if (file_.heldElsewhere() && waiting)
            waiting();
        if (!file_.hold(HeldFile::Lock::Exclusive, {}, waitMs)) {
            heldElsewhere_ = file_.heldElsewhere();
            file_.close();
        }
    }
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    bool usable() const { return file_.isOpen(); }
    // Not usable because another holder kept it past the wait.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Made by this object (the first start of the file with its run file).
    bool created() const { return created_; }
    const FileFacts& database() const { return db_; }

    std::optional<DatabaseRuns> read() const { return usable() ? readRuns(file_.handle()) : std::nullopt; }

    bool write(const DatabaseRuns& runs) const
    {
        if (!usable())
            return false;
        QByteArray out = kFirstLine + '\n';
        if (const auto& s = runs.cleanEnd)
            out += QStringLiteral("clean %1 %2 %3 %4 %5 %6\n")
                       .arg(s->changeCounter)
                       .arg(s->pageCount)
                       .arg(s->size)
                       .arg(s->modifiedNs)
                       .arg(s->device)
                       .arg(s->inode)
                       .toUtf8();
        for (const DatabaseRun& r : runs.open) {
            auto field = [](QString v) { return v.remove(u'\t').remove(u'\n').toUtf8(); };
            out += "run " + field(r.id) + '\t' + field(r.machine) + '\t' + field(r.user);
            if (r.began.isValid())
                out += '\t' + QByteArray::number(r.began.toSecsSinceEpoch());
            out += '\n';
        }
        // Written over the old contents, then cut to length: the first line
        // stays in place throughout, so a start looking at the file meanwhile
        // still knows it as the program's own.
        const int fd = file_.handle();
        return ::pwrite(fd, out.constData(), size_t(out.size()), 0) == ssize_t(out.size()) &&
               ::ftruncate(fd, off_t(out.size())) == 0 && ::fsync(fd) == 0;
    }

private:
    FileFacts db_;
    HeldFile file_;
    bool created_ = false;
    bool heldElsewhere_ = false;
};

// The run file the last release kept under the database's name with its
// extension changed to ".runs": its runs are taken into `runs` once and the
// file removed, but only when it is provably the program's own (see
// isRunFile). Whatever else lies at that name (the database itself, a file
// of the clerk's) stays as it is. True when it was taken in.
bool takeInOldRunFile(const QString& databasePath, const FileFacts& database, std::optional<DatabaseRuns>& runs, int waitMs)
{
    HeldFile file = HeldFile::open(OldRunFilePath(databasePath), HeldFile::Access::Read);
    if (!file.isOpen() || !isRunFile(file, database) || !file.hold(HeldFile::Lock::Shared, {}, waitMs))
        return false;
    const std::optional<DatabaseRuns> old = readRuns(file.handle());
    if (!old || !file.removeName())
        return false;
    if (!runs) {
        runs = old;
    } else {
        if (!runs->cleanEnd)
            runs->cleanEnd = old->cleanEnd;
        for (const DatabaseRun& r : old->open)
            if (!runs->open.contains(r))
                runs->open.append(r);
    }
    return true;
}

const char* const kCoreTables[] = {"Parcels", "AssessedValues", "Payments"};

// A run of this workstation and user (one instance per user and machine).
bool isMine(const DatabaseRun& r, const DatabaseRun& me)
{
    return r.machine.compare(me.machine, Qt::CaseInsensitive) == 0 && r.user == me.user;
}

} // namespace

std::optional<DatabaseFileState> ReadDatabaseFileState(const QString& databasePath)
{
    const QByteArray h = header(databasePath);
    struct stat st {};
    if (h.size() < 100 || ::stat(QFile::encodeName(databasePath).constData(), &st) != 0)
        return std::nullopt;
    DatabaseFileState s;
    s.changeCounter = bigEndian(h, 24);
    s.pageCount = bigEndian(h, 28);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
}

QString DatabaseHeaderProblem(const QString& databasePath)
{
    const QByteArray h = header(databasePath);
    const qint64 size = QFileInfo(databasePath).size();
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3")))
        return QStringLiteral("its header cannot be read");
    const quint32 raw = (quint32(quint8(h[16])) << 8) | quint32(quint8(h[17]));
    const qint64 pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("its header names a page size no database has");
    if (size % pageSize != 0)
        return QStringLiteral("its size is no whole number of pages");
    // The page count is kept in the header while the number that vouches for
    // it matches the change counter.
    if (bigEndian(h, 92) == bigEndian(h, 24) && qint64(bigEndian(h, 28)) * pageSize != size)
        return QStringLiteral("its header's page count does not match its size");
    return {};
}

DatabaseRun ThisRun()
{
    static const QString id = QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate64(), 0, 16);
    return {id, lh::db::machineName().left(31), qEnvironmentVariable("USER", QStringLiteral("Admin")).left(31)};
}

QString RunFilePath(const QString& databasePath)
{
    // Beside the file itself when the path is a link, as the lock file is.
    const QFileInfo fi(databasePath);
    const QString real = fi.canonicalFilePath();
    return (real.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : real) + QStringLiteral("-runs");
}

QString OldRunFilePath(const QString& databasePath)
{
    const QFileInfo fi(databasePath);
    const QString name = fi.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return fi.path() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".runs");
}

QStringList FullCheckReasons(const std::optional<DatabaseRuns>& runs, const std::optional<DatabaseFileState>& now,
                             const QStringList& liveMachines, const DatabaseRun& me, bool backupDue,
                             const QString& headerProblem)
{
    QStringList reasons;
    if (!headerProblem.isEmpty())
        reasons << headerProblem;
    auto live = [&](const QString& machine) { return liveMachines.contains(machine, Qt::CaseInsensitive); };
    if (!runs) {
        reasons << QStringLiteral("there is no record of its last runs");
    } else {
        for (const DatabaseRun& r : runs->open) {
            if (isMine(r, me))
                reasons << QStringLiteral("the last run at this workstation did not end cleanly");
            else if (!live(r.machine))
                reasons << QStringLiteral("the last run at %1 did not end cleanly").arg(r.machine);
        }
        if (liveMachines.isEmpty()) {
            if (!runs->cleanEnd)
                reasons << QStringLiteral("there is no record of its last clean end");
            else if (!now || *now != *runs->cleanEnd)
                reasons << QStringLiteral("it was changed by something else since the last run ended");
        }
    }
    if (backupDue)
        reasons << QStringLiteral("a backup is due");
    reasons.removeDuplicates();
    return reasons;
}

bool CompactionWorthIt(qint64 freePages, qint64 pageCount) { return pageCount > 0 && freePages * 20 > pageCount; }

void CheckDatabaseIntegrity(const QString& path)
{
    // The engine reads a table's checks only on a connection that may write
    // (one that only reads skips them): the check opens the file so, as the
    // start does next, and writes nothing (a journal left behind is rolled
    // back, as by any reader). A user who may not write the file reads it.
    // Measured at 300,000 parcels (a loaded machine): the checks add about
    // 0.6 s of CPU to the read of every page (1.0 s without them), where
    // reading the program's tables again for their values added 1.0 s; the
    // raw engine's quick_check on such a connection (bare_start) does the
    // same work.
    lh::db::OpenOptions o;
    o.readOnly = !QFileInfo(path).isWritable();
    lh::db::Connection db = lh::db::Connection::open(path, o);
    const auto quickCheck = [&] { return db.value("PRAGMA quick_check(1)").toString(); };
    const auto ok = [](const QString& result) { return result.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0; };
    // A value the file's checks refuse lies in a table of the program's
    // (one an office added is the office's own: its values stop no start).
    const auto refused = [&](const QString& table) {
        const QString place = lh::db::valueOutsideItsForm(db, table);
        if (!place.isEmpty())
            throw lh::db::dbError(lh::db::ErrValidation, QStringLiteral("Levyhall"),
                                  QStringLiteral("The database ") + sq(path) +
                                      QStringLiteral(" holds a value its checks refuse (written while they were switched off): ") +
                                      place + QStringLiteral(" Mend the value (the README says how) and start the program again."));
    };
    QString result = quickCheck();
    bool checksSeen = !o.readOnly;
    static const QString kCheckFailed = QStringLiteral("CHECK constraint failed in ");
    if (result.startsWith(kCheckFailed)) {
        const QString table = result.mid(kCheckFailed.size());
        if (SchemaTableNames().contains(table, Qt::CaseInsensitive)) {
            refused(table);
        } else {
            // The file judged by its pages alone, then the program's tables
            // by their values.
            db.execute("PRAGMA ignore_check_constraints=ON");
            result = quickCheck();
            checksSeen = false;
        }
    }
    if (ok(result) && !checksSeen)
        for (const QString& table : SchemaTableNames())
            if (lh::db::tableExists(db, table))
                refused(table);
    if (!ok(result))
        throw lh::db::dbError(lh::db::ErrCorrupt, QStringLiteral("Levyhall"),
                              QStringLiteral("The database ") + sq(path) +
                                  QStringLiteral(" failed its integrity check and may be damaged: ") + result);
}

QString RunFileHeldText(const QString& databasePath, int waitMs)
{
    return QStringLiteral("The database's run record %1 is held by another workstation, whose start is checking the "
                          "whole file; this start waited %2 seconds for it.\r"
                          "Retry waits for it again. Ignore starts without this run in the record (its next start "
                          "here then reads the whole file).")
        .arg(sq(RunFilePath(databasePath)))
        .arg(waitMs / 1000);
}

QList<DatabaseRun> RecentRunsWithoutALock(const QString& databasePath, const DatabaseRun& me, const QDateTime& now)
{
    std::optional<DatabaseRuns> runs;
    {
        const RunFile file(databasePath, RunFile::ExistingOnly, 0);
        runs = file.read();
    }
    if (!runs)
        return {};
    const QStringList live = lh::db::activeMachines(databasePath);
    QList<DatabaseRun> out;
    for (const DatabaseRun& r : std::as_const(runs->open))
        if (!isMine(r, me) && r.began.isValid() && qAbs(r.began.secsTo(now)) < qint64(kRecentRunHours) * 3600 &&
            !live.contains(r.machine, Qt::CaseInsensitive))
            out << r;
    return out;
}

QString RunsWithoutALockTitle() { return QStringLiteral("Another Workstation's Run"); }

QString RunsWithoutALockText(const QString& databasePath, const QList<DatabaseRun>& runs)
{
    QStringList who;
    for (const DatabaseRun& r : runs)
        who << QStringLiteral("%1 (user %2) since %3").arg(r.machine, r.user, lh::Format(r.began, lh::formats::ShortDateTime));
    return QStringLiteral("The database's run record %1 shows the program running at %2, but this workstation cannot "
                          "see its lock on the database %3.\r\r"
                          "Either the program there ended without closing (a crash, a power cut), or the share that "
                          "holds the database does not carry byte-range locks from one workstation to another, as the "
                          "database requires: workstations on such a share damage the file and lose each other's "
                          "work.\r\r"
                          "If the program is still running there, choose Cancel: this start ends and touches nothing. "
                          "Have the share set up to carry locks to every workstation (the README says what it must "
                          "provide). If it is not running there, choose OK: this start checks the whole file and goes on.")
        .arg(sq(RunFilePath(databasePath)), who.join(QStringLiteral(", ")), sq(databasePath));
}

DatabaseStart DatabaseStart::Check(const QString& databasePath, const DatabaseRun& me, const QDateTime& now,
                                   const std::function<void(const QString&, const QStringList&)>& fullCheck,
                                   const std::function<void()>& waiting, int waitMs)
{
    DatabaseStart out;
    out.databasePath_ = databasePath;
    bool backupDue = false;
    {
        // The cheap check: the schema read (the program's tables there), and
        // what the rest of start-up decides by.
        lh::db::Connection db = openForReading(databasePath);
        for (const char* table : kCoreTables)
            if (!lh::db::tableExists(db, QString::fromLatin1(table)))
                throw lh::db::dbError(lh::db::ErrCorrupt, QStringLiteral("Levyhall"),
                                      QStringLiteral("The database ") + sq(databasePath) +
                                          QStringLiteral(" has no table %1 and may be damaged.").arg(QString::fromLatin1(table)));
        backupDue = IsBackupDue(db, now);
        out.compactionWorthIt = CompactionWorthIt(db.value("PRAGMA freelist_count").toLongLong(),
                                                  db.value("PRAGMA page_count").toLongLong());
        db.close();
    }

    RunFile file(databasePath, RunFile::CreateWhenMissing, waitMs, waiting);
    if (file.heldElsewhere())
        throw lh::db::dbError(lh::db::ErrLocked, QStringLiteral("Levyhall"), RunFileHeldText(databasePath, waitMs));
    // A run file made just now holds no record yet.
    std::optional<DatabaseRuns> runs = file.created() ? std::nullopt : file.read();
    // The last release's run file is taken in and its runs kept at once.
    if (file.usable() && takeInOldRunFile(databasePath, file.database(), runs, waitMs))
        file.write(*runs);
    const QStringList live = lh::db::activeMachines(databasePath);
    out.fullCheckReasons = FullCheckReasons(runs, ReadDatabaseFileState(databasePath), live, me, backupDue,
                                            DatabaseHeaderProblem(databasePath));
    if (!out.fullCheckReasons.isEmpty()) {
        try {
            if (fullCheck)
                fullCheck(databasePath, out.fullCheckReasons);
            else
                CheckDatabaseIntegrity(databasePath);
        } catch (...) {
            // Nothing vouches for the file any more, so the next start checks
            // it again even if this run goes on and ends cleanly.
            DatabaseRuns kept = runs.value_or(DatabaseRuns{});
            kept.cleanEnd.reset();
            file.write(kept);
            throw;
        }
    }
    // The runs that did not end were checked just now: Enter takes them out.
    if (runs)
        for (const DatabaseRun& r : std::as_const(runs->open))
            if (!live.contains(r.machine, Qt::CaseInsensitive) || isMine(r, me))
                out.checked.append(r);
    return out;
}

bool DatabaseStart::Enter(const lh::db::Connection& held, const DatabaseRun& me, int waitMs)
{
    heldElsewhere = false;
    const std::optional<FileFacts> database = lh::fileFactsAt(databasePath_);
    const std::optional<FileFacts> heldFile = held.isOpen() ? lh::fileFactsAt(held.path()) : std::nullopt;
    if (!database || !heldFile || !heldFile->sameFileAs(*database))
        return entered = false;
    RunFile file(databasePath_, RunFile::CreateWhenMissing, waitMs);
    heldElsewhere = file.heldElsewhere();
    DatabaseRuns next = (file.created() ? std::nullopt : file.read()).value_or(DatabaseRuns{});
    next.open.removeIf([&](const DatabaseRun& r) { return isMine(r, me) || checked.contains(r); });
    DatabaseRun entry = me;
    entry.began = lh::appClock().now();
    next.open.append(entry);
    entered = file.write(next);
    return entered;
}

void EndDatabaseRun(const QString& databasePath, const DatabaseRun& me, int waitMs)
{
    RunFile file(databasePath, RunFile::ExistingOnly, waitMs);
    std::optional<DatabaseRuns> runs = file.read();
    if (!runs)
        return;
    runs->open.removeAll(me);
    if (runs->open.isEmpty() && !lh::db::isDatabaseInUse(databasePath))
        runs->cleanEnd = ReadDatabaseFileState(databasePath);
    file.write(*runs);
}
