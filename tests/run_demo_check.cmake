# scripts/run-demo.sh without a display and without --xvfb: it says so and
# stops before it installs, configures or builds anything (the build folder
# it is given stays absent), for each program; a program it does not know is
# refused the same way, and so is any word for the program that is none of
# its switches or stands where the program would not read it; --help prints
# the usage.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -P run_demo_check.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
file(REMOVE_RECURSE "${SCRATCH}")
set(build "${SCRATCH}/build")
# arguments | exit code | what standard error says
set(cases
  "|1|TavimoDOMonitor is a desktop program"
  "TavimoDOMonitor|1|TavimoDOMonitor is a desktop program"
  "TavimoLoggerII -l7|1|scripts/run-demo.sh --xvfb TavimoLoggerII"
  "TavimoFlowMonitor|1|TavimoFlowMonitor is a desktop program"
  "TavimoAccess|1|TavimoAccess is a desktop program"
  "TavimoMonitor|2|there is no program TavimoMonitor"
  "--xvfb DOMonitor|2|there is no program DOMonitor (TavimoDOMonitor, TavimoLoggerII, TavimoFlowMonitor or TavimoAccess)"
  "DOMonitor -l7|2|there is no program DOMonitor"
  "--foo|2|there is no option --foo (the script's options are --xvfb, --records, --log-every, --wrap and --help)"
  # The emulated logger's options are checked before anything is built.
  "--records 81761 TavimoLoggerII|2|--records takes a number of readings, 0 to 81760 (what the memory holds), not 81761"
  "TavimoLoggerII --log-every 0,5|2|--log-every takes seconds, e.g. 0.5 or 2, not 0,5"
  "--wrap maybe|2|--wrap takes on or off, not maybe"
  "--wrap|2|--wrap needs a value"
  "--log-every 0.5 TavimoAccess|2|--records, --log-every and --wrap are for the logger programs' emulated logger"
  "--records 81760 --log-every 0.5 --wrap off TavimoLoggerII|1|TavimoLoggerII is a desktop program"
  # Each mistake is named as it is.
  "TavimoLoggerII --xvfb --xvfb|2|--xvfb is given twice (once is enough)"
  "--xvfb --xvfb TavimoLoggerII|2|--xvfb is given twice"
  "TavimoLoggerII TavimoDOMonitor|2|two programs, TavimoLoggerII and TavimoDOMonitor: the demo starts one of them"
  "TavimoLoggerII --xvfb TavimoAccess|2|two programs, TavimoLoggerII and TavimoAccess"
  "TavimoLoggerII -d TavimoAccess|2|two programs, TavimoLoggerII and TavimoAccess"
  "-l7|1|TavimoDOMonitor is a desktop program"
  "TavimoFlowMonitor -d -w8|1|TavimoFlowMonitor is a desktop program"
  # Every word for the program is checked, not only the first.
  "--xvfb TavimoDOMonitor -l7 junk|2|-l N comes last (the program reads the rest of the line as its number): junk follows -l7"
  "TavimoDOMonitor -d junk|2|TavimoDOMonitor has no switch junk (it takes -d, -i, -l N and -w N)"
  "TavimoDOMonitor -dx|2|TavimoDOMonitor has no switch -dx"
  "TavimoDOMonitor -D|2|TavimoDOMonitor has no switch -D"
  "TavimoLoggerII -L7|2|TavimoLoggerII has no switch -L7"
  "TavimoLoggerII -i --xvfb -l7|2|--xvfb goes before TavimoLoggerII's switches, not among them: scripts/run-demo.sh --xvfb TavimoLoggerII -i -l7"
  "TavimoLoggerII -l7 -w8|2|-w8 follows -l7"
  "TavimoLoggerII -w8 -d|2|-d follows -w8"
  "TavimoLoggerII -l|2|-l needs a number after it (a language number), e.g. -l7 (German) or -l9 (English)"
  "TavimoLoggerII -w|2|-w needs a number after it (a number of tenths of a second, 1 to 32000), e.g. -w8"
  "TavimoLoggerII -d -l 7 -i|2|-i follows -l 7"
  "TavimoLoggerII -lx|2|-l takes a language number, not x"
  "TavimoLoggerII -w0|2|-w takes a number of tenths of a second, 1 to 32000, not 0"
  "TavimoLoggerII -w32001|2|not 32001"
  "TavimoLoggerII -w 2.5|2|not 2.5"
  "TavimoFlowMonitor -l7|2|TavimoFlowMonitor has no switch -l7 (it takes -d, -i and -w N)"
  "TavimoAccess -d|2|TavimoAccess takes no switches, not -d"
  # Whatever the words, these go through to the program.
  "TavimoLoggerII -i -d -l 7|1|TavimoLoggerII is a desktop program"
  "TavimoDOMonitor -d -W12|1|TavimoDOMonitor is a desktop program"
  "TavimoFlowMonitor -i -w 32000|1|TavimoFlowMonitor is a desktop program"
  "TavimoDOMonitor -w08|1|TavimoDOMonitor is a desktop program"
  # The usage, on standard output, wherever --help stands.
  "--help|0|Usage: scripts/run-demo.sh [--xvfb] [LOGGER OPTIONS] [PROGRAM] [SWITCHES]"
  "-h|0|TavimoFlowMonitor: -d, -i, -w N (last)"
  "TavimoDOMonitor --help|0|Usage: scripts/run-demo.sh"
  "--xvfb TavimoLoggerII -d --help|0|Usage: scripts/run-demo.sh")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 args)
  list(GET fields 1 want_rc)
  list(GET fields 2 want_text)
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "BUILD_DIR=${build}"
                          bash "${SOURCE_DIR}/scripts/run-demo.sh" ${args}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL want_rc)
    string(APPEND failures "  run-demo.sh ${args}: exit ${rc}, not ${want_rc}\n")
  endif()
  # The usage goes to standard output, everything else to standard error.
  if(want_rc EQUAL 0)
    set(said "${out}")
  else()
    set(said "${err}")
  endif()
  string(FIND "${said}" "${want_text}" at)
  if(at EQUAL -1)
    string(APPEND failures "  run-demo.sh ${args}: no \"${want_text}\" in:\n${out}${err}\n")
  endif()
  if(EXISTS "${build}")
    string(APPEND failures "  run-demo.sh ${args}: configured ${build} before saying so\n")
    file(REMOVE_RECURSE "${build}")
  endif()
endforeach()
# An empty word ("" on the command line) is named as such, wherever it
# stands.
foreach(case IN ITEMS "TavimoDOMonitor" "TavimoLoggerII;-d" "TavimoAccess")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "BUILD_DIR=${build}"
                          bash "${SOURCE_DIR}/scripts/run-demo.sh" ${case} ""
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  list(GET case 0 program)
  string(FIND "${err}" "an empty word (\"\") for ${program}, which takes" at)
  if(NOT rc EQUAL 2 OR at EQUAL -1)
    string(APPEND failures "  run-demo.sh ${case} \"\": exit ${rc}, not named as an empty word:\n${out}${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "scripts/run-demo.sh without a display:\n${failures}")
endif()
