#!/usr/bin/env bash
# Builds the tree the two other ways a break can hide in, each in a folder
# of its own, a warning in our own code stopping it: with Debian's clang
# (build-clang/, RelWithDebInfo) and with GCC at Release, -O3
# (build-release/). Installs clang when it is missing.
#   bash scripts/build-variants.sh              the whole tree both ways (what CI builds)
#   bash scripts/build-variants.sh <target>...  those targets only, both ways
#   JOBS=2 bash scripts/build-variants.sh       at most 2 compilations at once
# CLANG_BUILD_DIR and RELEASE_BUILD_DIR name the folders.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang
JOBS="${JOBS:-$(nproc)}"

# variant <folder> <build type> <C compiler> <C++ compiler> [target ...]
variant() {
  local dir=$1 type=$2 cc=$3 cxx=$4
  shift 4
  if [ ! -f "$dir/build.ninja" ]; then
    CC=$cc CXX=$cxx cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DLH_WARNINGS_AS_ERRORS=ON -DLH_CHECKED=ON
  fi
  echo "== $dir: $cxx, $type"
  if [ "$#" -gt 0 ]; then
    cmake --build "$dir" --parallel "$JOBS" --target "$@"
  else
    cmake --build "$dir" --parallel "$JOBS"
  fi
}

variant "${CLANG_BUILD_DIR:-build-clang}" RelWithDebInfo clang clang++ "$@"
variant "${RELEASE_BUILD_DIR:-build-release}" Release gcc g++ "$@"
