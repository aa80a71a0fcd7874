#!/usr/bin/env bash
# Installs what is missing, builds the program (with its tools and plug-ins,
# not the tests), and starts the main program on the
# sample database in the per-user data folder (created on first use from
# samples/). A first run also gets the sample site configuration in the
# program folder and the sample database as its database location.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A user's build: a compiler's warning does not stop it (scripts/build.sh).
LH_USER_BUILD=1 bash scripts/build.sh program
BUILD_DIR="${BUILD_DIR:-build}"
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
