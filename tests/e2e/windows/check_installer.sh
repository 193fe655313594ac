#!/usr/bin/env bash
# The Windows setup program as a user gets it, under Wine in a scratch prefix.
#   check_installer.sh STEP BUILD_DIR WORK_DIR
#     build      cpack -G NSIS into WORK_DIR, installed silently (/S, /D=) into
#                a new Wine prefix under WORK_DIR, then once more into another
#                folder, which takes the place of the first
#     contents   the installed folder holds the programs, Qt and its plugins,
#                and every DLL they load is there or part of Windows; the
#                Start menu has the window and Windows knows the uninstaller
#     window     the installed window starts and shows its main window on Xvfb
#     cli        the installed zorvan-convert.exe converts the bundled example
#                to the expected bytes
#     uninstall  the uninstaller, run silently, takes away all it installed
# ZORVAN_VERSION, ZORVAN_EXAMPLE and ZORVAN_EXPECTED (the example's expected
# import file) come from the environment.
set -euo pipefail
step=$1 build_dir=$2 work=$3

export ZORVAN_WINE_PREFIX=$work/wine
run() { "$build_dir/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

install_dir='C:\ZorvanConvert-test'
installed=$ZORVAN_WINE_PREFIX/drive_c/ZorvanConvert-test
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZorvanConvert'
start_menu() { find "$ZORVAN_WINE_PREFIX/drive_c" -path '*Start Menu/Programs/ZorvanConvert*' 2>/dev/null; }

first_dir='C:\ZorvanConvert-first'
first=$ZORVAN_WINE_PREFIX/drive_c/ZorvanConvert-first

case $step in
build)
  run --stop  # the server of an earlier run's prefix, before the prefix goes
  rm -rf "$work"
  mkdir -p "$work"
  cpack --config "$build_dir/CPackConfig.cmake" -G NSIS -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G NSIS"; }
  setup=$work/ZorvanConvert-$ZORVAN_VERSION-win64-setup.exe
  [ -f "$setup" ] || fail "cpack made no $(basename "$setup"): $(ls "$work")"
  # /D= must come last and unquoted, as NSIS has it.
  run "$setup" /S "/D=$first_dir" || fail "the silent install failed with $?"
  [ -f "$first/ZorvanConvert.exe" ] || fail "nothing installed in $first_dir"
  # Once more, into another folder: the old copy is uninstalled first,
  # without a question, and leaves neither its folder nor its entry.
  run "$setup" /S "/D=$install_dir" || fail "installing over the installed copy failed with $?"
  [ -f "$installed/ZorvanConvert.exe" ] || fail "installing over the installed copy left no program"
  [ ! -e "$first" ] || fail "the first copy's folder is left: $(cd "$first" && find . -mindepth 1 | head)"
  entries=$(run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
            grep -c 'DisplayName.*ZorvanConvert' || true)
  [ "$entries" -eq 1 ] || fail "Windows lists $entries uninstall entries of ZorvanConvert, not one"
  uninstaller=$(run reg query "$uninstall_key" /v UninstallString | tr -d '\r')
  [[ $uninstaller == *'ZorvanConvert-test\Uninstall.exe'* ]] || fail "the uninstall entry is the old copy's: $uninstaller"
  echo "installed $(basename "$setup") ($(du -h "$setup" | cut -f1)) into $first_dir, then into $install_dir"
  ;;
