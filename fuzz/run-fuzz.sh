#!/usr/bin/env bash
# Runs the export fuzzer for SECONDS (default 60) and fails on any crash,
# leak, sanitizer report or input slower than one second.
#   fuzz/run-fuzz.sh [SECONDS] [more libFuzzer options...]
# Needs the fuzz preset built: cmake --preset fuzz && cmake --build --preset fuzz
# The whole script is one function, so that editing it during a long run
# cannot change what the running shell reads next.
set -euo pipefail

# An input reported as slow (over a second) is run again on its own, three
# times: on a loaded machine a pause of the whole process can make a fast
# input look slow. It stays an artifact, and fails the run, only when it is
# slow again every time.
confirm_slow_units() {
  local fuzzer=$1 artifacts=$2 unit
  for unit in "$artifacts"/slow-unit-*; do
    [ -e "$unit" ] || continue
    local attempt slow=yes
    for attempt in 1 2 3; do
      if "$fuzzer" -timeout=1 "$unit" 2>&1 | grep -q -E 'Executed .* in [0-9]{1,3} ms$'; then
        slow=no
        break
      fi
    done
    if [ "$slow" = no ]; then
      echo "not slow when run alone, so not counted (the machine was busy): $unit"
      mv "$unit" "${unit/slow-unit-/busy-machine-}"
    fi
  done
}

main() {
  cd "$(dirname "$0")/.."
  local seconds=${1:-60}
  shift || true
  local fuzzer=build-fuzz/bin/fuzz-convert-export
  local work=${FUZZ_WORK:-build-fuzz/fuzz-run}  # FUZZ_WORK lets a long run keep its own folder
  local seeds=$work/seeds
  local corpus=$work/corpus        # grows across runs; delete it to start afresh
  local artifacts=$work/artifacts  # crash-*, leak-*, timeout-*, slow-unit-*, oom-*
  local log=$work/fuzz.log
  mkdir -p "$seeds" "$corpus"
  rm -rf "$artifacts" && mkdir -p "$artifacts"

  # Seeds: the project's own example exports and test fixtures, each named
  # after its path, as many fixtures share a file name.
  find examples tests -type f -name '*.json' -size -64k | while read -r fixture; do
    cp "$fixture" "$seeds/${fixture//\//_}"
  done

  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" "$corpus" "$seeds" \
      -dict=fuzz/export.dict -max_total_time="$seconds" -timeout=1 -report_slow_units=1 \
      -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$artifacts"/ "$@" >"$log" 2>&1 || status=$?

  confirm_slow_units "$fuzzer" "$artifacts"
  local found
  found=$(find "$artifacts" -type f ! -name 'busy-machine-*' | wc -l)
  if grep -q -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ' "$log" ||
     [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzzing failed (exit $status, $found artifacts in $artifacts; full log in $log)" >&2
    exit 1
  fi
  grep -E '^stat::|Done [0-9]+ runs' "$log" || true
  echo "fuzzing passed: $seconds s without a crash, leak, sanitizer report or slow input"
}

main "$@"
