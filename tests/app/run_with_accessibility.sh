#!/usr/bin/env bash
# Runs an accessibility-tree test script on a fresh Xvfb server inside its
# own D-Bus session, which starts the accessibility bus when asked:
#   run_with_accessibility.sh SCRIPT ARGS...
# Exits 77, which CTest counts as skipped, when a part is missing.
set -euo pipefail
python=/usr/bin/python3  # the system's Python, which has Debian's pyatspi
for tool in xvfb-run dbus-run-session "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "python3-pyatspi is missing (scripts/install-deps.sh installs it)"
  exit 77
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24" dbus-run-session -- "$python" "$@"
