#!/usr/bin/env bash
# The window's Read device against simulated devices on 127.0.0.1, for one or
# more builds side by side: from the press until every tag's reading is in
# the Readings table and the read has ended, and the longest time the event
# loop was kept busy meanwhile (zorvan-bench-window --read), best of RUNS.
#
# usage: bench/window-read.sh BIN_DIR... (default: build/bin)
# ZORVAN_BENCH_RUNS sets the runs of each (default 3).
set -euo pipefail

bin_dirs=("$@")
[ ${#bin_dirs[@]} -gt 0 ] || bin_dirs=(build/bin)
runs=${ZORVAN_BENCH_RUNS:-3}
work_dir=$(mktemp -d)
trap 'rm -rf "$work_dir"' EXIT

# The first build's simulated device serves every build.
bin_dir=${bin_dirs[0]}
# shellcheck source=bench/bench-device.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench-device.sh"

echo "| Tags | Devices | Build | Read device (s) | Longest pause (ms) | Rows |"
echo "|---:|---:|---|---:|---:|---:|"
# 65,536 holding registers of one device; 10,000 tags of 10 devices read side by side.
for setup in "holding 65536 1" "blocks 10000 10"; do
  read -r kind tags devices <<<"$setup"
  import_path=$work_dir/$kind.json
  if [ "$kind" = holding ]; then
    start_bench_device --holding "$tags" "$import_path"
  else
    start_bench_device "$tags" 40 "$import_path" "$devices"
  fi
  for build in "${bin_dirs[@]}"; do
    best="" best_longest="" rows=""
    for ((run = 1; run <= runs; run++)); do
      line=$(QT_QPA_PLATFORM=offscreen "$build/zorvan-bench-window" --read "$import_path")
      read -r _ seconds _ longest _ rows _ _ <<<"$line"
      if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$seconds best_longest=$longest
      fi
    done
    printf '| %s | %s | %s | %s | %s | %s |\n' "$tags" "$devices" "$build" "$best" \
      "$(awk -v s="$best_longest" 'BEGIN { printf "%.0f", s * 1000 }')" "$rows"
  done
  stop_bench_device
done
