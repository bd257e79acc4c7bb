#!/usr/bin/env bash
# scripts/check-deps.sh with libqt6opengl6-dev left out of the package list
# must fail and name a file of that package and the package to add.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^ *libqt6opengl6-dev *$' "$top/scripts/setup.sh" > "$tmp/setup.sh"
if cmp -s "$top/scripts/setup.sh" "$tmp/setup.sh"; then
  echo "FAIL: setup.sh names libqt6opengl6-dev on a line of its own no more" >&2
  exit 1
fi
if TVX_SETUP_SH=$tmp/setup.sh bash "$top/scripts/check-deps.sh" "$top/build" > "$tmp/out" 2>&1; then
  echo "FAIL: check-deps passed without libqt6opengl6-dev" >&2
  exit 1
fi
if ! grep -qE '/cmake/Qt6OpenGL/.* comes from libqt6opengl6-dev.*add libqt6opengl6-dev' "$tmp/out"; then
  echo "FAIL: check-deps did not name the file and the package:" >&2
  cat "$tmp/out" >&2
  exit 1
fi
echo "check-deps names the package that is missing"
