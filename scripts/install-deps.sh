#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with.
#   install-deps.sh          what building (the dev preset, tests included)
#                            and running the window and zorvan-convert need
#   install-deps.sh --tests  that and what ./test.sh's stages, the package,
#                            the benchmark and assets/render.sh need
# Only what is missing is installed; the package index is refreshed only then.
set -euo pipefail

usage() { echo "usage: $0 [--tests]" >&2; exit 2; }
with_tests=
case "$#:${1:-}" in
  0:) ;;
  1:--tests) with_tests=yes ;;
  *) usage ;;
esac

# The dev preset's configure and build. It configures the tests too, so
# GoogleTest is among them; gzip compresses the man pages and the changelog.
build_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsimdjson-dev libcli11-dev libmodbus-dev
  googletest libgtest-dev libgmock-dev
  gzip
  fonts-dejavu-core  # a face for the window's text
)

test_packages=(
  python3  # the CLI's unwritable-output test and the accessibility tests run Python
  clang-14 libclang-rt-14-dev  # the fuzz stage: libFuzzer and the sanitizers' runtime
  xvfb xauth x11-utils  # the real window's tests on a private X server
  # The window's tests through the accessibility tree: Debian's AT-SPI for
  # Python, the accessibility bus and registry, and a D-Bus session (with
  # dbus-send) to run them in.
  python3-pyatspi at-spi2-core dbus-daemon dbus-bin
  g++-mingw-w64-x86-64-posix wine64  # the mingw stage: the Windows build and its tests under Wine
  fonts-wine  # Wine's Tahoma and other Windows faces, for the window under Wine
  nsis  # makensis: cpack -G NSIS makes the Windows setup program
  # dpkg-dev: apt-get source unpacks Debian's source packages for the Windows
  # build, and dpkg-shlibdeps gives the Debian package its dependencies.
  dpkg-dev
  # The Debian package and its checks: zorvan-convert's man page from its
  # --help, man to render the pages, file to read the icons' sizes, the
  # desktop entry's and AppStream data's validators, and lintian.
  help2man man-db file desktop-file-utils appstream lintian
  time  # GNU time: bench/run-bench.sh measures wall time and peak memory with it
  librsvg2-bin icoutils  # rsvg-convert and icotool: assets/render.sh
)

packages=("${build_packages[@]}")
[ -n "$with_tests" ] && packages+=("${test_packages[@]}")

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
