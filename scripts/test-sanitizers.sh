#!/usr/bin/env bash
# The checked run: builds the whole suite a second time with clang under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (every
# report ends the test that made it), with the fuzz targets, runs every
# test, then runs each fuzz target on its corpus for a bounded time
# (scripts/fuzz.sh). Warnings are errors, as in the normal build. The
# benchmarks are left out; -O1 and line tables keep the build small.
#
#   scripts/test-sanitizers.sh            (build in build-sanitize)
#   SANITIZE_BUILD_DIR=DIR FUZZ_SECONDS=N scripts/test-sanitizers.sh
#   scripts/test-sanitizers.sh --build-only   (configure and build, no run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-sanitize}
build_only=0
case "${1:-}" in
  "") ;;
  --build-only) build_only=1 ;;
  *) echo "usage: scripts/test-sanitizers.sh [--build-only]" >&2; exit 2 ;;
esac

# Qt and the system libraries are not built with the sanitizers: the leak
# reports from inside them are suppressed (scripts/sanitizers/), never ours.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DTAVIMO_SANITIZE=ON -DTAVIMO_FUZZ=ON -DTAVIMO_BENCH=OFF \
  -DTAVIMO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
[ $build_only -eq 0 ] || exit 0
# Three tests per core: most of a test's time is spent waiting on a line
# kept at its real rate, and scripts/stress-tests.sh shows the suite holds
# at three per core with every core busy besides.
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((3 * $(nproc)))" --timeout 900)
scripts/fuzz.sh "$build" "${FUZZ_SECONDS:-10}"
