#include "levyhall/shell/rules/statementchecks.h"

#include "levyhall/shell/rules/schema.h"
#include "platform/db/storedforms.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/madefiles.h"
#include "platform/runtime/transactionprobe.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lh::checks {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The column as its home declares it, when the read is of one; empty else.
QString declaredColumn(const StateHome& home, const lh::db::ColumnRead& read)
{
    if (!sameName(read.table, home.table))
        return {};
    for (const QString& c : home.columns)
        if (sameName(c, read.column))
            return c;
    return {};
}

// The mentions of each table's column the statement's own text reads (no
// view's or trigger's between), by "Table.Column" as the engine names it.
QHash<QString, qsizetype> mentions(const QList<lh::db::ColumnRead>& reads)
{
    QHash<QString, qsizetype> out;
    for (const lh::db::ColumnRead& r : reads)
        if (r.through.isEmpty() && !r.column.isEmpty())
            ++out[r.table + QLatin1Char('.') + r.column];
    return out;
}

} // namespace

QStringList stateReadsOutsideHomes(const lh::db::PreparedStatement& prepared)
{
    if (prepared.reading.definition || preparedByTests(prepared.preparedAt))
        return {};
    // The stored forms' own terms (lh::db::kStoredFormsHome: the upgrade
    // finding values in another form) ask what a value is made of, as the
    // file's checks in its definitions do: they are taken out first.
    lh::db::PreparedStatement statement = prepared;
    if (const std::optional<QString> rest = lh::db::withoutHomeTerms(prepared.sql, lh::db::kStoredFormsHome); rest && *rest != prepared.sql) {
        if (const std::optional<lh::db::StatementReads> reading = prepared.readingOf(*rest)) {
            statement.sql = *rest;
            statement.reading = *reading;
        }
    }
    QStringList out;
    for (const StateHome& home : StateHomes()) {
        // A home whose terms the statement carries, or whose columns it reads.
        const bool carriesTerms = statement.sql.contains(QStringLiteral("/*%1:*/").arg(home.name));
        const bool readsColumns = std::any_of(statement.reading.reads.cbegin(), statement.reading.reads.cend(), [&](const lh::db::ColumnRead& r) {
            return r.through.isEmpty() && !declaredColumn(home, r).isEmpty();
        });
        if (!carriesTerms && !readsColumns)
            continue;
        // What the statement reads with the home's terms taken out.
        const std::optional<QString> rest = lh::db::withoutHomeTerms(statement.sql, home.name);
        if (!rest) {
            out << QStringLiteral("%1: a term of %1 opened and not closed, or closed and not opened").arg(home.name);
            continue;
        }
        const std::optional<lh::db::StatementReads> reading =
            *rest == statement.sql ? std::optional(statement.reading) : statement.readingOf(*rest);
        if (!reading) {
            out << QStringLiteral("%1: the statement does not stand without the home's terms (a term is not a whole condition): %2")
                       .arg(home.name, *rest);
            continue;
        }
        // Each mention of a column left is a question asked of it, a
        // result column too (judged in C++ past the home's readers),
        // unless the data layer reads whole rows as stored.
        for (const QString& column : home.columns) {
            qsizetype asked = 0;
            for (const lh::db::ColumnRead& r : reading->reads)
                if (r.through.isEmpty() && declaredColumn(home, r) == column)
                    ++asked;
            if (statement.rowsAsStored)
                for (const lh::db::ColumnRead& r : reading->results)
                    if (declaredColumn(home, r) == column)
                        --asked;
            if (asked > 0)
                out << QStringLiteral("%1.%2: read outside %3 (%4)").arg(home.table, column, home.name, home.header);
        }
        // What the terms read themselves of the home's table: its declared
        // columns alone.
        if (!carriesTerms)
            continue;
        const QHash<QString, qsizetype> left = mentions(reading->reads);
        const QHash<QString, qsizetype> all = mentions(statement.reading.reads);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QString table = it.key().section(QLatin1Char('.'), 0, 0);
            const QString column = it.key().section(QLatin1Char('.'), 1);
            if (sameName(table, home.table) && it.value() > left.value(it.key()) &&
                declaredColumn(home, lh::db::ColumnRead{table, column, {}}).isEmpty())
                out << QStringLiteral("%1: read by a term of %2, which declares no such state (StateHomes, "
                                      "levyhall/shell/rules/schema.cpp)")
                           .arg(it.key(), home.name);
        }
    }
    return out;
}

