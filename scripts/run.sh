#!/usr/bin/env bash
# Builds the project and runs the main job: the desktop host playing one Mahjong stage headless,
# moves chosen by the engine's hint and tapped through the touch path.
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
