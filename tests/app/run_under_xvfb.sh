#!/usr/bin/env bash
# Runs a test program on a fresh Xvfb server at 120 pixels per inch (Qt scale
# 1.25), or at the scale ZORVAN_XVFB_SCALE gives (1 for 96 pixels per inch).
# Exits 77, which CTest counts as skipped, when Xvfb is missing.
set -euo pipefail
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=${ZORVAN_XVFB_SCALE:-1.25}
exec "$(dirname "$0")/../with_xvfb.sh" "$@"
