#!/usr/bin/env bash
# libxmp for the Windows build: a static i686 library built with the mingw-w64 compilers
# into .deps/libxmp-windows/{include/xmp.h,lib/libxmp.a}.
#
# The source is the machine's own Debian suite's libxmp source package, fetched with
# `apt-get source` through a private apt state, unless VELLOQ_LIBXMP_SOURCE names another
# libxmp source tree (a folder, or a .tar.gz/.tar.xz release). Idempotent: nothing is done
# while the source and this script are unchanged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"
prefix="$deps/libxmp-windows"
host=i686-w64-mingw32
cc=$host-gcc-win32
want=4.7.4
jobs=${VELLOQ_JOBS:-2}
mkdir -p "$deps"

say() { echo "[libxmp-windows] $*"; }

# ---- the source tree -------------------------------------------------------------------------
if [ -n "${VELLOQ_LIBXMP_SOURCE:-}" ]; then
  given=$(cd "$(dirname "$VELLOQ_LIBXMP_SOURCE")" && pwd)/$(basename "$VELLOQ_LIBXMP_SOURCE")
  if [ -f "$given" ]; then
    # A release archive: unpacked once per archive content.
    sum=$(sha1sum "$given" | cut -c1-12)
    unpacked="$deps/libxmp-source-given/$sum"
    if [ ! -d "$unpacked" ]; then
      rm -rf "$unpacked.tmp"; mkdir -p "$unpacked.tmp"
      tar -xf "$given" -C "$unpacked.tmp"
      mv "$unpacked.tmp" "$unpacked"
    fi
    source_dir=$(find "$unpacked" -mindepth 2 -maxdepth 3 -path '*/include/xmp.h' -printf '%h\n' | sort | head -n1)
    source_dir=${source_dir%/include}
  else
    source_dir=$given
  fi
  origin="VELLOQ_LIBXMP_SOURCE ($VELLOQ_LIBXMP_SOURCE)"
else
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
# The fingerprint covers every file of the tree that takes part in the build, this script and
# the compiler, so a changed source, recipe or toolchain rebuilds.
fingerprint=$(
  cd "$source_dir"
  {
    find . -type f \( -path './src/*' -o -path './include/*' -o -name configure -o -name Makefile.in \
      -o -name 'CMakeLists.txt' -o -name '*.cmake' \) -not -path './.git/*' -print0 | sort -z | xargs -0 sha1sum
    sha1sum "$root/scripts/build-libxmp-windows.sh"
    "$cc" --version | head -n1
  } | sha1sum | cut -d' ' -f1
)
if [ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/include/xmp.h" ] && [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$fingerprint" ]; then
  exit 0
fi

# ---- build -----------------------------------------------------------------------------------
say "building libxmp $version (static, $host) from $origin"
work="$deps/build-libxmp-windows"
rm -rf "$work"; mkdir -p "$work"
cp -a "$source_dir/." "$work/src"
log="$work/build.log"
built=""
if [ -x "$work/src/configure" ]; then
  (
    cd "$work/src"
    ./configure --host=$host --enable-static --disable-shared --prefix="$work/install" \
      CC="$cc" AR=$host-ar RANLIB=$host-ranlib CFLAGS="-O2" >"$log" 2>&1
    make -j"$jobs" >>"$log" 2>&1
  ) || { tail -n 40 "$log" >&2; echo "!!! libxmp's build failed; the whole log is in $log" >&2; exit 1; }
  built=$(find "$work/src/lib" -maxdepth 1 -name 'libxmp*.a' ! -name '*.dll.a' | head -n1)
elif [ -f "$work/src/CMakeLists.txt" ]; then
  (
    cmake -S "$work/src" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_STATIC=ON -DBUILD_SHARED=OFF >"$log" 2>&1
    cmake --build "$work/cmake" -j"$jobs" >>"$log" 2>&1
  ) || { tail -n 40 "$log" >&2; echo "!!! libxmp's build failed; the whole log is in $log" >&2; exit 1; }
  built=$(find "$work/cmake" -name 'libxmp*.a' ! -name '*.dll.a' | head -n1)
else
  echo "!!! $source_dir has neither configure nor CMakeLists.txt" >&2
  exit 1
fi
[ -n "$built" ] || { echo "!!! libxmp's build produced no static library; see $log" >&2; exit 1; }

rm -rf "$prefix.tmp"; mkdir -p "$prefix.tmp/include" "$prefix.tmp/lib"
cp "$work/src/include/xmp.h" "$prefix.tmp/include/"
cp "$built" "$prefix.tmp/lib/libxmp.a"
echo "$version" > "$prefix.tmp/.version"
echo "$fingerprint" > "$prefix.tmp/.stamp"
rm -rf "$prefix"; mv "$prefix.tmp" "$prefix"
rm -rf "$work"

echo "================================================================================"
echo " libxmp $version for the Windows build (static, $host) is in $prefix"
echo " source: $origin"
if [ "$version" != "$want" ]; then
  echo " !!! This is libxmp $version, not $want: the Windows plug-in describes itself with"
  echo " !!! libxmp $version. Set VELLOQ_LIBXMP_SOURCE to a libxmp $want source tree for $want."
fi
echo "================================================================================"
