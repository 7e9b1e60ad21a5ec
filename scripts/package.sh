#!/usr/bin/env bash
# The release: builds in_velloq.dll for 32-bit Windows in Release with libxmp 4.7.1 in build/package,
# linked stripped and without a time stamp, and writes out/velloq-1.0-win32.zip with the DLL,
# README.txt, LICENSE.txt, libxmp-COPYING.txt and SHA256SUMS. The same commit gives the same
# bytes: entry times come from the last commit (or SOURCE_DATE_EPOCH), order and modes are fixed.
# Then scripts/check-package.sh checks the zip (VELLOQ_PACKAGE_CHECKS=0 leaves that out).
#
#   VELLOQ_PACKAGE_LIBXMP  prefix of the Windows libxmp (include/xmp.h, lib/libxmp.a)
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

xmp_version() { sed -n 's/^#define XMP_VERSION "\(.*\)"/\1/p'; }
built_version=$(xmp_version <"$libxmp_prefix/include/xmp.h" 2>/dev/null || true)
[ "$built_version" = "$libxmp_want" ] ||
  die "the libxmp in $libxmp_prefix is '${built_version:-missing}', not $libxmp_want"
[ -s "$libxmp_prefix/COPYING" ] || die "no licence of libxmp in $libxmp_prefix (docs/COPYING of its source)"
libxmp_copying=$(cat "$libxmp_prefix/COPYING")

# ---- in_velloq.dll ------------------------------------------------------------------------------
checks=${VELLOQ_PACKAGE_CHECKS:-1}
targets=(velloq)
# The checks run the version-resource test program and the host program against the DLL.
[ "$checks" != 0 ] && targets+=(velloq_host dll_resources_test)
mkdir -p "$build"
say "configuring build/package (Release, libxmp $built_version)"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVELLOQ_LIBXMP_PREFIX="$libxmp_prefix" -DVELLOQ_BENCH=OFF \
  >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; die "configuring build/package failed"; }
say "building ${targets[*]}"
cmake --build "$build" -j"$jobs" --target "${targets[@]}" || die "the build failed"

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
printf '%s\n' "$libxmp_copying" | crlf >"$stage/libxmp-COPYING.txt"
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
  "$root/scripts/check-package.sh" "$zip_file" "$build" || die "out/$name.zip failed its checks"
fi
