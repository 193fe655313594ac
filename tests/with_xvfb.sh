#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own and ends the server after it:
#   with_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND ARGS...
# The server never resets (-noreset). By default an X server resets when its
# last client leaves, and a client that connects in that moment is dropped:
# "could not connect to display". Every AT-SPI client opens the display for
# a moment to find the accessibility bus, so the screen-reader tests connect
# and leave often enough to meet that moment (xvfb-run has no -noreset, so
# this script starts Xvfb itself). The server also picks a free
# display itself (-displayfd) and names it only once it accepts
# connections, and it is waited for at the end, so that the next test never
# meets it. Only holders of the cookie in the private authority file may
# connect. Exits 77, which CTest counts as skipped, when Xvfb is missing.
set -euo pipefail
screen=1600x1200x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
for tool in Xvfb xauth mcookie; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing: the window is not shown (scripts/install-deps.sh --tests installs xvfb and xauth)"; exit 77; }
done

dir=$(mktemp -d)
server=
end_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap end_server EXIT
trap "exit 143" TERM INT

# The server takes every cookie in its authority file, whatever display the
# entry names; the client's entry is written once the display is known.
cookie=$(mcookie)
export XAUTHORITY=$dir/authority
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp -auth "$XAUTHORITY" 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
display=
read -r -t 30 display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
export DISPLAY=:$display
status=0
"$@" || status=$?
exit $status
