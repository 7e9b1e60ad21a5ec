#!/usr/bin/env bash
# Everything the project needs on a Debian 12 machine: compilers (native and mingw-w64 for
# 32-bit Windows), clang with libFuzzer (the fuzz targets), CMake, GoogleTest, Google Benchmark,
# Wine with its 32-bit half, Xvfb, and libxmp for both builds (scripts/fetch-libxmp.sh,
# scripts/build-libxmp-windows.sh).
# Idempotent and quick when everything is there; installing needs root. The machine's apt
# sources are never changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake make g++
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-i686-win32
  gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine32:i386
  xvfb xauth x11-apps imagemagick
  dpkg-dev xz-utils ca-certificates debian-archive-keyring
  clang libclang-rt-14-dev
)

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

if ! dpkg --print-foreign-architectures | grep -qx i386; then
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
"$root/scripts/build-libxmp-windows.sh"
