#include "platform/db/sharedwrites.h"

#include "platform/db/connection_p.h"

#include <QStringList>

#include <atomic>
#include <mutex>

namespace lh::db {

namespace {

std::atomic<bool> g_writesWatched{false};
std::mutex g_watcherMutex;
SharedWriteWatcher g_watcher;

thread_local SharedWrite::Scope* t_scope = nullptr;

std::vector<const SharedWrite*>& declared()
{
    static std::vector<const SharedWrite*> all;
    return all;
}

// The data layer's own tables: the engine's sequences and catalogue, the
// definitions' field details. No clerk is shown a row of them.
bool ownTable(const QString& table)
{
    return table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
           table.compare(QLatin1String("LhFieldInfo"), Qt::CaseInsensitive) == 0;
}

QString writeText(const TableWrite& w)
{
    switch (w.kind) {
    case TableWrite::Insert: return QStringLiteral("an insert into ") + w.table;
    case TableWrite::Update: return QStringLiteral("an update of ") + w.table;
    case TableWrite::Delete: return QStringLiteral("a delete from ") + w.table;
    case TableWrite::Replace: return QStringLiteral("a replace into ") + w.table;
    }
    return w.table;
}

void tell(const SharedWriteFault& fault)
{
    SharedWriteWatcher watcher;
    {
        std::lock_guard lock(g_watcherMutex);
        watcher = g_watcher;
    }
    if (watcher)
        watcher(fault);
}

} // namespace

SharedWrite::SharedWrite(const char* name, WriteGuard guard, const char* why, lh::SourceLocation where)
    : name_(name), guard_(guard), why_(why), file_(where.file_name())
{
    declared().push_back(this);
}

const std::vector<const SharedWrite*>& SharedWrite::All() { return declared(); }

SharedWrite::Scope::Scope(const SharedWrite& w) : write(w), outer(t_scope) { t_scope = this; }

SharedWrite::Scope::~Scope() { t_scope = outer; }

const SharedWrite::Scope* SharedWrite::current() { return t_scope; }

void watchSharedWrites(SharedWriteWatcher watcher)
{
    std::lock_guard lock(g_watcherMutex);
    g_watcher = std::move(watcher);
    g_writesWatched = bool(g_watcher);
}

bool writesWatched() { return g_writesWatched.load(std::memory_order_relaxed); }

void rememberFileWrites(ConnectionData* d, sqlite3_stmt* stmt, const QString& sql, const QList<TableWrite>& writes)
{
    if (!writesWatched())
        return;
    QList<TableWrite> file;
    for (const TableWrite& w : writes)
        if (!w.temporary && !ownTable(w.table))
            file << w;
    if (!file.isEmpty())
        d->fileWrites.insert(stmt, FileWrites{file, sql, StatementOrigin::current()});
}

void judgeWrites(ConnectionData* d, sqlite3_stmt* stmt)
{
    if (d->fileWrites.isEmpty() || sqlite3_stmt_busy(stmt))
        return; // a row of a run already judged
    const auto it = d->fileWrites.constFind(stmt);
    if (it == d->fileWrites.constEnd())
        return;
    QStringList faults;
    const SharedWrite::Scope* scope = t_scope;
    for (const TableWrite& w : it->writes) {
        if (scope && scope->write.guard() == WriteGuard::ShownRow && !scope->compared)
            faults << QStringLiteral("%1 in %2, a write of a shown row, before it compared what the clerk was shown "
                                     "in its transaction")
                          .arg(writeText(w), QLatin1String(scope->write.name()));
        else if (!scope && w.kind != TableWrite::Insert)
            faults << QStringLiteral("%1 outside the shown-row mechanism and any declared write (lh::db::SharedWrite, "
                                     "platform/db/sharedwrites.h)")
                          .arg(writeText(w));
    }
    if (faults.isEmpty())
        return;
    const QString at = StatementOrigin::current();
    tell(SharedWriteFault{faults.join(QStringLiteral("; ")), it->sql, at.isEmpty() ? it->preparedAt : at});
}

void finalizeStatement(ConnectionData* d, sqlite3_stmt* stmt)
{
    if (!d->fileWrites.isEmpty())
        d->fileWrites.remove(stmt);
    sqlite3_finalize(stmt);
}

void noteShownCompared()
{
    if (t_scope)
        t_scope->compared = true;
}

} // namespace lh::db
