#!/usr/bin/env bash
# Benchmarks zorvan-convert against the floor: loading the same export with
# simdjson's DOM parser and writing an output of the same size. For each
# variable count it prints best-of-3 wall time and peak memory of both, their
# ratios and, at the end, how the converter's time grows from 100,000 to
# 1,000,000 variables.
#
# Then the window: for each count, the time from pressing Convert until the
# memo shows the file's first lines and the event loop is free again, against
# the CLI's whole conversion of the same export in the same run; once on Qt's
# offscreen platform and once as a real window under Xvfb. Then the window's
# findings of each export against `zorvan-convert --check`. Last, the window's
# start-up under Xvfb: process start until the window is mapped.
#
# Usage: bench/run-bench.sh [BUILD_DIR]     (default: build, as `cmake --preset dev` makes it)
# ZORVAN_BENCH_COUNTS="1000 100000" overrides the variable counts for a quick run.
#
# Then, from 100,000 variables on, the window while a check is abandoned (a
# large export taken, then a small one a third of the way into its check,
# and the window closed as far into it) and while Enter on a finding shows
# its tag in the memo: the event loop's longest pause in each.
#
# Then it probes a simulated Modbus TCP device of 10,000 tags on 127.0.0.1
# (zorvan-bench-modbus-device), once with the tags in 250 blocks and once in
# 2,500, then 10 devices of 1,000 tags each, and prints the requests the
# devices received against the SCADA's requests per poll and the probe's
# wall time. Then 65,536 holding registers, without and with one missing
# register in each hundred: requests and time of a pass, and of the first
# and second pass of a repeated probe. Last, 10 devices of 1,000 tags
# of which 5 never answer: read side by side, a pass takes about two
# timeouts, not ten.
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
  echo "GNU time is missing at $gnu_time; run scripts/install-deps.sh --tests" >&2
  exit 1
fi

tools=(zorvan-convert zorvan-bench-generate zorvan-bench-floor zorvan-bench-modbus-device zorvan-bench-value-search
       zorvan-bench-window ZorvanConvert)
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
declare -A cli_best_of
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

# ---- The window ----------------------------------------------------------

have_xvfb=0
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && have_xvfb=1

# Runs zorvan-bench-window once on QT_QPA_PLATFORM=$1 ("offscreen" or "xcb",
# the latter under Xvfb); sets window_shown, window_filled, window_longest.
measure_window_once() {
  local platform=$1 export_path=$2 output_path=$3 line
  local run=(env QT_QPA_PLATFORM="$platform" "$bin_dir/zorvan-bench-window" "$export_path" "$output_path")
  if [ "$platform" = xcb ]; then
    run=("$repo_root/tests/with_xvfb.sh" "${run[@]}")
  fi
  if ! line=$("${run[@]}" 2>"$work_dir/stderr"); then
    echo "failed: ${run[*]}" >&2
    cat "$work_dir/stderr" >&2
    exit 1
  fi
  read -r _ window_shown _ window_filled _ window_longest _ <<<"$line"
}

# Best of $runs for the CLI and for the window on one platform.
cli_best() {
  local best="" export_path=$1 output_path=$2
  for ((run = 1; run <= runs; run++)); do
    measure_once "$bin_dir/zorvan-convert" "$export_path" --ip 192.168.1.50 --name PLC-1 -o "$output_path"
    best=$(minimum "${best:-$run_seconds}" "$run_seconds")
  done
  echo "$best"
}
window_best() {
  local platform=$1 export_path=$2 output_path=$3 shown="" filled="" longest=""
  for ((run = 1; run <= runs; run++)); do
    measure_window_once "$platform" "$export_path" "$output_path"
    shown=$(minimum "${shown:-$window_shown}" "$window_shown")
    filled=$(minimum "${filled:-$window_filled}" "$window_filled")
    longest=$(minimum "${longest:-$window_longest}" "$window_longest")
  done
  echo "$shown $filled $longest"
}

