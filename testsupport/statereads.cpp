/*
 * Turns the statement checks' faults into GoogleTest failures. Each reporter asks faultOf for a
 * fault and, when one is found, fails the running test with its text, SQL and call site;
 * checkEveryStatement makes reportFault the watcher's reaction.
 */
#include "testsupport/statereads.h"

#include <gtest/gtest.h>

namespace lh::test {

void reportFault(const lh::checks::Fault& fault)
{
    ADD_FAILURE() << fault.what.toStdString() << "\n  in: " << fault.sql.toStdString() << "\n  at: " << fault.at.toStdString();
}

void reportStateReads(const lh::db::PreparedStatement& statement)
{
    if (const std::optional<lh::checks::Fault> f = lh::checks::faultOf(statement))
        reportFault(*f);
}

void reportSharedWrite(const lh::db::SharedWriteFault& write)
{
    if (const std::optional<lh::checks::Fault> f = lh::checks::faultOf(write))
        reportFault(*f);
}

void checkEveryStatement() { lh::checks::watchEveryStatement(&reportFault); }

} // namespace lh::test
