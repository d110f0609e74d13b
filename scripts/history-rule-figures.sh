#!/usr/bin/env bash
# The simulated-line property of this tree's history download test run
# against the download rule of another commit: a copy of HEAD whose history
# code is REV's (logger/History.h and the folder logger/history/, or, for a
# commit from before the history code had a folder of its own,
# logger/History.h and History.cpp) is built in DIR (default
# /tmp/history-rule-REV), the 0D rule's property tests (every cluster of up
# to three faults, at turnarounds 0, 5, 50 and 300 ms, from requests 2 and
# 4) run in three shards, and their tallies are summed per history over
# turnarounds and first requests into one markdown table. The rule of REV
# runs as it was: where it has no final status read, none is made. HEAD's tests must compile against REV's
# history code (a REV older than the calls they make does not build). The
# build also holds this tree's late-answer grids (logger and radio) against
# REV's rule, to run by hand. REV = HEAD gives this tree's own figures. A
# DIR beside the worktrees shares their compiler cache (CCACHE_BASEDIR).
#   scripts/history-rule-figures.sh REV [DIR]    e.g. scripts/history-rule-figures.sh 979e53a
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 REV [DIR]" >&2; exit 2; }
rev=$1
dir=${2:-/tmp/history-rule-$rev}
mkdir -p "$dir"
git archive HEAD | tar -x -C "$dir"
# HEAD's history code out, REV's in, in whichever layout REV has it.
rm -rf "$dir/logger/history" "$dir/logger/History.cpp"
files=$(git ls-tree -r --name-only "$rev" -- logger/History.h logger/History.cpp logger/history)
[ -n "$files" ] || { echo "$rev holds no history code (logger/History.h, logger/history/)" >&2; exit 2; }
for f in $files; do
  mkdir -p "$dir/$(dirname "$f")"
  git show "$rev:$f" > "$dir/$f"
done
cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > "$dir/configure.log"
cmake --build "$dir/build" -j 4 --target logger_optimized_tests access_network_tests > "$dir/build.log"
for i in 0 1 2; do
  GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=$i "$dir/build/logger/logger_optimized_tests" \
    --gtest_filter='*EveryCluster*' > "$dir/property-$i.log" 2>&1 &
done
wait || true
python3 - "$dir"/property-*.log <<'EOF'
import re, sys
# The tally's text (Tally::Text in logger/tests/history_simulated_line_test.cpp);
# a Short end with a wrong record counts with the wrong Completes.
pat = re.compile(r"Clusters of up to three faults from request \d+, (?:(.*?), )?turnaround \d+ ms: (\d+) schedules: "
                 r"(\d+) Complete and exact, (\d+) Short, (\d+) Error, (\d+) Complete with a wrong record, "
                 r"(?:(\d+) Short with a wrong record, )?(\d+) without an end;.*?of them (\d+) with a wrong record")
sums = {}
for path in sys.argv[1:]:
    for line in open(path, errors="replace"):
        m = pat.search(line)
        if m:
            row = sums.setdefault(m.group(1) or "a stopped run of five and a running clock's pages", [0] * 8)
            for i in range(8):
                row[i] += int(m.group(i + 2) or 0)
if not sums:
    sys.exit("no tallies in " + " ".join(sys.argv[1:]) + ": see the logs")
print("| history | schedules | exact | Short | Error | wrong Complete | wrong Short | no end "
      "| excused (off by a stopped page, or Short) |")
print("|---|---|---|---|---|---|---|---|---|")
for name, row in sums.items():
    print("| %s | %s |" % (name, " | ".join(f"{x:,}" for x in row)))
EOF
