#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on the
# sample database in the per-user data folder (created on first use).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/Levyhall"
SAMPLE_DB="$DATA_DIR/Sample.db"
mkdir -p "$DATA_DIR"
if [ ! -f "$SAMPLE_DB" ] && [ -x "$BUILD_DIR/bin/levyhall-createdb" ]; then
  "$BUILD_DIR/bin/levyhall-createdb" --sample samples "$SAMPLE_DB"
fi
exec "$BUILD_DIR/bin/levyhall" "$SAMPLE_DB"
