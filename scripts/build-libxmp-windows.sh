#!/usr/bin/env bash
# libxmp for the Windows build: a static library built with the mingw-w64 compilers
#   scripts/build-libxmp-windows.sh [i686|x86_64]     (default i686, the shipped plug-in's)
# into .deps/libxmp-windows-ARCH/{include/xmp.h,lib/libxmp.a}.
#
# The source, first found of:
#   1. VELLOQ_LIBXMP_SOURCE: a libxmp source tree, or a .tar.gz/.tar.xz of one;
#   2. ../shared/vendor/libxmp-4.7.1.tar.gz beside the checkout, when its sha256 is the one below;
#   3. libxmp's published 4.7.1 release archive, where the network allows a download;
#   4. the machine's own Debian suite's libxmp source package (an older libxmp: loudly warned).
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
vendored="$root/../shared/vendor/libxmp-$want.tar.gz"
vendored_sha256=66666304c9d87ae79092cc16ce9c6306435e6e725b3a927525d1396250315cd6
release_url="https://github.com/libxmp/libxmp/releases/download/libxmp-$want/libxmp-$want.tar.gz"
jobs=${VELLOQ_JOBS:-2}
mkdir -p "$deps"

say() { echo "[libxmp-windows $arch] $*"; }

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
    source_dir=$(unpack "$given") || { echo "!!! cannot unpack $given" >&2; exit 1; }
  else
    source_dir=$given
  fi
  origin="VELLOQ_LIBXMP_SOURCE ($VELLOQ_LIBXMP_SOURCE)"
fi

if [ -z "$source_dir" ] && [ -f "$vendored" ]; then
  sum=$(sha256sum "$vendored" | cut -d' ' -f1)
  if [ "$sum" = "$vendored_sha256" ]; then
    source_dir=$(unpack "$vendored")
    origin="$(cd "$(dirname "$vendored")" && pwd)/$(basename "$vendored") (sha256 checked)"
  else
    echo "!!! $vendored has sha256 $sum, not $vendored_sha256: not used" >&2
  fi
fi

if [ -z "$source_dir" ]; then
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
    if [ $fetched = 1 ]; then
      mv "$downloaded.tmp" "$downloaded"
    else
      rm -f "$downloaded.tmp"
      say "the download failed (no network here?); falling back to Debian's source package"
    fi
  fi
  if [ -f "$downloaded" ]; then
    source_dir=$(unpack "$downloaded") || source_dir=""
    origin="libxmp's release archive ($release_url)"
  fi
fi

