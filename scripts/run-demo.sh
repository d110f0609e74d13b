#!/usr/bin/env bash
# Builds one program and the logger emulator, and starts the program with the
# emulated logger attached as COM9. In the Connect dialog choose "Direct",
# port COM9 and Connect; the emulated logger starts erased, so the program
# offers to prepare it (OK), then shows its live readings. Tick "Sample
# Continuously" for a new reading every second.
#
#   scripts/run-demo.sh [--xvfb] [program] [its switches, e.g. -l7]
#   scripts/run-demo.sh [program] [--xvfb] [its switches]
#
# program is TavimoDOMonitor (the default), TavimoLoggerII or
# TavimoFlowMonitor; the emulated logger, with three analog channels and
# one pulse channel, suits all three. TavimoAccess starts the radio
# emulator with three loggers behind it instead (scripts/access-demo.sh).
#
# The program needs a display. Without one the script says so at once,
# before it builds anything, unless --xvfb runs the program on a virtual
# display (xvfb-run), for instance to check that it starts;
# scripts/screenshot.sh takes a picture.
set -euo pipefail
cd "$(dirname "$0")/.."

use_xvfb=0
program_name=""
# --xvfb and the program's name, in either order, come first; what follows
# is for the program.
while [ $# -gt 0 ]; do
  case "$1" in
    --xvfb) [ $use_xvfb -eq 0 ] || break; use_xvfb=1; shift ;;
    TavimoDOMonitor|TavimoLoggerII|TavimoFlowMonitor|TavimoAccess)
      [ -z "$program_name" ] || break; program_name=$1; shift ;;
    Tavimo*)
      [ -z "$program_name" ] || break
      echo "run-demo: there is no program $1 (TavimoDOMonitor, TavimoLoggerII, TavimoFlowMonitor or TavimoAccess)" >&2
      exit 2 ;;
    *) break ;;
  esac
done
program_name=${program_name:-TavimoDOMonitor}

# TavimoAccess needs the radio emulator, loggers behind it and an address
# book: scripts/access-demo.sh sets them up (and looks for a display first).
if [ "$program_name" = TavimoAccess ]; then
  if [ $use_xvfb -eq 1 ]; then exec scripts/access-demo.sh run --xvfb "$@"; fi
  exec scripts/access-demo.sh run "$@"
fi

if [ $use_xvfb -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
run-demo: there is no display (\$DISPLAY and \$WAYLAND_DISPLAY are unset).
  $program_name is a desktop program: run this script in a desktop session,
  or over ssh -X. To start it on a virtual display anyway (nothing to see):
      scripts/run-demo.sh --xvfb $program_name
  To get a picture of its main window with live readings:
      scripts/screenshot.sh
MSG
  exit 1
fi

scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null
# Only the program and the emulator it talks to.
cmake --build "$build" -j "$(nproc)" --target "$program_name" tavimo-logger-emulator

source scripts/lib/emulator.sh
# A logger with three analog channels and one pulse channel; flash
# initialisation takes a few seconds, as on the real thing.
start_emulator run-demo "logger emulator" "$tmp/logger" - \
  "$build/emulators/tavimo-logger-emulator" --link "$tmp/logger" --analog 3 --pulse 1

export TAVIMO_COMPORTS="COM9=$tmp/logger"
echo "run-demo: logger emulator on COM9 ($tmp/logger). Connect: Direct, COM9, Connect."
case "$program_name" in
  TavimoDOMonitor) program="$build/builds/oxygen/TavimoDOMonitor" ;;
  TavimoLoggerII) program="$build/builds/general/TavimoLoggerII" ;;
  TavimoFlowMonitor) program="$build/builds/flow/TavimoFlowMonitor" ;;
esac
if [ $use_xvfb -eq 1 ]; then
  xvfb-run -a "$program" "$@"
else
  "$program" "$@"
fi
