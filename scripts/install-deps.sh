#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# and the packages named as arguments (scripts/build-variants.sh asks for
# clang). Only what is missing is installed; safe to run again. Nothing missing:
# exits 0 at once, as any user. Something missing: installs it as root, or
# through sudo; a user who has neither is told the command to ask for, and
# the script exits 1.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libzip-dev libxlsxwriter-dev
  fonts-liberation fonts-dejavu-core
  zbar-tools poppler-utils libxml2-utils unzip zip python3 acl
  xvfb xauth xdg-utils sqlite3
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "Missing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  cat >&2 <<EOF
This user ($(id -un)) is not root and has no sudo, so the packages cannot be
installed from here. Ask the machine's administrator to run, as root:

  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}

then run this script again (it installs only what is missing).
EOF
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
