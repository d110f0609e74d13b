#!/usr/bin/env bash
# Runs the whole suite while every core is kept busy, to show that no test
# depends on the scheduler being prompt: N runs (default 3) of ctest at three
# times as many jobs as there are cores. The load is stress-ng when it is
# installed (scripts/install-deps.sh), otherwise one busy loop per core; the
# script starts it and always ends it. Builds first when needed. Prints one
# line per run and exits non-zero when any run failed.
#   scripts/stress-tests.sh [N]          e.g. taskset -c 0,1 scripts/stress-tests.sh
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
case "$runs" in '' | *[!0-9]* | 0) echo "usage: $0 [runs]" >&2; exit 2 ;; esac
build=${BUILD_DIR:-build}
cores=$(nproc) # the cores this process may use (taskset narrows them)
jobs=$((3 * cores))

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null || exit 1
fi
cmake --build "$build" -j "$cores" >/dev/null || { echo "build failed" >&2; exit 1; }

load=()
stop_load() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${load[@]}"; do wait "$pid" 2>/dev/null; done
  load=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
  load+=($!)
  loadname="stress-ng --cpu $cores"
else
  for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    load+=($!)
  done
  loadname="$cores busy loops"
fi

logs=$(mktemp -d /tmp/tavimo-stress.XXXXXX)
failed=0
for i in $(seq "$runs"); do
  log="$logs/run-$i.log"
  start=$(date +%s)
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --timeout 900 --output-on-failure) >"$log" 2>&1
  rc=$?
  secs=$(($(date +%s) - start))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    echo "run $i/$runs: green, ${summary:-no summary}, ${secs}s ($cores cores, ctest -j $jobs, $loadname)"
  else
    failed=$((failed + 1))
    names=$(sed -n 's/^ *[0-9]* - \(.*\) (.*)$/\1/p' "$log" | tr '\n' ' ')
    echo "run $i/$runs: FAILED, ${summary:-no summary}, ${secs}s ($cores cores, ctest -j $jobs, $loadname): ${names}log $log"
  fi
done
[ "$failed" -eq 0 ] && rm -rf "$logs"
[ "$failed" -eq 0 ]
