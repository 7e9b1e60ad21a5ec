#!/usr/bin/env bash
# The release: builds velloq.dll for 32-bit Windows in Release with libxmp 4.7.1 in build/package,
# linked stripped and without a time stamp, and writes out/velloq-1.0-win32.zip with the DLL,
# README.txt, LICENSE.txt, libxmp-COPYING.txt and SHA256SUMS. The same commit gives the same
# bytes: entry times come from the last commit (or SOURCE_DATE_EPOCH), order and modes are fixed.
# Then scripts/check-package.sh checks the zip (VELLOQ_PACKAGE_CHECKS=0 leaves that out).
#
#   VELLOQ_PACKAGE_LIBXMP  prefix of the Windows libxmp (include/xmp.h, lib/libxmp.a)
#   VELLOQ_LIBXMP_SOURCE   the libxmp source built into it (default: the vendored 4.7.1 release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
libxmp_prefix=${VELLOQ_PACKAGE_LIBXMP:-$root/.deps/libxmp-windows}
libxmp_want=4.7.1
vendored="$root/../shared/vendor/libxmp-$libxmp_want.tar.gz"
vendored_sha256=66666304c9d87ae79092cc16ce9c6306435e6e725b3a927525d1396250315cd6
name=velloq-1.0-win32
build="$root/build/package"
zip_file="$root/out/$name.zip"
jobs=${VELLOQ_JOBS:-2}

say() { echo "[package] $*"; }
die() { echo "!!! package: $*" >&2; exit 1; }

# ---- libxmp ----------------------------------------------------------------------------------
if [ -z "${VELLOQ_LIBXMP_SOURCE:-}" ]; then
  [ -f "$vendored" ] || die "no libxmp source: $vendored is missing and VELLOQ_LIBXMP_SOURCE is not set"
  echo "$vendored_sha256  $vendored" | sha256sum -c --quiet - || die "$vendored is not the libxmp $libxmp_want release it should be"
  export VELLOQ_LIBXMP_SOURCE=$vendored
fi
source_given=$VELLOQ_LIBXMP_SOURCE
"$root/scripts/setup.sh"
"$root/scripts/build-libxmp-windows.sh"

xmp_version() { sed -n 's/^#define XMP_VERSION "\(.*\)"/\1/p'; }
built_version=$(xmp_version <"$libxmp_prefix/include/xmp.h" 2>/dev/null || true)
[ "$built_version" = "$libxmp_want" ] ||
  die "the libxmp in $libxmp_prefix is '${built_version:-missing}', not $libxmp_want"

# libxmp's licence as its source tree has it (docs/COPYING, or COPYING in older trees), from the
# same source as the library, which the version check below ties together.
libxmp_file() {
  local wanted=$1
  if [ -d "$source_given" ]; then
    cat "$source_given/$wanted"
  else
    local entry
    entry=$(tar -tf "$source_given" | grep -E "^[^/]+/$wanted\$" | head -n1)
    [ -n "$entry" ] && tar -xOf "$source_given" "$entry"
  fi
}
[ "$(libxmp_file include/xmp.h | xmp_version)" = "$built_version" ] ||
  die "$source_given is not the libxmp $built_version source that $libxmp_prefix was built from"
libxmp_copying=$(libxmp_file docs/COPYING 2>/dev/null || libxmp_file COPYING 2>/dev/null || true)
[ -n "$libxmp_copying" ] || die "no docs/COPYING or COPYING in $source_given"

# ---- velloq.dll ------------------------------------------------------------------------------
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
cp "$build/src/velloq.dll" "$stage/velloq.dll"
sed "s/@LIBXMP_VERSION@/$built_version/g" "$root/resources/package-readme.txt" | crlf >"$stage/README.txt"
crlf <"$root/LICENSE" >"$stage/LICENSE.txt"
printf '%s\n' "$libxmp_copying" | crlf >"$stage/libxmp-COPYING.txt"
entries=(velloq.dll README.txt LICENSE.txt libxmp-COPYING.txt)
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
