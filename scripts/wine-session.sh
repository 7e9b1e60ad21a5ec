#!/usr/bin/env bash
# Runs a command (e.g. ctest) with one X server and one persistent wineserver for every Windows
# program it starts through wine-run.sh:
#   scripts/wine-session.sh COMMAND [ARGUMENTS...]
# The command's exit code is returned; the Wine session is shut down at the end.
set -u
velloq_root=$(cd "$(dirname "$0")/.." && pwd)
. "$velloq_root/scripts/wine-env.sh"

if [ -z "${VELLOQ_WINE_SESSION_DISPLAY:-}" ]; then
  # A display of our own, so that CI has one and no dialog reaches a user's screen.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    env VELLOQ_WINE_SESSION_DISPLAY=1 "$0" "$@"
fi
velloq_wine_prefix || exit 1
wineserver -p >/dev/null 2>&1
# Start Wine's background processes now, detached from the command's output.
"$velloq_wine" cmd.exe /c exit >/dev/null 2>&1 </dev/null
"$@"
rc=$?
wineserver -k >/dev/null 2>&1
exit $rc
