#!/usr/bin/env bash
# Checks a release zip the way the tests check the test build's DLL:
#   scripts/check-package.sh ZIP BUILD-DIR
# BUILD-DIR is the Windows Release build the zip was made from (build/package). Checked: the
# entries and their checksums, the licences, the DLL's PE facts (tests/windows/check_dll.cmake),
# no debug sections, no time stamp; then under Wine: the version resource and the manifest
# (the dll_resources_test program), the description naming the libxmp it was built with, and
# playing a module through the host program. Every check prints PASS or FAIL.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip_file=$1
build=$2
part=${3:-all}  # "wine": only the checks under Wine (inside the Wine session started below)
objdump=i686-w64-mingw32-objdump

failures=0
fact() {  # fact OK WHAT
  if [ "$1" = 1 ]; then
    echo "PASS: $2"
  else
    echo "FAIL: $2"
    failures=$((failures + 1))
  fi
}
holds() { "$@" >/dev/null 2>&1 && echo 1 || echo 0; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velloq-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work/zip" || { echo "FAIL: $zip_file is not a readable zip"; exit 1; }
dll="$work/zip/velloq.dll"

static_checks() {
# ---- what is inside ----------------------------------------------------------------------------
listed=$(unzip -Z1 "$zip_file" | tr '\n' ' ')
fact "$([ "$listed" = "velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt SHA256SUMS " ] && echo 1 || echo 0)" \
  "entries are velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt SHA256SUMS ($listed)"
fact "$(cd "$work/zip" && holds sha256sum -c --strict SHA256SUMS)" "SHA256SUMS matches the other files"
fact "$([ "$(cd "$work/zip" && cut -d' ' -f3 SHA256SUMS | tr '\n' ' ')" = "velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt " ] \
  && echo 1 || echo 0)" "SHA256SUMS covers each of the other files"
fact "$(holds grep -q 'Copyright (c) 2026 the velloq developers' "$work/zip/LICENSE.txt")" "LICENSE.txt is the project's licence"
fact "$(holds grep -qi 'libxmp' "$work/zip/libxmp-COPYING.txt")" "libxmp-COPYING.txt is libxmp's licence"
fact "$(holds grep -q 'Permission is hereby granted' "$work/zip/libxmp-COPYING.txt")" "libxmp-COPYING.txt grants the MIT permissions"
fact "$(holds grep -q 'Plugins' "$work/zip/README.txt")" "README.txt says where the DLL goes"

# ---- the DLL as a file -----------------------------------------------------------------------
if cmake -DOBJDUMP="$objdump" -DDLL="$dll" -DNAME=velloq.dll -DEXPORT=winampGetInModule2 \
     -P "$root/tests/windows/check_dll.cmake"; then
  fact 1 "PE facts of velloq.dll (tests/windows/check_dll.cmake)"
else
  fact 0 "PE facts of velloq.dll (tests/windows/check_dll.cmake)"
fi
sections=$("$objdump" -h "$dll" 2>/dev/null | awk '$1 ~ /^[0-9]+$/ { print $2 }' | tr '\n' ' ')
fact "$([ -n "$sections" ] && ! echo " $sections" | grep -q ' \.debug' && echo 1 || echo 0)" "no debug sections ($sections)"
fact "$("$objdump" -t "$dll" 2>/dev/null | grep -q '^\[' && echo 0 || echo 1)" "no symbol table"
stamp=$("$objdump" -p "$dll" 2>/dev/null | sed -n 's/^Time\/Date[ \t]*//p' | head -n1)
fact "$(echo "$stamp" | grep -q '1970' && echo 1 || echo 0)" "no link time in the PE header ($stamp)"
fact "$(cmp -s "$dll" "$build/src/velloq.dll" && echo 1 || echo 0)" "velloq.dll is the build's own $build/src/velloq.dll"
}

# ---- the DLL at work, under Wine ---------------------------------------------------------------
under_wine() {
  local host="$build/tools/host/velloq_host.exe" wine_run="$root/scripts/wine-run.sh"
  local out
  (cd "$build" && ctest --output-on-failure -R '^dll_resources_test$') >"$work/ctest.log" 2>&1
  local passed=0
  grep -q '100% tests passed, 0 tests failed out of 1' "$work/ctest.log" && passed=1
  [ $passed = 1 ] || cat "$work/ctest.log"
  fact $passed "version resource and manifest (dll_resources_test)"

  local version
  version=$(sed -n 's/^#define XMP_VERSION "\(.*\)"/\1/p' "$(grep -E '^LIBXMP_INCLUDE_DIR:' "$build/CMakeCache.txt" | cut -d= -f2)/xmp.h")
  out=$("$wine_run" "$host" --plugin "$dll" record 2>&1)
  local described=0
  [ -n "$version" ] && echo "$out" | grep -qx "description: Quaverly v1.0 (libxmp $version)" && described=1
  [ $described = 1 ] || echo "$out"
  fact $described "describes itself as \"Quaverly v1.0 (libxmp ${version:-?})\""

  local module="$root/../shared/corpus/med/med2test.med"
  if [ ! -f "$module" ]; then
    echo "note: ../shared/corpus is not there; playing the demo module instead of a corpus module"
    module="$root/demo/quaverly-demo.mmd3"
  fi
  local wav="$work/played.wav"
  out=$("$wine_run" "$host" --plugin "$dll" play "$module" --out "$wav" 2>&1)
  local rc=$?
  local size
  size=$(stat -c %s "$wav" 2>/dev/null || echo 0)
  # More than a second of 44100 Hz 16-bit stereo, and not silence.
  local played=0
  [ $rc = 0 ] && [ "$size" -gt 176444 ] && [ -n "$(tail -c +45 "$wav" | tr -d '\0' | head -c 1)" ] && played=1
  [ $played = 1 ] || echo "$out"
  fact $played "plays $(basename "$module") through the host program ($size bytes of WAV)"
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
