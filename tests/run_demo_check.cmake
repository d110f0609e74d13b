# scripts/run-demo.sh without a display and without --xvfb: it says so and
# stops before it installs, configures or builds anything (the build folder
# it is given stays absent), for each program; a program it does not know is
# refused the same way, and so is a first word for the program that is none
# of its switches.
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
  "TavimoLoggerII --xvfb --xvfb|2|there is no program --xvfb"
  "-l7|1|TavimoDOMonitor is a desktop program"
  "TavimoFlowMonitor -d -w8|1|TavimoFlowMonitor is a desktop program")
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
  string(FIND "${err}" "${want_text}" at)
  if(at EQUAL -1)
    string(APPEND failures "  run-demo.sh ${args}: no \"${want_text}\" in:\n${out}${err}\n")
  endif()
  if(EXISTS "${build}")
    string(APPEND failures "  run-demo.sh ${args}: configured ${build} before saying so\n")
    file(REMOVE_RECURSE "${build}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "scripts/run-demo.sh without a display:\n${failures}")
endif()
