#!/usr/bin/env bash
# Configures and builds, showing the build's progress and every compiler error.
#   scripts/build.sh              build/ (RelWithDebInfo)
#   scripts/build.sh --sanitize   build-asan/ (AddressSanitizer + UBSan)
#   scripts/build.sh --release    build-release/ (Release, with the benchmarks)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind "$@"
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/$dir" -G Ninja "${flags[@]}"
cmake --build "$top/$dir" -j "$(nproc)"
