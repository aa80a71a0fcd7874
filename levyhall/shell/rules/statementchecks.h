#pragma once
// The checks of every statement a program prepares and every write it
// runs, from the engine's own report of each (platform/db/statementwatch.h,
// platform/db/sharedwrites.h):
//
//   - a bill's, a check's or a refund's state is read only through its
//     home's terms (levyhall/engine/billstates_p.h, checkstates_p.h; the
//     columns each home declares, StateHomes in schema.h, are watched, and
//     a home's terms read those alone): every
//     way of writing the same question is seen (IfNull(Paid,0)=0, "Paid=0",
//     "Case Paid When", a state bound as a value, a state column in a join,
//     an order, an expression), and so is a state column taken as a result:
//     a statement that gives one to C++ to judge takes it through its
//     home's reader columns (BillStates::readerColumns, read by
//     BillStateOf; CheckStates::readerColumns, read by CheckStateOf). The
//     data layer's own readings of whole rows as stored pass (a recordset's
//     rows, which a record screen's boxes show; a shown row's comparison),
//     as do a definition (CREATE INDEX) and a view's or trigger's own text;
//   - a write of the shared file stands under a declared write, and a
//     declared write of a shown row compares before it writes
//     (sharedwrites.h).
//
// What the tests' own sources prepare (tests/, bench/, testsupport/) is the
// baseline a rule is measured against and passes. Every test program runs
// the checks (a fault fails the test that met it: testsupport/statereads.h);
// so do the programs, tools, peers and plug-ins of a checked build
// (LH_CHECKED, cmake/LevyhallChecks.cmake), where a fault is written to the
// error log and stops the program (checkedbuild.cpp).
//
//   lh::checks::watchEveryStatement([](const lh::checks::Fault& f) { ... f.what, f.sql, f.at ... });

#include "platform/db/sharedwrites.h"
#include "platform/db/statementwatch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lh::checks {

// What the statement reads of a state outside the home's terms, one line
// per column ("AssessedValues.Paid: read outside BillStates
// (levyhall/engine/billstates_p.h)"), and what a home's terms read besides
// the state columns the home declares (StateHomes, schema.h); empty when
// every read of a state is a home's.
QStringList stateReadsOutsideHomes(const lh::db::PreparedStatement& statement);

// Whether the tests prepared it themselves: "file:line" of a source in a
// tests/, bench/ or testsupport/ folder of the tree, as the compiler names
// it ("./levyhall/...", "../testsupport/..." or the whole path).
bool preparedByTests(const QString& preparedAt);

// A statement a check refuses: what it found, the statement, and where the
// program called the data layer with it ("file:line"; a declared write's
// name for a shown-row write that wrote before comparing).
struct Fault {
    QString what;
    QString sql;
    QString at;
};

// The fault of a statement that reads a state outside its home, of a write
// of the shared file that nothing keeps (sharedwrites.h); nullopt when there
// is none or the tests made it themselves.
std::optional<Fault> faultOf(const lh::db::PreparedStatement& statement);
std::optional<Fault> faultOf(const lh::db::SharedWriteFault& write);

// Sets the data layer's watchers: each statement prepared and each write
// run is checked, and each fault the program's own sources make (not the
// tests') is handed to `react`, on the thread that met it. `react` must not
// throw.
void watchEveryStatement(std::function<void(const Fault&)> react);

// The statements checked since the watch was set.
qint64 statementsChecked();

// The answer of a checked build's programs (checkedbuild.cpp): the fault
// goes to the error log ("Error.Log" in the per-user data folder, error -1
// from "Statement check" at its place) and to the standard error; where
// the program has a screen (FaultBoxHasAScreen) its text is shown in a box
// (ShowFaultBox) until the clerk closes it; then the program stops
// (abort). Never returns.
[[noreturn]] void StopOnFault(const Fault& fault);
// Whether a fault met on this thread can be shown to the clerk: the
// program's windows run on it, on a screen (not offscreen, nor minimal).
bool FaultBoxHasAScreen();
// The fault's box, through the prompter (platform/ui/prompter.h), shown
// even inside the transaction the fault met; and its text.
void ShowFaultBox(const Fault& fault);
QString FaultBoxText(const Fault& fault);

} // namespace lh::checks
