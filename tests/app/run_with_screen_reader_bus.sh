#!/usr/bin/env bash
# Runs a command on a fresh Xvfb server inside a D-Bus session with the
# accessibility (AT-SPI) bus up, so that it can read Qt windows as a screen
# reader does:  run_with_screen_reader_bus.sh COMMAND ARGS...
# Exits 77, which CTest counts as skipped, when a part is missing.
set -euo pipefail
for tool in Xvfb dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "python3-pyatspi is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The session's bus gets the accessibility bus before any program asks for it.
exec "$(dirname "$0")/../with_xvfb.sh" \
  dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    launcher=$!
    trap "kill $launcher 2>/dev/null" EXIT
    # A program that starts before the bus is there stays out of the tree.
    for _ in $(seq 100); do
      dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
      sleep 0.1
    done
    "$@"' _ "$@"
