#!/usr/bin/env bash
# scripts/fuzz.sh against stand-in fuzz targets that answer as libFuzzer
# does: a clean one, one whose finding fails again when run alone, one whose
# finding does not (its verdict depends on more than its input) and one that
# fails without saving an input. The run fails for each but the clean one,
# and says which kind of failure it saw.
#
#   scripts/tests/fuzz_replay_check.sh SCRATCH_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fuzz_sh="$here/../fuzz.sh"
scratch=${1:?scratch folder}
rm -rf "$scratch"
mkdir -p "$scratch/build/fuzz" "$scratch/corpus"

# One stand-in: fuzzing (the corpus folders given) it fails on its first
# input unless it is "clean"; run on one file it fails when its kind says
# the finding replays.
make_target() {
  local kind=$1
  mkdir -p "$scratch/corpus/$kind"
  printf 'seed' >"$scratch/corpus/$kind/seed"
  cat >"$scratch/build/fuzz/fuzz_$kind" <<SCRIPT
#!/usr/bin/env bash
prefix=
files=()
for a in "\$@"; do
  case "\$a" in
    -artifact_prefix=*) prefix=\${a#-artifact_prefix=} ;;
    -*) ;;
    *) files+=("\$a") ;;
  esac
done
if [ \${#files[@]} -eq 1 ] && [ -f "\${files[0]}" ]; then
  echo "Running: \${files[0]}"
  if [ "$kind" = replays ] && [ "\$(cat "\${files[0]}")" = boom ]; then
    echo "==1==ERROR: deadly signal"; exit 1
  fi
  echo "Executed \${files[0]} in 0 ms"; exit 0
fi
case "$kind" in
  clean) echo "stat::number_of_executed_units: 42"; exit 0 ;;
  nosave) echo "==1== ERROR: libFuzzer: out-of-memory (malloc(4294967296))"; exit 1 ;;
esac
printf 'boom' >"\${prefix}crash-1234"
echo "==1==ERROR: deadly signal"
echo "artifact_prefix='\$prefix'; Test unit written to \${prefix}crash-1234"
exit 1
SCRIPT
  chmod +x "$scratch/build/fuzz/fuzz_$kind"
}

for kind in clean replays flaky nosave; do make_target "$kind"; done

fails=0
# Runs fuzz.sh on one target: its status must be want_status and its
# output must hold each of the texts given.
expect() {
  local target=$1 want_status=$2
  shift 2
  local out status=0 before=$fails
  out=$(FUZZ_TARGETS=$target FUZZ_CORPUS="$scratch/corpus" "$fuzz_sh" "$scratch/build" 1 2>&1) || status=$?
  if [ "$status" -ne "$want_status" ]; then
    echo "FAIL: $target: exit status $status, expected $want_status; output:"; echo "$out"; fails=$((fails + 1)); return
  fi
  local text
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$out"; then
      echo "FAIL: $target: output lacks \"$text\"; output:"; echo "$out"; fails=$((fails + 1))
    fi
  done
  if [ "$target" != flaky ] && grep -qF "NOT fail" <<<"$out"; then
    echo "FAIL: $target: called a fault of the target; output:"; echo "$out"; fails=$((fails + 1))
  fi
  [ "$fails" -eq "$before" ] && echo "ok: $target"
  return 0
}

expect clean 0 "clean: 42 executions, nothing found" "1 passed, 0 failed"
expect replays 1 "replays FAILED" "failing input $scratch/build/fuzz-findings/replays-crash-1234" \
  "fails again when replayed alone" "0 passed, 1 failed"
expect flaky 1 "flaky FAILED" "failing input $scratch/build/fuzz-findings/flaky-crash-1234" \
  "does NOT fail when replayed alone: a fault of the target" "0 passed, 1 failed"
expect nosave 1 "nosave FAILED" "no failing input was saved" "0 passed, 1 failed"
# All four at once, two at a time: each report whole, in the targets' order.
out=$(FUZZ_TARGETS="clean replays flaky nosave" FUZZ_JOBS=2 FUZZ_CORPUS="$scratch/corpus" "$fuzz_sh" "$scratch/build" 1 2>&1) && status=0 || status=$?
want=$'clean: 42 executions\nreplays FAILED\nreplays: failing input\nfails again when replayed alone\nflaky FAILED\nflaky: failing input\nNOT fail when replayed alone\nnosave FAILED\nno failing input was saved\n1 passed, 3 failed'
got=$(grep -oF -e "clean: 42 executions" -e "replays FAILED" -e "replays: failing input" -e "fails again when replayed alone" \
  -e "flaky FAILED" -e "flaky: failing input" -e "NOT fail when replayed alone" -e "nosave FAILED" \
  -e "no failing input was saved" -e "1 passed, 3 failed" <<<"$out" || true)
if [ "$status" -ne 1 ] || [ "$got" != "$want" ]; then
  echo "FAIL: four targets at once: exit status $status, expected 1; output:"; echo "$out"; fails=$((fails + 1))
else
  echo "ok: four targets at once"
fi

[ "$fails" -eq 0 ]
