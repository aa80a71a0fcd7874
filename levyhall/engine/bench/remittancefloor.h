#pragma once
// The floor of the remittance builder's steps: the fewest plain statements
// a careful programmer writes for the same reads and writes with the same
// guards, on the raw engine (rawsql.h). remittance_bench times the builder
// against them; the engine's test RemittanceFloor holds, by the engine's
// own plans, that they read the bills as the builder's statements do, so
// the floor cannot drift from the work.
//
// The list is kept in a temporary table of its own, List, shaped as the
// builder's TempRemittals (the bill's ID named Bill), a row per bill in
// report order, found by bill through List_Bill. A step that walks the list
// (Print's lines and marks, Accept, Cancel) reads the listed bills alone,
// each by its key, and takes them in the order they lie in the file: the
// list walked through List_Bill, the join's order fixed (Cross Join), or
// the list handed over in bill order (a subquery ordered by Bill, an IN
// list), the bills' own indexes left out (Not Indexed) where the engine
// would otherwise go through the tax type's index and read every bill of
// the type and year; the builder's statements do the same
// (levyhall/engine/remittance.cpp: Cross Join, Order By q.AssessedValuesID,
// Not Indexed). walkOfTheBills reads a plan for that.
//
//   rawsql::Statement lines(db, remittancefloor::printedLines());
//   const QStringList plan = remittancefloor::planOf(db, remittancefloor::printedLines());
//   if (const QString why = remittancefloor::walkOfTheBills(plan, "List_Bill"); !why.isEmpty()) ...

#include "platform/db/bench/rawsql.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>

