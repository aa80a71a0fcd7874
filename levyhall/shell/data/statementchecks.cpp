/*
 * Checks each prepared database statement for reads of bill, check and refund state columns
 * outside the home that owns them, and checks each shared-file write the database layer flags,
 * turning either into a Fault. stateColumns lists the watched columns and their homes.
 * stateReadsOutsideHomes takes out the stored forms' terms, then each home's own terms, re-reads
 * what is left and counts the watched columns still mentioned. watchEveryStatement hooks both
 * checks into the database layer's statement and shared-write watchers and counts the statements
 * seen, and StopOnFault is a reaction that logs the fault and aborts. Statements and writes from
 * test, bench or testsupport source folders are skipped.
 */
#include "levyhall/shell/data/statementchecks.h"

#include "platform/db/storedforms.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/madefiles.h"

#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lh::checks {

// Each entry gives a table, a column, the home whose terms may read that column, and the header
// named in the fault message.
const std::vector<StateColumn>& stateColumns()
{
    // A function-local static is built once, so its elements keep their addresses; stateColumnOf
    // returns pointers into it, and stateReadsOutsideHomes compares those pointers by identity.
    static const std::vector<StateColumn> columns = {
        {"AssessedValues", "Paid", "BillStates", "levyhall/engine/billstates_p.h"},
        {"AssessedValues", "PaymentPending", "BillStates", "levyhall/engine/billstates_p.h"},
        {"AssessedValues", "Remitted", "BillStates", "levyhall/engine/billstates_p.h"},
        {"AssessedValues", "RemittalID", "BillStates", "levyhall/engine/billstates_p.h"},
        {"AssessedValues", "Closed", "BillStates", "levyhall/engine/billstates_p.h"},
        {"AssessedValues", "Selected", "BillStates", "levyhall/engine/billstates_p.h"},
        {"Checks", "BankDepositID", "CheckStates", "levyhall/engine/checkstates_p.h"},
        {"Checks", "Deposited", "CheckStates", "levyhall/engine/checkstates_p.h"},
        {"Checks", "ClearedBank", "CheckStates", "levyhall/engine/checkstates_p.h"},
        {"Refunds", "Sent", "RefundStates", "levyhall/engine/checkstates_p.h"},
    };
    return columns;
}

