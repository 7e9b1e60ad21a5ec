#!/usr/bin/env bash
# Checks a release zip the way the tests check the test build's DLL:
#   scripts/check-package.sh ZIP BUILD-DIR
# BUILD-DIR is the Windows Release build the zip was made from (build/package). Checked: the
# entries and their checksums, the licences, the DLL's PE facts (tests/windows/check_dll.cmake),
# no debug sections or symbols, no link time; then under Wine: the version resource and the
# manifest (the dll_resources_test program), the description naming the libxmp it was built
# with, and a module played through the host program. Every check prints PASS or FAIL.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip_file=$1
build=$2
part=${3:-all}  # "wine": only the checks under Wine (inside the Wine session started below)
objdump=i686-w64-mingw32-objdump
entries="in_velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt SHA256SUMS"

failures=0
# check WHAT COMMAND...: the fact WHAT holds when COMMAND succeeds; fails when it does not.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
    return 1
  fi
}
same() { [ "$1" = "$2" ]; }
has() { grep -q "$1" "$2"; }
lacks() { ! grep -q "$1" <<<"$2"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velloq-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work/zip" || { echo "FAIL: $zip_file is not a readable zip"; exit 1; }
dll="$work/zip/in_velloq.dll"

static_checks() {
  local listed summed sections stamp
  listed=$(unzip -Z1 "$zip_file" | tr '\n' ' ')
  check "entries are $entries (${listed% })" same "${listed% }" "$entries"
  summed=$(cut -d' ' -f3 "$work/zip/SHA256SUMS" | tr '\n' ' ')
  check "SHA256SUMS covers the other files (${summed% })" same "${summed% }" "${entries% SHA256SUMS}"
  check "SHA256SUMS matches them" eval '(cd "$work/zip" && sha256sum -c --strict --quiet SHA256SUMS)'
  check "LICENSE.txt is the project's licence" has 'Copyright (c) 2026 the velloq developers' "$work/zip/LICENSE.txt"
  check "libxmp-COPYING.txt is libxmp's licence" has 'Extended Module Player' "$work/zip/libxmp-COPYING.txt"
  check "libxmp-COPYING.txt grants the MIT permissions" has 'Permission is hereby granted' "$work/zip/libxmp-COPYING.txt"
  check "README.txt says where the DLL goes" has "Winamp's Plugins folder" "$work/zip/README.txt"

  check "PE facts of in_velloq.dll (tests/windows/check_dll.cmake)" cmake -DOBJDUMP="$objdump" -DDLL="$dll" \
    -DNAME=in_velloq.dll -DEXPORT=winampGetInModule2 -P "$root/tests/windows/check_dll.cmake"
  sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { printf "%s ", $2 }')
  check "sections ${sections% } (none for debugging)" eval '[ -n "$sections" ] && lacks "\.debug" "$sections"'
  check "no symbol table" lacks '^\[' "$("$objdump" -t "$dll" 2>&1)"
  stamp=$("$objdump" -p "$dll" | sed -n 's/^Time\/Date\t\+//p')
  check "no link time in the PE header ($stamp)" same "$stamp" "Thu Jan  1 00:00:00 1970"
  check "in_velloq.dll is the build's own $build/src/in_velloq.dll" cmp -s "$dll" "$build/src/in_velloq.dll"
}

under_wine() {
  local host="$build/tools/host/velloq_host.exe" wine_run="$root/scripts/wine-run.sh"
  local out version module wav size

  # The version resource and the manifest, by the test program of the test build, run on the
  # build's DLL, which the static checks found to be the packaged one.
  (cd "$build" && ctest --output-on-failure -R '^dll_resources_test$') >"$work/ctest.log" 2>&1
  check "version resource and manifest (dll_resources_test)" \
    has '100% tests passed, 0 tests failed out of 1' "$work/ctest.log" || cat "$work/ctest.log"

  version=$(sed -n 's/^#define XMP_VERSION "\(.*\)"/\1/p' \
    "$(sed -n 's/^LIBXMP_INCLUDE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")/xmp.h")
  out=$("$wine_run" "$host" --plugin "$dll" record 2>&1)
  check "describes itself as \"Quaverly v1.0 (libxmp $version)\", the libxmp it was built with" \
    eval '[ -n "$version" ] && grep -qx "description: Quaverly v1.0 (libxmp $version)" <<<"$out"' || echo "$out"

  module="$root/../shared/corpus/med/instruments.mmd3"
  if [ ! -f "$module" ]; then
    echo "note: ../shared/corpus is not there; playing the demo module instead of a corpus module"
    module="$root/demo/quaverly-demo.mmd3"
  fi
  wav="$work/played.wav"
  out=$("$wine_run" "$host" --plugin "$dll" play "$module" --out "$wav" 2>&1) || out="$out (exit status $?)"
  size=$(stat -c %s "$wav" 2>/dev/null || echo 0)
  # More than a second of 44100 Hz 16-bit stereo after the header, and not silence.
  check "plays $(basename "$module") through the host program ($size bytes of WAV)" \
    eval 'lacks "exit status" "$out" && [ "$size" -gt $((44 + 176400)) ] && [ -n "$(tail -c +45 "$wav" | tr -d "\0" | head -c 1)" ]' ||
    echo "$out"
}

if [ "$part" = wine ]; then
  under_wine
else
  static_checks
  if command -v wine >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1; then
    # One display and one wineserver for every program started under Wine.
    "$root/scripts/wine-session.sh" "$0" "$zip_file" "$build" wine || failures=$((failures + 1))
  else
    echo "note: Wine or Xvfb is missing; the checks that run the DLL were left out"
  fi
fi

[ $failures = 0 ] || { echo "$failures check(s) of $(basename "$zip_file") failed"; exit 1; }
[ "$part" = wine ] || echo "every check of $(basename "$zip_file") passed"
