#!/usr/bin/env bash
# Renders the SVG sources of this folder into the files the program embeds:
#   logo.png         2152 x 1054, RGBA 8 bits per channel, opaque (white background)
#   window-icon.png  32 x 32, RGBA
#   mainicon.ico     256 (PNG), 128, 64, 48, 32 and 16 pixels, 32 bits per pixel
#   linux/icons/N.png the application icon for the Linux desktop's icon theme, N = 16 ... 256
# Needs rsvg-convert (librsvg2-bin), icotool (icoutils), python3 and the DejaVu fonts.
# The rendered files are committed, so building never runs this script.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert icotool python3; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing (scripts/install-deps.sh --tests installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rsvg-convert --width 2152 --height 1054 --background-color white --format png logo.svg -o "$work/logo-rgb.png"
# rsvg-convert drops the alpha channel of an opaque picture; the logo keeps one.
python3 png_rgba.py "$work/logo-rgb.png" "$work/logo.png"

sizes=(256 128 64 48 32 16)
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --format png emblem.svg -o "$work/icon-$size.png"
done
# The 256-pixel image stays PNG inside the icon; the smaller ones become 32-bit bitmaps.
icotool --create --output="$work/mainicon.ico" --raw="$work/icon-256.png" \
  "$work/icon-128.png" "$work/icon-64.png" "$work/icon-48.png" "$work/icon-32.png" "$work/icon-16.png"

for size in "${sizes[@]}"; do
  cp "$work/icon-$size.png" "linux/icons/$size.png"
done
mv "$work/logo.png" logo.png
mv "$work/icon-32.png" window-icon.png
mv "$work/mainicon.ico" mainicon.ico
echo "render.sh: wrote logo.png, window-icon.png, mainicon.ico, linux/icons/*.png"
