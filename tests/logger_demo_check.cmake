# scripts/run-demo.sh with each logger program, as far as the program: the
# program it starts finds COM9 attached to a logger that is prepared (our
# id), holds the demo's history and samples as often as that history shows
# (every 15 minutes), and runs with a settings folder of the
# demo's own, so that the user's settings stay untouched (its own and Qt's
# file-dialog history), while it sees the desktop's. The script runs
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
# The user's own configuration: the desktop's settings, which the program
# still sees, and no file-dialog history of Qt's (QtProject.conf), which the
# stand-in writes where Qt would.
file(WRITE "${home}/.config/desktop-theme" "Breeze\n")
file(CREATE_LINK "${BUILD_DIR}/emulators/tavimo-logger-emulator" "${fake}/emulators/tavimo-logger-emulator" SYMBOLIC)
file(CREATE_LINK "${BUILD_DIR}/tests/tavimo-logger-demo" "${fake}/tests/tavimo-logger-demo" SYMBOLIC)

# program | its path in the build | a switch it takes | the script's logger
# options | the records and the wrap flag the probe finds
set(programs
  "TavimoDOMonitor|builds/oxygen/TavimoDOMonitor|-l9||, 288 records, sampling every 15 minutes"
  "TavimoLoggerII|builds/general/TavimoLoggerII|-l9||, 288 records, sampling every 15 minutes"
  "TavimoFlowMonitor|builds/flow/TavimoFlowMonitor|-w8||, 288 records, sampling every 15 minutes"
  # The logger options go through to the emulator: a memory that fills
  # while the program runs, and wraps or (off) does not.
  "TavimoLoggerII|builds/general/TavimoLoggerII|-l9|--records 81760 --log-every 0.01|, wrap 1"
  "TavimoLoggerII|builds/general/TavimoLoggerII|-l9|--wrap off --records 81760 --log-every 0.01|downloaded 81760 records with 0 retries, wrap 0")
foreach(entry IN LISTS programs)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 program)
  list(GET fields 1 path)
  list(GET fields 2 switch)
  list(GET fields 3 options)
  list(GET fields 4 found)
  separate_arguments(options UNIX_COMMAND "${options}")
  file(REMOVE "${out}/${program}.txt")
  get_filename_component(folder "${fake}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${fake}/${path}"
       "#!/bin/sh\n"
       "{ echo \"settings=$TAVIMO_SETTINGS_DIR\"; [ -d \"$TAVIMO_SETTINGS_DIR\" ] && echo 'settings folder exists'\n"
       "  echo \"switches=$*\"; [ -f \"\${XDG_CONFIG_HOME:-$HOME/.config}/desktop-theme\" ] && echo 'desktop settings seen'\n"
       "  echo '[FileDialog]' > \"\${XDG_CONFIG_HOME:-$HOME/.config}/QtProject.conf\"; } > '${out}/${program}.txt'\n"
       "exec '${BUILD_DIR}/tests/tavimo-logger-demo' probe \"\${TAVIMO_COMPORTS#COM9=}\" >> '${out}/${program}.txt' 2>&1\n")
  file(CHMOD "${fake}/${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" --unset=XDG_CONFIG_HOME --unset=TAVIMO_SETTINGS_DIR
                          DISPLAY=:tavimo-demo-check "BUILD_DIR=${fake}" TAVIMO_DEMO_BUILT=1
                          bash "${SOURCE_DIR}/scripts/run-demo.sh" ${options} ${program} ${switch}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
  set(report "")
  if(EXISTS "${out}/${program}.txt")
    file(READ "${out}/${program}.txt" report)
  endif()
  if(NOT rc EQUAL 0)
    string(APPEND failures "  ${program}: run-demo.sh exit ${rc}:\n${stdout}${stderr}${report}\n")
    continue()
  endif()
  foreach(want "settings folder exists" "switches=${switch}" "desktop settings seen" "id TL2 " "${found}")
    string(FIND "${report}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${program}: the program was not given \"${want}\":\n${report}\n")
    endif()
  endforeach()
  if(report MATCHES "settings=${home}" OR NOT report MATCHES "settings=/")
    string(APPEND failures "  ${program}: the program's settings are the user's:\n${report}\n")
  endif()
  set(readings 288)
  if(options MATCHES "--records;([0-9]+)")
    set(readings ${CMAKE_MATCH_1})
  endif()
  foreach(want "Get History for its ${readings} readings")
    string(FIND "${stdout}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${program}: run-demo.sh does not say \"${want}\":\n${stdout}\n")
    endif()
  endforeach()
endforeach()
file(GLOB_RECURSE written LIST_DIRECTORIES false "${home}/*" "${home}/.*")
list(REMOVE_ITEM written "${home}/.config/desktop-theme")
if(written)
  string(APPEND failures "  the demo wrote into the user's home: ${written}\n")
endif()
if(failures)
  message(FATAL_ERROR "scripts/run-demo.sh with the logger programs:\n${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
