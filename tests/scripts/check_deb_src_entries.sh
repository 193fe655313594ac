#!/usr/bin/env bash
# scripts/deb-src-entries.sh over a fixture apt folder that holds both of
# apt's formats: the exact entries it writes, and apt reading them as the
# source indexes of every suite.
#   check_deb_src_entries.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
here=$source_dir/tests/scripts
rm -rf "$work"
"$source_dir/scripts/deb-src-entries.sh" "$here/apt-etc" "$work"
diff "$here/expected/sources.list" "$work/sources.list"
diff -r "$here/expected/sources.list.d" "$work/sources.list.d"

# --print-uris names what an update would fetch, without the network.
indexes=$(APT_CONFIG=$work/apt.conf apt-get update --print-uris 2>/dev/null | grep -o "http[^']*/Sources.xz" | sort)
expected=$(sort <<URIS
http://deb.debian.org/debian/dists/bookworm/main/source/Sources.xz
http://deb.debian.org/debian/dists/bookworm/contrib/source/Sources.xz
http://deb.debian.org/debian/dists/bookworm/non-free-firmware/source/Sources.xz
http://deb.debian.org/debian/dists/bookworm-updates/main/source/Sources.xz
http://deb.debian.org/debian/dists/bookworm-backports/main/source/Sources.xz
http://deb.debian.org/debian-security/dists/bookworm-security/main/source/Sources.xz
http://security.debian.org/debian-security/dists/bookworm-security/main/source/Sources.xz
URIS
)
if [ "$indexes" != "$expected" ]; then
  echo "apt reads these source indexes:"; echo "$indexes"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "both formats give deb-src entries that apt reads"
