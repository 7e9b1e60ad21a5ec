# Sourced by wine-run.sh and wine-session.sh: the project's own Wine prefix and settings.
# The prefix is 32-bit (the plug-in is), lives in .cache/wine and is created on first use;
# mono and gecko are never offered and no desktop menu entries are written.
# VELLOQ_WINE_ARCH=win64 selects a 64-bit prefix in .cache/wine64 instead, run by Wine's 64-bit
# loader directly: the `wine` command starts with the 32-bit loader whenever that is installed,
# and on a machine without 32-bit support that loader cannot run.
velloq_root=${velloq_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
if [ "${VELLOQ_WINE_ARCH:-win32}" = win64 ]; then
  export WINEPREFIX=${VELLOQ_WINEPREFIX:-$velloq_root/.cache/wine64}
  export WINEARCH=win64
  export WINELOADER=${VELLOQ_WINE64:-/usr/lib/wine/wine64}
  velloq_wine=$WINELOADER
else
  export WINEPREFIX=${VELLOQ_WINEPREFIX:-$velloq_root/.cache/wine}
  export WINEARCH=win32
  velloq_wine=wine
fi
export WINEDEBUG=${VELLOQ_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Creates the prefix once and brings its settings up to date; concurrent callers wait for the
# first one. A program that crashes prints Wine's backtrace and ends, instead of waiting for
# someone to close a crash dialog.
velloq_wine_prefix() {
  local ready="$WINEPREFIX/.velloq-ready" settings=2
  [ "$(cat "$ready" 2>/dev/null)" = "$settings" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ "$(cat "$ready" 2>/dev/null)" != "$settings" ]; then
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "[wine] creating the Wine prefix $WINEPREFIX (first use)" >&2
        rm -rf "$WINEPREFIX"
        "$velloq_wine" wineboot -i >/dev/null 2>&1 || { echo "[wine] wineboot failed" >&2; exit 1; }
      fi
      "$velloq_wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 </dev/null || { echo "[wine] could not configure the prefix" >&2; exit 1; }
      echo "$settings" > "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}
