#!/usr/bin/env bash
# Takes a picture of TavimoDOMonitor's main window with live readings, on a
# virtual X display (Xvfb): the logger emulator is attached as COM9, the
# real main window connects to it, prepares it, samples continuously for a
# few seconds and is saved as PNG.
#
#   scripts/screenshot.sh [OUTPUT.png] [TavimoDOMonitor switches, e.g. -l7]
#   scripts/screenshot.sh TavimoAccess [OUTPUT.png]   (tavimo-access.png)
#
# The picture is drawn by the window itself (tests/support/demo_snapshot.cpp),
# so no screen-capture tool is needed.
#
#   scripts/screenshot.sh --chart [OUTPUT.png]   (history-chart.png)
#
# saves the history chart of the demo's logger instead (scripts/run-demo.sh:
# three days of readings every 15 minutes), as TavimoDOMonitor's Get
# History, Plot and Save Picture make it: the README's picture.
#
#   scripts/screenshot.sh --all DIR
#
# saves every window of the four programs instead, in each language and
# under the platform's font and an 11-point desktop font, as PNG files in
# DIR: the window checks (*_window_texts_test) open them against the
# emulators and save each one they measure.
set -euo pipefail

# TavimoAccess, connected to the emulated radio: scripts/access-demo.sh.
if [ "${1:-}" = "TavimoAccess" ]; then
  shift
  exec "$(dirname "$0")/access-demo.sh" screenshot "$@"
fi

if [ "${1:-}" = "--all" ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/screenshot.sh --all DIR" >&2; exit 2; }
  dir=$2
  case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
  cd "$(dirname "$0")/.."
  source scripts/lib/build.sh
  # Each check: the test program that holds it and its tests there.
  checks=(builds/oxygen/oxygen_tests:'*/OxygenWindowTexts.*' builds/general/general_tests:'*/GeneralWindowTexts.*'
          builds/flow/flow_tests:'*/FlowWindowTexts.*' access/network/access_network_tests:'*/AccessWindowTexts.*')
  targets=()
  for c in "${checks[@]}"; do targets+=("$(basename "${c%%:*}")"); done
  build_programs "${targets[@]}"
  mkdir -p "$dir"
  settings=$(mktemp -d)
  trap 'rm -rf "$settings"' EXIT
  for c in "${checks[@]}"; do
    # A window that is cut is reported by the check; the pictures are saved
    # all the same.
    TAVIMO_WINDOW_PICTURES="$dir" TAVIMO_SETTINGS_DIR="$settings" QT_QPA_PLATFORM=xcb \
      scripts/on-virtual-display.sh --screen 1600x1200x24 "$build/${c%%:*}" --gtest_filter="${c#*:}" \
      || echo "screenshot: ${c#*:} reported cut texts" >&2
  done
  echo "screenshot: $(find "$dir" -name '*.png' | wc -l) pictures in $dir"
  exit 0
fi

chart=0
if [ "${1:-}" = "--chart" ]; then
  chart=1
  shift
  [ $# -le 1 ] || { echo "usage: scripts/screenshot.sh --chart [OUTPUT.png]" >&2; exit 2; }
  set -- "${1:-history-chart.png}"
fi

# The picture goes where the caller asked, relative to the caller's folder.
out=${1:-tavimo-main-window.png}
[ $# -gt 0 ] && shift
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
cd "$(dirname "$0")/.."

source scripts/lib/build.sh
build_programs tavimo-demo-snapshot tavimo-logger-emulator tavimo-logger-demo

source scripts/lib/emulator.sh
if [ $chart -eq 1 ]; then
  # The demo's logger: prepared as the program prepares one, with three
  # days of readings every 15 minutes.
  "$build/tests/tavimo-logger-demo" prepare TavimoDOMonitor "$tmp/logger.bin"
  start_emulator screenshot "logger emulator" "$tmp/logger" - \
    "$build/emulators/tavimo-logger-emulator" --link "$tmp/logger" --analog 3 --pulse 1 \
    --memory "$tmp/logger.bin" --records 288
  set -- --chart "$out" "$@"
else
  start_emulator screenshot "logger emulator" "$tmp/logger" - \
    "$build/emulators/tavimo-logger-emulator" --link "$tmp/logger" --analog 3 --pulse 1 --flash-delay 500
  set -- "$out" "$@"
fi

# A settings folder of its own, so the operator's settings stay untouched.
mkdir -p "$tmp/settings"
# English texts and dates in the month/day/year order.
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TAVIMO_SETTINGS_DIR="$tmp/settings" TAVIMO_COMPORTS="COM9=$tmp/logger" QT_QPA_PLATFORM=xcb \
  scripts/on-virtual-display.sh --screen 1280x1024x24 "$build/tests/tavimo-demo-snapshot" "$@"
echo "screenshot: $out"
