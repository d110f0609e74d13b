# Helpers shared by the module folders.

# One test program per folder of tests (a library's or an area's), not one
# per test source: Qt's and GoogleTest's headers are compiled, and Qt is
# linked, once a program, and a folder's tests share one link. Every
# *_test.cpp of the folder dir is in the program name, so a new test file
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
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock tavimo_test_main)
  tavimo_use_test_pch(${name})
  tavimo_use_test_unity(${name} "${_tests}")
  # The tests run in the build folder: a test that finds its golden files
  # beside its source through __FILE__ gets a path relative to it when
  # ccache (CCACHE_BASEDIR) has made the compiler's paths relative.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings"
    TIMEOUT 300)
endfunction()
