#!/usr/bin/env bash
# The main job: builds, starts the simulated telephone on a pseudo-terminal as
# COM2 and lets the configuration program work with it: K600Cf receives the
# configuration, saves it and sends a changed value back; K600Pb receives the
# phone book and prints it to a PDF. The files land in build/demo/.
#   scripts/run.sh                                  the configuration program
#   scripts/run.sh --link [--blocks N] [--baud N] [--keep]   the link-only demo
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind
bash "$top/scripts/build.sh"
if [ "${1:-}" = "--link" ]; then
  shift
  if [ ! -x "$top/$dir/bin/tavrix_demo" ]; then
    echo "The demo program is not built yet ($dir/bin/tavrix_demo)." >&2
    exit 1
  fi
  exec "$top/$dir/bin/tavrix_demo" "$@"
fi
if [ $# -gt 0 ]; then
  echo "unknown option '$1' (none, or --link with the link demo's options)" >&2
  exit 2
fi
if [ ! -x "$top/$dir/bin/k600_demo" ]; then
  echo "The demo program is not built yet ($dir/bin/k600_demo)." >&2
  exit 1
fi
exec "$top/$dir/bin/k600_demo" "$top/$dir/demo"
