#!/usr/bin/env bash
# The demo of TavimoAccess, the program for a radio network of loggers:
# the radio emulator as the server radio on COM9, with three emulated
# loggers behind it on channels 10, 12 and 14 (the first a flow logger),
# an address book "Demo" that lists them, and settings that name both.
# scripts/run-demo.sh TavimoAccess and scripts/screenshot.sh TavimoAccess
# come here.
#
#   scripts/access-demo.sh run [--xvfb]       starts TavimoAccess
#   scripts/access-demo.sh screenshot [OUTPUT.png]
#                                             saves its picture, connected,
#                                             as tavimo-access.png
#
# In the program's "Connect to Server Radio" dialog click Connect: it
# already shows Port: COM9 and Address Book: Demo. The list on the left then
# shows the three loggers; click one to open its window, then Get Sample.
#
# Everything (the book, the loggers' memories, the program's settings) is
# kept in a temporary folder that goes when the demo ends, so the settings
# of your own TavimoAccess stay as they are.
set -euo pipefail

mode=${1:-}
[ $# -gt 0 ] && shift
use_xvfb=0
out=tavimo-access.png
case "$mode" in
  run)
    if [ "${1:-}" = "--xvfb" ]; then use_xvfb=1; shift; fi
    [ $# -eq 0 ] || { echo "access-demo: TavimoAccess takes no switches ($*)" >&2; exit 2; } ;;
  screenshot)
    # The picture goes where the caller asked, relative to the caller's folder.
    [ $# -gt 0 ] && { out=$1; shift; }
    case "$out" in /*) ;; *) out="$PWD/$out" ;; esac ;;
  *)
    echo "usage: scripts/access-demo.sh run [--xvfb] | screenshot [OUTPUT.png]" >&2
    exit 2 ;;
esac
cd "$(dirname "$0")/.."
source scripts/lib/build.sh

# Without a display there is nothing to see: say so before building.
if [ "$mode" = run ] && [ $use_xvfb -eq 0 ]; then
  need_display TavimoAccess "it connected to the emulated radio" "scripts/screenshot.sh TavimoAccess"
fi

build_demo TavimoAccess tavimo-radio-emulator tavimo-access-demo

source scripts/lib/emulator.sh

# The program's settings live in the demo's folder: the server radio on
# COM9 at 38400 baud and the address book Demo.tvb beside them.
demo_settings
# The book, the loggers' memory images and the settings; the helper prints
# the radio emulator's --client argument of each logger in the book.
mapfile -t clients < <("$build/tests/tavimo-access-demo" prepare "$tmp")
[ ${#clients[@]} -gt 0 ] || { echo "access-demo: the address book was not written" >&2; exit 1; }
radio_args=(--link "$tmp/radio")
for c in "${clients[@]}"; do radio_args+=(--client "$c"); done

start_emulator access-demo "radio emulator" "$tmp/radio" "$tmp/radio.txt" \
  "$build/emulators/tavimo-radio-emulator" "${radio_args[@]}"
export TAVIMO_COMPORTS="COM9=$tmp/radio"

if [ "$mode" = screenshot ]; then
  # English texts and dates in the month/day/year order.
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 QT_QPA_PLATFORM=xcb \
    scripts/on-virtual-display.sh --screen 1920x1200x24 "$build/tests/tavimo-access-demo" snapshot "$out" | tee "$tmp/snapshot.txt"
  # The three loggers listed and no message on the way.
  grep -q ", 3 loggers listed, 0 message boxes" "$tmp/snapshot.txt" ||
    { echo "access-demo: the picture does not show the program as it should be" >&2; exit 1; }
  echo "screenshot: $out"
  exit 0
fi

echo "run-demo: radio emulator on COM9 ($tmp/radio) with three loggers behind it:"
sed -n 's/^  c[0-9]*: /  /p' "$tmp/radio.txt"
echo "run-demo: in \"Connect to Server Radio\" click Connect; then click a logger in the list and Get Sample."
if [ $use_xvfb -eq 1 ]; then
  run_on_virtual_display run-demo "$build/access/network/TavimoAccess"
else
  run_program "$build/access/network/TavimoAccess"
fi
