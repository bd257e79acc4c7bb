#!/usr/bin/env bash
# The main job: builds, starts the simulated telephone on a pseudo-terminal and
# runs a client against it through the client library and the link server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/kind.sh"
tvx_kind
bash "$top/scripts/build.sh"
if [ ! -x "$top/$dir/bin/tavrix_demo" ]; then
  echo "The demo program is not built yet ($dir/bin/tavrix_demo)." >&2
  exit 1
fi
exec "$top/$dir/bin/tavrix_demo" "$@"