echo
echo "| Variables | CLI whole run (s) | Window shown, offscreen (s) | Ratio | Memo filled (s) | Longest pause (s) | Window shown, Xvfb (s) | Ratio | Memo filled, Xvfb (s) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for count in "${counts[@]}"; do
  export_path=$work_dir/export-$count.json
  output_path=$work_dir/devicescada-$count.JSON
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"
  target=""
  [ "$count" -ge 100000 ] && target=$ratio_target
  # The CLI and the window take turns so that both see the same machine.
  cli_seconds=$(cli_best "$export_path" "$output_path")
  read -r shown filled longest <<<"$(window_best offscreen "$export_path" "$output_path")"
  xvfb_shown="n/a" xvfb_filled="n/a" xvfb_ratio="n/a"
  if [ "$have_xvfb" = 1 ]; then
    read -r xvfb_shown xvfb_filled _ <<<"$(window_best xcb "$export_path" "$output_path")"
    cli_seconds=$(minimum "$cli_seconds" "$(cli_best "$export_path" "$output_path")")
    xvfb_ratio=$(ratio "$xvfb_shown" "$cli_seconds" "$target")
  fi
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$count" "$cli_seconds" \
    "$shown" "$(ratio "$shown" "$cli_seconds" "$target")" "$filled" "$longest" \
    "$xvfb_shown" "$xvfb_ratio" "$xvfb_filled"
  rm -f "$export_path" "$output_path"
done

echo
echo "Best of $runs runs each. Shown: from the press of Convert until the memo has painted the file's first"
echo "lines and the event loop has handled a timer after that paint. Filled: until the memo holds every line."
echo "Longest pause: the longest the event loop was busy while the memo filled."
echo "Target: window shown ≤ $ratio_target × the CLI's whole conversion at 100,000 and 1,000,000 variables."

# The window's findings: from taking an export (as a pick does) until its
# findings are listed, against `zorvan-convert --check` on the same file.
declare -A window_check_of
echo
echo "| Variables | Findings | CLI --check (s) | Window findings listed, offscreen (s) | Ratio | Longest pause (s) |"
echo "|---:|---:|---:|---:|---:|---:|"
for count in "${counts[@]}"; do
  export_path=$work_dir/export-$count.json
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"
  target=""
  [ "$count" -ge 100000 ] && target=$ratio_target
  check_best="" listed_best="" longest_best="" findings=""
  for ((run = 1; run <= runs; run++)); do
    # --check exits 1 when it finds errors; GNU time's run is judged by its output.
    "$gnu_time" -f '%e' -o "$work_dir/time" "$bin_dir/zorvan-convert" --check "$export_path" >/dev/null 2>&1 || true
    check_best=$(minimum "${check_best:-$(cat "$work_dir/time")}" "$(cat "$work_dir/time")")
    if ! line=$(QT_QPA_PLATFORM=offscreen "$bin_dir/zorvan-bench-window" --findings "$export_path" 2>"$work_dir/stderr"); then
      echo "failed: zorvan-bench-window --findings $export_path" >&2
      cat "$work_dir/stderr" >&2
      exit 1
    fi
    read -r _ listed _ longest _ findings <<<"$line"
    listed_best=$(minimum "${listed_best:-$listed}" "$listed")
    longest_best=$(minimum "${longest_best:-$longest}" "$longest")
  done
  window_check_of[$count]=$listed_best
  printf '| %s | %s | %s | %s | %s | %s |\n' "$count" "$findings" "$check_best" "$listed_best" \
    "$(ratio "$listed_best" "$check_best" "$target")" "$longest_best"
  rm -f "$export_path"
done
echo
echo "Best of $runs runs each. Listed: the findings are in the list under their tab and the event loop has"
echo "turned once more. Longest pause: the longest the event loop was kept busy meanwhile (looked at every 5 ms)."
echo "Target: listed ≤ $ratio_target × the CLI's --check at 100,000 and 1,000,000 variables."