bool preparedByTests(const QString& preparedAt)
{
    // The source's place in the tree: the compiler names every source of
    // it as it names this one, from the tree's top ("./levyhall/...",
    // "../testsupport/...") or by its whole path.
    static const QString root = [] {
        QString self = QString::fromUtf8(__FILE__);
        self.chop(qsizetype(qstrlen("levyhall/shell/rules/statementchecks.cpp")));
        return QDir::isAbsolutePath(self) ? self : QString();
    }();
    QString path = preparedAt;
    if (!root.isEmpty() && path.startsWith(root))
        path = path.mid(root.size());
    while (path.startsWith(QLatin1String("./")) || path.startsWith(QLatin1String("../")))
        path = path.mid(path.indexOf(QLatin1Char('/')) + 1);
    static const QRegularExpression folder(QStringLiteral("^(?:[^:]*/)?(?:tests|bench|testsupport)/"));
    return folder.match(path).hasMatch();
}

namespace {

std::atomic<qint64> g_checked{0};

} // namespace

std::optional<Fault> faultOf(const lh::db::PreparedStatement& statement)
{
    const QStringList outside = stateReadsOutsideHomes(statement);
    if (outside.isEmpty())
        return std::nullopt;
    return Fault{QStringLiteral("A statement reads a state outside its home (HACKING: A bill's states):\n  ") +
                     outside.join(QStringLiteral("\n  ")),
                 statement.sql, statement.preparedAt};
}

std::optional<Fault> faultOf(const lh::db::SharedWriteFault& write)
{
    if (preparedByTests(write.at))
        return std::nullopt;
    return Fault{QStringLiteral("A write of the shared file that nothing keeps from writing over another workstation's "
                                "change (HACKING: shown rows):\n  ") +
                     write.what,
                 write.sql, write.at};
}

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

QString FaultBoxText(const Fault& fault)
{
    return QStringLiteral("A statement check stopped the program (a checked build): what was typed and not saved is "
                          "lost.\n\n%1\n\nIn: %2\nAt: %3\n\nThe error log (Error.Log) holds it too.")
        .arg(fault.what, fault.sql, fault.at);
}

void ShowFaultBox(const Fault& fault)
{
    // The program stops once the box is closed, so the question is shown
    // even while the thread holds the transaction the fault met (the
    // prompter refuses any other then; the stop rolls it back).
    lh::setTransactionProbe(nullptr);
    lh::prompter().msgBox(FaultBoxText(fault), lh::vbOKOnly | lh::vbCritical, QStringLiteral("Statement check"));
}

bool FaultBoxHasAScreen()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QGuiApplication") || QThread::currentThread() != app->thread())
        return false;
    const QString platform = app->property("platformName").toString();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void StopOnFault(const Fault& fault)
{
    static std::atomic<bool> stopping{false};
    const QString entry = lh::ErrorLogEntry(-1, fault.what + QStringLiteral("\r\nIn:\t") + fault.sql,
                                            QStringLiteral("Statement check"), fault.at);
    try {
        const QString folder = lh::UserDataFolder();
        if (lh::MakeFolder(lh::MadeFile::DataFolder, folder))
            lh::AppendToErrorLog(folder + QStringLiteral("/Error.Log"), entry);
    } catch (...) {
        // the standard error below still says it
    }
    std::fprintf(stderr, "%s\n", entry.toLocal8Bit().constData());
    std::fflush(stderr);
    // A fault met while the box of an earlier one is up (its event loop
    // runs the program's timers) stops at once.
    if (!stopping.exchange(true) && FaultBoxHasAScreen()) {
        try {
            ShowFaultBox(fault);
        } catch (...) {
            // the log and the standard error hold it
        }
    }
    std::abort();
}

} // namespace lh::checks
