#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=build; flags=(-DSANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then dir=build-asan; flags=(-DSANITIZE=ON -DTVX_BENCH=OFF); fi
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$top/$dir" -j "$(nproc)"
echo "$top/$dir"
