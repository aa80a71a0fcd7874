#!/usr/bin/env bash
# Builds the tree with a sanitizer into a folder of its own and runs the
# tests under it. Any report fails its test.
#
# Address mode (the default): AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug), the whole suite. A leak that lies inside Qt or a system library,
# never in our code, is suppressed by an entry of scripts/sanitize-leaks.supp
# with its reason (none is needed at present).
#
# Thread mode (--thread): ThreadSanitizer, the tests of the parts that run
# work on threads of their own (data layer, engine, upkeep, shell, funds:
# the dashboard's reader, the backup's copy, the tests' second
# connections). Qt is not built with the sanitizer, so it cannot see Qt's
# own locks: a report whose both sides lie inside Qt is suppressed by an
# entry of scripts/sanitize-thread.supp with its reason; a report with our
# code on a side is mended, never suppressed.
#
# Change no source while it runs: Engine.HeadersCompileAlone builds in the
# same folder, and would relink a changed library under the running tests.
#   bash scripts/sanitize.sh            every test (address mode)
#   bash scripts/sanitize.sh --core     the Qt Core tests only (engine, data
#                                       layer, runtime values)
#   bash scripts/sanitize.sh --thread   data layer, engine, upkeep, shell and
#                                       funds under ThreadSanitizer
#   bash scripts/sanitize.sh --thread --core   data layer and engine only
#   bash scripts/sanitize.sh -R Grid    any other arguments go to ctest
#   JOBS=2 bash scripts/sanitize.sh     at most 2 compilations and tests at once
# CI (.ci/run) does not run it: on two cores --core adds about 7 minutes of
# building (800 CPU-seconds) and 3 of tests to a first build of about 23
# minutes and a suite of 4 to 7, more than CI's 45 minutes leave with a
# margin. Run it before landing a change to the engine or the data layer;
# the thread mode before landing a change to what runs on a thread.
# SANITIZE_BUILD_DIR names the folder (build-sanitize, or
# build-sanitize-thread in thread mode, by default).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

mode=address
if [ "${1:-}" = "--thread" ]; then
  mode=thread
  shift
fi
core=0
if [ "${1:-}" = "--core" ]; then
  core=1
  shift
fi

if [ "$mode" = thread ]; then
  BUILD_DIR="${SANITIZE_BUILD_DIR:-build-sanitize-thread}"
  SAN="-fsanitize=thread"
  # Optimised as the program ships, with line tables: ThreadSanitizer's
  # programs run several times slower than plain ones already.
  BUILD_TYPE=RelWithDebInfo
else
  BUILD_DIR="${SANITIZE_BUILD_DIR:-build-sanitize}"
  SAN="-fsanitize=address,undefined"
  BUILD_TYPE=Debug
fi
FLAGS="$SAN -fno-omit-frame-pointer"
[ "$mode" = address ] && FLAGS="$FLAGS -fno-sanitize-recover=undefined"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN" \
    -DCMAKE_SHARED_LINKER_FLAGS="$SAN" \
    -DLH_TEST_TIMEOUT=900 -DLH_WARNINGS_AS_ERRORS="${LH_WARNINGS_AS_ERRORS:-ON}" -DLH_CHECKED="${LH_CHECKED:-ON}"
fi

build() { cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target "$@"; }
# The Qt Core test programs and the peers they start.
CORE_TARGETS=(db_tests db_peer engine_tests engine_peer posting_peer remittance_peer reviews_peer engine_headers_alone)
if [ "$mode" = thread ]; then
  if [ "$core" = 1 ]; then
    build "${CORE_TARGETS[@]}"
    set -- -L '^(db|engine)$' "$@"
  else
    build "${CORE_TARGETS[@]}" upkeep_tests shell_tests funds_tests
    set -- -L '^(db|engine|upkeep|shell|funds)$' "$@"
  fi
elif [ "$core" = 1 ]; then
  build runtime_tests "${CORE_TARGETS[@]}"
  set -- -L '^(runtime|db|engine)$' "$@"
else
  cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A report ends the program with 66 once it is done (its test fails);
# interceptors called from Qt and the system libraries, which are not
# instrumented, report nothing of their own. A test that starts a helper
# (pdftotext, python3) forks while Qt's pooled threads run; the child goes
# on to exec the helper, so it is not ended for that (die_after_fork=0).
export TSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-thread.supp:print_suppressions=0:exitcode=66:halt_on_error=0:ignore_noninstrumented_modules=1:second_deadlock_stack=1:die_after_fork=0"
cd "$BUILD_DIR"
# Sanitized programs run a few times slower: a longer limit per test.
ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 900 "$@"
