# scripts/install-deps.sh against stand-ins for dpkg-query, sudo and
# apt-get: it says so when nothing was missing and installs nothing, and
# otherwise installs only what was missing and names it.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -P install_deps_check.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
file(REMOVE_RECURSE "${SCRATCH}")
set(bin "${SCRATCH}/bin")
set(log "${SCRATCH}/apt-get.log")
file(MAKE_DIRECTORY "${bin}")
# dpkg-query -W -f='${Status}' PACKAGE: installed unless it is TAVIMO_MISSING.
file(WRITE "${bin}/dpkg-query"
     "#!/bin/sh\nfor last; do :; done\n[ \"$last\" = \"$TAVIMO_MISSING\" ] && exit 1\nprintf 'install ok installed'\n")
file(WRITE "${bin}/sudo" "#!/bin/sh\nexec \"$@\"\n")
file(WRITE "${bin}/apt-get" "#!/bin/sh\necho \"apt-get $*\" >> '${log}'\n")
foreach(tool dpkg-query sudo apt-get)
  file(CHMOD "${bin}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

# missing package | what it says | what apt-get was asked
set(cases
  "|install-deps: nothing was missing|"
  "stress-ng|install-deps: installed stress-ng|apt-get install -y -qq stress-ng")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 missing)
  list(GET fields 1 want_out)
  list(GET fields 2 want_log)
  file(REMOVE "${log}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${bin}:$ENV{PATH}" "TAVIMO_MISSING=${missing}"
                          bash "${SOURCE_DIR}/scripts/install-deps.sh"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  set(asked "")
  if(EXISTS "${log}")
    file(READ "${log}" asked)
  endif()
  if(NOT rc EQUAL 0)
    string(APPEND failures "  missing \"${missing}\": exit ${rc}:\n${out}${err}\n")
  endif()
  string(FIND "${out}" "${want_out}" at)
  if(at EQUAL -1)
    string(APPEND failures "  missing \"${missing}\": no \"${want_out}\" in:\n${out}${err}\n")
  endif()
  if(want_log STREQUAL "")
    if(NOT asked STREQUAL "")
      string(APPEND failures "  nothing missing, yet apt-get ran:\n${asked}\n")
    endif()
  else()
    string(FIND "${asked}" "${want_log}" at)
    if(at EQUAL -1)
      string(APPEND failures "  missing \"${missing}\": apt-get was not asked \"${want_log}\":\n${asked}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "scripts/install-deps.sh:\n${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
