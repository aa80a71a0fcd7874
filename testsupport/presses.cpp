/*
 * Counts nested presses per thread; each scope deepens or clears the count and restores it on
 * exit.
 */
#include "testsupport/presses.h"

namespace lh::test {

namespace {

thread_local int t_pressDepth = 0;

} // namespace

bool InPress() { return t_pressDepth > 0; }

PressScope::PressScope(bool press) : saved_(t_pressDepth) { t_pressDepth = press ? t_pressDepth + 1 : 0; }

PressScope::~PressScope() { t_pressDepth = saved_; }

} // namespace lh::test
