#!/usr/bin/env bash
# Writes a private apt configuration that fetches Debian's source packages
# from the archives the system uses:
#   deb-src-entries.sh APT_ETC OUT
# then  APT_CONFIG=OUT/apt.conf apt-get update; apt-get source ...
# OUT/apt.conf keeps apt's lists and downloads under OUT, and its sources are
# the system's, made source (deb-src) entries.
# APT_ETC is apt's configuration folder (/etc/apt). Both of apt's formats are
# read: one-line entries (sources.list, sources.list.d/*.list) go to
# OUT/sources.list, deb822 stanzas (sources.list.d/*.sources) to
# OUT/sources.list.d/ under their own names. Each entry keeps its URIs,
# suites, components and options (the keyring, the architectures); only its
# type becomes deb-src. Existing deb-src entries are left out of the one-line
# list, as each deb line yields one; cdrom entries are left out, as there is no
# disc to read.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 APT_ETC OUT" >&2; exit 2; }
etc=$1 out=$2
mkdir -p "$out/sources.list.d" "$out/lists/partial" "$out/cache/archives/partial"
rm -f "$out/sources.list.d/"*.sources
cat >"$out/apt.conf" <<CONF
Dir::Etc::SourceList "$out/sources.list";
Dir::Etc::SourceParts "$out/sources.list.d";
Dir::State::Lists "$out/lists";
Dir::Cache "$out/cache";
CONF

one_line_files=()
[ -f "$etc/sources.list" ] && one_line_files+=("$etc/sources.list")
for file in "$etc/sources.list.d/"*.list; do
  [ -f "$file" ] && one_line_files+=("$file")
done
# "deb [options] URI suite components" -> "deb-src [options] URI suite components".
if [ ${#one_line_files[@]} -gt 0 ]; then
  sed -nE -e '/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?[[:space:]]+cdrom:/d' \
          -e 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "${one_line_files[@]}"
fi >"$out/sources.list"

for file in "$etc/sources.list.d/"*.sources; do
  [ -f "$file" ] || continue
  # The Types field of each stanza; every other field stays as it is.
  sed -E 's/^Types:.*/Types: deb-src/I' "$file" >"$out/sources.list.d/$(basename "$file")"
done