contents)
  for path in ZorvanConvert.exe zorvan-convert.exe README.md Uninstall.exe \
              Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
              platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll; do
    [ -f "$installed/$path" ] || fail "missing $path"
  done
  [ ! -e "$installed/platforms/qoffscreen.dll" ] || fail "the tests' offscreen plugin was installed"
  # Each DLL that an installed program or plugin imports is installed beside
  # the programs or is one of Windows' own: in system32, or an API set
  # (api-ms-win-…), which the loader maps to a system DLL.
  system32=$ZORVAN_WINE_PREFIX/drive_c/windows/system32
  while read -r dll; do
    [[ ${dll,,} == api-ms-win-* || ${dll,,} == ext-ms-win-* ]] && continue
    [ -f "$installed/$dll" ] || [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
      fail "$dll is imported but neither installed nor part of Windows"
  done < <(find "$installed" -iname '*.exe' -o -iname '*.dll' | xargs -d '\n' x86_64-w64-mingw32-objdump -p |
           sed -n 's/^\s*DLL Name: //p' | sort -fu)
  shortcut=$(start_menu | grep '/ZorvanConvert\.lnk$' || true)
  [ -n "$shortcut" ] || fail "no ZorvanConvert shortcut in the Start menu"
  grep -aq 'ZorvanConvert-test' "$shortcut" || fail "the shortcut does not lead to the installed folder"
  icon=$(run reg query "$uninstall_key" /v DisplayIcon | tr -d '\r') || fail "Windows has no uninstall entry"
  [[ $icon == *'ZorvanConvert.exe'* ]] || fail "the uninstall entry's icon is not the program's: $icon"
  echo "installed as expected; Start menu: ${shortcut#"$ZORVAN_WINE_PREFIX/"}"
  ;;
window)
  command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/install-deps.sh --tests installs xvfb)"
  # The window's title among the X server's windows proves that Qt, its
  # platform plugin and the program all loaded. The prefix's Wine server is
  # left as it is: the other steps use the prefix at the same time.
  "$(dirname "$0")/../../with_xvfb.sh" --screen 1280x1024x24 bash -c '
    "$1" "$2\\ZorvanConvert.exe" &
    for _ in $(seq 60); do
      if xwininfo -root -tree | grep -q "Convert Zorvan Export to Zorvan SCADA"; then
        echo "the installed window is shown"; kill $!; exit 0
      fi
      kill -0 $! 2>/dev/null || { wait $!; echo "the installed window exited with $?" >&2; exit 1; }
      sleep 1
    done
    echo "the installed window did not appear within a minute" >&2; kill $!; exit 1' _ "$build_dir/wine-run.sh" "$install_dir"
  ;;
cli)
  mkdir -p "$ZORVAN_WINE_PREFIX/drive_c/work"
  cp "$ZORVAN_EXAMPLE" "$ZORVAN_WINE_PREFIX/drive_c/work/export.json"
  run "$install_dir\\zorvan-convert.exe" --version | tr -d '\r' | grep -qx "zorvan-convert $ZORVAN_VERSION" ||
    fail "--version"
  run "$install_dir\\zorvan-convert.exe" 'C:\work\export.json' --ip 192.168.1.50 --name PLC-1 -o 'C:\work\out.JSON'
  # The ids are new on every run; everything else is exact.
  same_but_ids() { sed -E 's/([dt])_[0-9a-f]{8}-[0-9a-f]{8}/\1_ID/g' "$1"; }
  cmp <(same_but_ids "$ZORVAN_EXPECTED") <(same_but_ids "$ZORVAN_WINE_PREFIX/drive_c/work/out.JSON") ||
    fail "the installed program's import file differs from the expected one"
  echo "the installed zorvan-convert.exe wrote the expected import file"
  ;;
uninstall)
  [ -f "$installed/Uninstall.exe" ] || fail "no uninstaller in $install_dir"
  # The uninstaller copies itself away and runs from there, so the folder
  # goes a moment after it returns.
  run "$install_dir\\Uninstall.exe" /S
  for _ in $(seq 60); do
    [ -e "$installed" ] || break
    sleep 1
  done
  [ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . -mindepth 1 | head)"
  [ -z "$(start_menu)" ] || fail "the Start menu still has $(start_menu)"
  ! run reg query "$uninstall_key" >/dev/null 2>&1 || fail "Windows still lists the uninstaller"
  echo "the uninstaller took away the folder, the shortcuts and the uninstall entry"
  run --stop
  ;;
*)
  fail "unknown step $step"
  ;;
esac
