#!/usr/bin/env bash
# Installs what is missing, builds the program (with its tools and plug-ins,
# not the tests), and starts the main program on the
# sample database in the per-user data folder (created on first use from
# samples/). A first run also gets the sample site configuration in the
# program folder and the sample database as its database location.
#
# A clerk's program is never a checked one (a check that fires stops it):
# a build folder that is a checked build (made by scripts/build.sh or CI's
# .ci/run) is set to LH_CHECKED=OFF first, saying so, and its programs
# relinked; `LH_CHECKED=ON bash scripts/build.sh` makes it checked again. A
# folder still checked after the build is refused: nothing is started.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/buildkind.sh
bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
if [ "$(build_kind_setting "$BUILD_DIR" LH_CHECKED)" = ON ]; then
  echo "scripts/run.sh: $BUILD_DIR is a checked build, whose program stops at a check that fires (the window gone with what"
  echo "  was typed): it is set to LH_CHECKED=OFF for the clerk's program (LH_CHECKED=ON bash scripts/build.sh checks again)."
fi
# A user's build: a compiler's warning does not stop a new folder
# (scripts/build.sh), and nothing is checked.
LH_USER_BUILD=1 LH_CHECKED=OFF bash scripts/build.sh program
if [ "$(build_kind_setting "$BUILD_DIR" LH_CHECKED)" = ON ]; then
  echo "scripts/run.sh: $BUILD_DIR is still a checked build: its program is not started." >&2
  exit 1
fi
BIN_DIR="$BUILD_DIR/bin"
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/Levyhall"
SAMPLE_DB="$DATA_DIR/Sample.db"
mkdir -p "$DATA_DIR"
if [ ! -f "$SAMPLE_DB" ]; then
  bash scripts/sample-db.sh "$BIN_DIR" "$SAMPLE_DB"
fi
if [ ! -f "$BIN_DIR/SiteConfig.xml" ]; then
  cp samples/SiteConfig.xml "$BIN_DIR/SiteConfig.xml"
fi
# The location is stored only when none is stored yet; the clerk changes it
# with File > Set Database Location.
exec "$BIN_DIR/levyhall" --first-run-database "$(realpath "$SAMPLE_DB")"
