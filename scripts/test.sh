#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; the
# last line says which kind the build folder is (scripts/buildkind.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/buildkind.sh
bash scripts/install-deps.sh
# A user's build: a compiler's warning does not stop it, unless
# LH_WARNINGS_AS_ERRORS=ON says so (CI's .ci/run; scripts/build.sh).
LH_USER_BUILD=1 bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 300) || status=$?
build_kind_line "$BUILD_DIR"
exit "$status"
