#!/usr/bin/env bash
# The release: builds in_velloq.dll for 32-bit Windows in Release with libxmp 4.7.1 in build/package,
# linked stripped and without a time stamp, and writes out/velloq-1.0-win32.zip with the DLL,
# README.txt, LICENSE.txt, libxmp-COPYING.txt and SHA256SUMS. The same commit gives the same
# bytes: entry times come from the last commit (or SOURCE_DATE_EPOCH), order and modes are fixed.
# Then scripts/check-package.sh checks the zip (VELLOQ_PACKAGE_CHECKS=0 leaves that out). Where
# 32-bit programs cannot run (scripts/runs-i386.sh; VELLOQ_NO_I386=1 says so), the checks that
# run programs use the same sources built for 64-bit Windows (build/package64) under 64-bit Wine.
#
#   VELLOQ_PACKAGE_LIBXMP  prefix of the Windows libxmp (include/xmp.h, lib/libxmp.a, COPYING)
#   VELLOQ_LIBXMP_SOURCE   the libxmp source built into it (see scripts/build-libxmp-windows.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
libxmp_prefix=${VELLOQ_PACKAGE_LIBXMP:-$root/.deps/libxmp-windows-i686}
libxmp_want=4.7.1
name=velloq-1.0-win32
build="$root/build/package"
zip_file="$root/out/$name.zip"
jobs=${VELLOQ_JOBS:-2}

say() { echo "[package] $*"; }
die() { echo "!!! package: $*" >&2; exit 1; }

# ---- libxmp ----------------------------------------------------------------------------------
# The Windows libxmp build picks its source (the vendored 4.7.1 release after checking its
# sha256, unless VELLOQ_LIBXMP_SOURCE names another) and keeps its licence beside the library.
"$root/scripts/setup.sh" test
"$root/scripts/build-libxmp-windows.sh" i686
[ -s "$libxmp_prefix/COPYING" ] || die "no licence of libxmp in $libxmp_prefix (docs/COPYING of its source)"

# ---- in_velloq.dll ------------------------------------------------------------------------------
checks=${VELLOQ_PACKAGE_CHECKS:-1}
run_build=""  # the build whose programs run the checks under Wine, when not build/package
targets=(velloq)
if [ "$checks" != 0 ]; then
  if why=$("$root/scripts/runs-i386.sh"); then
    # The checks run the version-resource test program and the host program against the DLL.
    targets+=(velloq_host dll_resources_test)
  else
    run_build="$root/build/package64"
    say "32-bit programs cannot run here ($why): the zip's DLL is checked as a file, and the"
    say "checks that run programs use the same sources built for 64-bit Windows (build/package64)"
    say "under 64-bit Wine"
  fi
fi

# configure DIR ARCH PREFIX: the Release build in DIR for ARCH (i686 or x86_64) with libxmp PREFIX.
configure() {
  mkdir -p "$1"
  cmake -S "$root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$2-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVELLOQ_LIBXMP_PREFIX="$3" -DVELLOQ_BENCH=OFF \
    >"$1.configure.log" 2>&1 || { cat "$1.configure.log"; die "configuring $1 failed"; }
}
say "configuring build/package (Release)"
configure "$build" i686 "$libxmp_prefix"
# The version libxmp's header gives, as the build read it (CMakeLists.txt).
built_version=$(sed -n 's/^VELLOQ_LIBXMP_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
[ "$built_version" = "$libxmp_want" ] ||
  die "the libxmp in $libxmp_prefix is '${built_version:-unknown}', not $libxmp_want"
say "building ${targets[*]} with libxmp $built_version"
cmake --build "$build" -j"$jobs" --target "${targets[@]}" || die "the build failed"

if [ -n "$run_build" ]; then
  "$root/scripts/build-libxmp-windows.sh" x86_64
  say "configuring and building build/package64 (Release, x86_64: velloq velloq_host dll_resources_test)"
  configure "$run_build" x86_64 "$root/.deps/libxmp-windows-x86_64"
  cmake --build "$run_build" -j"$jobs" --target velloq velloq_host dll_resources_test || die "the 64-bit build failed"
fi

# ---- the zip ---------------------------------------------------------------------------------
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
epoch=${epoch:-1767225600}  # 2026-01-01 00:00 UTC, for a tree that is not a git checkout
stage="$build/stage"
rm -rf "$stage"; mkdir -p "$stage"
# Notepad of older Windows shows only CRLF line ends as lines.
crlf() { sed 's/\r$//; s/$/\r/'; }
cp "$build/src/in_velloq.dll" "$stage/in_velloq.dll"
sed "s/@LIBXMP_VERSION@/$built_version/g" "$root/resources/package-readme.txt" | crlf >"$stage/README.txt"
crlf <"$root/LICENSE" >"$stage/LICENSE.txt"
printf '%s\n' "$(cat "$libxmp_prefix/COPYING")" | crlf >"$stage/libxmp-COPYING.txt"
entries=(in_velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt)
(cd "$stage" && sha256sum "${entries[@]}" >SHA256SUMS)
entries+=(SHA256SUMS)
(
  cd "$stage"
  chmod 644 "${entries[@]}"
  touch -d "@$epoch" "${entries[@]}"
  # -X: no owner ids or extra time fields; -D: no folder entries; UTC for the entries' DOS times.
  TZ=UTC zip -X -D -q "$name.zip" "${entries[@]}"
)
mkdir -p "$root/out"
mv "$stage/$name.zip" "$zip_file"
say "wrote out/$name.zip ($(stat -c %s "$zip_file") bytes)"
say "sha256 $(sha256sum "$zip_file" | cut -d' ' -f1)"

if [ "$checks" != 0 ]; then
  "$root/scripts/check-package.sh" "$zip_file" "$build" ${run_build:+"$run_build"} || die "out/$name.zip failed its checks"
fi
