#!/usr/bin/env bash
# What the project needs on a Debian 12 machine, in two steps:
#   scripts/setup.sh play   what building and playing natively needs: the compiler, CMake, make
#                           and the native libxmp (scripts/fetch-libxmp.sh)
#   scripts/setup.sh [test] all of that, and what the tests, the fuzz targets and the release
#                           need: GoogleTest, Google Benchmark, clang with libFuzzer, mingw-w64
#                           for 32- and 64-bit Windows, Wine (its 32-bit half only where 32-bit
#                           programs run: scripts/runs-i386.sh), Xvfb, zip, and the Windows
#                           libxmp (scripts/build-libxmp-windows.sh)
# Idempotent and quick when everything is there; installing needs root. The machine's apt
# sources are never changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-test}

play_packages=(
  cmake make g++ ca-certificates debian-archive-keyring
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-i686-win32
  gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  xvfb xauth x11-apps imagemagick
  dpkg-dev xz-utils
  zip unzip
  clang libclang-rt-14-dev
)
case $what in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac
# Wine's 32-bit half, and the i386 packages it pulls in, only where it can run.
i386=0
[ "$what" = test ] && "$root/scripts/runs-i386.sh" >/dev/null && i386=1
[ $i386 = 1 ] && packages+=(wine32:i386)

as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "setup: '$*' needs root (run scripts/setup.sh as root once)" >&2
    return 1
  fi
}

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

if [ $i386 = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (for wine32)"
  as_root dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "setup: installing ${missing[*]:-(nothing; new architecture)}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get -q update
  if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
  fi
fi

"$root/scripts/fetch-libxmp.sh"
if [ "$what" = test ]; then
  "$root/scripts/build-libxmp-windows.sh" i686
fi
