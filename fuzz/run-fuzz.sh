#!/usr/bin/env bash
# Runs every fuzz target, each for its share of SECONDS (default 60), and
# fails on any crash, leak, sanitizer report or input slower than one second.
#   fuzz/run-fuzz.sh [SECONDS] [more libFuzzer options...]
#   FUZZ_TARGETS="previous-import" fuzz/run-fuzz.sh 3600   # only some targets
# Needs the fuzz preset built: cmake --preset fuzz && cmake --build --preset fuzz
# The whole script is functions called at the end, so that editing it during
# a long run cannot change what the running shell reads next.
set -euo pipefail

# The targets: the name after fuzz-, its dictionary, and where its seeds are.
all_targets() { echo "convert-export previous-import device-list tag-value"; }
dictionary_of() {
  case $1 in
    convert-export) echo fuzz/export.dict ;;
    previous-import) echo fuzz/import.dict ;;
    device-list) echo fuzz/device-list.dict ;;
    tag-value) echo fuzz/tag-value.dict ;;
  esac
}
seed_files_of() {
  case $1 in
    # The example exports and every JSON fixture of the tests.
    convert-export) find examples tests -type f -name '*.json' -size -64k ;;
    # Import files: the golden outputs and the seeds kept for this target.
    previous-import) find tests/golden fuzz/seeds/previous-import -type f \( -name '*.JSON' -o -name '*.json' \) ;;
    device-list) find fuzz/seeds/device-list -type f ;;
    # A type's number, then its words: the decoding table's cases.
    tag-value) find fuzz/seeds/tag-value -type f ;;
  esac
}

# An input reported as slow (over a second) or as a timeout is run again on
# its own, three times: on a loaded machine a pause of the whole process can
# make a fast input look slow. It stays an artifact, and fails the run, only
# when it is slow again every time; otherwise it is renamed busy-machine-*.
confirm_slow_units() {
  local fuzzer=$1 artifacts=$2 unit
  for unit in "$artifacts"/slow-unit-* "$artifacts"/timeout-*; do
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
      mv "$unit" "$artifacts/busy-machine-$(basename "$unit")"
    fi
  done
}

# Fuzzes one target for SECONDS in its own folder under WORK; returns non-zero on a finding.
fuzz_target() {
  local target=$1 seconds=$2 work=$3
  shift 3
  local fuzzer=build-fuzz/bin/fuzz-$target
  local seeds=$work/seeds
  local corpus=$work/corpus        # grows across runs; delete it to start afresh
  local artifacts=$work/artifacts  # crash-*, leak-*, timeout-*, slow-unit-*, oom-*
  local log=$work/fuzz.log
  mkdir -p "$seeds" "$corpus"
  rm -rf "$artifacts" && mkdir -p "$artifacts"

  # Seeds are named after their path, as many fixtures share a file name.
  seed_files_of "$target" | while read -r fixture; do
    cp "$fixture" "$seeds/${fixture//\//_}"
  done

  # libFuzzer stops at a timeout; when that was only the machine being busy,
  # it goes on for the time that is left.
  local deadline=$(( $(date +%s) + seconds )) status=0 found=0 remaining runs=0
  : >"$log"
  while remaining=$(( deadline - $(date +%s) )); [ "$remaining" -gt 0 ]; do
    status=0
    runs=$(( runs + 1 ))
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$fuzzer" "$corpus" "$seeds" \
        -dict="$(dictionary_of "$target")" -max_total_time="$remaining" -timeout=1 -report_slow_units=1 \
        -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$artifacts"/ "$@" >"$log.run" 2>&1 || status=$?
    cat "$log.run" >>"$log"
    confirm_slow_units "$fuzzer" "$artifacts"
    found=$(find "$artifacts" -type f ! -name 'busy-machine-*' | wc -l)
    local busy_timeout=no
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && grep -q 'ERROR: libFuzzer: timeout' "$log.run"; then
      busy_timeout=yes
    fi
    if [ "$busy_timeout" = no ]; then
      if grep -q -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ' "$log.run" ||
         [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        tail -n 60 "$log.run"
        echo "fuzz-$target failed (exit $status, $found artifacts in $artifacts; full log in $log)" >&2
        return 1
      fi
      break
    fi
  done
  rm -f "$log.run"
  echo "fuzz-$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s}') inputs in $seconds s ($runs runs)," \
       "$(grep -o -E 'cov: [0-9]+' "$log" | tail -n 1) edges, no crash, leak, sanitizer report or slow input"
}

main() {
  cd "$(dirname "$0")/.."
  local seconds=${1:-60}
  shift || true
  local targets=${FUZZ_TARGETS:-$(all_targets)}
  local work=${FUZZ_WORK:-build-fuzz/fuzz-run}  # FUZZ_WORK lets a long run keep its own folder
  local count share target failed=0
  count=$(wc -w <<<"$targets")
  share=$(( seconds / count ))
  [ "$share" -ge 1 ] || share=1
  for target in $targets; do
    fuzz_target "$target" "$share" "$work/$target" "$@" || failed=1
  done
  if [ "$failed" -ne 0 ]; then
    echo "fuzzing failed" >&2
    exit 1
  fi
  echo "fuzzing passed: $seconds s over $count targets"
}

main "$@"
