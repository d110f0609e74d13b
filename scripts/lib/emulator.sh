# Sourced by the demo and screenshot scripts. Sets tmp, a temporary folder,
# and ends the emulator started below and removes the folder when the
# script ends.
#
#   start_emulator WHO WHAT LINK OUTPUT COMMAND...
#
# starts COMMAND in the background, its output to the file OUTPUT (- for
# the terminal), and returns once it has made its link LINK; when it stops
# or makes no link within five seconds, the script ends with a message
# that begins with WHO and names WHAT.
tmp=$(mktemp -d)
emulator_pid=""
emulator_cleanup() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap emulator_cleanup EXIT

start_emulator() {
  local who=$1 what=$2 link=$3 output=$4
  shift 4
  if [ "$output" = - ]; then "$@" & else "$@" >"$output" & fi
  emulator_pid=$!
  for _ in $(seq 100); do
    [ -e "$link" ] && return 0
    if ! kill -0 "$emulator_pid" 2>/dev/null; then
      [ "$output" = - ] || cat "$output" >&2
      echo "$who: the $what did not start" >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "$who: the $what made no link" >&2
  exit 1
}
