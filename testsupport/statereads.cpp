#include "testsupport/statereads.h"


#include "testsupport/scratch.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace lh::test {

const std::vector<StateColumn>& stateColumns()
{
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

const StateColumn* stateColumnOf(const lh::db::ColumnRead& read)
{
    for (const StateColumn& c : stateColumns())
        if (read.table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0
            && read.column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

QStringList stateReadsOutsideHomes(const lh::db::PreparedStatement& statement)
{
    if (statement.reading.definition || preparedByTests(statement))
        return {};
    // The homes whose columns the statement reads at all.
    QStringList homes;
    for (const lh::db::ColumnRead& r : statement.reading.reads)
        if (const StateColumn* c = stateColumnOf(r); c && r.through.isEmpty() && !homes.contains(QLatin1String(c->home)))
            homes << QLatin1String(c->home);
    QStringList out;
    for (const QString& home : std::as_const(homes)) {
        // What the statement reads with the home's terms taken out.
        const std::optional<QString> rest = lh::db::withoutHomeTerms(statement.sql, home);
        if (!rest) {
            out << QStringLiteral("%1: a term of %1 opened and not closed, or closed and not opened").arg(home);
            continue;
        }
        const std::optional<lh::db::StatementReads> reading =
            *rest == statement.sql ? std::optional(statement.reading) : statement.readingOf(*rest);
        if (!reading) {
            out << QStringLiteral("%1: the statement does not stand without the home's terms (a term is not a whole condition): %2")
                       .arg(home, *rest);
            continue;
        }
        // Each mention of a column beyond the result columns that give it
        // as it is stored is a question asked of it: a condition, a join,
        // an order, an expression.
        for (const StateColumn& c : stateColumns()) {
            if (home != QLatin1String(c.home))
                continue;
            qsizetype asked = 0;
            for (const lh::db::ColumnRead& r : reading->reads)
                if (stateColumnOf(r) == &c && r.through.isEmpty())
                    ++asked;
            for (const lh::db::ColumnRead& r : reading->results)
                if (stateColumnOf(r) == &c)
                    --asked;
            if (asked > 0)
                out << QStringLiteral("%1.%2: read outside %3 (%4)")
                           .arg(QLatin1String(c.table), QLatin1String(c.column), home, QLatin1String(c.header));
        }
    }
    return out;
}

bool preparedByTests(const lh::db::PreparedStatement& statement) { return preparedByTests(statement.preparedAt); }

bool preparedByTests(const QString& preparedAt)
{
    // The source's place in the tree: the compiler names it from the tree's
    // top ("./levyhall/...", "../testsupport/...") or by its whole path.
    QString path = preparedAt;
    const QString root = QDir::cleanPath(sourceDir()) + QLatin1Char('/');
    if (path.startsWith(root))
        path = path.mid(root.size());
    while (path.startsWith(QLatin1String("./")) || path.startsWith(QLatin1String("../")))
        path = path.mid(path.indexOf(QLatin1Char('/')) + 1);
    static const QRegularExpression folder(QStringLiteral("^(?:[^:]*/)?(?:tests|bench|testsupport)/"));
    return folder.match(path).hasMatch();
}

void reportStateReads(const lh::db::PreparedStatement& statement)
{
    const QStringList outside = stateReadsOutsideHomes(statement);
    if (outside.isEmpty())
        return;
    ADD_FAILURE() << "A statement reads a state outside its home (HACKING: A bill's states):\n  "
                  << outside.join(QStringLiteral("\n  ")).toStdString() << "\n  in: " << statement.sql.toStdString()
                  << "\n  prepared at: " << statement.preparedAt.toStdString();
}

void reportSharedWrite(const lh::db::SharedWriteFault& fault)
{
    if (preparedByTests(fault.at))
        return;
    ADD_FAILURE() << "A write of the shared file that nothing keeps from writing over another workstation's change "
                     "(HACKING: shown rows):\n  "
                  << fault.what.toStdString() << "\n  in: " << fault.sql.toStdString() << "\n  at: " << fault.at.toStdString();
}

void checkEveryStatement()
{
    lh::db::watchStatements(&reportStateReads);
    lh::db::watchSharedWrites(&reportSharedWrite);
}

} // namespace lh::test
