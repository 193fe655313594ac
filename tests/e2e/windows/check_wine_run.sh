#!/usr/bin/env bash
# The Windows programs of the tests start as wine-run.sh runs them: without
# address randomisation, their heap right after Wine's loader and so never on
# the page where Wine must put Windows' shared user data (a program whose heap
# lies there ends before main with exit status 1, silently).
#   check_wine_run.sh BUILD_DIR
set -euo pipefail
build_dir=$1
loader=/usr/lib/wine/wine64
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
"$build_dir/wine-run.sh" 'C:\windows\system32\cmd.exe' <"$work/fifo" >/dev/null &
runner=$!
trap 'echo exit >&3; wait "$runner" || true; rm -rf "$work"' EXIT

# The command prompt waits for input; find its Unix process, the one that
# stays (wine-run.sh starts short-lived ones while it brings the server up).
program=
for _ in $(seq 300); do
  for pid in $(pgrep -P "$runner" || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$loader" ] &&
      grep -qi 'cmd.exe' "/proc/$pid/cmdline" 2>/dev/null && program=$pid
  done
  [ -n "$program" ] && break
  sleep 0.1
done
[ -n "$program" ] || fail "the command prompt did not start under $loader"

personality=$((16#$(cat "/proc/$program/personality")))
(( personality & 0x0040000 )) || fail "started with address randomisation (personality $personality)"
# The heap begins on the page after the loader's last one.
loader_end=$(awk -v loader="$loader" '$6 == loader { split($1, range, "-"); end = range[2] } END { print end }' "/proc/$program/maps")
heap_start=$(awk '$6 == "[heap]" { split($1, range, "-"); print range[1]; exit }' "/proc/$program/maps")
[ -n "$loader_end" ] && [ -n "$heap_start" ] || fail "no loader or heap in the program's memory map"
[ "$((16#$heap_start))" -eq "$((16#$loader_end))" ] ||
  fail "the heap starts at 0x$heap_start, not right after the loader (0x$loader_end)"
echo "cmd.exe: no address randomisation, heap at 0x$heap_start right after the loader"
