#pragma once
// The checks of every statement a test program prepares and every write it
// runs (levyhall/shell/rules/statementchecks.h): a bill's, a check's or a
// refund's state read outside its home's terms, a state column taken as a
// result for C++ to judge past the home's readers, a write of the shared
// file that nothing keeps from writing over another workstation's change
// (platform/db/sharedwrites.h).
//
// Every test program that links the data layer runs with them
// (statereads_install.cpp, linked by lh_add_test): such a statement fails
// the test that met it, naming what was found, the statement and where the
// program called the data layer with it. The tests' own statements are the
// baseline and pass.

#include "levyhall/shell/rules/statementchecks.h"

namespace lh::test {

// Fails the running test with the fault (a GoogleTest failure).
void reportFault(const lh::checks::Fault& fault);
// Fails the running test when the statement reads a state outside its
// home (the statement watcher's check, as every test program runs it).
void reportStateReads(const lh::db::PreparedStatement& statement);
// Fails the running test on a write of the shared file outside any declared
// write, unless the tests made it themselves.
void reportSharedWrite(const lh::db::SharedWriteFault& fault);
// Sets the checks with those failures as their reaction (again, after a
// test set a watcher of its own).
void checkEveryStatement();

} // namespace lh::test
