#!/usr/bin/env bash
# Runs ./run.sh from another folder with relative paths, as a user would:
# the export must be read and the import file written relative to the
# caller's folder, not the repository's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/plant"
cp "$repo/examples/rio8-export.json" "$scratch/plant/my-export.json"
cd "$scratch"
printed=$("$repo/run.sh" plant/my-export.json --ip 10.0.0.5 -o plant/out.JSON 2>/dev/null)
if [ "$printed" != "plant/out.JSON" ] || ! grep -q '"10.0.0.5"' plant/out.JSON; then
  echo "run.sh did not convert plant/my-export.json into plant/out.JSON from $scratch" >&2
  exit 1
fi
echo "run.sh keeps the caller's folder for its arguments"
