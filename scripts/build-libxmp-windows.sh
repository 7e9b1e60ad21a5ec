#!/usr/bin/env bash
# libxmp 4.7.1 for the Windows build: a static library built with the mingw-w64 compilers
#   scripts/build-libxmp-windows.sh [i686|x86_64]     (default i686, the shipped plug-in's)
# into .deps/libxmp-windows-ARCH/{include/xmp.h,lib/libxmp.a,COPYING}.
#
# The source, first found of:
#   1. VELLOQ_LIBXMP_SOURCE: a .tar.gz/.tar.xz of libxmp's source, used only when its sha256 is
#      VELLOQ_LIBXMP_SHA256 (or, without that, the known 4.7.1 one below); or a source tree,
#      which is the user's choice and used as it is, unchecked;
#   2. ../shared/vendor/libxmp-4.7.1.tar.gz beside the checkout, when its sha256 is the known one;
#   3. libxmp's published 4.7.1 release archive, where the network allows a download, when its
#      sha256 is VELLOQ_LIBXMP_SHA256 or the known one.
# Nothing else: the older libxmp of Debian's source packages fails the Windows tests.
# Idempotent: nothing is done while the source, this script and the compiler are unchanged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-i686}
case $arch in
  i686|x86_64) ;;
  *) echo "usage: $0 [i686|x86_64]" >&2; exit 2 ;;
esac
deps="$root/.deps"
prefix="$deps/libxmp-windows-$arch"
host=$arch-w64-mingw32
toolchain="$root/cmake/toolchain-$arch-mingw32.cmake"
cc=$host-gcc-posix
want=4.7.1
# The release commit's export (../shared/vendor/README.md).
known_sha256=66666304c9d87ae79092cc16ce9c6306435e6e725b3a927525d1396250315cd6
want_sha256=${VELLOQ_LIBXMP_SHA256:-$known_sha256}
vendored="$root/../shared/vendor/libxmp-$want.tar.gz"
release_url="https://github.com/libxmp/libxmp/releases/download/libxmp-$want/libxmp-$want.tar.gz"
jobs=${VELLOQ_JOBS:-2}
mkdir -p "$deps"

say() { echo "[libxmp-windows $arch] $*"; }
die() { echo "!!! libxmp-windows $arch: $*" >&2; exit 1; }

# sha256_is FILE SUM: FILE's sha256 is SUM; says so when it is not.
sha256_is() {
  local sum
  sum=$(sha256sum "$1" | cut -d' ' -f1)
  [ "$sum" = "$2" ] && return 0
  echo "!!! $1 has sha256 $sum, not $2" >&2
  return 1
}

# unpack ARCHIVE: unpacks a release archive once per content; prints the tree holding include/xmp.h.
unpack() {
  local archive=$1 sum unpacked tree
  sum=$(sha1sum "$archive" | cut -c1-12)
  unpacked="$deps/libxmp-source-unpacked/$sum"
  if [ ! -d "$unpacked" ]; then
    rm -rf "$unpacked.tmp"; mkdir -p "$unpacked.tmp"
    tar -xf "$archive" -C "$unpacked.tmp" || { rm -rf "$unpacked.tmp"; return 1; }
    mv "$unpacked.tmp" "$unpacked"
  fi
  tree=$(find "$unpacked" -mindepth 2 -maxdepth 3 -path '*/include/xmp.h' -printf '%h\n' | sort | head -n1)
  echo "${tree%/include}"
}

# ---- the source tree -------------------------------------------------------------------------
source_dir=""
if [ -n "${VELLOQ_LIBXMP_SOURCE:-}" ]; then
  given=$(cd "$(dirname "$VELLOQ_LIBXMP_SOURCE")" && pwd)/$(basename "$VELLOQ_LIBXMP_SOURCE")
  if [ -f "$given" ]; then
    sha256_is "$given" "$want_sha256" ||
      die "VELLOQ_LIBXMP_SOURCE: give the archive's sha256 in VELLOQ_LIBXMP_SHA256 to build from it"
    source_dir=$(unpack "$given") || die "cannot unpack $given"
    origin="$given (sha256 checked)"
  else
    source_dir=$given
    origin="the source tree $given (VELLOQ_LIBXMP_SOURCE; the user's choice, unchecked)"
  fi
