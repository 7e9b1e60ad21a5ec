# Sourced by the set-up scripts: an apt state of the project's own (sources file, lists,
# cache) so that other suites can be read without touching the machine's apt sources.
# The mirror is the one the machine's own apt configuration names.

velloq_mirror() {
  local uri=""
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^(https?|ftp):/) {print $i; exit}}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "no apt mirror found in the machine's apt configuration" >&2; return 1; }
  echo "$uri"
}

# velloq_private_apt DIR TYPES SUITE: prepares DIR and sets APT_OPTS for apt-get and apt-cache.
velloq_private_apt() {
  local dir=$1 types=$2 suite=$3 mirror
  mirror=$(velloq_mirror) || return 1
  mkdir -p "$dir/etc/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  printf 'Types: %s\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$types" "$mirror" "$suite" > "$dir/etc/sources.list.d/velloq.sources"
  APT_OPTS=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$dir/etc/sources.list.d"
            -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o "Debug::NoLocking=1"
            -o "APT::Sandbox::User=root")
}
