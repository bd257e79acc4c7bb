#!/usr/bin/env bash
# A compile error in a copy of the tree: scripts/test.sh and scripts/run.sh
# must show the build's progress and the compiler's message, and fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The top files and the first folder are enough: folders without a
# CMakeLists.txt are skipped.
mkdir -p "$tmp/tree/platform"
cp -r "$top/CMakeLists.txt" "$top/cmake" "$top/scripts" "$tmp/tree/"
cp -r "$top/platform/core" "$tmp/tree/platform/"
src=$tmp/tree/platform/core/ProfileFile.cpp
printf '\nint broken( {\n' >> "$src"
line=$(wc -l < "$src")

fail=0
for script in test.sh run.sh; do
  if bash "$tmp/tree/scripts/$script" > "$tmp/out" 2>&1; then
    echo "FAIL: $script succeeded with a syntax error" >&2
    fail=1
  fi
  for want in "ProfileFile.cpp:$line:" "error:" "FAILED:"; do
    if ! grep -qF -- "$want" "$tmp/out"; then
      echo "FAIL: $script output lacks '$want':" >&2
      tail -n 20 "$tmp/out" >&2
      fail=1
    fi
  done
  if ! grep -qE '^\[[0-9]+/[0-9]+\] ' "$tmp/out"; then
    echo "FAIL: $script shows no build progress" >&2
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "build errors are shown by test.sh and run.sh"
exit $fail
