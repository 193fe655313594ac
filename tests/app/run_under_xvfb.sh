#!/usr/bin/env bash
# Runs a test program on a fresh Xvfb server at 120 pixels per inch (Qt scale
# 1.25), or at the scale ZORVAN_XVFB_SCALE gives (1 for 96 pixels per inch).
# Exits 77, which CTest counts as skipped, when xvfb-run is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing: the window is not shown (scripts/install-deps.sh installs xvfb)"
  exit 77
fi
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=${ZORVAN_XVFB_SCALE:-1.25}
exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24" "$@"
