# Sourced by scripts/build.sh, run.sh and test.sh: what kind a build folder
# is, read from its CMake cache.
#   build_kind_setting <folder> LH_CHECKED      ON or OFF (OFF when unset)
#   build_kind_line <folder>                    one line saying the kind

build_kind_setting() {
  local value
  value="$(sed -n "s/^$2:BOOL=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1)"
  case "${value^^}" in
    ON | 1 | TRUE | YES | Y) echo ON ;;
    *) echo OFF ;;
  esac
}

build_kind_line() {
  local checked warnings
  if [ ! -f "$1/CMakeCache.txt" ]; then
    echo "$1: not configured yet"
    return
  fi
  if [ "$(build_kind_setting "$1" LH_CHECKED)" = ON ]; then
    checked="a checked build (LH_CHECKED=ON: its programs check every statement they run and stop on a fault)"
  else
    checked="a user's build (LH_CHECKED=OFF: no statement checked, no program stops on a check)"
  fi
  if [ "$(build_kind_setting "$1" LH_WARNINGS_AS_ERRORS)" = ON ]; then
    warnings="a warning in our own code stops it (LH_WARNINGS_AS_ERRORS=ON)"
  else
    warnings="warnings do not stop it (LH_WARNINGS_AS_ERRORS=OFF)"
  fi
  echo "$1: $checked; $warnings"
}
