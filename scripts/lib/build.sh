# Sourced by the demo and screenshot scripts, in the top folder of the
# source tree. Sets build, the build folder (BUILD_DIR, else build).
#
#   need_display PROGRAM PICTURE COMMAND
#
# ends the script, with a message that says how else to see PROGRAM, when
# there is no display ($DISPLAY and $WAYLAND_DISPLAY unset); the message
# names COMMAND as the way to get a picture of PICTURE.
#
#   build_programs TARGET...
#
# installs what the build needs, configures the build folder and builds
# the targets named.
#
#   build_demo TARGET...
#
# the same, unless TAVIMO_DEMO_BUILT=1 says they are built already (the
# demos' tests run from ctest, inside the build).
build=${BUILD_DIR:-build}

need_display() {
  [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] || return 0
  cat >&2 <<MSG
run-demo: there is no display (\$DISPLAY and \$WAYLAND_DISPLAY are unset).
  $1 is a desktop program: run this script in a desktop session,
  or over ssh -X. To start it on a virtual display anyway (nothing to see):
      scripts/run-demo.sh --xvfb $1
  To get a picture of $2:
      $3
MSG
  exit 1
}

build_programs() {
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DTAVIMO_WERROR=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@"
}

build_demo() {
  if [ "${TAVIMO_DEMO_BUILT:-0}" != 1 ]; then
    build_programs "$@"
  fi
}
