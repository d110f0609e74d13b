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
#
#   run_program PROGRAM [ARGUMENTS...]
#
# runs PROGRAM and returns its exit status. Ctrl+C ends the program, then
# what the script started: also when the script was started with SIGINT
# ignored (in the background of another script), which the program does
# not take over.
#
#   run_on_virtual_display WHO PROGRAM [ARGUMENTS...]
#
# runs PROGRAM on a virtual X display (Xvfb) of its own, of the size
# virtual_screen (1280x1024x24 unless set), as run_program does. Xvfb takes
# a display number no other server holds and says which (-displayfd), so
# any number of these start side by side. Ctrl+C ends the program, then the display goes: the display runs in
# a session of its own, out of the terminal's reach, so the program never
# sees it die under it ("The X11 connection broke").
tmp=$(mktemp -d)
emulator_pid=""
program_pid=""
display_pid=""
virtual_screen=${virtual_screen:-1280x1024x24}
# Asks a process that the script started to end (SIGTERM) and waits for it;
# one still there 10 s later is ended (SIGKILL), and the message names it,
# so that the script itself always ends.
stop_process() {
  local pid=$1 what=$2
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  local end=$((SECONDS + 10)) running=1 stat
  while :; do
    # Still running: there, not ended (Z), and still this script's child
    # (not a new process given the number of one already reaped).
    running=0
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || stat=""
    if [ -n "$stat" ]; then
      set -- ${stat##*) }
      [ "$1" = Z ] || [ "$2" != "$$" ] || running=1
    fi
    [ $running -eq 1 ] && [ $SECONDS -lt $end ] || break
    sleep 0.05
  done
  if [ $running -eq 1 ]; then
    echo "$(basename "$0"): the $what did not end within 10 s of SIGTERM; ending it with SIGKILL" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
emulator_cleanup() {
  # The program first: its display and its emulator outlive it.
  stop_process "$program_pid" program
  stop_process "$emulator_pid" emulator
  stop_process "$display_pid" "virtual display (Xvfb)"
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

# Ctrl+C, or a signal to this script alone, ends the program first and
# what the script started after it (emulator_cleanup); a script started
# with SIGINT ignored keeps ignoring it, but the program does not (below).
exit_on_signals() {
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

run_program() {
  exit_on_signals
  # Ctrl+C reaches the program even when this script was started with
  # SIGINT ignored: it ends then, and the script after it. A first word
  # NAME=VALUE is set in the program's environment.
  env --default-signal=INT "$@" &
  program_pid=$!
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  return $status
}

run_on_virtual_display() {
  local who=$1
  shift
  exit_on_signals
  # Xvfb writes its display number to descriptor 3 once it takes
  # connections.
  : >"$tmp/display"
  setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 "$virtual_screen" 3>"$tmp/display" >"$tmp/xvfb.txt" 2>&1 &
  display_pid=$!
  local _
  for _ in $(seq 600); do
    grep -q '^[0-9][0-9]*$' "$tmp/display" && break
    if ! kill -0 "$display_pid" 2>/dev/null; then
      cat "$tmp/xvfb.txt" >&2
      echo "$who: the virtual display (Xvfb) did not start" >&2
      exit 1
    fi
    sleep 0.05
  done
  grep -q '^[0-9][0-9]*$' "$tmp/display" ||
    { echo "$who: the virtual display (Xvfb) did not start within 30 seconds" >&2; exit 1; }
  run_program "DISPLAY=:$(cat "$tmp/display")" "$@"
}
