#include "platform/db/connection.h"

#include "platform/db/connection_p.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/sqltext_p.h"
#include "platform/db/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"
#include "platform/runtime/transactionprobe.h"

#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <sys/vfs.h>
#include <unistd.h>

namespace lh::db {

namespace {

const QString kDbSource = QStringLiteral("Data.Database");
constexpr int kCacheSize = 48;

} // namespace

// ---- private helpers ---------------------------------------------------------

namespace {

// Every connection of the process, so the prompter can ask whether the
// calling thread holds a transaction open (platform/runtime/transactionprobe.h).
std::mutex g_liveMutex;
QSet<ConnectionData*> g_live;

bool callingThreadInTransaction()
{
    const auto me = std::this_thread::get_id();
    std::lock_guard lock(g_liveMutex);
    for (ConnectionData* d : std::as_const(g_live))
        if (d->thread == me && d->db && sqlite3_get_autocommit(d->db) == 0)
            return true;
    return false;
}

} // namespace

ConnectionData::ConnectionData()
{
    lh::setTransactionProbe(&callingThreadInTransaction);
    std::lock_guard lock(g_liveMutex);
    g_live.insert(this);
}

ConnectionData::~ConnectionData()
{
    {
        std::lock_guard lock(g_liveMutex);
        g_live.remove(this);
    }
    closeHandle();
}

void ConnectionData::closeHandle()
{
    for (const CachedStatement& s : std::as_const(cache))
        finalizeStatement(this, s.stmt);
    cache.clear();
    cacheOrder.clear();
    // Taken out under the lock the transaction probe reads it under
    // (callingThreadInTransaction), so no thread asks a handle being closed.
    sqlite3* closing = nullptr;
    {
        std::lock_guard lock(g_liveMutex);
        closing = std::exchange(db, nullptr);
    }
    // v2: statements still held elsewhere keep the handle alive until finalized
    if (closing)
        sqlite3_close_v2(closing);
    ++generation;
    session.reset();
}

sqlite3* ConnectionData::checkedHandle(const QString& source) const
{
    if (!db)
        raise(ErrObjectInvalid, source);
    return db;
}

CachedStatement& ConnectionData::cachedStatement(const QString& sql, const QString& source)
{
    checkedHandle(source); // a closed connection raises here
    if (auto it = cache.find(sql); it != cache.end()) {
        sqlite3_reset(it->stmt);
        sqlite3_clear_bindings(it->stmt);
        return *it;
    }
    sqlite3_stmt* s = prepareStatement(this, sql, source);
    if (cache.size() >= kCacheSize) {
        const QString oldest = cacheOrder.takeFirst();
        finalizeStatement(this, cache.take(oldest).stmt);
    }
    cacheOrder.append(sql);
    return *cache.insert(sql, CachedStatement{s, nullptr});
}

namespace {

std::atomic<WriteWatch> g_writeWatch{nullptr};

// A row of the file changed: outside a transaction, the statement's own
// write, which the step tells the watch of once it is done.
void fileRowChanged(void* arg, int, const char* database, const char*, sqlite3_int64)
{
    auto* d = static_cast<ConnectionData*>(arg);
    if (std::strcmp(database, "main") == 0 && sqlite3_get_autocommit(d->db))
        d->fileChanged = true;
}

} // namespace

void setWriteWatch(WriteWatch watch) { g_writeWatch.store(watch); }

WriteWatch writeWatch() { return g_writeWatch.load(); }

void watchWrites(ConnectionData* d)
{
    if (writeWatch() && d->db)
        sqlite3_update_hook(d->db, fileRowChanged, d);
}

// ---- Connection -----------------------------------------------------------------

Connection::Connection() = default;
Connection::~Connection() = default;
Connection::Connection(const Connection&) = default;
Connection& Connection::operator=(const Connection&) = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

namespace {

// Waits for another workstation's lock in short, slightly random steps
// (the engine's own handler sleeps up to 100 ms at a time, so a connection
// that commits often keeps the lock from one that waits).
// The bound of a wait on this thread (BusyWaitBound); below 0: none.
thread_local int t_busyBoundMs = -1;

int busyHandler(void* arg, int attempt)
{
    auto* d = static_cast<ConnectionData*>(arg);
    if (!d->busyStart.isValid() || attempt == 0)
        d->busyStart.start();
    const qint64 limit = t_busyBoundMs >= 0 ? std::min(t_busyBoundMs, d->options.busyTimeoutMs) : d->options.busyTimeoutMs;
    if (d->busyStart.elapsed() >= limit)
        return 0;
    const int micros = 200 + int(QRandomGenerator::global()->bounded(1800));
    QThread::usleep(micros);
    return 1;
}

// ---- page cache and memory map ---------------------------------------------------
//
// A county's file (300,000 parcels, two fiscal years: about 500 MB) is read
// through a memory map of the whole file (up to the bound of the SQLite
// build, 2 GiB on Debian; pages past it are read as before), so a statement
// that visits bills all over the table (a remittance's bills in receipt
// order) reads each page straight from the system's file cache instead of
// one pread() per page.
// The map takes address space, not memory of the program's own: its pages
// are the system's cached pages of the file, shared and given back as the
// system needs them. A file on a network file system is read without the
// map: an I/O error under the map (a share that goes away) would end the
// program at the read instead of reaching its error box.
//
// The page cache holds what the map does not: the pages a transaction
// changes, and without the map (a network folder) the pages read. It has
// one bound, kPageCacheBytes (an import's connection opens with its own,
// OpenOptions::pageCacheBytes), set when the connection opens and kept for
// its life: it grows as pages are used and keeps what it grew to, its
// memory taken once and used again by every later transaction, and a
// transaction's changed pages stay in it up to the same bound before any
// is written to the file ahead of the commit (SQLite's cache spill, which
// in a rollback journal syncs the journal and searches its list of changed
// pages again and again). A 90,000-bill remittance's print or accept on a
// county's file of 300,000 parcels changes about 25,000 pages (100 MB,
// with the work tables' pages), written once, at the commit; and the pages
// Accept's and Cancel's UPDATE reads in its first pass are still there
// when its second writes them, so each is read from the file once.
// Measured at 300,000 parcels, map on and off, on the first Print and
// Accept of a process in paired runs of 64, 128 and 256 MiB: at 64 MiB a
// print's changed pages spill and Accept without the map reads its bills
// twice (about a sixth more of its CPU time); 256 MiB keeps up to 156 MB
// of pages read without the map and was no quicker than 128 MiB; the
// dashboard's passes and Build go over more pages than any of the three
// holds and took the same time at each.
// The connection's work tables (the temp database) and its statements'
// passing tables are kept in memory: a temp database kept in a file holds
// its pages in the cache as changed pages for good, and every statement
// that writes it goes over all of them at its end, so a mark written to
// one row of a county's list would cost as much as its pages (0.1 ms at
// 90,000 rows, 3 microseconds in memory).
constexpr qint64 kMemoryMapBytes = qint64(4) << 30; // SQLite takes at most its build's bound

constexpr quint32 kNfs = 0x6969u;

std::optional<quint32> systemFileSystemType(const QString& path)
{
    struct statfs fs {};
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return std::nullopt;
    return static_cast<quint32>(fs.f_type);
}

std::optional<quint32> aShare(const QString&) { return kNfs; }

std::atomic<FileSystemTypeReader> fileSystemTypeOf{&systemFileSystemType};

void sizeCaches(sqlite3* db, const QString& path, qint64 pageCacheBytes)
{
    const qint64 map = memoryMapBytesFor(fileSystemTypeOf.load()(path));
    const QByteArray pragmas = QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA main.cache_size=-%1; PRAGMA main.mmap_size=%2")
                                   .arg(pageCacheBytes / 1024)
                                   .arg(map)
                                   .toLatin1();
    // A bound the engine does not take leaves its default: slower, never wrong.
    engine::exec(db, pragmas.constData());
}

} // namespace

BusyWaitBound::BusyWaitBound(int ms) : previous_(t_busyBoundMs) { t_busyBoundMs = ms; }

BusyWaitBound::~BusyWaitBound() { t_busyBoundMs = previous_; }

namespace {

// The wait a lock is handed over to on this thread (LockWaitHandover).
thread_local const LockWaitHandover::Wait* t_lockWait = nullptr;
// Set while a transaction's own BEGIN or COMMIT runs: no write standing
// alone, never taken into a transaction of its own.
thread_local bool t_transactionStatement = false;

// Runs a transaction's BEGIN IMMEDIATE or COMMIT; still locked after its
// busy wait, the wait goes on in the hands of the handover in force, the
// statement tried again through it.
void executeKeepingPlace(Connection& db, const SqlText& sql)
{
    const QScopedValueRollback own(t_transactionStatement, true);
    try {
        db.execute(sql);
    } catch (const Error& e) {
        if (e.number() != ErrLocked || !t_lockWait)
            throw;
        const LockWaitHandover::Wait* wait = t_lockWait;
        t_lockWait = nullptr;
        struct Back {
            const LockWaitHandover::Wait* w;
            ~Back() { t_lockWait = w; }
        } back{wait};
        const bool through = (*wait)([&] {
            try {
                db.execute(sql);
                return true;
            } catch (const Error& again) {
                if (again.number() != ErrLocked)
                    throw;
                return false;
            }
        });
        if (!through)
            throw;
    }
}

} // namespace

LockWaitHandover::LockWaitHandover(Wait wait) : wait_(std::move(wait)), previous_(t_lockWait) { t_lockWait = &wait_; }

LockWaitHandover::~LockWaitHandover() { t_lockWait = previous_; }

// Every connection's file taken for one on NFS, through the same reader a
// test puts in place of the system's.
void SizeCachesAsOnAShare(bool on) { setFileSystemTypeReader(on ? &aShare : nullptr); }

namespace {

void configure(ConnectionData* d, const OpenOptions& o, const QString& path)
{
    sqlite3* db = d->db;
    sqlite3_busy_handler(db, busyHandler, d);
    sqlite3_extended_result_codes(db, 1);
    addMoneyFunctions(db);
    // Rollback journal, never WAL: the file may lie in a shared folder.
    LeftoverJournalWait wait(o.busyTimeoutMs);
    int rc;
    do {
        char* err = nullptr;
        rc = engine::exec(db, o.readOnly ? "PRAGMA schema_version" : "PRAGMA journal_mode=DELETE", &err);
        if (err)
            sqlite3_free(err);
    } while (rc != SQLITE_OK && wait.again(sqlite3_extended_errcode(db)));
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(db);
        if ((ext & 0xff) == SQLITE_NOTADB)
            raise(ErrUnrecognizedFormat, kDbSource, path);
        throw translateSqlite(db, rc, kDbSource);
    }
    sizeCaches(db, d->path, o.pageCacheBytes);
    watchWrites(d);
}

} // namespace

