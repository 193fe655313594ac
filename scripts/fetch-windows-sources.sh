#!/usr/bin/env bash
# Unpacks Debian's source package of a library that Debian builds for Linux
# only, so that the Windows cross build can compile it from Debian's own
# source: fetch-windows-sources.sh BUILD_FOLDER PACKAGE=VERSION...
# Each package lands in BUILD_FOLDER/sources/PACKAGE-UPSTREAM_VERSION; one
# already there is kept. apt runs with a private configuration under
# BUILD_FOLDER (deb-src entries for the same archives and keyrings as the
# system's, from its sources in either format), so the system's sources stay
# untouched and apt checks the archive's signature as usual.
#   fetch-windows-sources.sh --folder BUILD_FOLDER PACKAGE=VERSION
# prints the folder the package is (or would be) unpacked into, and stops.
#
# The versions are those of the installed Linux packages
# (scripts/installed-source.sh). Debian's archive keeps only the current
# version of each package, so after a point release has replaced one, its
# source can no longer be fetched: then this script says so, leaves nothing
# half-unpacked, and exits 1; upgrading the installed package brings host and
# source back to one version.
set -euo pipefail

print_folder=
if [ "${1:-}" = --folder ]; then
  print_folder=yes
  shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--folder] BUILD_FOLDER PACKAGE=VERSION..." >&2; exit 2; }
build=$(mkdir -p "$1" && cd "$1" && pwd)
shift
apt_dir=$build/apt
sources=$build/sources

folder_of() {  # simdjson=3.0.1-1 -> simdjson-3.0.1
  local name=${1%%=*} version=${1#*=}
  version=${version#*:}
  echo "$sources/$name-${version%-*}"
}

if [ -n "$print_folder" ]; then
  for package in "$@"; do folder_of "$package"; done
  exit 0
fi

wanted=()
for package in "$@"; do
  [ -d "$(folder_of "$package")" ] || wanted+=("$package")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

# The system's entries, turned into source entries; same URIs, suites and keyrings.
"$(dirname "$0")/deb-src-entries.sh" /etc/apt "$apt_dir"
export APT_CONFIG=$apt_dir/apt.conf

apt-get update -qq
mkdir -p "$sources"
for package in "${wanted[@]}"; do
  echo "Unpacking Debian's source of $package into $sources"
  if ! (cd "$sources" && apt-get source -qq --only-source "$package"); then
    cat >&2 <<MESSAGE
Debian's archive has no source of ${package%%=*} ${package#*=}, the version installed here.
The Windows build compiles the very version of the installed Linux package, and
the archive keeps only the current one: a point release has replaced it, or the
archive cannot be reached. Upgrade the installed packages (apt-get update, then
apt-get upgrade) and configure again; nothing was unpacked.
MESSAGE
    rm -rf "$(folder_of "$package")"
    exit 1
  fi
  [ -d "$(folder_of "$package")" ] || { echo "$package: no $(folder_of "$package") after apt-get source" >&2; exit 1; }
done
