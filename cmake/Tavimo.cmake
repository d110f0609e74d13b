# Helpers shared by the module folders.

# The test programs' own sources (the checks, their fixtures and the test
# support headers they include) compile unoptimized (TAVIMO_TEST_OPTIMIZE,
# which comes after the build's own level and so overrides it). Most of a
# build's compile time goes to the test sources, and most of that to
# optimizing the code GoogleTest's macros expand to, which runs once: a
# batch of eight test sources compiles in about half the time (GCC 12 at
# -O2: 32.7 s, at -O0 18.5 s; clang 14 under the sanitizers at -O1: 37.9 s,
# at -O0 19.0 s). The code under test (the libraries, programs and
# emulators the tests link) keeps the build's level, so the tests check
# what the programs run.
#
# The test sources matching tavimo_tests_at_build_level do their heavy work
# in their own code (the simulated line and the schedules of faults placed
# on it, millions of exchanges): unoptimized they ran three times as long
# under the sanitizers. They keep the build's level, in a program of their
# own (<folder>_optimized_tests beside <folder>_tests): in one program with
# unoptimized sources, the linker may take the unoptimized copy of the
# inline code they share (the line model's, the standard library's).
set(TAVIMO_TEST_OPTIMIZE "-O0" CACHE STRING "Optimization level of the test programs' own sources")
set(tavimo_tests_at_build_level
  logger/tests/history_answer_ledger_test.cpp
  logger/tests/history_simulated_*_test.cpp
)