if [ -z "$source_dir" ]; then
  . "$root/scripts/private-apt.sh"
  suite=$(velloq_suite)
  fetched="$deps/libxmp-source-$suite"
  source_dir=$(find "$fetched" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' 2>/dev/null | sort | tail -n1 || true)
  if [ -z "$source_dir" ] || [ ! -f "$source_dir/include/xmp.h" ]; then
    say "fetching libxmp's source package from Debian $suite"
    state="$deps/apt-src-$suite"
    velloq_private_apt "$state" deb-src "$suite"
    apt-get "${APT_OPTS[@]}" -q update >/dev/null
    rm -rf "$fetched.tmp"; mkdir -p "$fetched.tmp"
    (cd "$fetched.tmp" && apt-get "${APT_OPTS[@]}" -q source libxmp >/dev/null)
    rm -rf "$fetched"; mv "$fetched.tmp" "$fetched"
    source_dir=$(find "$fetched" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | sort | tail -n1)
  fi
  origin="Debian $suite's source package"
fi
if [ -z "${source_dir:-}" ] || [ ! -f "$source_dir/include/xmp.h" ]; then
  echo "!!! no libxmp source tree (include/xmp.h) found: ${source_dir:-nothing}" >&2
  exit 1
fi
version=$(sed -n 's/^#define XMP_VERSION "\(.*\)"/\1/p' "$source_dir/include/xmp.h")

# ---- up to date? -----------------------------------------------------------------------------
# The fingerprint covers every file of the tree that takes part in the build, this script, the
# toolchain file and the compiler, so a changed source, recipe or toolchain rebuilds.
fingerprint=$(
  cd "$source_dir"
  {
    find . -type f \( -path './src/*' -o -path './include/*' -o -name configure -o -name Makefile.in \
      -o -name 'CMakeLists.txt' -o -name '*.cmake' \) -not -path './.git/*' -print0 | sort -z | xargs -0 sha1sum
    # By content, not by path: every checkout of the same commit shares one build.
    cat "$root/scripts/build-libxmp-windows.sh" "$toolchain" "$root/cmake/mingw-w64-common.cmake" | sha1sum
    "$cc" --version | head -n1
  } | sha1sum | cut -d' ' -f1
)
if [ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/include/xmp.h" ] && [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$fingerprint" ]; then
  exit 0
fi

# ---- build -----------------------------------------------------------------------------------
say "building libxmp $version (static, $host) from $origin"
work="$deps/build-libxmp-windows-$arch"
rm -rf "$work"; mkdir -p "$work"
cp -a "$source_dir/." "$work/src"
log="$work/build.log"
built=""
if [ -f "$work/src/CMakeLists.txt" ]; then
  # libxmp's own CMake files; a git export has no configure script.
  (
    cmake -S "$work/src" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_STATIC=ON -DBUILD_SHARED=OFF >"$log" 2>&1
    cmake --build "$work/cmake" -j"$jobs" >>"$log" 2>&1
  ) || { tail -n 40 "$log" >&2; echo "!!! libxmp's build failed; the whole log is in $log" >&2; exit 1; }
  built=$(find "$work/cmake" -name 'lib*xmp*.a' ! -name '*.dll.a' ! -name '*lite*' | head -n1)
elif [ -x "$work/src/configure" ]; then
  (
    cd "$work/src"
    ./configure --host=$host --enable-static --disable-shared --prefix="$work/install" \
      CC="$cc" AR=$host-ar RANLIB=$host-ranlib CFLAGS="-O2" >"$log" 2>&1
    make -j"$jobs" >>"$log" 2>&1
  ) || { tail -n 40 "$log" >&2; echo "!!! libxmp's build failed; the whole log is in $log" >&2; exit 1; }
  built=$(find "$work/src/lib" -maxdepth 1 -name 'libxmp*.a' ! -name '*.dll.a' | head -n1)
else
  echo "!!! $source_dir has neither CMakeLists.txt nor configure" >&2
  exit 1
fi
[ -n "$built" ] || { echo "!!! libxmp's build produced no static library; see $log" >&2; exit 1; }

rm -rf "$prefix.tmp"; mkdir -p "$prefix.tmp/include" "$prefix.tmp/lib"
cp "$work/src/include/xmp.h" "$prefix.tmp/include/"
cp "$built" "$prefix.tmp/lib/libxmp.a"
# The licence travels with the binary: the release takes it from here.
for licence in docs/COPYING COPYING; do
  if [ -f "$work/src/$licence" ]; then cp "$work/src/$licence" "$prefix.tmp/COPYING"; break; fi
done
echo "$version" > "$prefix.tmp/.version"
echo "$fingerprint" > "$prefix.tmp/.stamp"
rm -rf "$prefix"; mv "$prefix.tmp" "$prefix"
rm -rf "$work"

echo "================================================================================"
echo " libxmp $version for the Windows build (static, $host) is in $prefix"
echo " source: $origin"
if [ "$version" != "$want" ]; then
  echo " !!!"
  echo " !!! WARNING: this is libxmp $version, not $want. The Windows plug-in describes itself"
  echo " !!! with libxmp $version, and an older libxmp cannot read packed MMDC modules, holds a"
  echo " !!! module to 16 songs and fails on damaged files: Windows tests will fail."
  echo " !!! Put libxmp-$want.tar.gz in ../shared/vendor or set VELLOQ_LIBXMP_SOURCE."
  echo " !!!"
fi
echo "================================================================================"
