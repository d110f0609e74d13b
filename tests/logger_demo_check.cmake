# scripts/run-demo.sh with each logger program, as far as the program: the
# program it starts finds COM9 attached to a logger that is prepared (our
# id) and holds the demo's history, and runs with a settings folder of the
# demo's own, so that the user's settings stay untouched. The script runs
# on this build (TAVIMO_DEMO_BUILT=1) with the program replaced by a
# stand-in that reports what it was given: the real program would wait for
# a user at its Connect dialog.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DSCRATCH=... -P logger_demo_check.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
file(REMOVE_RECURSE "${SCRATCH}")
set(fake "${SCRATCH}/build")
set(home "${SCRATCH}/home")
set(out "${SCRATCH}/out")
file(MAKE_DIRECTORY "${home}" "${out}" "${fake}/emulators" "${fake}/tests")
file(CREATE_LINK "${BUILD_DIR}/emulators/tavimo-logger-emulator" "${fake}/emulators/tavimo-logger-emulator" SYMBOLIC)
file(CREATE_LINK "${BUILD_DIR}/tests/tavimo-logger-demo" "${fake}/tests/tavimo-logger-demo" SYMBOLIC)

# program | its path in the build
set(programs
  "TavimoDOMonitor|builds/oxygen/TavimoDOMonitor"
  "TavimoLoggerII|builds/general/TavimoLoggerII"
  "TavimoFlowMonitor|builds/flow/TavimoFlowMonitor")
foreach(entry IN LISTS programs)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 program)
  list(GET fields 1 path)
  get_filename_component(folder "${fake}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${fake}/${path}"
       "#!/bin/sh\n"
       "{ echo \"settings=$TAVIMO_SETTINGS_DIR\"; [ -d \"$TAVIMO_SETTINGS_DIR\" ] && echo 'settings folder exists'\n"
       "  echo \"switches=$*\"; } > '${out}/${program}.txt'\n"
       "exec '${BUILD_DIR}/tests/tavimo-logger-demo' probe \"\${TAVIMO_COMPORTS#COM9=}\" >> '${out}/${program}.txt' 2>&1\n")
  file(CHMOD "${fake}/${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" --unset=XDG_CONFIG_HOME --unset=TAVIMO_SETTINGS_DIR
                          DISPLAY=:tavimo-demo-check "BUILD_DIR=${fake}" TAVIMO_DEMO_BUILT=1
                          bash "${SOURCE_DIR}/scripts/run-demo.sh" ${program} -l9
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
  set(report "")
  if(EXISTS "${out}/${program}.txt")
    file(READ "${out}/${program}.txt" report)
  endif()
  if(NOT rc EQUAL 0)
    string(APPEND failures "  ${program}: run-demo.sh exit ${rc}:\n${stdout}${stderr}${report}\n")
    continue()
  endif()
  foreach(want "settings folder exists" "switches=-l9" "id TL2 " ", 288 records")
    string(FIND "${report}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${program}: the program was not given \"${want}\":\n${report}\n")
    endif()
  endforeach()
  if(report MATCHES "settings=${home}" OR NOT report MATCHES "settings=/")
    string(APPEND failures "  ${program}: the program's settings are the user's:\n${report}\n")
  endif()
  foreach(want "Get History for its 288 readings")
    string(FIND "${stdout}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${program}: run-demo.sh does not say \"${want}\":\n${stdout}\n")
    endif()
  endforeach()
endforeach()
file(GLOB_RECURSE written "${home}/*")
if(written)
  string(APPEND failures "  the demo wrote into the user's home: ${written}\n")
endif()
if(failures)
  message(FATAL_ERROR "scripts/run-demo.sh with the logger programs:\n${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
