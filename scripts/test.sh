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
checked_build=${SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null

# Three tests per core: scripts/stress-tests.sh shows the suite holds at
# three per core with every core busy besides.
run_suite() {
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((3 * $(nproc)))" --timeout 600)
}
if [ $quick -eq 1 ]; then
  cmake --build "$build" -j "$(nproc)"
  run_suite
  exit 0
fi

# The checked build compiles beside the plain build and then beside its
# suite, at the lowest priority: it takes only what they leave idle (the
# plain build's links and waits on a step all others need, the suite's
# waits on a line kept at its real rate). Its output goes to a file of its
# own, shown when it fails; it ends with this script. setsid puts it in a
# session of its own, which a kernel that groups the CPU by session gives a
# share equal to this one's whatever the nice value: the group's own
# priority is lowered too (/proc/self/autogroup), where the kernel has it.
checked_log=$(mktemp)
checked_start=$SECONDS
SANITIZE_BUILD_DIR=$checked_build setsid bash -c \
  '{ echo 19 >/proc/self/autogroup; } 2>/dev/null; exec nice -n 19 scripts/test-sanitizers.sh --build-only' \
  >"$checked_log" 2>&1 &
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

cmake --build "$build" -j "$(nproc)"
run_suite

checked_status=0
wait "$checked" || checked_status=$?
checked=""
if [ $checked_status -ne 0 ]; then
  cat "$checked_log" >&2
  echo "test: the checked build (scripts/test-sanitizers.sh --build-only) failed" >&2
  exit 1
fi
echo "test: the checked build was done $((SECONDS - checked_start)) s after it began, beside the plain build and suite"
# ctest starts the tests it knows to be longest first, from the times of
# the last run in that build folder. A new checked build has none: it takes
# the plain suite's, so that its longest tests do not start last and keep
# one core busy after the others are done. A checked build that has run
# before keeps its own.
costs=Testing/Temporary/CTestCostData.txt
if [ -f "$build/$costs" ] && [ ! -f "$checked_build/$costs" ]; then
  mkdir -p "$checked_build/${costs%/*}"
  cp "$build/$costs" "$checked_build/$costs"
fi
SANITIZE_BUILD_DIR=$checked_build scripts/test-sanitizers.sh
