#!/usr/bin/env bash
# The main job: builds, starts the simulated telephone on a pseudo-terminal and
# runs a client against it through the client library and the link server;
# then the download program loads one firmware into two simulated telephones.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind
bash "$top/scripts/build.sh"

run_link_demo() {
  if [ ! -x "$top/$dir/bin/tavrix_demo" ]; then
    echo "The demo program is not built yet ($dir/bin/tavrix_demo)." >&2
    exit 1
  fi
  "$top/$dir/bin/tavrix_demo" "$@"
}

# K600DWL: two simulated telephones on pseudo-terminals as COM2 and COM3, two
# panels, one sample firmware downloaded into both at once; each flash is then
# compared with the image. Offscreen without a display, with a screenshot.
run_download_demo() {
  if [ ! -x "$top/$dir/bin/dwl_demo" ]; then
    echo "The download demo is not built yet ($dir/bin/dwl_demo)." >&2
    exit 1
  fi
  echo
  echo "== K600DWL: one firmware into two simulated telephones at once =="
  "$top/$dir/bin/dwl_demo" --firmware "$top/$dir/bin/firmware/K600Zarnu.hex" \
    --shot "$top/$dir/screenshots/K600DWL_demo.png"
}

run_link_demo "$@"
run_download_demo
