#!/usr/bin/env bash
# Makes the sample database of the run command: the blank schema with the
# sample lookups of samples/, then the sample county and school files
# imported through the import plug-ins' engine, their three tax types
# (County, Municipal, School) ticked in use for posting. Built aside and
# moved in whole.
#
# Usage: scripts/sample-db.sh BIN_DIR DATABASE   (DATABASE must not exist)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN_DIR="$1"
DB="$2"
if [ -e "$DB" ]; then
  echo "sample-db.sh: $DB exists already" >&2
  exit 1
fi
rm -f "$DB.new"
"$BIN_DIR/levyhall-createdb" --sample samples "$DB.new"
for kind in county school; do
  "$BIN_DIR/levyhall-import" --kind "$kind" --districts 01,05 --in-use "$DB.new" "samples/$kind-sample.csv"
done
mv "$DB.new" "$DB"
