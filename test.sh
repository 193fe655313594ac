#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and
# runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
jobs=$(nproc)

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" --output-on-failure
scripts/check-run-sh.sh

# The same suite again with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak checking: any report fails the run.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" --output-on-failure

# A minute of fuzzing, shared by the readers of outside input, when clang is there.
if command -v clang++-14 >/dev/null; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-fuzz.sh 60
else
  echo "clang++-14 not found: fuzzing skipped"
fi

# The Windows build (MinGW-w64), its tests under Wine and its ZIP package;
# with the Qt for Windows that scripts/build-windows-qt.sh builds, also the
# window, its tests and screenshots under Wine, and the setup program.
mingw_start=$SECONDS
[ -f "$(scripts/build-windows-qt.sh --print)/.complete" ] ||
  echo "No Qt for Windows: the Windows window, its tests and the setup program are skipped; scripts/build-windows-qt.sh builds that Qt once (about half an hour)"
cmake --preset mingw
cmake --build --preset mingw -j "$jobs"
# The tests start one Wine server per prefix and keep it for the whole stage;
# they end with it, also when a test fails.
trap 'build-mingw/wine-run.sh --stop-all' EXIT
ctest --preset mingw -j "$jobs" --output-on-failure
echo "mingw stage: $((SECONDS - mingw_start)) s"
