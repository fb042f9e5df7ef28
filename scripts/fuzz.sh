#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ (clang-14, address and undefined-behaviour
# sanitizers, build folder build-fuzz; the gcc builds are untouched) and runs each one for
# the given time on its seed corpus: the committed seeds in fuzz/corpus/<name> and seeds
# taken from the assets and the test fixtures; fuzz/<name>.dict, where there is one, lists the
# words of a target's input format.
#   scripts/fuzz.sh [seconds-per-target] [name ...]     (default 60 s, every target)
# Findings are written to build-fuzz/fuzz/findings/; the script fails when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

ALL=(json codecs stage saves messages documents plist skeleton image font settings scenes store savegame)
usage() {
  cat <<TEXT
usage: scripts/fuzz.sh [seconds-per-target] [name ...]
  Builds the libFuzzer targets (clang-14, build-fuzz/) and runs each named one (default: every
  target) for the given seconds (default 60) on its seed corpus; findings go to
  build-fuzz/fuzz/findings/ and make the script fail.
  targets: ${ALL[*]}
  -h, --help   this text
environment: JOBS=N build jobs (default: the number of processors)
TEXT
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac

SECONDS_EACH=${1:-60}
case "$SECONDS_EACH" in
  ''|*[!0-9]*|0) echo "fuzz.sh: the seconds per target are a whole number above 0, not '$SECONDS_EACH'" >&2; usage >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=("${ALL[@]}"); fi
for name in "${TARGETS[@]}"; do
  case " ${ALL[*]} " in
    *" $name "*) ;;
    *) echo "fuzz.sh: no fuzz target '$name' (targets: ${ALL[*]})" >&2; exit 2 ;;
  esac
done

JOBS=${JOBS:-$(nproc)}
case "$JOBS" in ''|*[!0-9]*|0) echo "fuzz.sh: JOBS takes a number of build jobs, not '$JOBS'" >&2; exit 2 ;; esac
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSANITIZE=address,undefined -DGAME_BUILD_BENCH=OFF -DGAME_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$JOBS" --target fuzz_all

OUT=build-fuzz/fuzz
mkdir -p "$OUT/findings"

# Scratch folders of the targets' worlds: a memory file system when there is one, so that the
# synced saves cost nothing; removed at the end.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SCRATCH=$(mktemp -d /dev/shm/game-fuzz-XXXXXX); else SCRATCH=$(mktemp -d); fi
trap 'rm -rf "$SCRATCH"' EXIT

# seed NAME PREFIX FILE...: copies the files into the target's asset seeds, each after the
# one-byte PREFIX ("" for none) that the target reads as its selector.
seed() {
  local name=$1 prefix=$2
  shift 2
  local dir="$OUT/seeds/$name"
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] || continue
    local dest
    dest="$dir/$(echo "$prefix$f" | tr '/\\' '__' | tr -cd 'A-Za-z0-9._-')"
    { [ -n "$prefix" ] && printf "\\x$prefix"; cat "$f"; } > "$dest"
  done
}
rm -rf "$OUT/seeds"
seed stage "" assets/raw/mh_stage_a_all.dat assets/raw/mh_stage_m_all.dat assets/raw/stage_a_all.dat assets/raw/stage_m_all.dat
seed plist "" assets/raw/SoundEffects.plist assets/raw/gm_string_e.xml assets/gfx/game/small/logo.plist \
  tests/platform/engine/fixtures/res/*.plist
seed skeleton 00 assets/spine/*.json
seed skeleton 01 assets/spine/*.atlas
seed image "" tests/platform/engine/fixtures/res/*.webp tests/platform/engine/fixtures/res/plain.png assets/spine/ui.png
seed font "" assets/fonts/num1.fnt tests/platform/engine/fixtures/res/fonts/*.fnt
seed json "" assets/spine/ui.json assets/spine/tutorial.json

failed=()
for name in "${TARGETS[@]}"; do
  corpus="$OUT/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
  [ -d "$OUT/seeds/$name" ] && dirs+=("$OUT/seeds/$name")
  # The words of a target's input format, where it has a list of them.
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== fuzz_$name for ${SECONDS_EACH}s"
  start=$(date +%s)
  if GAME_SOURCE_DIR="$ROOT" TMPDIR="$SCRATCH" \
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$OUT/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
       -artifact_prefix="$OUT/findings/$name-" "${dict[@]}" "${dirs[@]}" > "$OUT/$name.log" 2>&1; then
    echo "   no finding ($(( $(date +%s) - start ))s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "   FINDING: see $OUT/$name.log and $OUT/findings/"
    tail -40 "$OUT/$name.log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]}"
  exit 1
fi
