#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it.
#   check_package.sh build BUILD_DIR PACKAGE_DIR   cpack -G DEB into PACKAGE_DIR, unpacked into PACKAGE_DIR/root
#   check_package.sh CHECK BUILD_DIR PACKAGE_DIR   one check of the package built there:
#     contents       the files a desktop user's system needs, where Debian puts them
#     lintian        Debian's package checker reports no error
#     desktop_entry  desktop-file-validate accepts the desktop entry; it opens JSON files
#     metainfo       appstreamcli validates the AppStream data without network
#     man_pages      man renders both pages
#     unpacked_cli   the unpacked zorvan-convert converts the bundled example
set -euo pipefail
check=$1 build_dir=$2 package_dir=$3
app_id=org.zorvan.ZorvanConvert
root=$package_dir/root

fail() { echo "FAIL: $*" >&2; exit 1; }

case $check in
build)
  rm -rf "$package_dir"
  mkdir -p "$package_dir"
  cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$package_dir" >"$package_dir/cpack.log" ||
    { cat "$package_dir/cpack.log" >&2; fail "cpack"; }
  deb=$(find "$package_dir" -maxdepth 1 -name '*.deb')
  [ -n "$deb" ] || fail "cpack made no .deb"
  dpkg-deb -x "$deb" "$root"
  echo "built $(basename "$deb")"
  ;;
contents)
  deb=$package_dir/zorvan-convert_${ZORVAN_VERSION}_amd64.deb
  [ -f "$deb" ] || fail "no $(basename "$deb")"
  expected=(
    usr/bin/ZorvanConvert usr/bin/zorvan-convert
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    usr/share/man/man1/zorvan-convert.1.gz usr/share/man/man1/ZorvanConvert.1.gz
    usr/share/doc/zorvan-convert/README.md usr/share/doc/zorvan-convert/copyright
    usr/share/doc/zorvan-convert/changelog.gz
  )
  for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" | grep -q "$size x $size" ||
      fail "the $size-pixel icon is not $size x $size"
  done
  for path in "${expected[@]}"; do
    [ -f "$root/$path" ] || fail "missing /$path"
  done
  for program in ZorvanConvert zorvan-convert; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libqt6widgets6 libsimdjson14 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
  done
  echo "contents and dependencies as expected: $depends"
  ;;
lintian)
  # Errors fail the check; warnings are printed for the record.
  out=$(lintian --tag-display-limit 0 "$package_dir"/*.deb 2>&1 | grep -v 'running with root privileges' || true)
  echo "${out:-lintian: no findings}"
  if grep -q '^E:' <<<"$out"; then fail "lintian reports errors"; fi
  ;;
desktop_entry)
  entry=$root/usr/share/applications/$app_id.desktop
  desktop-file-validate "$entry"
  grep -qx 'MimeType=application/json;' "$entry" || fail "the entry does not open JSON files"
  grep -qx 'Exec=ZorvanConvert %f' "$entry" || fail "the entry does not hand the file to the program"
  grep -qx "Icon=$app_id" "$entry" || fail "the entry's icon is not the installed one"
  echo "desktop entry valid"
  ;;
metainfo)
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
  ;;
man_pages)
  for page in zorvan-convert ZorvanConvert; do
    text=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1) || fail "man -l $page"
    grep -q "^NAME" <<<"$text" || fail "$page's page has no NAME section"
    grep -q "$page" <<<"$text" || fail "$page's page does not name it"
  done
  text=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/zorvan-convert.1.gz")
  for option in --ip --name --output --check --version; do
    grep -q -- "$option" <<<"$text" || fail "zorvan-convert's page lacks $option"
  done
  echo "both man pages render"
  ;;
unpacked_cli)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$ZORVAN_EXAMPLE" "$work/export.json"
  "$root/usr/bin/zorvan-convert" --version | grep -qx "zorvan-convert $ZORVAN_VERSION" || fail "--version"
  "$root/usr/bin/zorvan-convert" "$work/export.json" --ip 192.168.1.50 --name PLC-1 -o "$work/out.JSON"
  grep -q '"address": "192.168.1.50"' "$work/out.JSON" || fail "the import file lacks the IP address"
  grep -q '"name": "FlowRate"' "$work/out.JSON" || fail "the import file lacks the example's tags"
  head -c 1 "$work/out.JSON" | grep -q '\[' || fail "the import file is no list of devices"
  echo "the unpacked zorvan-convert converted the example"
  ;;
*)
  fail "unknown check $check"
  ;;
esac
