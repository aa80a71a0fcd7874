#include "levyhall/shell/upkeep/filecheck.h"

#include "levyhall/shell/upkeep/upkeep.h"
#include "platform/db/connection.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/sessions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kFirstLine = QByteArrayLiteral("Levyhall runs 1");

QString SQ(const QString& s) { return u'\'' + s + u'\''; }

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

// The run file, opened and locked for the life of the object. Not usable
// when it cannot be opened as a regular file or locked.
class RunFile {
public:
    explicit RunFile(const QString& databasePath)
    {
        struct stat db {};
        if (::stat(QFile::encodeName(databasePath).constData(), &db) != 0)
            return;
        // Whoever may read and write the database may keep its runs.
        const mode_t mode = db.st_mode & 0666;
        fd_ = ::open(QFile::encodeName(RunFilePath(databasePath)).constData(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ < 0)
            return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            close();
            return;
        }
        if (st.st_size == 0) {
            (void)::fchmod(fd_, mode);
            if (db.st_gid != st.st_gid)
                (void)::fchown(fd_, uid_t(-1), db.st_gid);
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        do
            rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            close();
    }
    ~RunFile() { close(); }
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    bool usable() const { return fd_ >= 0; }

    std::optional<DatabaseRuns> read() const
    {
        if (fd_ < 0)
            return std::nullopt;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size <= 0 || st.st_size > 1 << 20)
            return std::nullopt;
        QByteArray all(qsizetype(st.st_size), '\0');
        if (::pread(fd_, all.data(), size_t(all.size()), 0) != ssize_t(all.size()))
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
                const QList<QByteArray> v = line.mid(4).split('\t');
                if (v.size() != 3)
                    return std::nullopt;
                runs.open.append({QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2])});
            } else if (!line.isEmpty()) {
                return std::nullopt;
            }
        }
        return runs;
    }

    bool write(const DatabaseRuns& runs) const
    {
        if (fd_ < 0)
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
            out += "run " + field(r.id) + '\t' + field(r.machine) + '\t' + field(r.user) + '\n';
        }
        return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, out.constData(), size_t(out.size()), 0) == ssize_t(out.size()) &&
               ::fsync(fd_) == 0;
    }

private:
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

const char* const kCoreTables[] = {"Parcels", "AssessedValues", "Payments"};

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
            if (r.machine.compare(me.machine, Qt::CaseInsensitive) == 0 && r.user == me.user)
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
    lh::db::Connection db = openForReading(path);
    const QString result = db.value(QStringLiteral("PRAGMA quick_check(1)")).toString();
    if (result.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        throw lh::db::dbError(lh::db::ErrCorrupt, QStringLiteral("Levyhall"),
                              QStringLiteral("The database ") + SQ(path) +
                                  QStringLiteral(" failed its integrity check and may be damaged: ") + result);
}

DatabaseStart DatabaseStart::Check(const QString& databasePath, const DatabaseRun& me, const QDateTime& now,
                                   const std::function<void(const QString&, const QStringList&)>& fullCheck)
{
    DatabaseStart out;
    bool backupDue = false;
    {
        // The cheap check: the schema read (the program's tables there), and
        // what the rest of start-up decides by.
        lh::db::Connection db = openForReading(databasePath);
        for (const char* table : kCoreTables)
            if (!lh::db::tableExists(db, QString::fromLatin1(table)))
                throw lh::db::dbError(lh::db::ErrCorrupt, QStringLiteral("Levyhall"),
                                      QStringLiteral("The database ") + SQ(databasePath) +
                                          QStringLiteral(" has no table %1 and may be damaged.").arg(QString::fromLatin1(table)));
        backupDue = IsBackupDue(db, now);
        out.compactionWorthIt = CompactionWorthIt(db.value(QStringLiteral("PRAGMA freelist_count")).toLongLong(),
                                                  db.value(QStringLiteral("PRAGMA page_count")).toLongLong());
        db.close();
    }

    RunFile file(databasePath);
    const std::optional<DatabaseRuns> runs = file.read();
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
    // This run enters; the runs that did not end were checked just now.
    DatabaseRuns next = runs.value_or(DatabaseRuns{});
    next.open.removeIf([&](const DatabaseRun& r) {
        const bool mine = r.machine.compare(me.machine, Qt::CaseInsensitive) == 0 && r.user == me.user;
        return mine || !live.contains(r.machine, Qt::CaseInsensitive);
    });
    next.open.append(me);
    out.entered = file.write(next);
    return out;
}

void EndDatabaseRun(const QString& databasePath, const DatabaseRun& me)
{
    RunFile file(databasePath);
    std::optional<DatabaseRuns> runs = file.read();
    if (!runs)
        return;
    runs->open.removeAll(me);
    if (runs->open.isEmpty() && !lh::db::isDatabaseInUse(databasePath))
        runs->cleanEnd = ReadDatabaseFileState(databasePath);
    file.write(*runs);
}
