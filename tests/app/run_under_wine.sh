#!/usr/bin/env bash
# Runs a Windows test program of the window under Wine on a fresh Xvfb
# server, with Windows set to a given number of dots per inch:
#   run_under_wine.sh BUILD_DIR DPI PROGRAM ARGS...
# Each DPI has its own Wine prefix (or the one ZORVAN_WINE_PREFIX names), in
# which Wine draws the window frames itself, as Windows does. The prefix's
# Wine server lives only as long as the X server: it starts on it and ends
# before it, with the registry settings run on it too. Wine's desktop, which
# every window and console needs, belongs to the server; one that a program
# opens while no screen is there stays without one, and every later window
# or console of that server fails. Exits 77, which
# CTest counts as skipped, when Xvfb is missing.
set -euo pipefail
command -v Xvfb >/dev/null ||
  { echo "Xvfb is missing: the window is not shown (scripts/install-deps.sh --tests installs xvfb)"; exit 77; }
if [ -z "${ZORVAN_WINE_ON_XVFB:-}" ]; then
  ZORVAN_WINE_ON_XVFB=1 exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
build_dir=$1 dpi=$2
shift 2
export ZORVAN_WINE_PREFIX=${ZORVAN_WINE_PREFIX:-$build_dir/wine-${dpi}dpi}
wine=$build_dir/wine-run.sh
"$wine" --stop  # a server of the prefix from before has no screen
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
status=0
"$wine" "$@" || status=$?
"$wine" --stop
exit $status