namespace {

// Both table and column are compared without case, so a read of "assessedvalues.PAID" matches the
// Paid entry. The first match is returned, and nullptr means the column is not watched.
const StateColumn* stateColumnOf(const lh::db::ColumnRead& read)
{
    for (const StateColumn& c : stateColumns())
        if (read.table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            read.column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

// Returns one line per watched column read outside its home, plus a line for each home whose terms
// are unbalanced or leave an unreadable statement; an empty list means no fault.
QStringList stateReadsOutsideHomes(const lh::db::PreparedStatement& prepared)
{
    if (prepared.reading.definition || preparedByTests(prepared.preparedAt))
        return {};
    // The stored forms' own terms (lh::db::kStoredFormsHome: the upgrade
    // finding values in another form) ask what a value is made of, as the
    // file's checks in its definitions do: they are taken out first.
    lh::db::PreparedStatement statement = prepared;
    // Only used when the terms exist and removing them changed the text. An unbalanced result
    // (nullopt) keeps the original statement here instead of being reported.
    if (const std::optional<QString> rest = lh::db::withoutHomeTerms(prepared.sql, lh::db::kStoredFormsHome); rest && *rest != prepared.sql) {
        // If the shortened text cannot be re-read, the original sql and reading stay in place.
        if (const std::optional<lh::db::StatementReads> reading = prepared.readingOf(*rest)) {
            statement.sql = *rest;
            statement.reading = *reading;
        }
    }
    // The homes whose columns the statement reads at all.
    QStringList homes;
    // Collects each home once, in order of first read, and only from direct reads (an empty
    // through); reads with a through are ignored here and in the counts below.
    for (const lh::db::ColumnRead& r : statement.reading.reads)
        if (const StateColumn* c = stateColumnOf(r); c && r.through.isEmpty() && !homes.contains(QLatin1String(c->home)))
            homes << QLatin1String(c->home);
    QStringList out;
    for (const QString& home : std::as_const(homes)) {
        // What the statement reads with the home's terms taken out.
        const std::optional<QString> rest = lh::db::withoutHomeTerms(statement.sql, home);
        // nullopt means the home's term markers do not pair up; this is reported and the home's
        // columns are not counted.
        if (!rest) {
            out << QStringLiteral("%1: a term of %1 opened and not closed, or closed and not opened").arg(home);
            continue;
        }
        // When removing the terms changed nothing, the existing reading is reused instead of
        // reading the text a second time.
        const std::optional<lh::db::StatementReads> reading =
            *rest == statement.sql ? std::optional(statement.reading) : statement.readingOf(*rest);
        if (!reading) {
            out << QStringLiteral("%1: the statement does not stand without the home's terms (a term is not a whole condition): %2")
                       .arg(home, *rest);
            continue;
        }
        // Each mention of a column left is a question asked of it, a
        // result column too (judged in C++ past the home's readers),
        // unless the data layer reads whole rows as stored.
        for (const StateColumn& c : stateColumns()) {
            if (home != QLatin1String(c.home))
                continue;
            // When rows are read as stored, each result mention cancels one read. For example, if
            // Paid is counted twice in reads and once in results, asked ends at 1 and is reported;
            // at 1 and 1 it ends at 0 and is not.
            qsizetype asked = 0;
            for (const lh::db::ColumnRead& r : reading->reads)
                if (stateColumnOf(r) == &c && r.through.isEmpty())
                    ++asked;
            if (statement.rowsAsStored)
                for (const lh::db::ColumnRead& r : reading->results)
                    if (stateColumnOf(r) == &c)
                        --asked;
            // Produces lines such as "AssessedValues.Paid: read outside BillStates
            // (levyhall/engine/billstates_p.h)".
            if (asked > 0)
                out << QStringLiteral("%1.%2: read outside %3 (%4)")
                           .arg(QLatin1String(c.table), QLatin1String(c.column), home, QLatin1String(c.header));
        }
    }
    return out;
}

// Strips this build's own source root from an absolute path, then any leading "./" and "../"
// segments, and matches a tests, bench or testsupport folder.
bool preparedByTests(const QString& preparedAt)
{
    // The source's place in the tree: the compiler names every source of
    // it as it names this one, from the tree's top ("./levyhall/...",
    // "../testsupport/...") or by its whole path.
    static const QString root = [] {
        QString self = QString::fromUtf8(__FILE__);
        self.chop(qsizetype(qstrlen("levyhall/shell/data/statementchecks.cpp")));
        return QDir::isAbsolutePath(self) ? self : QString();
    }();
    QString path = preparedAt;
    if (!root.isEmpty() && path.startsWith(root))
        path = path.mid(root.size());
    // Each pass drops everything through the first slash, so "../../testsupport/x.cpp" becomes
    // "../testsupport/x.cpp" and then "testsupport/x.cpp".
    while (path.startsWith(QLatin1String("./")) || path.startsWith(QLatin1String("../")))
        path = path.mid(path.indexOf(QLatin1Char('/')) + 1);
    // The folder must be whole, so "levyhall/tests/a.cpp" matches and "levyhall/contests/a.cpp"
    // does not. A colon anywhere before the folder prevents a match.
    static const QRegularExpression folder(QStringLiteral("^(?:[^:]*/)?(?:tests|bench|testsupport)/"));
    return folder.match(path).hasMatch();
}

namespace {

// Atomic, so increments from the statement watcher and loads in statementsChecked do not race.
// Only statements are counted, not shared writes.
std::atomic<qint64> g_checked{0};

} // namespace

// Puts each report line on its own line after the heading, indented by two spaces, and carries the
// statement's sql and the place it was prepared.
std::optional<Fault> faultOf(const lh::db::PreparedStatement& statement)
{
    const QStringList outside = stateReadsOutsideHomes(statement);
    if (outside.isEmpty())
        return std::nullopt;
    return Fault{QStringLiteral("A statement reads a state outside its home (HACKING: A bill's states):\n  ") +
                     outside.join(QStringLiteral("\n  ")),
                 statement.sql, statement.preparedAt};
}

// Shared-write faults from test sources are dropped; all others carry the database layer's own
// description.
std::optional<Fault> faultOf(const lh::db::SharedWriteFault& write)
{
    if (preparedByTests(write.at))
        return std::nullopt;
    return Fault{QStringLiteral("A write of the shared file that nothing keeps from writing over another workstation's "
                                "change (HACKING: shown rows):\n  ") +
                     write.what,
                 write.sql, write.at};
}

// react is copied into both watchers. Every statement bumps the counter before it is checked,
// whether or not it has a fault.
void watchEveryStatement(std::function<void(const Fault&)> react)
{
    lh::db::watchStatements([react](const lh::db::PreparedStatement& st) {
        ++g_checked;
        if (const std::optional<Fault> f = faultOf(st))
            react(*f);
    });
    lh::db::watchSharedWrites([react](const lh::db::SharedWriteFault& w) {
        if (const std::optional<Fault> f = faultOf(w))
            react(*f);
    });
}

qint64 statementsChecked() { return g_checked.load(); }

// Builds the log entry once and tries to add it to Error.Log in the user data folder. It then
// always writes the entry to stderr and aborts, so it never returns.
void StopOnFault(const Fault& fault)
{
    const QString entry = lh::ErrorLogEntry(-1, fault.what + QStringLiteral("\r\nIn:\t") + fault.sql,
                                            QStringLiteral("Statement check"), fault.at);
    // Any exception from finding or creating the folder, or from the append, is swallowed, so the
    // stderr message and the abort still happen.
    try {
        const QString folder = lh::UserDataFolder();
        if (lh::MakeFolder(lh::MadeFile::DataFolder, folder))
            lh::AppendToErrorLog(folder + QStringLiteral("/Error.Log"), entry);
    } catch (...) {
        // the standard error below still says it
    }
    std::fprintf(stderr, "%s\n", entry.toLocal8Bit().constData());
    std::fflush(stderr);
    // std::abort ends the process at once, without atexit handlers or static destructors.
    std::abort();
}

} // namespace lh::checks
