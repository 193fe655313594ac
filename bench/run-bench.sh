#!/usr/bin/env bash
# Benchmarks zorvan-convert against the floor: loading the same export with
# simdjson's DOM parser and writing an output of the same size. For each
# variable count it prints best-of-3 wall time and peak memory of both, their
# ratios and, at the end, how the converter's time grows from 100,000 to
# 1,000,000 variables.
#
# Usage: bench/run-bench.sh [BUILD_DIR]     (default: build, as `cmake --preset dev` makes it)
# ZORVAN_BENCH_COUNTS="1000 100000" overrides the variable counts for a quick run.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath -m "${1:-$repo_root/build}")
bin_dir=$build_dir/bin
read -r -a counts <<<"${ZORVAN_BENCH_COUNTS:-1000 100000 1000000}"
runs=3
ratio_target=1.5
growth_target=12

gnu_time=/usr/bin/time
if [ ! -x "$gnu_time" ]; then
  echo "GNU time is missing at $gnu_time; run scripts/install-deps.sh" >&2
  exit 1
fi

tools=(zorvan-convert zorvan-bench-generate zorvan-bench-floor)
for tool in "${tools[@]}"; do
  if [ ! -x "$bin_dir/$tool" ]; then
    cmake --build "$build_dir" --target "${tools[@]}"
    break
  fi
done

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/zorvan-bench.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

# Runs a command once under GNU time; sets run_seconds and run_peak_kib.
# Only the command itself is measured; its stdout is discarded and its
# stderr shown when it fails.
measure_once() {
  if ! "$gnu_time" -f '%e %M' -o "$work_dir/time" "$@" >/dev/null 2>"$work_dir/stderr"; then
    echo "failed: $*" >&2
    cat "$work_dir/stderr" >&2
    exit 1
  fi
  read -r run_seconds run_peak_kib <"$work_dir/time"
}

# Keeps the smaller of two decimal numbers.
minimum() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

# Prints numerator/denominator to three decimals, or "n/a" when the denominator
# is zero; with a target as third argument it adds the verdict, judged on the
# unrounded ratio, e.g. "1.120 (≤ 1.5 met)".
ratio() {
  awk -v n="$1" -v d="$2" -v t="${3:-}" 'BEGIN {
    if (d + 0 == 0) { print "n/a"; exit }
    printf "%.3f", n / d
    if (t != "") printf " (≤ %s %s)", t, (n / d <= t + 0 ? "met" : "MISSED")
    print ""
  }'
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
mb_of_file() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1000000 }'; }

echo "| Variables | Export (MB) | Output (MB) | Converter time (s) | Converter peak (MiB) | Floor time (s) | Floor peak (MiB) | Time ratio | Memory ratio |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"

declare -A converter_time_of
for count in "${counts[@]}"; do
  export_path=$work_dir/export-$count.json
  output_path=$work_dir/devicescada-$count.JSON
  floor_output_path=$work_dir/floor-$count.out
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"

  convert=("$bin_dir/zorvan-convert" "$export_path" --ip 192.168.1.50 --name PLC-1 -o "$output_path")
  # A first conversion tells the floor how many bytes to write.
  measure_once "${convert[@]}"
  convert_seconds=$run_seconds convert_peak=$run_peak_kib
  output_bytes=$(stat -c %s "$output_path")
  floor=("$bin_dir/zorvan-bench-floor" "$export_path" "$output_bytes" "$floor_output_path")
  measure_once "${floor[@]}"
  floor_seconds=$run_seconds floor_peak=$run_peak_kib

  for ((run = 2; run <= runs; run++)); do
    measure_once "${convert[@]}"
    convert_seconds=$(minimum "$convert_seconds" "$run_seconds")
    convert_peak=$(minimum "$convert_peak" "$run_peak_kib")
    measure_once "${floor[@]}"
    floor_seconds=$(minimum "$floor_seconds" "$run_seconds")
    floor_peak=$(minimum "$floor_peak" "$run_peak_kib")
  done
  converter_time_of[$count]=$convert_seconds

  # The ratio targets hold from 100,000 variables on; smaller runs are shown for scale.
  target=""
  [ "$count" -ge 100000 ] && target=$ratio_target
  time_ratio=$(ratio "$convert_seconds" "$floor_seconds" "$target")
  memory_ratio=$(ratio "$convert_peak" "$floor_peak" "$target")
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$count" \
    "$(mb_of_file "$export_path")" "$(mb_of_file "$output_path")" \
    "$convert_seconds" "$(mib "$convert_peak")" "$floor_seconds" "$(mib "$floor_peak")" \
    "$time_ratio" "$memory_ratio"
  rm -f "$export_path" "$output_path" "$floor_output_path"
done

echo
echo "Best of $runs runs each; wall time and peak resident memory from GNU time."
echo "Targets: time and memory ratio ≤ $ratio_target at 100,000 and 1,000,000 variables; growth ≤ $growth_target."
if [ -n "${converter_time_of[100000]:-}" ] && [ -n "${converter_time_of[1000000]:-}" ]; then
  growth=$(ratio "${converter_time_of[1000000]}" "${converter_time_of[100000]}" "$growth_target")
  echo "Converter growth time(1,000,000)/time(100,000): $growth"
fi

# The Windows build of the converter under Wine against this build, on the
# same 100,000-variable export, when the mingw preset's build is there
# (ZORVAN_BENCH_MINGW_DIR, default build-mingw). Wine's own start-up is part
# of each run; a warm-up run first makes the prefix and starts its server.
mingw_dir=$(realpath -m "${ZORVAN_BENCH_MINGW_DIR:-$repo_root/build-mingw}")
windows_convert=$mingw_dir/bin/zorvan-convert.exe
if [ -x "$mingw_dir/wine-run.sh" ] && [ -f "$windows_convert" ]; then
  count=100000
  export_path=$work_dir/export-windows.json
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"
  linux=("$bin_dir/zorvan-convert" "$export_path" --ip 192.168.1.50 --name PLC-1 -o "$work_dir/linux.JSON")
  windows=("$mingw_dir/wine-run.sh" "$windows_convert" "$export_path" --ip 192.168.1.50 --name PLC-1
           -o "$work_dir/windows.JSON")
  measure_once "${windows[@]}"
  linux_seconds="" windows_seconds=""
  for ((run = 1; run <= runs; run++)); do
    measure_once "${linux[@]}"
    linux_seconds=$(minimum "${linux_seconds:-$run_seconds}" "$run_seconds")
    measure_once "${windows[@]}"
    windows_seconds=$(minimum "${windows_seconds:-$run_seconds}" "$run_seconds")
  done
  echo
  echo "| Build | Variables | Linux build time (s) | zorvan-convert.exe under Wine time (s) | Ratio |"
  echo "|---|---:|---:|---:|---:|"
  printf '| Windows (MinGW-w64) under Wine | %s | %s | %s | %s |\n' "$count" "$linux_seconds" "$windows_seconds" \
    "$(ratio "$windows_seconds" "$linux_seconds")"
  echo "Best of $runs runs each. The ratio is information, not a target; far above 2 would point at a slow Windows path."
else
  echo
  echo "No Windows build at $mingw_dir (cmake --preset mingw): its row is left out."
fi
