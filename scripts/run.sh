#!/usr/bin/env bash
# Builds the project and runs the main job: the desktop host playing Mahjong stage 1 headless
# through the game itself, from the launch through the menu's stage button and the play screen to
# the result and back to the menu, moves chosen by the engine's hint and tapped on the tiles.
# With arguments, they are passed to the host instead (see `scripts/run.sh --help`); relative
# paths in them are taken from the folder the script is called from.
#   JOBS=N scripts/run.sh ...     build with N jobs (default: the number of processors)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
case "$JOBS" in ''|*[!0-9]*|0) echo "run.sh: JOBS takes a number of build jobs, not '$JOBS'" >&2; exit 2 ;; esac
"$ROOT/scripts/install-deps.sh"

cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$JOBS" --target game_host rt_relay
if [ $# -eq 0 ]; then
  set -- play mahjong --mode stage --stage 1
fi
exec "$ROOT/build/host/game_host" "$@"
