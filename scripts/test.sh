#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# checked run: the whole suite again under the sanitizers and each fuzz
# target for a bounded time (scripts/test-sanitizers.sh).
#
#   scripts/test.sh            (everything: what CI runs)
#   scripts/test.sh --quick    (the plain build and its tests only, for the
#                               edit-build-test loop)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Three tests per core: scripts/stress-tests.sh shows the suite holds at
# three per core with every core busy besides.
run_suite() {
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((3 * $(nproc)))" --timeout 600)
}
if [ $quick -eq 1 ]; then
  run_suite
  exit 0
fi

# The checked build compiles while the suite runs, at the lowest priority:
# most of a test's time is spent waiting on a line kept at its real rate,
# and the build takes the cores the tests leave idle. Its output goes to a
# file of its own, shown when it fails; it ends with this script.
checked_log=$(mktemp)
checked_start=$SECONDS
setsid nice -n 19 scripts/test-sanitizers.sh --build-only >"$checked_log" 2>&1 &
checked=$!
end_checked_build() {
  if [ -n "$checked" ]; then
    kill -- -"$checked" 2>/dev/null || true
    wait "$checked" 2>/dev/null || true
  fi
  rm -f "$checked_log"
}
trap end_checked_build EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_suite

checked_status=0
wait "$checked" || checked_status=$?
checked=""
if [ $checked_status -ne 0 ]; then
  cat "$checked_log" >&2
  echo "test: the checked build (scripts/test-sanitizers.sh --build-only) failed" >&2
  exit 1
fi
echo "test: the checked build was done $((SECONDS - checked_start)) s after it began, beside the suite"
scripts/test-sanitizers.sh
