#!/usr/bin/env bash
# Builds the project and runs the main job: the desktop host playing Mahjong stage 1 headless
# through the game itself, from the launch through the menu's stage button and the play screen to
# the result and back to the menu, moves chosen by the engine's hint and tapped on the tiles.
# With arguments, they are passed to the host instead (see `scripts/run.sh --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target game_host rt_relay
if [ $# -eq 0 ]; then
  set -- play mahjong --mode stage --stage 1
fi
exec build/host/game_host "$@"
