#!/usr/bin/env bash
# libxmp for the native build: 4.7.4 from Debian's unstable suite, fetched through a private
# apt state and unpacked into .deps/libxmp-native. Falls back, loudly, to Debian 12's
# libxmp-dev when that download fails. Idempotent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/.deps/libxmp-native"
want=4.7.4
if [ -f "$prefix/include/xmp.h" ] && [ -f "$prefix/.version" ]; then
  exit 0
fi
. "$root/scripts/private-apt.sh"
state="$root/.deps/apt-unstable"
rm -rf "$prefix.tmp"; mkdir -p "$prefix.tmp"
fetched=0
version=$want
if velloq_private_apt "$state" deb unstable \
   && apt-get "${APT_OPTS[@]}" -q update >/dev/null \
   && (cd "$state/cache/archives" && apt-get "${APT_OPTS[@]}" -q download "libxmp4=$want-1" "libxmp-dev=$want-1" >/dev/null); then
  for deb in "$state"/cache/archives/libxmp4_"$want"-1_*.deb "$state"/cache/archives/libxmp-dev_"$want"-1_*.deb; do
    dpkg -x "$deb" "$prefix.tmp/root"
  done
  fetched=1
fi
if [ $fetched = 0 ]; then
  echo "!!! libxmp $want could not be fetched from Debian unstable; falling back to Debian 12's libxmp-dev." >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q libxmp-dev >/dev/null
  version=$(dpkg-query -W -f='${Version}' libxmp-dev)
  mkdir -p "$prefix.tmp/root/usr/include" "$prefix.tmp/root/usr/lib"
  cp /usr/include/xmp.h "$prefix.tmp/root/usr/include/"
  cp -P /usr/lib/x86_64-linux-gnu/libxmp.so* "$prefix.tmp/root/usr/lib/"
fi
mkdir -p "$prefix.tmp/include" "$prefix.tmp/lib"
cp "$prefix.tmp/root/usr/include/xmp.h" "$prefix.tmp/include/"
cp -P "$prefix.tmp"/root/usr/lib/x86_64-linux-gnu/libxmp.so* "$prefix.tmp/lib/" 2>/dev/null || cp -P "$prefix.tmp"/root/usr/lib/libxmp.so* "$prefix.tmp/lib/"
rm -rf "$prefix.tmp/root"
# The package's version: XMP_VERSION itself is read by the build (CMakeLists.txt).
echo "$version" > "$prefix.tmp/.version"
rm -rf "$prefix"; mv "$prefix.tmp" "$prefix"
if [ $fetched = 0 ]; then
  echo "!!! The native build uses Debian 12's libxmp $version, not $want: tests that need a newer libxmp will be skipped." >&2
else
  echo "libxmp $version for the native build is in $prefix"
fi