# The window's Read device on an export: the export is loaded and converted
# off the window's thread, which must answer meanwhile.
echo
echo "| Variables | Rows shown (s) | Longest pause (s) | Target |"
echo "|---:|---:|---:|---|"
for count in "${counts[@]}"; do
  [ "$count" -ge 100000 ] || continue
  export_path=$work_dir/export-$count.json
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"
  started_best="" longest_best=""
  for ((run = 1; run <= runs; run++)); do
    if ! line=$(QT_QPA_PLATFORM=offscreen "$bin_dir/zorvan-bench-window" --read-start "$export_path" 2>"$work_dir/stderr"); then
      echo "failed: zorvan-bench-window --read-start $export_path" >&2
      cat "$work_dir/stderr" >&2
      exit 1
    fi
    read -r _ started _ longest _ _ <<<"$line"
    started_best=$(minimum "${started_best:-$started}" "$started")
    longest_best=$(minimum "${longest_best:-$longest}" "$longest")
  done
  verdict=ok
  awk -v a="$longest_best" 'BEGIN { exit !(a > 0.1) }' && verdict="over 0.1 s"
  printf '| %s | %s | %s | %s |\n' "$count" "$started_best" "$longest_best" "$verdict"
  rm -f "$export_path"
done
echo
echo "Best of $runs runs each. Rows shown: from the press of Read device until every tag has its row."
echo "Longest pause: the longest the event loop was kept busy meanwhile (looked at every 5 ms); target ≤ 0.1 s."

# Abandoning a check and Enter on a finding, from 100,000 variables on.
pause_target=0.1
# Runs zorvan-bench-window with the arguments given on the offscreen
# platform; prints its line, or stops the script when it fails.
window_line() {
  local line
  if ! line=$(QT_QPA_PLATFORM=offscreen "$bin_dir/zorvan-bench-window" "$@" 2>"$work_dir/stderr"); then
    echo "failed: zorvan-bench-window $*" >&2
    cat "$work_dir/stderr" >&2
    exit 1
  fi
  echo "$line"
}
# A pause within the target, as "0.003 (≤ 0.1 met)".
pause() { awk -v p="$1" -v t="$pause_target" 'BEGIN { printf "%s (≤ %s %s)\n", p, t, (p <= t + 0 ? "met" : "MISSED") }'; }
small_path=$work_dir/small.json
printf '%s\n' '{"modbusSlave": "1", "variables": [{"variable": "A", "dataType": "uint16", "modbusAddress": "n/a", "modbusRegType": "holding_register"}]}' >"$small_path"
echo
echo "| Variables | Small export listed after the large one's check, abandoned (s) | Longest pause (s) | Window closed during the check (s) | Enter on the last finding: longest pause (s) |"
echo "|---:|---:|---:|---:|---:|"
for count in "${counts[@]}"; do
  [ "$count" -ge 100000 ] && [ -n "${window_check_of[$count]:-}" ] || continue
  export_path=$work_dir/export-$count.json
  output_path=$work_dir/devicescada-$count.JSON
  "$bin_dir/zorvan-bench-generate" "$count" "$export_path"
  # A third of the way into the window's own check of this export.
  delay_ms=$(awk -v s="${window_check_of[$count]}" 'BEGIN { printf "%d", s * 1000 / 3 }')
  listed_best="" abandon_longest="" closed_best="" enter_longest=""
  for ((run = 1; run <= runs; run++)); do
    read -r _ listed _ longest _ _ <<<"$(window_line --abandon "$export_path" "$small_path" "$delay_ms")"
    listed_best=$(minimum "${listed_best:-$listed}" "$listed")
    abandon_longest=$(minimum "${abandon_longest:-$longest}" "$longest")
    read -r _ closed <<<"$(window_line --close "$export_path" "$delay_ms")"
    closed_best=$(minimum "${closed_best:-$closed}" "$closed")
    read -r _ longest _ <<<"$(window_line --enter "$export_path" "$output_path")"
    enter_longest=$(minimum "${enter_longest:-$longest}" "$longest")
  done
  printf '| %s | %s | %s | %s | %s |\n' "$count" "$listed_best" "$(pause "$abandon_longest")" "$closed_best" \
    "$(pause "$enter_longest")"
  rm -f "$export_path" "$output_path"
