#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into a
# folder of its own (Debug) and runs the tests under them. Any report fails
# its test; a leak that lies inside Qt or a system library, never in our
# code, is suppressed by an entry of scripts/sanitize-leaks.supp with its
# reason (none is needed at present).
# Change no source while it runs: Engine.HeadersCompileAlone builds in the
# same folder, and would relink a changed library under the running tests.
#   bash scripts/sanitize.sh            every test
#   bash scripts/sanitize.sh --core     the Qt Core tests only (engine, data
#                                       layer, runtime values)
#   bash scripts/sanitize.sh -R Grid    any other arguments go to ctest
#   JOBS=2 bash scripts/sanitize.sh     at most 2 compilations and tests at once
# CI (.ci/run) does not run it: on two cores --core adds about 7 minutes of
# building (800 CPU-seconds) and 3 of tests to a first build of about 23
# minutes and a suite of 4 to 7, more than CI's 45 minutes leave with a
# margin. Run it before landing a change to the engine or the data layer.
# SANITIZE_BUILD_DIR names the folder (build-sanitize by default).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD_DIR="${SANITIZE_BUILD_DIR:-build-sanitize}"

core=0
if [ "${1:-}" = "--core" ]; then
  core=1
  shift
fi

FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DLH_TEST_TIMEOUT=900
fi

if [ "$core" = 1 ]; then
  # The Qt Core test programs and the peers they start.
  cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target \
    runtime_tests db_tests db_peer engine_tests engine_peer posting_peer remittance_peer reviews_peer \
    engine_headers_alone
  set -- -L '^(runtime|db|engine)$' "$@"
else
  cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD_DIR"
# Sanitized programs run a few times slower: a longer limit per test.
ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 900 "$@"
