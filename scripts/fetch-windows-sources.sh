#!/usr/bin/env bash
# Unpacks Debian's source package of a library that Debian builds for Linux
# only, so that the Windows cross build can compile it from Debian's own
# source: fetch-windows-sources.sh BUILD_FOLDER PACKAGE=VERSION...
# Each package lands in BUILD_FOLDER/sources/PACKAGE-UPSTREAM_VERSION; one
# already there is kept. apt runs with a private configuration under
# BUILD_FOLDER (a deb-src entry for the same archive and keyring as the
# system's), so the system's sources stay untouched and apt checks the
# archive's signature as usual.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BUILD_FOLDER PACKAGE=VERSION..." >&2; exit 2; }
build=$(mkdir -p "$1" && cd "$1" && pwd)
shift
apt_dir=$build/apt
sources=$build/sources

folder_of() {  # simdjson=3.0.1-1 -> simdjson-3.0.1
  local name=${1%%=*} version=${1#*=}
  version=${version#*:}
  echo "$sources/$name-${version%-*}"
}

wanted=()
for package in "$@"; do
  [ -d "$(folder_of "$package")" ] || wanted+=("$package")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

# The system's entries, turned into source entries; same URIs, suites and keyring.
system_sources=/etc/apt/sources.list.d/debian.sources
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
sed -e 's/^Types:.*/Types: deb-src/' "$system_sources" >"$apt_dir/sources.list.d/debian-src.sources"
: >"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
CONF
export APT_CONFIG=$apt_dir/apt.conf

apt-get update -qq
mkdir -p "$sources"
for package in "${wanted[@]}"; do
  echo "Unpacking Debian's source of $package into $sources"
  (cd "$sources" && apt-get source -qq --only-source "$package")
  [ -d "$(folder_of "$package")" ] || { echo "$package: no $(folder_of "$package") after apt-get source" >&2; exit 1; }
done
