#!/usr/bin/env bash
# Sets everything up, then opens the window. Without a display it converts
# the bundled example export instead; with arguments it runs zorvan-convert
# with them.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh >&2
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  exec build/bin/zorvan-convert "$@"
fi

if [ -x build/bin/ZorvanConvert ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/ZorvanConvert
fi

[ -x build/bin/ZorvanConvert ] && echo "No display found: converting the bundled example instead of opening the window." >&2
output=build/examples/rio8-devicescada.JSON
mkdir -p build/examples
build/bin/zorvan-convert examples/rio8-export.json --ip 192.168.1.50 --name PLC-1 -o "$output" >/dev/null
echo "Converted examples/rio8-export.json into $output:"
cat "$output"
