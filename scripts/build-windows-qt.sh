#!/usr/bin/env bash
# Builds Qt's base modules (Core, Gui, Widgets, Test and the Windows platform
# plugin) for 64-bit Windows with MinGW-w64, from Debian's own qt6-base source
# package and with Debian's Linux Qt tools (moc, rcc, uic) as host tools.
#
# The result goes to a cache outside the work tree, one folder per version and
# configure line:  ${XDG_CACHE_HOME:-~/.cache}/zorvan/qt6-mingw-<key>
# A second run with the same key does nothing. The build takes about half an
# hour on two cores, so ./test.sh never runs it; the mingw preset finds the
# folder (or the one named by ZORVAN_WINDOWS_QT) and builds the window with it.
#
#   build-windows-qt.sh          build, unless already built
#   build-windows-qt.sh --print  print the folder the build goes to, and stop
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
triplet=x86_64-w64-mingw32

# What the build needs, named before anything starts: without the MinGW-w64
# compilers CMake would fail deep inside Qt's configure.
missing=()
for tool in "$triplet-gcc-posix" "$triplet-g++-posix" "$triplet-windres" cmake ninja dpkg-source; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for host_tool in moc rcc uic; do
  [ -x "/usr/lib/qt6/libexec/$host_tool" ] || missing+=("/usr/lib/qt6/libexec/$host_tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-windows-qt.sh: missing ${missing[*]}" >&2
  echo "Install them with: scripts/install-deps.sh --tests" >&2
  exit 1
fi
# The source of the installed qt6-base-dev (such as qt6-base=6.4.2+dfsg-10),
# whose moc, rcc and uic are the host tools: a new version of it gives a new
# key, and so a Qt for Windows of its own.
qt_package=$("$here/installed-source.sh" qt6-base-dev)
jobs=${ZORVAN_QT_JOBS:-$(nproc)}

# Everything that decides what gets built; the cache key is made from it.
configure_options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$triplet-gcc-posix
  -DCMAKE_CXX_COMPILER=$triplet-g++-posix
  -DCMAKE_RC_COMPILER=$triplet-windres
  -DCMAKE_FIND_ROOT_PATH=/usr/$triplet
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # Modules the window does not use.
  -DFEATURE_dbus=OFF
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  # "no", not just the feature off: that would keep dynamic OpenGL, which
  # the Windows plugin cannot build without OpenGL.
  -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  # Debian's +dfsg source has no src/3rdparty/wintab, which tablet events need.
  -DFEATURE_tabletevent=OFF
  # Without Direct2D, the DirectWrite 3 font database is not compiled into
  # QtGui, yet the Windows plugin would still refer to it; the GDI font
  # database, Qt's default, is used instead.
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite3=OFF
)

key=$( { echo "$qt_package"; printf '%s\n' "${configure_options[@]}"; } | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zorvan
prefix=$cache/qt6-mingw-$key
if [ "${1:-}" = --print ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "Qt for Windows is already built in $prefix"
  exit 0
fi

work=$cache/qt6-mingw-$key.work
mkdir -p "$work"
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

echo "Getting Debian's source of $qt_package"
"$here/fetch-windows-sources.sh" "$work" "$qt_package"
source_dir=$("$here/fetch-windows-sources.sh" --folder "$work" "$qt_package")

log=$work/build.log
echo "Configuring Qt for Windows into $prefix (log: $log)"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" "${configure_options[@]}" >"$log" 2>&1 ||
  { tail -n 40 "$log" >&2; echo "Configuring Qt failed; the whole log is $log" >&2; exit 1; }

# Ninja's [done/total] lines become one progress line per 5 %.
echo "Building Qt with $jobs jobs; this takes about half an hour on two cores"
set +e
NINJA_STATUS='[%f/%t] ' ninja -C "$work/build" -j "$jobs" 2>&1 | tee -a "$log" | {
  shown=0
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
    step=$(( BASH_REMATCH[1] * 20 / BASH_REMATCH[2] ))
    if [ "$step" -gt "$shown" ]; then
      shown=$step
      echo "  $((step * 5)) % (${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps) after $(elapsed)"
    fi
  done
}
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  grep -B 2 -A 20 -m 1 '^FAILED' "$log" >&2 || tail -n 40 "$log" >&2
  echo "Building Qt failed after $(elapsed); the whole log is $log. Run this script again to go on." >&2
  exit 1
fi

echo "Installing Qt into $prefix"
rm -rf "$prefix"
cmake --install "$work/build" >>"$log" 2>&1
# Marked only once the install is whole, so a stopped run never leaves a
# folder that looks finished.
touch "$prefix/.complete"
rm -rf "$work"
echo "Qt for Windows is built in $prefix after $(elapsed) ($(du -sh "$prefix" | cut -f1))"
