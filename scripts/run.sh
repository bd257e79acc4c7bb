#!/usr/bin/env bash
# The main job: builds, then shows the programs working with simulated
# telephones on pseudo-terminals. K600Cf receives the configuration from the
# telephone on COM2, saves it and sends a changed value back; K600Pb receives
# the phone book and prints it to a PDF (files in build/demo/); then K600DWL
# loads one firmware into two telephones on COM2 and COM3 at once.
#   scripts/run.sh                                         both demos
#   scripts/run.sh --cf | --dwl                            only one of them
#   scripts/run.sh --link [--blocks N] [--baud N] [--keep]  the link-only demo
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind
bash "$top/scripts/build.sh"

need() {  # program
  if [ ! -x "$top/$dir/bin/$1" ]; then
    echo "The demo program is not built yet ($dir/bin/$1)." >&2
    exit 1
  fi
}

run_config_demo() {
  need k600_demo
  echo "== K600Cf and K600Pb: configuration and phone book with a simulated telephone =="
  "$top/$dir/bin/k600_demo" "$top/$dir/demo"
}

# Two simulated telephones on pseudo-terminals as COM2 and COM3, two panels,
# one sample firmware downloaded into both at once; each flash is then
# compared with the image. Offscreen without a display, with a screenshot.
run_download_demo() {
  need dwl_demo
  echo
  echo "== K600DWL: one firmware into two simulated telephones at once =="
  "$top/$dir/bin/dwl_demo" --firmware "$top/$dir/bin/firmware/K600Zarnu.hex" \
    --shot "$top/$dir/screenshots/K600DWL_demo.png"
}

case "${1:-}" in
  --link)
    shift
    need tavrix_demo
    exec "$top/$dir/bin/tavrix_demo" "$@"
    ;;
  --cf) run_config_demo ;;
  --dwl) run_download_demo ;;
  "")
    run_config_demo
    run_download_demo
    ;;
  *)
    echo "unknown option '$1' (none, --cf, --dwl, or --link with the link demo's options)" >&2
    exit 2
    ;;
esac
