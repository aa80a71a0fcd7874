#pragma once
// The check of every statement a test program prepares: a bill's, a
// check's or a refund's state is read only through its home's terms
// (levyhall/engine/billstates_p.h, checkstates_p.h). The engine itself
// says what a statement reads (platform/db/statementwatch.h), so every way
// of writing the same condition is seen: IfNull(Paid,0)=0, "Paid=0",
// "Case Paid When", a state bound as a value (RemittalID=? with -1), a
// state column in a join, an order or an expression. A result column that
// gives a state column as it is stored asks nothing of it (the C++ readers,
// BillStateOf and CheckStateOf, read it); nor does a definition (CREATE
// INDEX), nor a view's or trigger's own text, which the schema holds.
//
// Every test program that links the data layer runs with it
// (statereads_install.cpp, linked by lh_add_test): a statement that reads a
// state column outside its home fails the test that prepared it, naming
// the statement, the columns and where the program prepared it. So does a
// write of the shared file that nothing keeps from writing over another
// workstation's change (platform/db/sharedwrites.h).

#include "platform/db/sharedwrites.h"
#include "platform/db/statementwatch.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lh::test {

// A column that holds a state, the home of its terms (the name the terms
// mark themselves with, lh::db::homeTerm) and the header that home is in.
struct StateColumn {
    const char* table;
    const char* column;
    const char* home;
    const char* header;
};
// A bill's: Paid, PaymentPending, Remitted, RemittalID, Closed, Selected
// (AssessedValues); a check's: BankDepositID, Deposited, ClearedBank
// (Checks); a refund's: Sent (Refunds).
const std::vector<StateColumn>& stateColumns();

// What the statement reads of a state outside the home's terms, one line
// per column ("AssessedValues.Paid: read outside BillStates (billstates_p.h)");
// empty when every read is a home's.
QStringList stateReadsOutsideHomes(const lh::db::PreparedStatement& statement);

// Whether the tests prepared it themselves (a source in a tests/, bench/
// or testsupport/ folder): their raw SQL is the baseline the program's
// statements are measured against, as in the homes test.
bool preparedByTests(const lh::db::PreparedStatement& statement);
bool preparedByTests(const QString& preparedAt);

// Fails the running test when the statement reads a state outside its home
// (a GoogleTest failure naming the columns, the statement and where it was
// prepared); the watcher every test program sets.
void reportStateReads(const lh::db::PreparedStatement& statement);
// Fails the running test on a write of the shared file outside the
// shown-row mechanism and any declared write (platform/db/sharedwrites.h),
// unless the tests made it themselves.
void reportSharedWrite(const lh::db::SharedWriteFault& fault);
// Sets those watchers (again, after a test set one of its own).
void checkEveryStatement();

} // namespace lh::test
