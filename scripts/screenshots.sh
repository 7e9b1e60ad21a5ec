#!/usr/bin/env bash
# Screenshots of the plug-in's windows as Windows draws them (in_velloq.dll under Wine on a
# virtual X display): the settings dialog, the info box of a five-song module while it plays,
# the warning for a file that is not a MED module, and the About box.
#   scripts/screenshots.sh            -> out/screenshots/{settings,info,warning,about}.png
# Needs the Windows build (build/windows, or VELLOQ_WINDOWS_BUILD) with ui_showcase.exe, and
# ImageMagick's import.
set -euo pipefail
velloq_root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLOQ_WINDOWS_BUILD:-$velloq_root/build/windows}
showcase=$build/tests/windows/ui_showcase.exe
plugin=$build/src/in_velloq.dll
out=$velloq_root/out/screenshots

for f in "$showcase" "$plugin"; do
  [ -f "$f" ] || { echo "screenshots: $f is missing; build the Windows tree first" >&2; exit 1; }
done
command -v import >/dev/null || { echo "screenshots: ImageMagick's import is missing" >&2; exit 1; }

# A Wine prefix of its own: with no window manager on the virtual display, Wine is told to
# draw the windows' frames and captions itself.
export VELLOQ_WINEPREFIX=${VELLOQ_SCREENSHOT_WINEPREFIX:-$velloq_root/.cache/wine-screenshots}
. "$velloq_root/scripts/wine-env.sh"
if [ -z "${DISPLAY:-}" ]; then
  # A display of our own, ended with the Wine session that used it.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c '"$0" "$@"; rc=$?; wineserver -k >/dev/null 2>&1; exit $rc' "$0" "$@"
fi
velloq_wine_prefix
for value in Decorated Managed; do
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
done
mkdir -p "$out"

shoot() {
  local which=$1 work line pid
  work=$(mktemp -d)
  wine "$showcase" "Z:$plugin" "Z:$work" "$which" >"$work/said.txt" 2>"$work/errors.txt" &
  pid=$!
  line=""
  for _ in $(seq 1 600); do
    line=$(grep -m1 -E '^(READY|NOT SHOWN)' "$work/said.txt" 2>/dev/null || true)
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ "$line" != READY* ]]; then
    echo "screenshots: the $which window did not appear" >&2
    cat "$work/errors.txt" >&2 || true
    kill "$pid" 2>/dev/null || true
    rm -rf "$work"
    return 1
  fi
  read -r _ x y w h <<<"$line"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$which.png"
  touch "$work/close-now"
  wait "$pid" || true
  rm -rf "$work"
  echo "screenshots: $out/$which.png (${w}x${h})"
}

status=0
for which in settings info warning about; do
  shoot "$which" || status=1
done
exit $status