# Every target of the folder dir and the folders below it (out).
function(tavimo_collect_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    tavimo_collect_targets(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# What the items named link, directly or through others, themselves
# included (out): our targets and the imported ones (Qt6::Widgets) they
# name. Asked once every folder has been read, when every target has its
# libraries.
function(tavimo_link_closure out)
  set(_queue ${ARGN})
  set(_closure "")
  while(_queue)
    list(POP_FRONT _queue _t)
    if(_t IN_LIST _closure OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _closure ${_t})
    get_target_property(_imported ${_t} IMPORTED)
    if(NOT _imported)
      get_target_property(_links ${_t} LINK_LIBRARIES)
      if(_links)
        list(APPEND _queue ${_links})
      endif()
    endif()
  endwhile()
  set(${out} ${_closure} PARENT_SCOPE)
endfunction()

# The fuzzer's coverage instrumentation (TAVIMO_FUZZ: -fsanitize=fuzzer-no-link,
# a counter at every branch and a call at every comparison) serves the fuzz
# targets alone: only they and the libraries they link, directly or through
# others, keep it. The rest (the test programs' own code, the window
# libraries, the programs) compile without it: there it only cost time in
# the checked suite. Precompiled headers must match in this
# (cmake/Precompiled.cmake keeps one of each kind).
function(tavimo_no_fuzz_coverage target)
  if(TAVIMO_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# Whether target is a fuzz target or is linked by one (out: ON or OFF).
function(tavimo_fuzz_covered target out)
  get_property(_known GLOBAL PROPERTY TAVIMO_FUZZ_CLOSURE_KNOWN)
  if(NOT _known)
    get_property(_targets DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER _targets INCLUDE REGEX "^fuzz_")
    tavimo_link_closure(_closure ${_targets})
    set_property(GLOBAL PROPERTY TAVIMO_FUZZ_CLOSURE "${_closure}")
    set_property(GLOBAL PROPERTY TAVIMO_FUZZ_CLOSURE_KNOWN ON)
  endif()
  get_property(_closure GLOBAL PROPERTY TAVIMO_FUZZ_CLOSURE)
  if(target IN_LIST _closure)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Whether the items named, directly or through others, link Qt Gui or Qt
# Widgets, which a window needs (out: ON or OFF).
function(tavimo_links_windows out)
  tavimo_link_closure(_closure ${ARGN})
  list(FILTER _closure INCLUDE REGEX "^Qt6::(Gui|Widgets)$")
  if(_closure)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Called once every folder has been read. Every target that the fuzz
# targets do not link compiles without their instrumentation. The test
# programs whose libraries link neither Qt Gui nor Qt Widgets open no
# window: they take the main with Qt Core's application object
# (tavimo_test_main_core), and their processes load no window system
# library, platform plugin or font (under the sanitizers that was about
# half of such a test's process); a test that makes a window there fails to
# link. The programs of the tests kept at the build's level (see above)
# drive the download through the simulated line and open no window: they
# leave out the libraries of their folder's windows.
function(tavimo_finish_targets)
  tavimo_collect_targets(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    if(TAVIMO_FUZZ AND NOT _t MATCHES "_pch(_uncovered)?$")
      tavimo_fuzz_covered(${_t} _covered)
      if(NOT _covered)
        tavimo_no_fuzz_coverage(${_t})
      endif()
    endif()
    get_target_property(_test ${_t} TAVIMO_TEST_PROGRAM)
    if(NOT _test)
      continue()
    endif()
    get_target_property(_links ${_t} LINK_LIBRARIES)
    list(REMOVE_ITEM _links tavimo_test_main)
    get_target_property(_optimized ${_t} TAVIMO_OPTIMIZED_TESTS)
    if(_optimized)
      set(_kept "")
      foreach(_l IN LISTS _links)
        tavimo_links_windows(_windows ${_l})
        if(NOT _windows)
          list(APPEND _kept ${_l})
        endif()
      endforeach()
      set(_links ${_kept})
    endif()
    tavimo_links_windows(_windows ${_links})
    if(NOT _windows)
      set_target_properties(${_t} PROPERTIES LINK_LIBRARIES "${_links};tavimo_test_main_core")
    endif()
  endforeach()
endfunction()

# One test program per folder of tests (a library's or an area's), not one
# per test source: Qt's and GoogleTest's headers are compiled, and Qt is
# linked, once a program, and a folder's tests share one link. Every
# *_test.cpp of the folder dir is in the program name (those kept at the
# build's level in name's optimized program, see above), so a new test file
# needs no line here (dir may also name one test source, for a folder whose
# tests need programs of their own). Extra arguments are the libraries the
# tests link.
#
# ctest still runs each test alone: gtest_discover_tests lists the program's
# tests and makes each one a ctest test of its own (named Suite.Test as
# before), run in a process of its own with --gtest_filter, so no test sees
# what another left behind in the process (globals, the application object,
# the environment).
function(tavimo_add_test_program name dir)
  if(NOT TAVIMO_TESTS)
    return()
  endif()
  if(dir MATCHES "\\.cpp$")
    set(_tests ${dir})
  else()
    file(GLOB _tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  endif()
  set(_optimized "")
  if(TAVIMO_TEST_OPTIMIZE)
    foreach(_pattern IN LISTS tavimo_tests_at_build_level)
      file(GLOB _found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${_pattern}")
      foreach(_src IN LISTS _found)
        if(_src IN_LIST _tests)
          list(APPEND _optimized ${_src})
        endif()
      endforeach()
    endforeach()
  endif()
  if(_optimized)
    list(REMOVE_ITEM _tests ${_optimized})
    string(REGEX REPLACE "_tests?$" "" _base ${name})
    tavimo_test_program(${_base}_optimized_tests "${_optimized}" "" ${ARGN})
    set_target_properties(${_base}_optimized_tests PROPERTIES TAVIMO_OPTIMIZED_TESTS ON)
  endif()
  tavimo_test_program(${name} "${_tests}" "${TAVIMO_TEST_OPTIMIZE}" ${ARGN})
endfunction()

function(tavimo_test_program name sources level)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock tavimo_test_main)
  set_target_properties(${name} PROPERTIES TAVIMO_TEST_PROGRAM ON)
  if(level)
    target_compile_options(${name} PRIVATE ${level})
  endif()
  # the tests' precompiled header is made at TAVIMO_TEST_OPTIMIZE
  if(level STREQUAL TAVIMO_TEST_OPTIMIZE)
    tavimo_use_test_pch(${name})
  endif()
  tavimo_use_test_unity(${name} "${sources}")
  # The tests run in the build folder: a test that finds its golden files
  # beside its source through __FILE__ gets a path relative to it when
  # ccache (CCACHE_BASEDIR) has made the compiler's paths relative.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings"
    TIMEOUT 300)
endfunction()
