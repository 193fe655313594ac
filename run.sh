#!/usr/bin/env bash
# Installs what building and running need (scripts/install-deps.sh, without
# the tests' tools), builds the window and zorvan-convert of the dev preset,
# then opens the window. Without a
# display it converts the bundled example export instead; with arguments it
# runs zorvan-convert with them, from the caller's folder, so relative paths
# mean what they say.
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)

"$repo/scripts/install-deps.sh" >&2
# Only the two programs, not the tests and benchmarks; the build's progress
# goes to standard error, so that a long first build is seen to move.
targets=(zorvan-convert)
(cd "$repo" && cmake --preset dev >/dev/null)
if grep -q '^ZORVAN_BUILD_APP:BOOL=ON' "$repo/build/CMakeCache.txt" 2>/dev/null &&
   grep -q '^Qt6Widgets_DIR:PATH=/' "$repo/build/CMakeCache.txt" 2>/dev/null; then
  targets+=(ZorvanConvert)
fi
echo "Building ${targets[*]} (the first build takes a few minutes)..." >&2
(cd "$repo" && cmake --build --preset dev -j "$(nproc)" --target "${targets[@]}" >&2)
bin="$repo/build/bin"

if [ $# -gt 0 ]; then
  exec "$bin/zorvan-convert" "$@"
fi

if [ -x "$bin/ZorvanConvert" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$bin/ZorvanConvert"
fi

[ -x "$bin/ZorvanConvert" ] && echo "No display found: converting the bundled example instead of opening the window." >&2
output="$repo/build/examples/rio8-devicescada.JSON"
mkdir -p "$repo/build/examples"
"$bin/zorvan-convert" "$repo/examples/rio8-export.json" --ip 192.168.1.50 --name PLC-1 -o "$output" >/dev/null
echo "Converted examples/rio8-export.json into build/examples/rio8-devicescada.JSON:"
cat "$output"
