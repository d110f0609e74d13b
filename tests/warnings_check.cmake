# The warnings that are errors in every build, not only with TAVIMO_WERROR:
#  - a plain configure of the project (no TAVIMO_WERROR) compiles every
#    source with -Werror=switch, and without -Werror (with TAVIMO_WERROR,
#    -Werror alone covers it);
#  - under those flags a switch that misses a value of its enum does not
#    compile, while another warning stays a warning; with TAVIMO_WERROR=ON
#    that one is an error too.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -DGENERATOR=... -DCXX=... -P warnings_check.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
file(REMOVE_RECURSE "${SCRATCH}")

# The project itself, configured as a user would without any option.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH}/plain" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}" -DTAVIMO_TESTS=OFF -DTAVIMO_BENCH=OFF
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a plain configure failed (${rc}):\n${out}${err}")
endif()
file(READ "${SCRATCH}/plain/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  string(APPEND failures "  a plain configure lists no compile commands\n")
endif()
math(EXPR last "${count} - 1")
set(without "")
set(werror "")
foreach(i RANGE ${last})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON file GET "${commands}" ${i} file)
  if(NOT command MATCHES "(^| )-Werror=switch( |$)")
    list(APPEND without "${file}")
  endif()
  if(command MATCHES "(^| )-Werror( |$)")
    list(APPEND werror "${file}")
  endif()
endforeach()
if(without)
  list(LENGTH without n)
  list(GET without 0 example)
  string(APPEND failures "  a plain configure compiles ${n} of ${count} sources without -Werror=switch, e.g. ${example}\n")
endif()
if(werror)
  list(GET werror 0 example)
  string(APPEND failures "  a plain configure makes every warning an error, e.g. for ${example}\n")
endif()

# What the flags do: the probe project includes the same warnings module.
# option | target | builds
set(cases
  "OFF|missing_case|NO"
  "OFF|unused_variable|YES"
  "ON|missing_case|NO"
  "ON|unused_variable|NO")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 werror_option)
  list(GET fields 1 target)
  list(GET fields 2 want)
  set(probe "${SCRATCH}/probe-${werror_option}")
  if(NOT EXISTS "${probe}/CMakeCache.txt")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/warnings-probe" -B "${probe}"
                            -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DTAVIMO_SOURCE_DIR=${SOURCE_DIR}"
                            "-DTAVIMO_WERROR=${werror_option}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the probe project did not configure (${rc}):\n${out}${err}")
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${probe}" --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(rc EQUAL 0)
    set(built YES)
  else()
    set(built NO)
  endif()
  if(NOT built STREQUAL want)
    string(APPEND failures "  TAVIMO_WERROR=${werror_option}: ${target} built ${built}, not ${want}:\n${out}${err}\n")
  elseif(target STREQUAL "missing_case" AND NOT "${out}${err}" MATCHES "NewMessage")
    string(APPEND failures "  TAVIMO_WERROR=${werror_option}: the missing case is not named:\n${out}${err}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The warnings of every build:\n${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
