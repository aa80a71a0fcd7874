#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
#   bash scripts/build.sh            everything: programs, tests, benchmarks
#   bash scripts/build.sh program    the program, its tools and plug-ins only
#   JOBS=2 bash scripts/build.sh     at most 2 compilations at once (default: nproc)
#
# The developers' build: a warning in our own code stops it, and its
# programs check every statement they run (a checked build): a new build
# folder is configured with LH_WARNINGS_AS_ERRORS=ON and LH_CHECKED=ON. A
# user's build (scripts/run.sh and scripts/test.sh set LH_USER_BUILD=1)
# configures a new folder with both OFF, so another compiler's warnings do
# not stop it and a clerk's program never stops on a check. The folder keeps
# its settings; LH_WARNINGS_AS_ERRORS or LH_CHECKED set to ON or OFF in the
# environment sets it for an existing folder too (CI's .ci/run sets both ON;
# scripts/run.sh sets LH_CHECKED OFF). Its last line says which kind the
# folder is (scripts/buildkind.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/buildkind.sh
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
options=(LH_WARNINGS_AS_ERRORS LH_CHECKED)
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  settings=()
  for o in "${options[@]}"; do
    asked="${!o:-}"
    asked="${asked^^}"
    if [ -z "$asked" ]; then
      if [ -n "${LH_USER_BUILD:-}" ]; then asked=OFF; else asked=ON; fi
    fi
    settings+=("-D$o=$asked")
  done
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${settings[@]}"
else
  changed=()
  for o in "${options[@]}"; do
    asked="${!o:-}"
    asked="${asked^^}"
    kept="$(sed -n "s/^$o:BOOL=//p" "$BUILD_DIR/CMakeCache.txt")"
    if [ -n "$asked" ] && [ "${kept^^}" != "$asked" ]; then
      changed+=("-D$o=$asked")
    fi
  done
  if [ "${#changed[@]}" -gt 0 ]; then
    echo "scripts/build.sh: $BUILD_DIR set to ${changed[*]#-D} (it was: $(build_kind_line "$BUILD_DIR"))"
    cmake "$BUILD_DIR" "${changed[@]}"
  fi
fi
status=0
if [ "$#" -gt 0 ]; then
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "$@" || status=$?
else
  cmake --build "$BUILD_DIR" --parallel "$JOBS" || status=$?
fi
build_kind_line "$BUILD_DIR"
exit "$status"
