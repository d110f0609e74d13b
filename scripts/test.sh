#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# checked run: the whole suite again under the sanitizers and each fuzz
# target for a bounded time (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# Three tests per core: most of a test's time is spent waiting on a line
# kept at its real rate, and scripts/stress-tests.sh shows the suite holds
# at three per core with every core busy besides.
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((3 * $(nproc)))" --timeout 600)
scripts/test-sanitizers.sh
