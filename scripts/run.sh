#!/usr/bin/env bash
# Builds the project and runs the main job: the headless engine demo on simulated time.
# Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target engine_demo
exec build/platform/host/engine_demo "$@"
