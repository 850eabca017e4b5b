#!/usr/bin/env bash
# Sets up the machine, builds Horavelle and runs every test.
#   scripts/test.sh            the default build (build/default)
#   scripts/test.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer (build/asan)
#   scripts/test.sh tsan       ThreadSanitizer, the tests that run worker threads (build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/setup.sh

cmake --preset "$preset"
if [ "$preset" = tsan ]; then
  # Only the tests that run worker threads are run under ThreadSanitizer.
  cmake --build --preset "$preset" -j "$(nproc)" --target horavelle-thread-tests
else
  cmake --build --preset "$preset" -j "$(nproc)"
fi

# Drawing tests use SDL's offscreen driver with Mesa's software renderer: no display needed.
export SDL_VIDEODRIVER=offscreen
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"

# A test that runs longer than ten minutes has hung: it fails instead of holding up the run.
case "$preset" in
  tsan) ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)" --timeout 600 -L threads ;;
  *)    ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)" --timeout 600 ;;
esac
