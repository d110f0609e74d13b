#!/usr/bin/env bash
# Runs a program on a virtual X display of its own and ends with its exit
# status; the display goes with it.
#
#   scripts/on-virtual-display.sh [--screen WxHxD] PROGRAM [ARGUMENTS...]
#
# Xvfb itself takes a free display number (-displayfd), so many of these
# start at once without two taking the same number, as the tests run them.
# (xvfb-run -a looks for a free number first and starts the server after:
# two started in the same moment can take one number, and the program of
# the one whose server failed finds no display.)
set -eu
virtual_screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
  [ $# -ge 2 ] || { echo "on-virtual-display: --screen needs a size, e.g. 1600x1200x24" >&2; exit 2; }
  virtual_screen=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: scripts/on-virtual-display.sh [--screen WxHxD] PROGRAM [ARGUMENTS...]" >&2; exit 2; }
source "$(dirname "$0")/lib/emulator.sh"
status=0
run_on_virtual_display on-virtual-display "$@" || status=$?
exit $status
