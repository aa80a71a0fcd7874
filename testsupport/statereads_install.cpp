// Linked into every test program that links the data layer (lh_add_test):
// before main() it sets the statement watcher, so every statement a test
// prepares is checked for a state read outside its home (statereads.h),
// and such a statement fails the test that prepared it.

#include "testsupport/statereads.h"

namespace {

struct Install {
    Install() { lh::test::checkEveryStatement(); }
} install;

} // namespace
