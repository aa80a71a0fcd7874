/*
 * Judges each run of a statement that writes tables of the shared file against the declared write
 * standing on its thread. When a watcher is set, rememberFileWrites keeps a statement's file
 * writes at prepare time, keyed by statement. judgeWrites checks them when a run starts and passes
 * any faults to the watcher, and finalizeStatement drops the entry. Scopes form a per-thread stack
 * through t_scope. ComparedAgain and noteShownCompared stamp the innermost scopes with the
 * transaction in which their comparison was made, so a write counts as guarded only inside that
 * same transaction.
 */
#include "platform/db/sharedwrites.h"

#include "platform/db/connection_p.h"
#include "platform/db/declaredwrites.h" // every program links the whole table

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lh::db {

namespace {

// Mirrors whether g_watcher is set, so the check made for every prepared statement needs no mutex.
std::atomic<bool> g_writesWatched{false};
std::mutex g_watcherMutex;
SharedWriteWatcher g_watcher;

// Innermost Scope of this thread: each Scope pushes itself here and restores its outer one when
// destroyed.
thread_local SharedWrite::Scope* t_scope = nullptr;

// A function-local static is built on first use, so rows of the table constructed during static
// initialisation in other translation units can register before any code here runs.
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

bool named(const QStringList& tables, const QString& table)
{
    return std::any_of(tables.cbegin(), tables.cend(), [&](const QString& t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
}

// Whether the declaration names the table among those it may write.
bool mayWrite(const SharedWrite::Scope& scope, const QString& table)
{
    const QStringList& tables = scope.write.tables();
    return named(tables, table) || tables.contains(QLatin1String(SharedWrite::kEveryTable)) ||
           (tables.contains(QLatin1String(SharedWrite::kRowsCompared)) && named(scope.comparedRows, table));
}

// The transaction standing on `d` now (none: a null connection).
SharedWrite::Scope::Transaction standing(const ConnectionData* d)
{
    // A nonzero autocommit means no transaction is open, which yields a Transaction with a null
    // connection. The begun count tells successive transactions of one connection apart: a
    // comparison stamped {d, 3} no longer holds once a commit and a new begin make it {d, 4}.
    if (sqlite3_get_autocommit(d->db) != 0)
        return {};
    return {d, d->transactionsBegun};
}

// Whether a comparison made in `made` holds for a write on `d`: made in the
// transaction standing there now.
bool holdsNow(const SharedWrite::Scope::Transaction& made, const ConnectionData* d)
{
    const SharedWrite::Scope::Transaction now = standing(d);
    // A null now never matches, so a comparison made outside any transaction never guards a write.
    return now.connection && made == now;
}

// What is wrong with one table's write run on `d` under `scope` (none: no
// declared write stands); empty when nothing is.
QStringList faultsOf(const SharedWrite::Scope* scope, const TableWrite& w, const ConnectionData* d)
{
    const bool inTransaction = sqlite3_get_autocommit(d->db) == 0;
    // With no declared write standing, only an insert passes, since it makes rows nobody was
    // shown.
    if (!scope) {
        if (w.kind == TableWrite::Insert)
            return {};
        return {QStringLiteral("%1 outside the shown-row mechanism and any declared write (lh::db::SharedWrite, "
                               "platform/db/sharedwrites.h)")
                    .arg(writeText(w))};
    }
    const SharedWrite& row = scope->write;
    const QString in = QStringLiteral("%1 in %2").arg(writeText(w), QLatin1String(row.name()));
    // Faults accumulate, so one write can be reported for naming a table it may not write and for
    // breaking its guard at once.
    QStringList out;
    if (!mayWrite(*scope, w.table))
        out << QStringLiteral("%1, which may write %2 alone (its row of platform/db/declaredwrites.h)")
                   .arg(in, row.tables().join(QStringLiteral(", ")));
    switch (row.guard()) {
    case WriteGuard::ShownRow:
        if (!holdsNow(scope->compared, d))
            out << in + QStringLiteral(", a write of a shown row, before it compared what the clerk was shown in its transaction");
        break;
    case WriteGuard::NewRows:
        if (w.kind == TableWrite::Replace || w.kind == TableWrite::Delete)
            out << in + QStringLiteral(", a write of new rows alone: a replace or a delete reaches rows it did not make");
        break;
    case WriteGuard::Rechecked:
        // Outside a transaction a comparison stamp could never match, so this case gets its own
        // message before the stamp is tested.
        if (!inTransaction)
            out << in + QStringLiteral(", a rechecked write, outside a transaction: its comparison %1 holds for nothing")
                            .arg(QLatin1String(row.comparison()));
        else if (!holdsNow(scope->rechecked, d))
            out << in + QStringLiteral(", a rechecked write, before its comparison %1 was made in its transaction")
                            .arg(QLatin1String(row.comparison()));
        break;
    case WriteGuard::OwnChoice:
    case WriteGuard::FileValues:
    case WriteGuard::Upkeep:
        break;
    }
    return out;
}

void tell(const SharedWriteFault& fault)
{
    // The watcher is copied under the lock and called outside it, so the watcher may itself call
    // watchSharedWrites without deadlocking, and a concurrent replacement does not destroy the
    // function while it runs.
    SharedWriteWatcher watcher;
    {
        std::lock_guard lock(g_watcherMutex);
        watcher = g_watcher;
    }
    if (watcher)
        watcher(fault);
}

} // namespace

const char* guardName(WriteGuard guard)
{
    switch (guard) {
    case WriteGuard::ShownRow: return "ShownRow";
    case WriteGuard::NewRows: return "NewRows";
    case WriteGuard::Rechecked: return "Rechecked";
    case WriteGuard::OwnChoice: return "OwnChoice";
    case WriteGuard::FileValues: return "FileValues";
    case WriteGuard::Upkeep: return "Upkeep";
    }
    return "";
}

SharedWrite::SharedWrite(const char* name, const char* home, WriteGuard guard, std::initializer_list<const char*> tables,
                         const char* comparison, const char* why, bool planted)
    : name_(name), home_(home), guard_(guard), comparison_(comparison), why_(why), planted_(planted)
{
    for (const char* t : tables)
        tables_ << QString::fromUtf8(t);
    declared().push_back(this);
}

const std::vector<const SharedWrite*>& SharedWrite::All() { return declared(); }

SharedWrite::Scope::Scope(const SharedWrite& w) : write(w), outer(t_scope) { t_scope = this; }

SharedWrite::Scope::~Scope() { t_scope = outer; }

const SharedWrite::Scope* SharedWrite::current() { return t_scope; }

void ComparedAgain(const Connection& db, const char* comparison)
{
    if (!t_scope || !db.inTransaction())
        return;
    const SharedWrite::Scope::Transaction now = standing(db.data().get());
    // Every enclosing rechecked scope whose declaration names this comparison is stamped, not only
    // the innermost, so an outer money action is marked even when a nested declared write stands
    // inside it.
    for (SharedWrite::Scope* s = t_scope; s; s = s->outer)
        if (s->write.guard() == WriteGuard::Rechecked && qstrcmp(s->write.comparison(), comparison) == 0)
            s->rechecked = now;
}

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
    // Writes to temporary tables and to the data layer's own tables are dropped here; a statement
    // left with none is never stored or judged.
    QList<TableWrite> file;
    for (const TableWrite& w : writes)
        if (!w.temporary && !ownTable(w.table))
            file << w;
    if (!file.isEmpty())
        d->fileWrites.insert(stmt, FileWrites{file, sql, StatementOrigin::current()});
}

void judgeWrites(ConnectionData* d, sqlite3_stmt* stmt)
{
    // A busy statement has already been stepped in this run, which was judged on its first step,
    // so later rows of the run are not reported again.
    if (d->fileWrites.isEmpty() || sqlite3_stmt_busy(stmt))
        return; // a row of a run already judged
    const auto it = d->fileWrites.constFind(stmt);
    if (it == d->fileWrites.constEnd())
        return;
    QStringList faults;
    for (const TableWrite& w : it->writes)
        faults << faultsOf(t_scope, w, d);
    if (faults.isEmpty())
        return;
    const QString at = StatementOrigin::current();
    // The fault names where the data layer was called now, or, when that is unknown, where the
    // statement was prepared.
    tell(SharedWriteFault{faults.join(QStringLiteral("; ")), it->sql, at.isEmpty() ? it->preparedAt : at});
}

void finalizeStatement(ConnectionData* d, sqlite3_stmt* stmt)
{
    // The entry goes before the statement is finalized, so a later statement given the same
    // address does not inherit these writes.
    if (!d->fileWrites.isEmpty())
        d->fileWrites.remove(stmt);
    sqlite3_finalize(stmt);
}

void noteShownCompared(const ConnectionData* d, const QString& table)
{
    if (!t_scope)
        return;
    const SharedWrite::Scope::Transaction now = standing(d);
    // A comparison in a new transaction starts the list of compared tables afresh. With a
    // declaration naming "(the rows compared)" and Bills recorded here, an update of Bills passes
    // mayWrite.
    if (now != t_scope->compared)
        t_scope->comparedRows.clear(); // rows compared in an earlier transaction hold for nothing now
    t_scope->compared = now;
    if (!table.isEmpty() && !named(t_scope->comparedRows, table))
        t_scope->comparedRows << table;
}

} // namespace lh::db
