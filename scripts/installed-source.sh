#!/usr/bin/env bash
# Prints SOURCE=VERSION: the Debian source package, and its version, that the
# installed binary PACKAGE was built from.
#   installed-source.sh PACKAGE      e.g. libsimdjson-dev -> simdjson=3.0.1-1
# The Windows build compiles that very source, so that its libraries are the
# version of the Linux ones, and its Qt the version of the host's moc and uic.
# The source's version, not the binary's: a binary-only rebuild (+b1) has no
# source of its own.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE" >&2; exit 2; }
found=$(dpkg-query -W -f='${db:Status-Abbrev}|${source:Package}=${source:Version}' "$1" 2>/dev/null) || found=
if [[ $found != ii* ]]; then
  echo "$1 is not installed, and the Windows build takes its source version from it; scripts/install-deps.sh installs it" >&2
  exit 1
fi
echo "${found#*|}"
