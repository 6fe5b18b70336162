# Sourced by the scripts that build a library from Debian's own source
# package (build-libjpeg.sh, build-libsodium.sh): what apt-get source needs.
#   debian_sources_known   true when apt has deb-src entries for Debian
#   add_debian_deb_src     adds them, next to the deb entries apt has
# They use the caller's $log (where apt's output goes), $SUDO (empty when
# running as root) and fail (shows the log and stops).

# apt-get source needs deb-src entries. When apt has none for Debian yet, add
# them in a file of our own, next to the existing ones: the same archives,
# suites and options (keyring included) as the deb entries apt already
# fetches Debian's packages from, so the source matches the mirror in use.
debian_sources_known() {
  [ -n "$(apt-get indextargets --format '$(SOURCESENTRY)' 'Identifier: Sources' 'Origin: Debian')" ]
}
debian_deb_entries() {
  apt-get indextargets --format '$(SOURCESENTRY)' 'Identifier: Packages' 'Origin: Debian' | sort -u
}
add_debian_deb_src() {
  local entries entry file n list="" stanzas=""
  # Which archive is Debian's is known from its Release file, fetched by
  # apt-get update; a fresh system may not have run it yet.
  entries=$(debian_deb_entries)
  if [ -z "$entries" ]; then
    $SUDO apt-get update -qq >>"$log" 2>&1 || fail
    entries=$(debian_deb_entries)
  fi
  # Each entry is "file:N": the Nth stanza of a deb822 .sources file, or line
  # N of a one-line-style .list file.
  for entry in $entries; do
    file=${entry%:*}
    n=${entry##*:}
    case "$file" in
      *.sources)
        # Paragraphs of comments only are not stanzas to apt.
        stanzas+=$(awk -v n="$n" 'BEGIN { RS = "" }
          { k = 0; m = split($0, l, "\n"); for (i = 1; i <= m; i++) if (l[i] !~ /^[ \t]*#/) k++ }
          k && ++s == n { print }' "$file" |
          sed -E -e '/^[[:space:]]*#/d' -e 's/^Types:.*/Types: deb-src/')$'\n\n'
        ;;
      *)
        list+=$(sed -n "${n}p" "$file" | sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/')$'\n'
        ;;
    esac
  done
  if [ -z "$stanzas$list" ]; then
    echo "No Debian archive found in the apt configuration to take the source from" >>"$log"
    fail
  fi
  # The file names the script that wrote it (scripts/build-libjpeg.sh, ...).
  local head="# Source packages from the same Debian archives as the deb entries
# (added by the LCD Wall Control's scripts/${0##*/})."
  if [ -n "$stanzas" ]; then
    printf '%s\n%s' "$head" "$stanzas" | $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  fi
  if [ -n "$list" ]; then
    printf '%s\n%s' "$head" "$list" | $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
}
