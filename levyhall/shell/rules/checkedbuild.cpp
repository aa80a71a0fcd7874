// Linked into every program of a checked build that opens the shared file
// (LH_CHECKED, cmake/LevyhallChecks.cmake): the program, its tools, the
// plug-ins, month_run and the tests' peers and probes. Before main() it
// sets the statement checks (statementchecks.h) with the loud answer,
// StopOnFault: a fault is written to the error log and the standard error,
// shown in a box where the program has a screen (the clerk reads why the
// window goes), and the program stops, so a GUI session or a month's play
// that meets one ends there. A user's build links none of this: nothing is checked and
// nothing stops.
//
// With LH_CHECKS_SUMMARY in the environment the program says at its end,
// on the standard error, how many statements it checked, so a test that
// runs it sees that it ran the checks.

#include "levyhall/shell/rules/statementchecks.h"

#include <cstdio>

namespace {

struct Checked {
    Checked() { lh::checks::watchEveryStatement(&lh::checks::StopOnFault); }
    ~Checked()
    {
        if (qEnvironmentVariableIsSet("LH_CHECKS_SUMMARY"))
            std::fprintf(stderr, "statement checks: %lld statements checked\n", static_cast<long long>(lh::checks::statementsChecked()));
    }
} checked;

} // namespace
