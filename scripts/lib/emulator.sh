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
#
#   demo_settings
#
# gives the demo's program settings of the demo's own, in $tmp, so that the
# user's own stay as they are: the program's (TAVIMO_SETTINGS_DIR), and the
# file-dialog history that Qt keeps in QtProject.conf in the configuration
# folder. The program still sees the rest of the user's configuration
# folder (the desktop's theme and fonts), through links.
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

demo_settings() {
  export TAVIMO_SETTINGS_DIR="$tmp/settings"
  mkdir -p "$TAVIMO_SETTINGS_DIR"
  local own="${XDG_CONFIG_HOME:-${HOME:-}/.config}"
  export XDG_CONFIG_HOME="$tmp/config"
  mkdir -p "$XDG_CONFIG_HOME"
  local entry
  if [ -d "$own" ]; then
    for entry in "$own"/* "$own"/.[!.]*; do
      [ -e "$entry" ] || [ -L "$entry" ] || continue
      [ "$(basename "$entry")" != QtProject.conf ] || continue
      ln -s "$entry" "$XDG_CONFIG_HOME/"
    done
  fi
}
