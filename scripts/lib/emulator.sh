# Sourced by the demo and screenshot scripts. Sets tmp, a temporary folder.
# When the script ends, also by Ctrl+C (SIGINT), SIGTERM or SIGHUP at any
# moment from here on, it ends what it started, the program first, then
# the emulator and the virtual display, and removes the folder.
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
# any number of these start side by side. Ctrl+C ends the program, then
# the display goes: the display runs in a session of its own, out of the
# terminal's reach, so the program never sees it die under it ("The X11
# connection broke").
tmp=""
emulator_pid=""
program_pid=""
display_pid=""
virtual_screen=${virtual_screen:-1280x1024x24}
# Whether the process PID is still running: there, not ended (Z), and
# still this script's child (not a new process given the number of one
# already reaped).
still_running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  set -- ${stat##*) }
  [ "$1" != Z ] && [ "$2" = "$$" ]
}
# Asks a process that the script started to end (SIGTERM) until it is
# gone; one still there 10 s later is ended (SIGKILL), and the message
# names it, so that the script itself always ends. It never waits with the
# shell's wait: a signal that breaks off the script's wait just as the
# process ends makes the shell lose the end it has taken, and a wait for it
# then lasts as long as any other child (the virtual display) runs.
stop_process() {
  local pid=$1 what=$2
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  local end=$((SECONDS + 10))
  while still_running "$pid" && [ $SECONDS -lt $end ]; do sleep 0.05; done
  still_running "$pid" || return 0
  echo "${0##*/}: the $what did not end within 10 s of SIGTERM; ending it with SIGKILL" >&2
  kill -KILL "$pid" 2>/dev/null || true
  end=$((SECONDS + 10))
  while still_running "$pid" && [ $SECONDS -lt $end ]; do sleep 0.05; done
}
# The processes the script has started and that are still its children,
# by number, in children: also one started just as a signal came, before
# the script had noted its number.
list_children() {
  children=()
  if [ -r "/proc/$$/task/$$/children" ]; then
    read -r -a children <"/proc/$$/task/$$/children" || true
    return 0
  fi
  local entry pid
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    still_running "$pid" && children+=("$pid")
  done
  return 0
}
emulator_cleanup() {
  # A second Ctrl+C or a SIGTERM does not cut the cleanup short.
  trap '' INT TERM HUP
  # The program first: its display and its emulator outlive it. Any other
  # child goes with it (the program, Xvfb or the emulator when a signal
  # came before the script had noted its number).
  stop_process "$program_pid" program
  local children pid name
  list_children
  for pid in ${children[@]+"${children[@]}"}; do
    [ "$pid" != "$emulator_pid" ] && [ "$pid" != "$display_pid" ] || continue
    { read -r name <"/proc/$pid/comm"; } 2>/dev/null || name="process $pid"
    stop_process "$pid" "$name"
  done
  stop_process "$emulator_pid" emulator
  stop_process "$display_pid" "virtual display (Xvfb)"
  [ -z "$tmp" ] || rm -rf "$tmp"
}
trap emulator_cleanup EXIT
# Ctrl+C, or a signal to this script alone, ends the script and so what it
# started (emulator_cleanup), the program first. Set before the script runs
# a command here: without a trap, the shell takes a Ctrl+C that comes as a
# command ends of itself (mkdir, ln, sleep) for one the command dealt with,
# and goes on. A script started with SIGINT ignored keeps ignoring it, but
# the program does not (run_program).
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# The folder, made without a command substitution: the shell can forget a
# Ctrl+C that comes while it reads one, and the script would go on. (Nor
# does the script use one later while signals may come.)
# Its name is set before it is made, so that a signal that comes as it is
# made finds it to remove.
while :; do
  tmp=${TMPDIR:-/tmp}/tavimo-demo.$$.$RANDOM$RANDOM
  mkdir -m 700 "$tmp" 2>/dev/null && break
  tmp=""
  [ -d "${TMPDIR:-/tmp}" ] && [ -w "${TMPDIR:-/tmp}" ] ||
    { echo "${0##*/}: no folder for temporary files (${TMPDIR:-/tmp})" >&2; exit 1; }
done

start_emulator() {
  local who=$1 what=$2 link=$3 output=$4
  shift 4
  if [ "$output" = - ]; then "$@" & else "$@" >"$output" & fi
  emulator_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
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
      [ "${entry##*/}" != QtProject.conf ] || continue
      ln -s "$entry" "$XDG_CONFIG_HOME/"
    done
  fi
}

run_program() {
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
  # Xvfb writes its display number to descriptor 3 once it takes
  # connections.
  : >"$tmp/display"
  setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 "$virtual_screen" 3>"$tmp/display" >"$tmp/xvfb.txt" 2>&1 &
  display_pid=$!
  local i number=""
  for ((i = 0; i < 600; i++)); do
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
  read -r number <"$tmp/display" || true
  run_program "DISPLAY=:$number" "$@"
}
