#!/usr/bin/env bash
# Checks a release zip the way the tests check the test build's DLL:
#   scripts/check-package.sh ZIP BUILD-DIR [RUN-DIR]
# BUILD-DIR is the Windows Release build the zip was made from (build/package). Checked: the
# entries and their checksums, the licences, the DLL's PE facts and description
# (tests/windows/check_dll.cmake), no debug sections or symbols, no link time; then under Wine:
# the version resource and the manifest (the dll_resources_test program), the description
# naming the libxmp it was built with, and a module played through the host program.
# RUN-DIR, where 32-bit programs cannot run, is the same sources' 64-bit Release build
# (build/package64): its programs run under 64-bit Wine, read the zip's DLL's resources as
# data, and describe and play with its own 64-bit plug-in. Every check prints PASS or FAIL.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,3p' "$0" | sed 's/^# //' >&2; exit 2; }
zip_file=$1
build=$2
run_build=${3:-}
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
# The libxmp the DLL was built with, as its build read it (CMakeLists.txt).
version=$(sed -n 's/^VELLOQ_LIBXMP_VERSION:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
description="Quaverly v1.0 (libxmp ${version:-?})"

sums_match() { (cd "$work/zip" && sha256sum -c --strict --quiet SHA256SUMS); }
no_debug_sections() { [ -n "$1" ] && lacks '\.debug' "$1"; }

static_checks() {
  local listed summed sections stamp
  listed=$(unzip -Z1 "$zip_file" | tr '\n' ' ')
  check "entries are $entries (${listed% })" same "${listed% }" "$entries"
  summed=$(cut -d' ' -f3 "$work/zip/SHA256SUMS" | tr '\n' ' ')
  check "SHA256SUMS covers the other files (${summed% })" same "${summed% }" "${entries% SHA256SUMS}"
  check "SHA256SUMS matches them" sums_match
  check "LICENSE.txt is the project's licence" has 'Copyright (c) 2026 the velloq developers' "$work/zip/LICENSE.txt"
  check "libxmp-COPYING.txt is libxmp's licence" has 'Extended Module Player' "$work/zip/libxmp-COPYING.txt"
  check "libxmp-COPYING.txt grants the MIT permissions" has 'Permission is hereby granted' "$work/zip/libxmp-COPYING.txt"
  check "README.txt says where the DLL goes" has "Winamp's Plugins folder" "$work/zip/README.txt"

  check "PE facts of in_velloq.dll and its description \"$description\" (tests/windows/check_dll.cmake)" \
    cmake -DOBJDUMP="$objdump" -DDLL="$dll" -DNAME=in_velloq.dll -DEXPORT=winampGetInModule2 -DMACHINE=i386 \
    "-DDESCRIPTION=$description" -P "$root/tests/windows/check_dll.cmake"
  sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { printf "%s ", $2 }')
  check "sections ${sections% } (none for debugging)" no_debug_sections "$sections"
  check "no symbol table" lacks '^\[' "$("$objdump" -t "$dll" 2>&1)"
  stamp=$("$objdump" -p "$dll" | sed -n 's/^Time\/Date\t\+//p')
  check "no link time in the PE header ($stamp)" same "$stamp" "Thu Jan  1 00:00:00 1970"
  check "in_velloq.dll is the build's own $build/src/in_velloq.dll" cmp -s "$dll" "$build/src/in_velloq.dll"
}

# tests_passed STATUS OUTPUT: a googletest program ended well after passing at least one test.
tests_passed() { [ "$1" = 0 ] && grep -q '^\[  PASSED  \] [1-9]' <<<"$2"; }
# described OUTPUT: the host's record output names the expected description.
described() { [ -n "$version" ] && grep -qx "description: $description" <<<"$1"; }
# played OUTPUT WAV: the host ended well, with more than a second of 44100 Hz 16-bit stereo
# after the header, and not silence.
played() {
  local size
  size=$(stat -c %s "$2" 2>/dev/null || echo 0)
  lacks "exit status" "$1" && [ "$size" -gt $((44 + 176400)) ] && [ -n "$(tail -c +45 "$2" | tr -d '\0' | head -c 1)" ]
}

# Each program gets a display and a Wine session of its own from wine-run.sh.
under_wine() {
  local wine_run="$root/scripts/wine-run.sh" programs=$build plugin=$dll filter=() out status module wav
  local which="the zip's in_velloq.dll"
  if [ -n "$run_build" ]; then
    export VELLOQ_WINE_ARCH=win64
    programs=$run_build
    plugin="$run_build/src/in_velloq.dll"
    which="the 64-bit in_velloq.dll of $(basename "$run_build")"
    filter=(--gtest_filter='DllVersionResource.*:DllManifest.*')
  fi
  local host="$programs/tools/host/velloq_host.exe"

  out=$(VELLOQ_CHECKED_DLL="$dll" "$wine_run" "$programs/tests/windows/dll_resources_test.exe" "${filter[@]}" 2>&1)
  status=$?
  check "version resource and manifest of the zip's DLL (dll_resources_test)" tests_passed "$status" "$out" ||
    echo "$out"

  out=$("$wine_run" "$host" --plugin "$plugin" record 2>&1)
  check "$(basename "$host") describes $which as \"$description\"" described "$out" || echo "$out"

  module="$root/../shared/corpus/med/instruments.mmd3"
  if [ ! -f "$module" ]; then
    echo "note: ../shared/corpus is not there; playing the demo module instead of a corpus module"
    module="$root/demo/quaverly-demo.mmd3"
  fi
  wav="$work/played.wav"
  out=$("$wine_run" "$host" --plugin "$plugin" play "$module" --out "$wav" 2>&1) || out="$out (exit status $?)"
  check "plays $(basename "$module") with $which through the host program ($(stat -c %s "$wav" 2>/dev/null || echo 0) bytes of WAV)" \
    played "$out" "$wav" || echo "$out"
}

static_checks
if command -v wine >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1; then
  under_wine
else
  echo "note: Wine or Xvfb is missing; the checks that run programs were left out"
fi

[ $failures = 0 ] || { echo "$failures check(s) of $(basename "$zip_file") failed"; exit 1; }
echo "every check of $(basename "$zip_file") passed"
