# Sourced by the set-up scripts: an apt state of the project's own (sources file, lists,
# cache) so that other suites can be read without touching the machine's apt sources.
# The mirror is the one the machine's own apt configuration names.

# The machine's own suite (e.g. bookworm).
velloq_suite() {
  local codename=""
  if [ -r /etc/os-release ]; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  fi
  [ -n "$codename" ] || { echo "no suite codename in /etc/os-release" >&2; return 1; }
  echo "$codename"
}

# The mirror of the machine's own suite: the first enabled entry that lists that suite,
# else the first mirror named at all.
velloq_mirror() {
  local uri="" suite files=()
  suite=$(velloq_suite 2>/dev/null || true)
  for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && files+=("$f"); done
  if [ ${#files[@]} -gt 0 ]; then
    uri=$(awk -v suite="$suite" '
      function flush() {
        if (uris != "" && enabled && (suite == "" || (" " suites " ") ~ (" " suite " "))) { print uris; found = 1; exit }
        uris = ""; suites = ""; enabled = 1
      }
      BEGIN { enabled = 1 }
      FNR == 1 { flush() }
      /^[ \t]*$/ { flush(); next }
      /^URIs:/ { uris = $2 }
      /^Suites:/ { $1 = ""; suites = $0 }
      /^Enabled:[ \t]*no/ { enabled = 0 }
      END { if (!found) flush() }' "${files[@]}" 2>/dev/null | head -n1)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk -v suite="$suite" '
      $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|ftp):/) { if ($(i + 1) == suite) { print $i; exit } } }' \
      /etc/apt/sources.list)
  fi
  if [ -z "$uri" ] && [ ${#files[@]} -gt 0 ]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' "${files[@]}" 2>/dev/null)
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
