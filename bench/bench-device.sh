# shellcheck shell=bash disable=SC2154,SC2034
# The simulated device of the benchmark scripts, for them to source; they set
# work_dir and bin_dir.
#
# Starts zorvan-bench-modbus-device with the arguments given; sets port and
# blocks once it answers. stop_bench_device ends it and sets requests.
start_bench_device() {
  device_in=$work_dir/device-in device_out=$work_dir/device-out
  rm -f "$device_in" "$device_out"
  mkfifo "$device_in"
  "$bin_dir/zorvan-bench-modbus-device" "$@" <"$device_in" >"$device_out" &
  device_pid=$!
  exec {device_input}>"$device_in"  # the device serves until this is closed
  until [ -s "$device_out" ]; do
    kill -0 "$device_pid" 2>/dev/null || { echo "zorvan-bench-modbus-device failed" >&2; exit 1; }
    sleep 0.05
  done
  read -r port blocks <"$device_out"
}
stop_bench_device() {
  exec {device_input}>&-
  wait "$device_pid"
  requests=$(sed -n 2p "$device_out")
}
