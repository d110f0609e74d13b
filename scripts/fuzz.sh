#!/usr/bin/env bash
# Runs every fuzz target of a build on its corpus (fuzz/corpus/<name>/) for
# a bounded time each; the inputs it finds go to a scratch folder, never
# into the corpus. A crash, a leak, an undefined behaviour or a broken
# property fails the run and leaves the input under BUILD_DIR/fuzz-findings/.
# The input a target failed on is then run alone through that target: a
# finding that fails again is the code's; one that does not is a fault of
# the target (its verdict depends on more than its input), and fails the
# run as well.
#
#   scripts/fuzz.sh [BUILD_DIR] [SECONDS]     (default build-sanitize, 10)
#
# FUZZ_RUNS=N runs each target for N executions instead of a time;
# FUZZ_TARGETS="frame texts" runs only those targets; FUZZ_CORPUS=DIR takes
# the corpora from DIR/<name>/ in place of fuzz/corpus/; FUZZ_JOBS=N runs N
# targets at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
seconds=${2:-10}
root=$PWD
corpora=${FUZZ_CORPUS:-$root/fuzz/corpus}

[ -d "$build/fuzz" ] || { echo "fuzz: no fuzz targets in $build (configure with -DTAVIMO_FUZZ=ON)" >&2; exit 1; }
# An absolute build folder is taken as it stands, a relative one from here.
case $build in
  /*) findings="$build/fuzz-findings" ;;
  *) findings="$root/$build/fuzz-findings" ;;
esac
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  for t in $FUZZ_TARGETS; do targets+=("$build/fuzz/fuzz_$t"); done
else
  for exe in "$build"/fuzz/fuzz_*; do [ -f "$exe" ] && [ -x "$exe" ] && targets+=("$exe"); done
fi

# One target: its report goes to $scratch/NAME.report, and the file
# $scratch/NAME.passed is left only when it passed; a target that ends any
# other way counts as failed.
fuzz_one() {
  local exe=$1 name=${1##*/fuzz_}
  local corpus="$corpora/$name" report="$scratch/$name.report"
  {
    if [ ! -d "$corpus" ]; then
      echo "fuzz: $name has no corpus at $corpus"
      return
    fi
    mkdir -p "$scratch/$name"
    local limit log="$scratch/$name.log"
    if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$seconds"); fi
    if "$exe" "${limit[@]}" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 \
         -artifact_prefix="$findings/$name-" "$scratch/$name" "$corpus" >"$log" 2>&1; then
      local execs
      execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      echo "fuzz: $name: ${execs:-?} executions, nothing found"
      : >"$scratch/$name.passed"
      return
    fi
    echo "fuzz: $name FAILED; its log ends:"
    tail -n 60 "$log"
    # The input libFuzzer saved ("Test unit written to PATH"), run alone.
    local input
    input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    if [ -z "$input" ] || [ ! -f "$input" ]; then
      echo "fuzz: $name: no failing input was saved; nothing to replay"
      return
    fi
    echo "fuzz: $name: failing input $input"
    local replay="$scratch/$name.replay.log"
    if "$exe" -timeout=30 -rss_limit_mb=3072 "$input" >"$replay" 2>&1; then
      echo "fuzz: $name: the input does NOT fail when replayed alone: a fault of the target (its verdict depends on more than its input)"
    else
      echo "fuzz: $name: the input fails again when replayed alone; the replay's log ends:"
      tail -n 20 "$replay"
    fi
  } >"$report" 2>&1
}

# Each target takes one core: as many run at once as there are cores
# (FUZZ_JOBS=N to choose), and each still has its whole time.
jobs=${FUZZ_JOBS:-$(nproc)}
running=0
for exe in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$exe" &
  running=$((running + 1))
done
wait

# The reports in the targets' order: a failure's on standard error.
passed=0
failed=0
for exe in "${targets[@]}"; do
  name=${exe##*/fuzz_}
  if [ -e "$scratch/$name.passed" ]; then
    cat "$scratch/$name.report"
    passed=$((passed + 1))
  else
    [ -s "$scratch/$name.report" ] && cat "$scratch/$name.report" >&2 \
      || echo "fuzz: $name FAILED: its run ended without a report" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
