#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
#   bash scripts/build.sh            everything: programs, tests, benchmarks
#   bash scripts/build.sh program    the program, its tools and plug-ins only
#   JOBS=2 bash scripts/build.sh     at most 2 compilations at once (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
fi
if [ "$#" -gt 0 ]; then
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "$@"
else
  cmake --build "$BUILD_DIR" --parallel "$JOBS"
fi
