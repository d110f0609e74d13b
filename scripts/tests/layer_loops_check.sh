#!/usr/bin/env bash
# scripts/check-layers.py on a small source tree of its own: files of one
# folder that include one another in a loop are reported, a pair and a
# chain of three alike, whether the includes sit in the .cpp or the .h;
# a header and its .cpp, one-way chains, a diamond and includes of a lower
# folder are no loop. With the back includes gone the same tree passes.
#
#   scripts/tests/layer_loops_check.sh SCRATCH_DIR [PYTHON]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../check-layers.py"
scratch=${1:?scratch folder}
python=${2:-python3}
rm -rf "$scratch"
mkdir -p "$scratch/tree/logger" "$scratch/tree/emulators"
: >"$scratch/link-graph.txt"

# Writes a file of the tree holding one #include line per header given.
file() {
  local path=$1
  shift
  : >"$scratch/tree/$path"
  local h
  for h in "$@"; do echo "#include \"$h\"" >>"$scratch/tree/$path"; done
}

# A pair that includes each other from the .cpp files.
file logger/Comm.h
file logger/Comm.cpp logger/Comm.h logger/cmd.h
file logger/cmd.h
file logger/cmd.cpp logger/cmd.h logger/Comm.h
# A chain of three back to its start.
file logger/Localize.h
file logger/Localize.cpp logger/Localize.h logger/Strings.h
file logger/Strings.h
file logger/Strings.cpp logger/Strings.h logger/config.h
file logger/config.h
file logger/config.cpp logger/config.h logger/Localize.h
# Two headers that include each other.
file logger/Main.h logger/Readings.h
file logger/Readings.h logger/Main.h
# No loops: a diamond over one-way includes, and a folder above.
file logger/Protocol.h
file logger/Frame.h logger/Protocol.h
file logger/Frame.cpp logger/Frame.h logger/Protocol.h
file logger/Link.h
file logger/Link.cpp logger/Link.h logger/Frame.h logger/Protocol.h
file emulators/Emu.cpp logger/Link.h logger/Comm.h

fails=0
status=0
out=$("$python" "$check" "$scratch/tree" "$scratch/link-graph.txt" 2>&1) || status=$?
want="files in a loop (logger/Comm, logger/cmd): logger/Comm -> logger/cmd -> logger/Comm (logger/Comm.cpp:2, logger/cmd.cpp:2)
files in a loop (logger/Localize, logger/Strings, logger/config): logger/Localize -> logger/Strings -> logger/config -> logger/Localize (logger/Localize.cpp:2, logger/Strings.cpp:2, logger/config.cpp:2)
files in a loop (logger/Main, logger/Readings): logger/Main -> logger/Readings -> logger/Main (logger/Main.h:1, logger/Readings.h:1)
3 dependencies against the layers"
if [ "$status" -ne 1 ] || [ "$out" != "$want" ]; then
  echo "FAIL: the loops: exit status $status, expected 1; output:"; echo "$out"; fails=$((fails + 1))
else
  echo "ok: the loops"
fi

# The back includes gone: every include points one way.
file logger/cmd.cpp logger/cmd.h
file logger/config.cpp logger/config.h
file logger/Readings.h
status=0
out=$("$python" "$check" "$scratch/tree" "$scratch/link-graph.txt" 2>&1) || status=$?
if [ "$status" -ne 0 ] || [ "$out" != "every include and link points down the layers" ]; then
  echo "FAIL: one way: exit status $status, expected 0; output:"; echo "$out"; fails=$((fails + 1))
else
  echo "ok: one way"
fi

[ "$fails" -eq 0 ]
