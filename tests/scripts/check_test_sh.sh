#!/usr/bin/env bash
# ./test.sh's choice of stages, run on a copy of it whose tools (cmake,
# ctest, clang++-14, the scripts it calls, the Wine wrapper) only write down
# how they were called: each case's stages run in their fixed order and no
# others, an unknown stage stops it with its usage before anything is
# installed or built, and the Wine servers are stopped after the mingw stage
# also when its tests fail.
#   check_test_sh.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

copy=$work/repo stubs=$work/bin log=$work/calls
mkdir -p "$copy/scripts" "$copy/fuzz" "$copy/build-mingw" "$stubs"
cp "$source_dir/test.sh" "$copy/"
# Each stub logs its name and arguments; ctest fails when ZORVAN_FAIL_CTEST
# names its preset.
for stub in "$stubs/cmake" "$stubs/ctest" "$stubs/clang++-14" "$copy/scripts/install-deps.sh" \
            "$copy/scripts/check-run-sh.sh" "$copy/scripts/build-windows-qt.sh" "$copy/fuzz/run-fuzz.sh" \
            "$copy/build-mingw/wine-run.sh"; do
  cat >"$stub" <<'STUB'
#!/usr/bin/env bash
echo "$(basename "$0") $*" >>"$ZORVAN_CALLS"
[ "$(basename "$0")" = build-windows-qt.sh ] && echo /nonexistent
[ "$(basename "$0")" = ctest ] && [ "$2" = "${ZORVAN_FAIL_CTEST:-}" ] && exit 1
exit 0
STUB
  chmod +x "$stub"
done

# Runs the copy with ARGS; sets status, out (stdout and stderr) and stages
# (the presets and steps that ran, in order, one line each).
run() {
  : >"$log"
  status=0
  out=$(PATH=$stubs:$PATH ZORVAN_CALLS=$log "$copy/test.sh" "$@" 2>&1) || status=$?
  stages=$(sed -nE -e 's/^cmake --preset (.*)/\1/p' -e 's/^(check-run-sh|run-fuzz)\.sh.*/\1/p' \
                   -e 's/^wine-run\.sh --stop-all/wine-stop/p' "$log" | paste -sd' ')
}

# ARGS | exit status | stages that run, in order
while IFS='|' read -r args expected_status expected_stages; do
  read -r -a argv <<<"$args"
  run "${argv[@]}"
  [ "$status" = "$expected_status" ] || fail "./test.sh $args: exit status $status, not $expected_status: $out"
  [ "$stages" = "$expected_stages" ] || fail "./test.sh $args ran '$stages', not '$expected_stages'"
  if [ "$expected_status" = 2 ]; then
    [ ! -s "$log" ] || fail "./test.sh $args ran $(head -n 1 "$log") before it stopped"
    [[ $out == *"usage: "*"dev asan fuzz mingw"* ]] || fail "./test.sh $args printed no usage: $out"
  else
    grep -qx 'install-deps.sh --tests' "$log" || fail "./test.sh $args did not install the tests' packages"
  fi
done <<'CASES'
|0|dev check-run-sh asan fuzz run-fuzz mingw wine-stop
dev|0|dev check-run-sh
asan|0|asan
fuzz|0|fuzz run-fuzz
mingw|0|mingw wine-stop
mingw dev|0|dev check-run-sh mingw wine-stop
dev dev|0|dev check-run-sh
nosuchstage|2|
dev nosuchstage|2|
CASES

# The Wine servers stop also when the mingw stage's tests fail, and the
# failure is the script's.
ZORVAN_FAIL_CTEST=mingw run mingw
[ "$status" != 0 ] || fail "./test.sh mingw passed though ctest failed"
[ "$stages" = "mingw wine-stop" ] || fail "./test.sh mingw with failing tests ran '$stages'"
# A failing stage ends the run: the stages after it do not start.
ZORVAN_FAIL_CTEST=dev run dev asan
if [ "$status" = 0 ] || [ "$stages" != dev ]; then
  fail "./test.sh dev asan with failing dev tests: status $status, ran '$stages'"
fi

run --help
if [ "$status" != 0 ] || [[ $out != *"usage: "* ]] || [ -s "$log" ]; then
  fail "./test.sh --help: status $status, $out"
fi
echo "test.sh runs the stages asked for, stops on an unknown one with its usage, and stops Wine after mingw"