qint64 memoryMapBytesFor(std::optional<quint32> fileSystemType)
{
    if (!fileSystemType)
        return 0; // unknown: read as from a share
    switch (*fileSystemType) {
    case kNfs:
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
    case 0x65735546u: // FUSE (sshfs and the like)
    case 0x01021997u: // 9P
    case 0x5346414Fu: // AFS
    case 0x00C36400u: // Ceph
        return 0;
    default:
        return kMemoryMapBytes;
    }
}

FileSystemTypeReader setFileSystemTypeReader(FileSystemTypeReader reader)
{
    return fileSystemTypeOf.exchange(reader ? reader : &systemFileSystemType);
}

Connection Connection::open(const QString& pathIn, const OpenOptions& options)
{
    if (pathIn.trimmed().isEmpty())
        raise(ErrInvalidPath, kDbSource, pathIn);
    const QFileInfo fi(pathIn);
    const QString path = fi.absoluteFilePath();
    if (!fi.exists() || fi.isDir())
        raise(ErrFileNotFound, kDbSource, pathIn);
    if (!fi.isReadable() || (!options.readOnly && !fi.isWritable()))
        raise(ErrCannotOpen, kDbSource, pathIn);

    auto d = std::make_shared<ConnectionData>();
    d->path = path;
    d->options = options;
    try {
        d->session = std::make_unique<Session>(path, options.mode == OpenMode::Exclusive ? Session::Mode::Exclusive
                                                                                           : Session::Mode::Shared);
    } catch (const lh::Error& e) {
        if (!(options.readOnly && e.number() == ErrCannotOpen))
            throw;
    }
    const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &d->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const lh::Error e = translateSqlite(d->db, rc, kDbSource);
        d->closeHandle();
        if (e.number() == ErrCannotOpen)
            raise(ErrCannotOpen, kDbSource, pathIn);
        throw e;
    }
    try {
        configure(d.get(), options, pathIn);
    } catch (...) {
        d->closeHandle();
        throw;
    }
    return Connection(d);
}

