#!/usr/bin/env bash
# Builds everything and runs all the tests: a normal build, then an address and
# undefined-behaviour sanitizer build, then a thread sanitizer build of the threaded tests,
# then a short run of every fuzz target (clang-14 build in build-fuzz, FUZZ_SECONDS each,
# default 15). --quick runs the normal build only.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: scripts/test.sh [--quick]
  Builds and runs every test: the normal build (build/), the address and undefined-behaviour
  sanitizer build (build-asan/), the thread sanitizer build of the threaded tests (build-tsan/)
  and a short run of every fuzz target (scripts/fuzz.sh, FUZZ_SECONDS each, default 15).
  --quick      the normal build and its tests only
  -h, --help   this text
environment: JOBS=N build and test jobs (default: the number of processors);
             FUZZ_SECONDS=S seconds per fuzz target
TEXT
}

QUICK=0
for arg in "$@"; do
  case "$arg" in
    --quick) QUICK=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
JOBS=${JOBS:-$(nproc)}
case "$JOBS" in ''|*[!0-9]*|0) echo "test.sh: JOBS takes a number of build jobs, not '$JOBS'" >&2; exit 2 ;; esac

cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 300

if [ "$QUICK" = 1 ]; then exit 0; fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined -DGAME_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$JOBS" --timeout 600

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread -DGAME_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$JOBS"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$JOBS" --timeout 600 -L threaded

# Fuzz step: each libFuzzer target for a short time under the address and undefined-behaviour
# sanitizers; a finding fails the run.
FUZZ_START=$(date +%s)
scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
echo "fuzz step: $(( $(date +%s) - FUZZ_START ))s"
