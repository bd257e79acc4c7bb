#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build (build/)
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build (build-asan/)
#   scripts/test.sh --release    Release build (build-release/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind "$@"
bash "$top/scripts/build.sh" "$@"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$top/$dir"
ctest --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" --timeout 600