Connection Connection::create(const QString& pathIn, const std::function<void(Connection&)>& fill)
{
    const QFileInfo fi(pathIn);
    if (pathIn.trimmed().isEmpty() || !fi.absoluteDir().exists())
        raise(ErrInvalidPath, kDbSource, pathIn);
    if (fi.exists())
        raise(ErrDatabaseExists, kDbSource, pathIn);
    checkDatabaseName(pathIn); // before any file is made
    const QString path = fi.absoluteFilePath();
    // The engine opens its file by name: the database is made whole in a
    // folder of the user's alone, then put at its path through a handle of
    // its folder, made new there (never over a file that appeared
    // meanwhile) for its maker and the group of its folder (madefiles.h).
    const lh::PrivateWork work;
    if (!work.isOpen())
        raise(ErrCannotOpen, kDbSource, pathIn);
    const QString name = fi.fileName();
    {
        lh::FolderHandle::File blank = work.folder().createFile(name, lh::readersOf(lh::MadeFile::Database));
        if (!blank.isOpen())
            raise(ErrCannotOpen, kDbSource, pathIn);
    }
    {
        Connection c = open(work.filePath(name));
        ensureMetadata(c);
        if (fill)
            fill(c);
        c.close();
    }
    const lh::FolderHandle::File finished = work.folder().openFile(name);
    if (!finished.isOpen())
        raise(ErrCannotOpen, kDbSource, pathIn);
    const lh::Placed placed = lh::PlaceFile(lh::MadeFile::Database, finished.handle(), path,
                                            lh::fileFactsAt(fi.absolutePath()), lh::Placing{});
    if (!placed.placed) {
        if (placed.error == EEXIST)
            raise(ErrDatabaseExists, kDbSource, pathIn);
        throw lh::Error(ErrCannotOpen, kDbSource, placed.why);
    }
    try {
        return open(path);
    } catch (...) {
        lh::RemoveMadeFile(path, placed.facts);
        throw;
    }
}

