#!/usr/bin/env bash
# Runs the whole suite while every core is kept busy, to show that no test
# depends on the scheduler being prompt: N runs (default 3) of ctest at three
# times as many jobs as there are cores, with one busy worker per core, or
# with --heavy four per core. The load is stress-ng when it is installed
# (scripts/install-deps.sh), otherwise busy loops; the script starts it and
# always ends it. Builds first when needed. Prints one line per run and
# exits non-zero when any run failed (the logs of a failed run are kept).
#   scripts/stress-tests.sh [--heavy] [N]    e.g. taskset -c 0,1 scripts/stress-tests.sh --heavy 5
set -uo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 [--heavy] [runs]" >&2; exit 2; }
perCore=1
runs=3
for arg in "$@"; do
  case "$arg" in
    --heavy) perCore=4 ;;
    '' | *[!0-9]* | 0) usage ;;
    *) runs=$arg ;;
  esac
done
build=${BUILD_DIR:-build}
cores=$(nproc) # the cores this process may use (taskset narrows them)
jobs=$((3 * cores))
workers=$((perCore * cores))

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
  stress-ng --cpu "$workers" --quiet >/dev/null 2>&1 &
  load+=($!)
  loadname="stress-ng --cpu $workers"
else
  for _ in $(seq "$workers"); do
    bash -c 'while :; do :; done' &
    load+=($!)
  done
  loadname="$workers busy loops"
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
    names=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | tr '\n' ' ')
    echo "run $i/$runs: FAILED, ${summary:-no summary}, ${secs}s ($cores cores, ctest -j $jobs, $loadname): ${names}log $log"
  fi
done
[ "$failed" -eq 0 ] && rm -rf "$logs"
[ "$failed" -eq 0 ]
