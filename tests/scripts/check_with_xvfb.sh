#!/usr/bin/env bash
# tests/with_xvfb.sh as the window tests rely on it: the command gets a display
# of its own that only the cookie opens; the server keeps its state when its
# last client leaves (a reset would drop a client connecting at that moment,
# and takes the root window's properties with it); two servers at once get
# two displays; and the server is gone when the script returns.
#   check_with_xvfb.sh SOURCE_DIR
set -euo pipefail
with_xvfb=$1/tests/with_xvfb.sh
for tool in Xvfb xprop xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck disable=SC2016 # expanded by the inner shell, on the server's display
inside='
  set -euo pipefail
  xprop -root -f ZORVAN_MARK 8s -set ZORVAN_MARK kept
  # The client above has left: a server that reset has lost the property.
  [[ $(xprop -root ZORVAN_MARK) == *\"kept\"* ]] || { echo "the server reset when its last client left"; exit 1; }
  XAUTHORITY=/nonexistent xdpyinfo >/dev/null 2>&1 && { echo "a client without the cookie got in"; exit 1; }
  [[ $(xdpyinfo) =~ dimensions:\ +640x480\ pixels ]] || { echo "not the screen asked for"; exit 1; }
  echo "$DISPLAY" >"$0"
  "$1" bash -c "echo \$DISPLAY" >"$0.nested"
  pgrep -P "$PPID" -x Xvfb >"$0.server"'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$with_xvfb" --screen 640x480x24 bash -c "$inside" "$work/display" "$with_xvfb" || fail "the checks on the display failed"
[ -n "$(cat "$work/display")" ] || fail "no DISPLAY"
[ "$(cat "$work/display")" != "$(cat "$work/display.nested")" ] || fail "two servers at once shared $(cat "$work/display")"
server=$(cat "$work/display.server")
! kill -0 "$server" 2>/dev/null || fail "the server $server still runs after the command ended"

# The command's exit status is the script's.
status=0
"$with_xvfb" bash -c 'exit 3' || status=$?
[ "$status" = 3 ] || fail "exit status $status, not the command's 3"
echo "with_xvfb.sh: a private display that keeps its state, one per run, ended with its command"