Connection Connection::openMemory()
{
    auto d = std::make_shared<ConnectionData>();
    const int rc = sqlite3_open_v2(":memory:", &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw translateSqlite(d->db, rc, kDbSource);
    sqlite3_extended_result_codes(d->db, 1);
    addMoneyFunctions(d->db);
    Connection c(d);
    ensureMetadata(c);
    return c;
}

bool Connection::isOpen() const
{
    return d_ && d_->db;
}

bool Connection::isSameConnection(const Connection& other) const
{
    return isOpen() && other.isOpen() && d_->db == other.d_->db;
}

void Connection::close()
{
    if (d_)
        d_->closeHandle();
}

void Connection::reopen()
{
    if (!d_ || d_->path.isEmpty())
        raise(ErrObjectNotSet, kDbSource);
    const QString p = d_->path;
    const OpenOptions o = d_->options;
    d_->closeHandle();
    Connection fresh = open(p, o);
    // Keep the same shared state so every copy of this handle sees the new connection.
    d_->db = fresh.d_->db;
    d_->session = std::move(fresh.d_->session);
    fresh.d_->db = nullptr;
    sqlite3_busy_handler(d_->db, busyHandler, d_.get());
    watchWrites(d_.get());
}

QString Connection::path() const
{
    return d_ ? d_->path : QString();
}

OpenOptions Connection::options() const
{
    return d_ ? d_->options : OpenOptions{};
}

sqlite3* handleOf(const Connection& db)
{
    const std::shared_ptr<ConnectionData> d = db.data();
    if (!d)
        raise(ErrObjectNotSet, kDbSource);
    return d->checkedHandle(kDbSource);
}

qint64 Connection::execute(const SqlText& sqlText, const QVariantList& params, lh::SourceLocation where)
{
    const QString sql = sqlText.text();
    const StatementOrigin origin(where);
    sqlite3* h = handleOf(*this);
    sqlite3_stmt* s = d_->cachedStatement(sql, kDbSource).stmt;
    // A write standing alone, outside any transaction, while a wait is handed
    // over (LockWaitHandover): taken as a transaction of its own, so that met
    // at a lock it keeps its place at the COMMIT as every other write does
    // (alone, the engine would give its place up as the statement fails).
    std::optional<Transaction> own;
    if (t_lockWait && !t_transactionStatement && sqlite3_get_autocommit(h) && !sqlite3_stmt_readonly(s)) {
        own.emplace(*this);
        s = d_->cachedStatement(sql, kDbSource).stmt; // the BEGIN may have taken its place in the cache
    }
    for (int i = 0; i < params.size(); ++i)
        bindVariant(s, i + 1, params.at(i));
    while (stepStatement(d_.get(), s, kDbSource, sql)) {
    }
    sqlite3_reset(s);
    const qint64 changed = sqlite3_changes64(h);
    if (own)
        own->commit();
    return changed;
}

void Connection::executeScript(const SqlText& sqlText, lh::SourceLocation where)
{
    const QString sql = sqlText.text();
    const StatementOrigin origin(where);
    sqlite3* h = handleOf(*this);
    char* err = nullptr;
    const QByteArray utf8 = convertDateLiterals(sql).toUtf8();
    const bool wasOutside = sqlite3_get_autocommit(h) != 0;
    const int rc = engine::exec(h, utf8.constData(), &err);
    noteTransactionBegun(d_.get(), wasOutside);
    if (err)
        sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw translateSqlite(h, rc, kDbSource, sql);
}

namespace {

// value() and row(): the connection's kept statement of the text, bound and
// stepped once; `read` takes its first row, when there is one, and the
// statement is left reset.
template <class Out, class Read>
Out firstRow(const Connection& conn, ConnectionData* d, const QString& sql, const QVariantList& params, Read read)
{
    handleOf(conn); // no connection, or a closed one, raises here
    CachedStatement& c = d->cachedStatement(sql, kDbSource);
    sqlite3_stmt* s = c.stmt;
    for (int i = 0; i < params.size(); ++i)
        bindVariant(s, i + 1, params.at(i));
    Out out;
    if (stepStatement(d, s, kDbSource, sql))
        out = read(s, ResultColumns::of(s, c.columns));
    sqlite3_reset(s);
    return out;
}

} // namespace

QVariant Connection::value(const SqlText& sqlText, const QVariantList& params, lh::SourceLocation where)
{
    const QString sql = sqlText.text();
    const StatementOrigin origin(where);
    return firstRow<QVariant>(*this, d_.get(), sql, params, [](sqlite3_stmt* s, const ResultColumns& columns) {
        return columns.count() > 0 ? columnValue(s, 0, columns.types.front()) : QVariant();
    });
}

lh::Currency Connection::currencyValue(const SqlText& sql, const QVariantList& params, lh::SourceLocation where)
{
    return asCurrency(value(sql, params, where));
}

std::optional<QDateTime> Connection::dateValue(const SqlText& sql, const QVariantList& params, lh::SourceLocation where)
{
    return asDate(value(sql, params, where));
}

std::optional<Row> Connection::row(const SqlText& sqlText, const QVariantList& params, lh::SourceLocation where)
{
    const QString sql = sqlText.text();
    const StatementOrigin origin(where);
    return firstRow<std::optional<Row>>(*this, d_.get(), sql, params, [](sqlite3_stmt* s, const ResultColumns& columns) {
        return std::optional<Row>(currentRow(s, columns));
    });
}

// Through the connection's kept statements, as value() and row(): a list
// read again (a screen's choices, each time it opens) is not prepared again.
// Errors name the statement, as a Statement's do.
QList<Row> Connection::rows(const SqlText& sqlText, const QVariantList& params, lh::SourceLocation where)
{
    const QString sql = sqlText.text();
    const StatementOrigin origin(where);
    if (!d_)
        raise(ErrObjectNotSet, kStmtSource);
    CachedStatement& c = d_->cachedStatement(sql, kStmtSource);
    sqlite3_stmt* s = c.stmt;
    // Left reset whatever happens, so it holds no read of the file.
    const struct Reset {
        sqlite3_stmt* s;
        ~Reset() { sqlite3_reset(s); }
    } reset{s};
    for (int i = 0; i < params.size(); ++i)
        bindVariant(s, i + 1, params.at(i));
    QList<Row> out;
    while (stepStatement(d_.get(), s, kStmtSource, sql))
        out << currentRow(s, ResultColumns::of(s, c.columns));
    return out;
}

qint64 Connection::insert(const SqlText& sql, const QVariantList& params, lh::SourceLocation where)
{
    execute(sql, params, where);
    return sqlite3_last_insert_rowid(handleOf(*this));
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(handleOf(*this));
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(handleOf(*this));
}

Statement Connection::prepare(const SqlText& sql, lh::SourceLocation where)
{
    return Statement(*this, sql, where);
}

bool Connection::inTransaction() const
{
    return isOpen() && sqlite3_get_autocommit(d_->db) == 0;
}

void Connection::setBusyTimeout(int ms)
{
    handleOf(*this);
    d_->options.busyTimeoutMs = ms;
}

QStringList Connection::activeMachines() const
{
    if (!d_ || !d_->session)
        return {};
    return d_->session->machines();
}

bool Connection::inUseElsewhere() const
{
    return d_ && d_->session && d_->session->othersPresent();
}

void Connection::vacuumInto(const QString& targetPath)
{
    if (QFileInfo::exists(targetPath))
        raise(ErrDatabaseExists, kDbSource, targetPath);
    execute("VACUUM INTO ?", {QFileInfo(targetPath).absoluteFilePath()});
}

namespace {

// A step of the copy holds the source's read lock: about a twentieth of a
// second at a time, so a write waits that long at most.
constexpr qint64 kStepTargetMs = 50;
constexpr int kFirstStepPages = 256;
constexpr int kMaxStepPages = 1 << 20;
// A copy started again three times that would take no longer than this
// whole, at the pace its steps went, is taken in one step: a write waits
// that long at most.
constexpr int kRestartsBeforeOneStep = 3;
constexpr double kOneStepMs = 500;
// After a start again, a pause: a clerk's change is often several writes
// in a row, and the copy starts again at each of them.
constexpr unsigned long kPauseAfterRestartMs = 200;

} // namespace

void Connection::snapshotInto(const QString& targetPath, const SnapshotSteps& steps)
{
    sqlite3* source = handleOf(*this);
    if (inTransaction())
        throw lh::Error(ErrInvalidArgument, kDbSource,
                        QStringLiteral("The database cannot be copied while this connection has a transaction open."));
    if (QFileInfo::exists(targetPath))
        raise(ErrDatabaseExists, kDbSource, targetPath);

    // The engine makes the copy's file; a copy that fails is removed, only
    // while its name still leads to what the engine made.
    sqlite3* target = nullptr;
    std::optional<lh::FileFacts> made;
    auto removeMade = [&] {
        if (made)
            lh::RemoveMadeFile(targetPath, *made);
    };
    auto fail = [&](const lh::Error& e) {
        sqlite3_close(target);
        removeMade();
        throw e;
    };
    const QByteArray path = QFile::encodeName(targetPath);
    int rc = sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    made = lh::fileFactsAt(targetPath);
    if (rc != SQLITE_OK)
        fail(translateSqlite(target, rc, kDbSource));
    // The copy is a new working file, removed when the copy fails: it needs
    // no journal and is not forced to the disk. Else the last step, which
    // still holds the source's read lock, would wait for the whole copy to
    // reach the disk, and every write with it.
    engine::exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup)
        fail(translateSqlite(target, sqlite3_errcode(target), kDbSource));
    // Between two steps the copy holds no lock: another connection's write
    // lands there, and the engine starts the copy again at the next step, so
    // the copy is still one state of the file. A writer holding the file
    // makes a step report busy: it is waited for, up to the busy timeout.
    int pages = steps.pagesPerStep > 0 ? steps.pagesPerStep : kFirstStepPages;
    int restarts = 0;
    int copied = 0;
    bool oneStep = false;
    double stepsMs = 0;    // the time the steps took,
    qint64 stepsPages = 0; // and the pages they copied: the copy's pace
    QElapsedTimer since;
    since.start();
    LockWait waiting(d_->options.busyTimeoutMs);
    QElapsedTimer step;
    bool stopped = false;
    for (;;) {
        if (steps.stopped && steps.stopped()) {
            stopped = true;
            break;
        }
        step.start();
        rc = engine::backupStep(backup, oneStep ? -1 : pages);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The source's busy handler may have waited inside the step
            // already; or not (the engine counts its calls from a
            // statement's start, not a step's: once it has given up, or its
            // wait began a timeout ago, a later step reports busy at once).
            // Either way the wait counts from the start of the step that met
            // the lock, so that all of it stays within the busy timeout.
            waiting.beganAt(step);
            if (!waiting.again())
                break;
            continue;
        }
        waiting.reset();
        if (rc != SQLITE_OK)
            break;
        const qint64 took = step.elapsed();
        const int total = sqlite3_backup_pagecount(backup);
        const int remaining = sqlite3_backup_remaining(backup);
        // A step that went on from where the last one ended copied the
        // pages asked for, or the rest; any other count is a copy started
        // again from the first page (which may be more pages than the
        // steps before copied: a step may be twice the last).
        const bool restarted = total - remaining != copied + std::min(pages, total - copied);
        const int stepPages = restarted ? total - remaining : total - remaining - copied;
        stepsMs += double(took);
        stepsPages += stepPages;
        copied = total - remaining;
        if (restarted) {
            ++restarts;
            const double wholeMs = stepsPages > 0 ? double(total) * stepsMs / double(stepsPages) : kOneStepMs + 1;
            oneStep = (restarts >= kRestartsBeforeOneStep && wholeMs <= kOneStepMs) || since.elapsed() >= steps.patienceMs;
        }
        // The next step as long as the pace of this one gives for the
        // target, growing no more than twofold (a step read from the cache
        // says little of one read from the disk).
        if (steps.pagesPerStep <= 0) {
            const double pace = double(stepPages) / double(std::max<qint64>(took, 1)); // pages a millisecond
            pages = std::clamp(int(std::min(pace * double(kStepTargetMs), double(kMaxStepPages))), std::max(16, pages / 4),
                               std::min(kMaxStepPages, pages * 2));
        }
        if (steps.betweenSteps)
            steps.betweenSteps(remaining, total);
        if (restarted && !oneStep)
            QThread::msleep(kPauseAfterRestartMs);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (stopped)
        fail(lh::Error(18, kDbSource, QStringLiteral("The copy of the database was stopped before it was whole.")));
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : finish;
        fail(translateSqlite(code, QString::fromUtf8(sqlite3_errstr(code)), kDbSource));
    }
    // The copy is a plain file: no journal left behind.
    engine::exec(target, "PRAGMA journal_mode=DELETE");
    rc = sqlite3_close(target);
    if (rc != SQLITE_OK) {
        removeMade();
        throw translateSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)), kDbSource);
    }
}

