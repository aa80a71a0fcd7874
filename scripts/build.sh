#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
#   bash scripts/build.sh            everything: programs, tests, benchmarks
#   bash scripts/build.sh program    the program, its tools and plug-ins only
#   JOBS=2 bash scripts/build.sh     at most 2 compilations at once (default: nproc)
#
# A warning in our own code stops this build (the developers' build): a new
# build folder is configured with LH_WARNINGS_AS_ERRORS=ON. A user's build
# (scripts/run.sh and scripts/test.sh set LH_USER_BUILD=1) configures a new
# folder with it OFF, so another compiler's warnings do not stop it. The
# folder keeps its setting; LH_WARNINGS_AS_ERRORS=ON or OFF in the
# environment sets it for an existing folder too (CI's .ci/run sets ON).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
asked="${LH_WARNINGS_AS_ERRORS:-}"
asked="${asked^^}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  if [ -z "$asked" ]; then
    if [ -n "${LH_USER_BUILD:-}" ]; then asked=OFF; else asked=ON; fi
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    -DLH_WARNINGS_AS_ERRORS="$asked"
elif [ -n "$asked" ]; then
  kept="$(sed -n 's/^LH_WARNINGS_AS_ERRORS:BOOL=//p' "$BUILD_DIR/CMakeCache.txt")"
  if [ "${kept^^}" != "$asked" ]; then
    cmake "$BUILD_DIR" -DLH_WARNINGS_AS_ERRORS="$asked"
  fi
fi
if [ "$#" -gt 0 ]; then
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "$@"
else
  cmake --build "$BUILD_DIR" --parallel "$JOBS"
fi