done
echo
echo "Best of $runs runs each, offscreen, the small export taken and the window closed a third of the way into"
echo "the large export's check (as long as its findings took above). Enter: on the finding of the last variable"
echo "that makes a tag, once the memo holds the whole file. Target: every longest pause ≤ $pause_target s."

# Start-up: from starting ZorvanConvert until X reports its window viewable.
# A run whose program ends or does not show its window within 20 s counts as failed.
if [ "$have_xvfb" = 1 ]; then
  startup=$("$repo_root/tests/with_xvfb.sh" bash -c '
    best=""
    for run in 1 2 3; do
      start=$(date +%s%N)
      QT_QPA_PLATFORM=xcb "$1" 2>"$2" &
      pid=$!
      shown=0
      while kill -0 "$pid" 2>/dev/null && [ $(( $(date +%s%N) - start )) -lt 20000000000 ]; do
        if xwininfo -name "Convert Zorvan Export to Zorvan SCADA" 2>/dev/null | grep -q "IsViewable"; then
          shown=1
          break
        fi
        sleep 0.005
      done
      now=$(date +%s%N)
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      [ "$shown" = 1 ] || { echo "start-up run $run: the window was not shown:" >&2; cat "$2" >&2; continue; }
      ms=$(( (now - start) / 1000000 ))
      if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "${best:-failed}"' _ "$bin_dir/ZorvanConvert" "$work_dir/startup-stderr")
  if [ "$startup" = failed ]; then
    echo "Window start-up under Xvfb: failed (the window was never shown)"
  else
    echo "Window start-up under Xvfb, process start until the window is mapped (best of 3): $(awk -v m="$startup" 'BEGIN { printf "%.3f", m / 1000 }') s"
  fi
else
  echo "Window start-up: n/a (Xvfb or xwininfo missing)"
fi

# ---- Probe: requests and time grow with the blocks, not the tags ----

# start_bench_device and stop_bench_device, on the build's own device.
# shellcheck source=bench/bench-device.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench-device.sh"
# The requests per poll of every device of an import file, as --check counts them.
scada_requests_of() {
  "$bin_dir/zorvan-convert" --check "$1" 2>/dev/null |
    sed -n 's/.*the SCADA reads this device in \([0-9]*\) requests\{0,1\} per poll.*/\1/p' |
    awk '{ n += $1 } END { print n + 0 }'
}

probe_tags=10000
window_rows=()
echo
echo "| Tags | Devices | Blocks | SCADA's requests per poll | Requests | Failed tags | Probe time (s) | Requests = the SCADA's |"
echo "|---:|---:|---:|---:|---:|---:|---:|---|"
for setup in "40 1" "4 1" "40 10"; do
  read -r per_block devices <<<"$setup"
  import_path=$work_dir/probe-$per_block-$devices.json
  start_bench_device "$probe_tags" "$per_block" "$import_path" "$devices"
  scada_requests=$(scada_requests_of "$import_path")
  best_seconds=""
  for ((run = 1; run <= runs; run++)); do
    # One device is probed at the --ip given; several at the addresses in the file.
    ip_option=()
    [ "$devices" -eq 1 ] && ip_option=(--ip "127.0.0.1:$port")
    measure_once "$bin_dir/zorvan-convert" --probe "$import_path" "${ip_option[@]}"
    best_seconds=$(minimum "${best_seconds:-$run_seconds}" "$run_seconds")
  done
  probes=$runs
  # The window's Read device on the same file, while the device still serves.
  if [ -x "$bin_dir/zorvan-bench-window" ] && [ "$per_block" -eq 40 ]; then
    probes=$((probes + runs))  # the device counts the window's requests too
    read_best="" read_longest=""
    for ((run = 1; run <= runs; run++)); do
      if ! line=$(QT_QPA_PLATFORM=offscreen "$bin_dir/zorvan-bench-window" --read "$import_path" 2>"$work_dir/stderr"); then
        echo "failed: zorvan-bench-window --read $import_path" >&2
        cat "$work_dir/stderr" >&2
        exit 1
      fi
      read -r _ read_seconds _ longest _ _ _ _ <<<"$line"
      if [ -z "$read_best" ] || awk -v a="$read_seconds" -v b="$read_best" 'BEGIN { exit !(a < b) }'; then
        read_best=$read_seconds read_longest=$longest
      fi
    done
    window_rows+=("$(printf '| %s | %s | %s | %s | %s | %s |' "$probe_tags" "$devices" "$best_seconds" "$read_best" \
      "$(ratio "$read_best" "$best_seconds" "$ratio_target")" "$read_longest")")
  fi
  stop_bench_device
  requests_per_probe=$((requests / probes))
  failed=0  # measure_once stops the script when any tag failed
  verdict=$([ "$requests_per_probe" -eq "$scada_requests" ] && echo met || echo MISSED)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$probe_tags" "$devices" "$blocks" "$scada_requests" \
    "$requests_per_probe" "$failed" "$best_seconds" "$verdict"
done
echo
echo "Best of $runs probes each against a device on 127.0.0.1; requests counted by the device, per probe; the"
echo "SCADA's requests per poll as \`zorvan-convert --check\` counts them. Target: a pass sends exactly those."
if [ ${#window_rows[@]} -gt 0 ]; then
  echo
  echo "| Tags | Devices | CLI --probe (s) | Window Read device, offscreen (s) | Ratio | Longest pause (s) |"
  echo "|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${window_rows[@]}"
  echo
  echo "Read device: from the press until every row has its reading and the read has ended; longest pause: the"
  echo "longest the event loop was kept busy meanwhile. Target: ratio ≤ 1.5."
fi

# ---- Probe: silent devices hold none of the others ----
# Each silent device ends after two timeouts (two requests without an
# answer); read side by side, the five of them end together.
silent_devices=5 silent_timeout_ms=1000
import_path=$work_dir/probe-silent.json
start_bench_device "$probe_tags" 40 "$import_path" 10 "$silent_devices"
silent_best=""
for ((run = 1; run <= runs; run++)); do
  # The silent devices' tags fail, so the probe exits 1: judged by its counts line.
  "$gnu_time" -f '%e' -o "$work_dir/time" "$bin_dir/zorvan-convert" --probe "$import_path" \
    --timeout "$silent_timeout_ms" >/dev/null 2>"$work_dir/stderr" || true
  if [ "$(tail -n 1 "$work_dir/stderr")" != "5000 tags read, 5000 failed" ]; then
    echo "unexpected probe of silent devices:" >&2
    cat "$work_dir/stderr" >&2
    exit 1
  fi
  # GNU time says "Command exited with non-zero status 1" before the time.
  seconds=$(tail -n 1 "$work_dir/time")
  silent_best=$(minimum "${silent_best:-$seconds}" "$seconds")
done
stop_bench_device
timeout_seconds=$(awk -v m="$silent_timeout_ms" 'BEGIN { printf "%.1f", m / 1000 }')
echo
echo "| Tags | Devices | Silent devices | Timeout (s) | Requests | Failed tags | Probe time (s) | Timeouts |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '| %s | 10 | %s | %s | %s | 5000 | %s | %s |\n' "$probe_tags" "$silent_devices" "$timeout_seconds" \
  "$((requests / runs))" "$silent_best" "$(ratio "$silent_best" "$timeout_seconds" 2.5)"
echo
echo "Best of $runs probes; requests counted by the devices, per probe. Timeouts: the probe's time in timeouts;"
echo "each silent device ends after two, and read one after the other the five would take ten. Target ≤ 2.5."

# ---- Probe: the SCADA's requests, and the search only after a failure ----
# 65,536 UInt16 holding registers: the SCADA reads them in 656 requests of up
# to 100. Then the same device lacking one register in each hundred: the
# first pass adds the search of each failed group, a later pass (--repeat)
# only the SCADA's requests again. Each pass's requests are counted from
# --verbose, which names each request; its time from the pass headers of a
# run without --verbose.
holding_tags=65536
# Prints the seconds of passes 1 and 2 of a --repeat 0 probe of $1 at port $2,
# from the pass headers, which --json writes on standard error as each pass
# starts.
time_two_passes() {
  local stamps=$work_dir/stamps pid_file=$work_dir/probe.pid
  : >"$stamps"
  { "$bin_dir/zorvan-convert" --probe "$1" --ip "127.0.0.1:$2" --repeat 0 --json 2>&1 >/dev/null &
    echo $! >"$pid_file"
    wait || true; } |
    grep --line-buffered '^-- pass' | while read -r _; do
      date +%s.%N >>"$stamps"
      if [ "$(wc -l <"$stamps")" -ge 3 ]; then kill -INT "$(cat "$pid_file")" 2>/dev/null || true; fi
    done
  awk 'NR == 1 { a = $1 } NR == 2 { b = $1 } NR == 3 { c = $1 } END { printf "%.3f %.3f", b - a, c - b }' "$stamps"
}
# Prints the requests of passes 1 and 2 of a --repeat 0 probe of $1 at port $2.
count_two_passes() {
  local log=$work_dir/verbose pid
  "$bin_dir/zorvan-convert" --probe "$1" --ip "127.0.0.1:$2" --repeat 0 --json --verbose >/dev/null 2>"$log" &
  pid=$!
  until grep -q '^-- pass 3' "$log"; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" || true
  awk '/^-- pass 3/ { exit } /^-- pass / { pass = $3; next } / the SCADA.s request | search request / { n[pass]++ }
       END { printf "%d %d", n[1], n[2] }' "$log"
}
holding_rows=()
for gaps in "" --gaps; do
  import_path=$work_dir/probe-holding$gaps.json
  start_bench_device --holding "$holding_tags" "$import_path" ${gaps:+"$gaps"}
  missing=$blocks
  scada_requests=$(scada_requests_of "$import_path")
  best_seconds=""
  for ((run = 1; run <= runs; run++)); do
    "$gnu_time" -f '%e' -o "$work_dir/time" "$bin_dir/zorvan-convert" --probe "$import_path" \
      --ip "127.0.0.1:$port" >/dev/null 2>"$work_dir/stderr" || true
    best_seconds=$(minimum "${best_seconds:-$(tail -n 1 "$work_dir/time")}" "$(tail -n 1 "$work_dir/time")")
  done
  counts_line=$(tail -n 1 "$work_dir/stderr")
  read -r first_requests second_requests <<<"$(count_two_passes "$import_path" "$port")"
  read -r first_seconds second_seconds <<<"$(time_two_passes "$import_path" "$port")"
  stop_bench_device
  holding_rows+=("$(printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |' "$holding_tags" "$missing" \
    "$scada_requests" "$counts_line" "$best_seconds" "$first_requests" "$first_seconds" "$second_requests" \
    "$second_seconds")")
done
echo
echo "| Tags | Missing registers | SCADA's requests per poll | Counts | One pass (s) | Pass 1 requests | Pass 1 (s) | Pass 2 requests | Pass 2 (s) |"
echo "|---:|---:|---:|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${holding_rows[@]}"
echo
echo "UInt16 holding registers 400001-465536 on a device on 127.0.0.1. One pass: best of $runs probes without"
echo "--repeat; passes 1 and 2 of one --repeat 0 probe (requests from --verbose, times from the pass headers of"
echo "another run). Target: without gaps a pass sends the SCADA's requests alone; with them, only pass 1 searches."

# The "it should read ..." search on the words read around one tag.
echo
"$bin_dir/zorvan-bench-value-search"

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
