#!/usr/bin/env bash
# Builds the libFuzzer targets of the line code and the firmware readers with clang (ASan + UBSan) and
# runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
bash "$top/scripts/setup.sh"
out="$top/build-fuzz"
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Wall -Wextra -Werror -I"$top/link_server" -I"$top/link_server/common" -I"$top/config_model" -I"$top/download"
       -I"$top/platform/core")

build() {  # name sources...
  local name=$1; shift
  clang++ "${flags[@]}" "$@" -o "$out/$name"
}
build FrameScannerFuzz "$top/link_server/fuzz/FrameScannerFuzz.cc" "$top/link_server/FrameScanner.cpp"
build FrameCrackFuzz "$top/link_server/fuzz/FrameCrackFuzz.cc" "$top/link_server/LinkL2Frame.cpp"
version_sources=("$top/download/CVersionInfo.cpp" "$top/config_model/CData_Block.cpp" "$top/config_model/CData_CharSet.cpp"
                 "$top/link_server/common/Trace.cpp" "$top/link_server/common/TracePinMask.cpp")
build VersionInfoFuzz "$top/download/fuzz/VersionInfoFuzz.cc" "${version_sources[@]}"
build DwlDataFuzz "$top/download/fuzz/DwlDataFuzz.cc" "$top/download/DwlData.cpp" "$top/download/DwlStrings.cpp" \
      "$top/platform/core/UserFile.cpp" "${version_sources[@]}"

for t in FrameScannerFuzz FrameCrackFuzz VersionInfoFuzz DwlDataFuzz; do
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  echo "fuzzing $t for ${secs}s"
  if ! (cd "$out" && "./$t" -max_total_time="$secs" -max_len=1024 -print_final_stats=1 "$corpus" > "$out/$t.log" 2>&1); then
    tail -n 40 "$out/$t.log"
    echo "$t failed; the input that failed is in $out (crash-*)" >&2
    exit 1
  fi
  tail -n 3 "$out/$t.log"
done
