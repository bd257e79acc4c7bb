#!/usr/bin/env bash
# Builds Release (build-release/) and runs every benchmark; arguments go to
# each benchmark program, e.g. --benchmark_filter=Frame.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind --release
bash "$top/scripts/build.sh" --release
cd "$top/$dir/bin"
for b in bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "./$b" "$@"
done
