#!/usr/bin/env bash
# Installs what is missing (scripts/install-deps.sh --tests), then builds with
# warnings as errors and runs the tests of each stage through CTest:
#   ./test.sh              every stage: dev asan fuzz mingw
#   ./test.sh STAGE...     only the stages named, in the order above
set -euo pipefail
cd "$(dirname "$0")"

stages=(dev asan fuzz mingw)
usage() {
  echo "usage: $0 [STAGE...]   STAGE: ${stages[*]} (none given: all of them)"
  echo "  dev    the normal build in build/, its tests and scripts/check-run-sh.sh"
  echo "  asan   the same suite with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking"
  echo "  fuzz   a minute of fuzzing with clang's libFuzzer, when clang++-14 is there"
  echo "  mingw  the Windows build with MinGW-w64, its tests under Wine and its packages"
}
declare -A wanted=()
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    dev | asan | fuzz | mingw) wanted[$arg]=yes ;;
    *) echo "unknown stage: $arg" >&2; usage >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  for stage in "${stages[@]}"; do wanted[$stage]=yes; done
fi

scripts/install-deps.sh --tests
jobs=$(nproc)

# Configures, builds and tests one preset.
build_and_test() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

dev_stage() {
  build_and_test dev
  scripts/check-run-sh.sh
}

# The same suite again with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak checking: any report fails the run.
asan_stage() {
  build_and_test asan
}

# A minute of fuzzing, shared by the readers of outside input, when clang is there.
fuzz_stage() {
  if command -v clang++-14 >/dev/null; then
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs"
    fuzz/run-fuzz.sh 60
  else
    echo "clang++-14 not found: fuzzing skipped"
  fi
}

# The Windows build (MinGW-w64), its tests under Wine and its ZIP package;
# with the Qt for Windows that scripts/build-windows-qt.sh builds, also the
# window, its tests and screenshots under Wine, and the setup program.
mingw_stage() {
  local started=$SECONDS
  [ -f "$(scripts/build-windows-qt.sh --print)/.complete" ] ||
    echo "No Qt for Windows: the Windows window, its tests and the setup program are skipped; scripts/build-windows-qt.sh builds that Qt once (about half an hour)"
  cmake --preset mingw
  cmake --build --preset mingw -j "$jobs"
  # The tests start one Wine server per prefix and keep it for the whole stage;
  # they end with it, also when a test fails.
  trap 'build-mingw/wine-run.sh --stop-all' EXIT
  ctest --preset mingw -j "$jobs"
  echo "mingw stage: $((SECONDS - started)) s"
}

for stage in "${stages[@]}"; do
  if [ -n "${wanted[$stage]:-}" ]; then
    "${stage}_stage"
  fi
done