elif [ -f "$vendored" ] && sha256_is "$vendored" "$known_sha256"; then
  source_dir=$(unpack "$vendored") || die "cannot unpack $vendored"
  origin="$(cd "$(dirname "$vendored")" && pwd)/$(basename "$vendored") (sha256 checked)"
else
  downloaded="$deps/libxmp-$want-release.tar.gz"
  if [ ! -f "$downloaded" ]; then
    say "no vendored archive; trying libxmp's release archive $release_url"
    fetched=1
    if command -v curl >/dev/null 2>&1; then
      curl -fsSL --proto '=https' --connect-timeout 5 --max-time 60 -o "$downloaded.tmp" "$release_url" || fetched=0
    elif command -v wget >/dev/null 2>&1; then
      wget -q --https-only --timeout=10 --tries=1 -O "$downloaded.tmp" "$release_url" || fetched=0
    else
      echo "neither curl nor wget is installed" >&2
      fetched=0
    fi
    [ $fetched = 1 ] || { rm -f "$downloaded.tmp"; die "no libxmp $want source: put libxmp-$want.tar.gz in \
../shared/vendor, or name an archive (with VELLOQ_LIBXMP_SHA256) or a tree in VELLOQ_LIBXMP_SOURCE"; }
    mv "$downloaded.tmp" "$downloaded"
  fi
  sha256_is "$downloaded" "$want_sha256" || {
    rm -f "$downloaded"
    die "the downloaded archive is not the one expected; give its sha256 in VELLOQ_LIBXMP_SHA256 once checked"
  }
  source_dir=$(unpack "$downloaded") || die "cannot unpack $downloaded"
  origin="libxmp's release archive ($release_url, sha256 checked)"
fi
[ -f "$source_dir/include/xmp.h" ] || die "no libxmp source tree (include/xmp.h) in $source_dir"
# ---- up to date? -----------------------------------------------------------------------------
# The fingerprint covers every file of the tree that takes part in the build, this script, the
# toolchain file and the compiler, so a changed source, recipe or toolchain rebuilds.
fingerprint=$(
  cd "$source_dir"
  {
    find . -type f \( -path './src/*' -o -path './include/*' -o -name 'CMakeLists.txt' -o -name '*.cmake' \) -not -path './.git/*' -print0 | sort -z | xargs -0 sha1sum
    # By content, not by path: every checkout of the same commit shares one build.
    cat "$root/scripts/build-libxmp-windows.sh" "$toolchain" "$root/cmake/mingw-w64-common.cmake" | sha1sum
    "$cc" --version | head -n1
  } | sha1sum | cut -d' ' -f1
)
if [ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/include/xmp.h" ] && [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$fingerprint" ]; then
  exit 0
fi

# ---- build -----------------------------------------------------------------------------------
say "building libxmp (static, $host) from $origin"
work="$deps/build-libxmp-windows-$arch"
rm -rf "$work"; mkdir -p "$work"
cp -a "$source_dir/." "$work/src"
log="$work/build.log"
[ -f "$work/src/CMakeLists.txt" ] || die "$source_dir has no CMakeLists.txt (libxmp's own CMake files)"
(
  cmake -S "$work/src" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_STATIC=ON -DBUILD_SHARED=OFF >"$log" 2>&1
  cmake --build "$work/cmake" -j"$jobs" >>"$log" 2>&1
) || { tail -n 40 "$log" >&2; die "libxmp's build failed; the whole log is in $log"; }
built=$(find "$work/cmake" -name 'lib*xmp*.a' ! -name '*.dll.a' ! -name '*lite*' | head -n1)
[ -n "$built" ] || die "libxmp's build produced no static library; see $log"

rm -rf "$prefix.tmp"; mkdir -p "$prefix.tmp/include" "$prefix.tmp/lib"
cp "$work/src/include/xmp.h" "$prefix.tmp/include/"
cp "$built" "$prefix.tmp/lib/libxmp.a"
# The licence travels with the binary: the release takes it from here.
for licence in docs/COPYING COPYING; do
  if [ -f "$work/src/$licence" ]; then cp "$work/src/$licence" "$prefix.tmp/COPYING"; break; fi
done
echo "$fingerprint" > "$prefix.tmp/.stamp"
rm -rf "$prefix"; mv "$prefix.tmp" "$prefix"
rm -rf "$work"
# The version is read where the plug-in's build reads it (CMakeLists.txt); that build says it.
say "done: $prefix"
