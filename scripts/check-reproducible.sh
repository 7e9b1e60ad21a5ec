#!/usr/bin/env bash
# Builds the release twice, each time from a fresh clone of the same commit in a folder of its
# own, and compares the two zips byte for byte:
#   scripts/check-reproducible.sh [COMMIT]     (default: HEAD; uncommitted changes are not in it)
# Each clone gets ../shared beside it as a link to this checkout's, and builds its own libxmp.
# The clones are removed when the zips are equal and kept for a look when they are not.
# VELLOQ_PACKAGE_CHECKS is passed on (0 leaves each package's checks out, which is quicker), and
# so is VELLOQ_NO_I386 (1 checks as on a machine that cannot run 32-bit programs).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}") || exit 2
name=velloq-1.0-win32.zip
work=$(mktemp -d "${TMPDIR:-/tmp}/velloq-reproducible.XXXXXX")
shared=$(cd "$root/../shared" 2>/dev/null && pwd || true)

# Folder names of different lengths, so that no build path can hide in equal-sized padding.
clones=("$work/one/velloq" "$work/second-clone/velloq")
for clone in "${clones[@]}"; do
  echo "==== $clone: ./run package at ${commit:0:12}"
  mkdir -p "$(dirname "$clone")"
  [ -n "$shared" ] && ln -s "$shared" "$(dirname "$clone")/shared"
  git clone -q --no-local "$root" "$clone" && git -C "$clone" checkout -q --detach "$commit" || {
    echo "!!! cloning $root into $clone failed" >&2
    exit 1
  }
  (cd "$clone" && ./run package) >"$clone.log" 2>&1 || {
    tail -n 40 "$clone.log"
    echo "!!! ./run package failed in $clone; its log is $clone.log" >&2
    exit 1
  }
  grep -E '^\[package\]|^PASS|^FAIL|^every check' "$clone.log"
done

first="${clones[0]}/out/$name"
second="${clones[1]}/out/$name"
echo
sha256sum "$first" "$second"
if cmp -s "$first" "$second"; then
  echo "the two packages are the same $(stat -c %s "$first") bytes"
  rm -rf "$work"
  exit 0
fi
echo "!!! the two packages differ; the clones stay in $work" >&2
for n in 1 2; do
  mkdir -p "$work/unzipped$n"
  unzip -q "${clones[n - 1]}/out/$name" -d "$work/unzipped$n"
done
diff -r "$work/unzipped1" "$work/unzipped2" >&2
cmp -l "$first" "$second" | head -n 20 >&2
exit 1
