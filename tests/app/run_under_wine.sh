#!/usr/bin/env bash
# Runs a Windows test program of the window under Wine on a fresh Xvfb
# server, with Windows set to a given number of dots per inch:
#   run_under_wine.sh BUILD_DIR DPI PROGRAM ARGS...
# Each DPI has its own Wine prefix (or the one ZORVAN_WINE_PREFIX names), in
# which Wine draws the window frames itself, as Windows does. The prefix's
# Wine server ends with the X server, as its programs (Wine's desktop among
# them) belong to it. Exits 77, which CTest counts as skipped, when Xvfb is
# missing.
set -euo pipefail
build_dir=$1 dpi=$2
shift 2
command -v Xvfb >/dev/null ||
  { echo "Xvfb is missing: the window is not shown (scripts/install-deps.sh installs xvfb)"; exit 77; }
export ZORVAN_WINE_PREFIX=${ZORVAN_WINE_PREFIX:-$build_dir/wine-${dpi}dpi}
wine=$build_dir/wine-run.sh
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
status=0
"$(dirname "$0")/../with_xvfb.sh" "$wine" "$@" || status=$?
"$wine" --stop
exit $status
