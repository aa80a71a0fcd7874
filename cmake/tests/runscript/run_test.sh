#!/usr/bin/env bash
# scripts/run.sh never starts a checked program: run over a copy of the
# scripts with stand-ins for what lies around the decision (the installer,
# the sample database, cmake and the build, the program's start), each
# folder kind in turn. The stand-in cmake keeps the cache as cmake would
# (a new folder's -D settings, an existing folder's changed ones); the
# stand-in program says which kind its folder was when it was started.
#   bash run_test.sh <source root>
set -euo pipefail
SOURCE_DIR="$(cd "$1" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The tree: the real run, build and kind scripts; stand-ins for the rest.
tree="$WORK/tree"
mkdir -p "$tree/scripts" "$tree/samples" "$WORK/path"
cp "$SOURCE_DIR/scripts/run.sh" "$SOURCE_DIR/scripts/build.sh" "$SOURCE_DIR/scripts/buildkind.sh" "$tree/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' > "$tree/scripts/install-deps.sh"
printf '#!/usr/bin/env bash\ntouch "$2"\n' > "$tree/scripts/sample-db.sh"
echo '<SiteConfig/>' > "$tree/samples/SiteConfig.xml"
cat > "$WORK/path/cmake" <<'CMAKE'
#!/usr/bin/env bash
# cmake -S . -B <dir> -G Ninja -D...: a new folder; cmake <dir> -D...: an
# existing one; cmake --build <dir> ...: a build, which makes the program.
set -euo pipefail
set_option() { # <cache> NAME=VALUE
  local name="${2%%=*}" value="${2#*=}"
  if [ "$name" = "${STANDIN_IGNORES:-}" ]; then return; fi
  sed -i "/^$name:BOOL=/d" "$1"
  echo "$name:BOOL=$value" >> "$1"
}
if [ "$1" = "--build" ]; then
  dir="$2"
  mkdir -p "$dir/bin"
  cat > "$dir/bin/levyhall" <<PROGRAM
#!/usr/bin/env bash
echo "started, LH_CHECKED=\$(sed -n 's/^LH_CHECKED:BOOL=//p' "$(cd "$dir" && pwd)/CMakeCache.txt")"
PROGRAM
  chmod +x "$dir/bin/levyhall"
  exit 0
fi
if [ "$1" = "-S" ]; then
  dir="$4"
  mkdir -p "$dir"
  : > "$dir/CMakeCache.txt"
  : > "$dir/build.ninja"
else
  dir="$1"
fi
for a in "$@"; do
  case "$a" in -DLH_*) set_option "$dir/CMakeCache.txt" "${a#-D}" ;; esac
done
CMAKE
chmod +x "$WORK/path/cmake"

# run <case> [VAR=value ...]: run.sh with the stand-ins, its output in $WORK/<case>.out
# The folder kind a case meets is the case's own: what the caller's shell
# exports (CI exports LH_CHECKED and LH_WARNINGS_AS_ERRORS) is left out.
run() {
  local name=$1
  shift
  env -u LH_CHECKED -u LH_WARNINGS_AS_ERRORS PATH="$WORK/path:$PATH" XDG_DATA_HOME="$WORK/data-$name" BUILD_DIR="$WORK/$name" JOBS=1 "$@" \
    bash "$tree/scripts/run.sh" > "$WORK/$name.out" 2>&1 || echo "exit $?" >> "$WORK/$name.out"
}
folder() { # <case> <LH_CHECKED> <LH_WARNINGS_AS_ERRORS>: a folder made before
  mkdir -p "$WORK/$1"
  printf 'LH_CHECKED:BOOL=%s\nLH_WARNINGS_AS_ERRORS:BOOL=%s\n' "$2" "$3" > "$WORK/$1/CMakeCache.txt"
  : > "$WORK/$1/build.ninja"
}
expect() { # <case> <text the output must hold>
  grep -qF -- "$2" "$WORK/$1.out" || fail "$1: no \"$2\" in:
$(cat "$WORK/$1.out")"
}
refuse() { # <case> <text the output must not hold>
  if grep -qF -- "$2" "$WORK/$1.out"; then fail "$1: \"$2\" in:
$(cat "$WORK/$1.out")"; fi
}

# A folder scripts/build.sh or CI made (checked, warnings as errors): set
# right, saying so; the program started unchecked; warnings as they were.
folder checked ON ON
run checked
expect checked "is a checked build"
expect checked "set to LH_CHECKED=OFF"
expect checked "started, LH_CHECKED=OFF"
expect checked "a user's build (LH_CHECKED=OFF"
expect checked "a warning in our own code stops it"
refuse checked "started, LH_CHECKED=ON"

# Asked for a checked program in the environment: still none.
folder asked ON OFF
run asked LH_CHECKED=ON
expect asked "started, LH_CHECKED=OFF"

# A folder that stays checked whatever it is told: nothing started.
folder stuck ON ON
run stuck STANDIN_IGNORES=LH_CHECKED
refuse stuck "started, LH_CHECKED"
expect stuck "still a checked build: its program is not started"

# A user's folder, and a new one: started as they are, nothing said of a change.
folder user OFF OFF
run user
expect user "started, LH_CHECKED=OFF"
refuse user "is a checked build"
run new
expect new "started, LH_CHECKED=OFF"
expect new "warnings do not stop it"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "scripts/run.sh started no checked program"