// ---- Transaction --------------------------------------------------------------------

Transaction::Transaction(Connection& db, Writes writes) : db_(db)
{
    if (!db_.isOpen())
        raise(ErrObjectNotSet, kDbSource);
    if (db_.inTransaction()) {
        savepoint_ = quoteName(QStringLiteral("lh_sp_%1").arg(++db_.data()->savepointCounter));
        db_.execute("SAVEPOINT " + savepoint_);
    } else if (writes == Writes::WorkTablesOnly) {
        db_.execute("BEGIN DEFERRED");
    } else {
        if (const WriteWatch watch = writeWatch())
            watch(QStringLiteral("BEGIN IMMEDIATE"));
        executeKeepingPlace(db_, "BEGIN IMMEDIATE");
    }
    active_ = true;
}

Transaction::~Transaction()
{
    if (!active_)
        return;
    try {
        rollback();
    } catch (...) {
        // nothing more can be done here; the engine rolls back on close
    }
}

void Transaction::commit()
{
    if (!active_)
        raise(ErrNotInTransaction, kDbSource);
    if (savepoint_.isEmpty())
        executeKeepingPlace(db_, "COMMIT");
    else
        db_.execute("RELEASE " + savepoint_);
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        raise(ErrNotInTransaction, kDbSource);
    active_ = false;
    if (!db_.isOpen())
        return;
    if (savepoint_.isEmpty()) {
        if (db_.inTransaction())
            db_.execute("ROLLBACK");
    } else {
        db_.execute("ROLLBACK TO " + savepoint_);
        db_.execute("RELEASE " + savepoint_);
    }
}

} // namespace lh::db
