#!/usr/bin/env bash
# Whether this machine runs 32-bit x86 programs, and so the shipped plug-in under 32-bit Wine:
#   scripts/runs-i386.sh    status 0 when it does; else status 1 and the reason on standard output
# VELLOQ_NO_I386=1 answers no without looking. The look runs one program: a 96-byte static
# i386 ELF program whose only work is the exit system call with status 42.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${VELLOQ_NO_I386:-}" = 1 ]; then
  echo "VELLOQ_NO_I386=1 is set"
  exit 1
fi
mkdir -p "$root/build"
probe="$root/build/i386-probe.$$"
printf '%b' '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00' \
  '\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
  '\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00' \
  '\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' \
  >"$probe" && chmod +x "$probe" || { echo "the probe program could not be written to $probe"; exit 1; }
said=$("$probe" 2>&1)
rc=$?
rm -f "$probe"
[ $rc = 42 ] && exit 0
echo "a 32-bit x86 program did not run here (status $rc${said:+: $said})"
exit 1
