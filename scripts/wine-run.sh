#!/usr/bin/env bash
# Runs one Windows program under Wine (CMake's emulator for the Windows build):
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The program's exit code is returned. Without a display the program gets an X server of its
# own (xvfb-run) and its Wine session ends with it; scripts/wine-session.sh runs many programs
# against one display and one wineserver, which is much quicker.
set -u
velloq_root=$(cd "$(dirname "$0")/.." && pwd)
. "$velloq_root/scripts/wine-env.sh"

if [ -z "${DISPLAY:-}" ]; then
  # One such program at a time: each ends the Wine session it started.
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec flock "$WINEPREFIX.run.lock" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c '"$0" "$@"; rc=$?; wineserver -k >/dev/null 2>&1; exit $rc' "$0" "$@"
fi
velloq_wine_prefix || exit 1
# Wine's own background processes (services, desktop) outlive the program and inherit its
# output; a file instead of our caller's pipe keeps them from holding that pipe open (CTest
# would wait for it to close).
out=$(mktemp "${TMPDIR:-/tmp}/velloq-wine.XXXXXX")
"$velloq_wine" "$@" >"$out" 2>&1
rc=$?
cat "$out"
# A program ended from outside (its wineserver killed) leaves wine with status 0; a test
# program counts as passed only when googletest got to its final summary.
if [ $rc = 0 ] && grep -q '^\[==========\] Running' "$out" && ! grep -q '^\[==========\] .* ran\.' "$out"; then
  echo "wine-run: $1 ended before its tests had run to the end" >&2
  rc=1
fi
rm -f "$out"
exit $rc
