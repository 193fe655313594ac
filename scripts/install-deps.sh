#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with.
# Only what is missing is installed; the package index is refreshed only then.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsimdjson-dev libcli11-dev libmodbus-dev
  googletest libgtest-dev libgmock-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-utils
  # The window's tests through the accessibility tree: Debian's AT-SPI for
  # Python, the accessibility bus and registry, and a D-Bus session (with
  # dbus-send) to run them in.
  python3-pyatspi at-spi2-core dbus-daemon dbus-bin
  librsvg2-bin icoutils fonts-dejavu-core
  python3
  g++-mingw-w64-x86-64-posix wine64  # the Windows build and its tests under Wine
  fonts-wine  # Wine's Tahoma and other Windows faces, for the window under Wine
  nsis  # makensis: cpack -G NSIS makes the Windows setup program
  dpkg-dev  # apt-get source unpacks Debian's source packages for the Windows build with it
  time  # GNU time: bench/run-bench.sh measures wall time and peak memory with it
  # The Debian package and its checks: man pages from --help, the desktop
  # entry's and AppStream data's validators, lintian, and dpkg-shlibdeps for
  # the package's dependencies.
  help2man man-db gzip file desktop-file-utils appstream lintian dpkg-dev fakeroot
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