namespace remittancefloor {

// The list: the columns of TempRemittals in the same order, declared alike.
inline constexpr const char* kList =
    "CREATE TEMP TABLE List (ID INTEGER PRIMARY KEY, ReceiptNumber INTEGER DEFAULT 0, ParID VARCHAR(25) COLLATE NOCASE, "
    "TaxTypeID INTEGER, Bill INTEGER, AmountPaid CURRENCY DEFAULT 0, DatePosted DATETIME BLOB, PaymentID INTEGER DEFAULT 0, "
    "Selected BOOLEAN DEFAULT 0)";
inline constexpr const char* kListIndex = "CREATE UNIQUE INDEX temp.List_Bill ON List (Bill)";

// The builder's filter for a tax type (?1) and fiscal year (?2), every
// district and kind of bill, cleared payments only; flags read as the
// program reads them (rawsql::flagSet: the plain terms over 0, 1 or Null).
inline QByteArray filter()
{
    return rawsql::flagClear("a.Closed") + " And coalesce(a.RemittalID,0)<1 And " + rawsql::flagClear("a.Remitted") + " And " +
           rawsql::flagSet("a.Paid") + " And a.TaxTypeID=?1 And a.FiscalYear=?2 ";
}

// The bills the filter takes, in report order, with what the list keeps
// of each; `more` narrows them.
inline QByteArray selectList(const char* more = "")
{
    return "Select a.ID, a.ReceiptNumber, a.ParID, a.AmountPaid, a.PaymentID, p.DatePosted From AssessedValues a "
           "Left Join Payments p On p.ID=a.PaymentID Where " +
           filter() + more + "Order By a.ReceiptNumber, a.ParID, a.ID";
}
inline QByteArray insertList(const char* more = "")
{
    return "Insert Into List (Bill, ReceiptNumber, ParID, AmountPaid, PaymentID, DatePosted) " + selectList(more);
}
// Build: the list made anew. Refresh: the bills that came to qualify added.
inline QByteArray joinedBills() { return insertList("And a.ID Not In (Select Bill From List) "); }

// Refresh's read of the listed bills as they stand: the rows whose bill is
// gone, no longer qualifies or changed (the list's own order: a left join
// walks the list).
inline QByteArray changedRows()
{
    return "Select q.ID From List q Left Join AssessedValues a On a.ID=q.Bill And " + filter() +
           "Left Join Payments p On p.ID=a.PaymentID Where a.ID Is Null Or q.ReceiptNumber Is Not a.ReceiptNumber Or q.ParID Is Not "
           "a.ParID Or q.AmountPaid Is Not a.AmountPaid Or q.PaymentID Is Not a.PaymentID Or q.DatePosted Is Not p.DatePosted";
}

// What a print checks of each marked bill as its line is read, and Accept
// as it remits it, as the builder does: the bill still qualifies (filter)
// and is the bill listed, with the amount paid, payment and receipt number
// the list holds.
inline QByteArray asListed()
{
    return filter() + "And a.AmountPaid Is q.AmountPaid And a.PaymentID Is q.PaymentID And a.ReceiptNumber Is q.ReceiptNumber ";
}

// Print's lines: the marked bills that pass the check, each bill with its
// payment, tax type and current owner, read in the order the bills lie in
// the file: what the report prints of it (its amounts and flags first, by
// which the first page's figures are taken, then its parcel, year, line,
// posting date, owner, tax type and receipt number), the bill last. A
// line's place in the report is its row's ID.
inline QByteArray printedLines()
{
    return "Select a.[Tax Amount], a.AmountPaid, a.DiscountTaken, a.PenaltyGiven, a.PaymentPending, a.ParID, a.FiscalYear, q.ID, "
           "p.DatePosted, o.[Owner 1], t.Type, a.ReceiptNumber, a.ID"
           " From List q Cross Join AssessedValues a On a.ID=q.Bill Left Join Payments p On p.ID=a.PaymentID "
           "Left Join TaxTypes t On t.ID=a.TaxTypeID Left Join qCurrentOwners o On o.PARID=a.ParID Where q.Selected<>0 And " +
           asListed() + "Order By q.Bill";
}

// Print's one UPDATE: the print's mark and each line's page (50 bills a
// page after the summary), in the order the bills lie in the file. A print
// of the whole list numbers its lines as the list's rows.
inline constexpr const char* kPrintMarks =
    "Update AssessedValues Set RemittalID=-1, ReportPage=2+(q.ID-1)/50 From (Select Bill, ID From List Where Selected<>0 "
    "Order By Bill) q Where q.Bill=AssessedValues.ID";

// Cancel after a print: the printed bills that still carry the print's
// mark freed, in the order they lie in the file.
inline constexpr const char* kRelease =
    "Update AssessedValues Not Indexed Set RemittalID=0, ReportPage=0 Where ID In (Select Bill From List Where Selected<>0) "
    "And RemittalID=-1";

// Accept's one UPDATE: the printed bills remitted on remittance ?3, each
// still qualifying and as printed (asListed), in the order they lie in the
// file.
inline QByteArray remit()
{
    return "Update AssessedValues As a Not Indexed Set Remitted=1, RemittalID=?3 From (Select Bill, AmountPaid, PaymentID, "
           "ReceiptNumber From List Where Selected<>0 Order By Bill) q Where q.Bill=a.ID And " +
           asListed();
}

// A statement's plan as the engine gives it (EXPLAIN QUERY PLAN), a line
// a step of it, each indented two spaces a level below the top.
inline QStringList planOf(sqlite3* db, const QByteArray& sql)
{
    rawsql::Statement st(db, "EXPLAIN QUERY PLAN " + sql);
    std::map<qint64, int> depth; // by the step's id
    QStringList plan;
    while (st.next()) {
        const auto parent = depth.find(st.whole(1));
        const int d = parent == depth.end() ? 0 : parent->second + 1;
        depth[st.whole(0)] = d;
        plan << QString(2 * d, u' ') + st.string(3);
    }
    return plan;
}

// Why a plan that walks a list reads more of the bills (AssessedValues,
// named so or "a") than the list's, or, with `fileOrder`, takes them out of
// the order they lie in the file; empty when it reads each bill it reads by
// its key, the keys coming from a scan of the list before the bills at the
// same level or from an IN list beside them (a subquery's values, or the
// list's index by bill, `listIndex`, which the engine takes in order); with
// `fileOrder` the scan goes through that index.
inline QString walkOfTheBills(const QStringList& plan, const QString& listIndex, bool fileOrder = true)
{
    static const QRegularExpression bills(QStringLiteral(R"(^ *(SCAN|SEARCH) (a|AssessedValues)( |$))"));
    static const QRegularExpression byKey(
        QStringLiteral(R"(^ *SEARCH (a|AssessedValues) USING INTEGER PRIMARY KEY \(rowid=\?\)( LEFT-JOIN)?$)"));
    const QString index = QRegularExpression::escape(listIndex);
    const QRegularExpression listScan(fileOrder ? QStringLiteral(R"(^ *SCAN \S+ USING (COVERING )?INDEX %1$)").arg(index)
                                                : QStringLiteral(R"(^ *SCAN )"));
    const QRegularExpression inListIndex(QStringLiteral(R"(^ *USING (COVERING )?INDEX %1 FOR IN-OPERATOR$)").arg(index));
    const auto depthOf = [](const QString& line) { return line.size() - line.trimmed().size(); };
    bool anyBills = false;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const QString& line = plan.at(i);
        if (!bills.match(line).hasMatch())
            continue;
        anyBills = true;
        if (!byKey.match(line).hasMatch())
            return QStringLiteral("the bills read other than by key from the list: \"%1\"").arg(line.trimmed());
        const qsizetype depth = depthOf(line);
        bool driven = false;
        for (qsizetype j = i - 1; j >= 0 && depthOf(plan.at(j)) >= depth && !driven; --j)
            driven = depthOf(plan.at(j)) == depth && listScan.match(plan.at(j)).hasMatch() && !bills.match(plan.at(j)).hasMatch();
        for (qsizetype j = i + 1; j < plan.size() && depthOf(plan.at(j)) >= depth && !driven; ++j)
            driven = depthOf(plan.at(j)) == depth && (plan.at(j).trimmed().startsWith(QStringLiteral("LIST SUBQUERY")) ||
                                                      inListIndex.match(plan.at(j)).hasMatch());
        if (!driven && fileOrder)
            return QStringLiteral("the bills' keys not taken from the list in bill order (through %1, or an IN list)").arg(listIndex);
        if (!driven)
            return QStringLiteral("the bills' keys not taken from a scan of the list or an IN list");
    }
    return anyBills ? QString() : QStringLiteral("the plan reads no bills");
}

} // namespace remittancefloor
