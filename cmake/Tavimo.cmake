# Helpers shared by the module folders.

# One test executable per test source, so a module's tests build and run on
# their own. Extra arguments are the libraries the tests link.
function(tavimo_add_tests dir)
  if(NOT TAVIMO_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(_src IN LISTS _tests)
    get_filename_component(_name "${_src}" NAME_WE)
    add_executable(${_name} ${_src})
    target_link_libraries(${_name} PRIVATE ${ARGN} GTest::gtest GTest::gmock tavimo_test_main)
    tavimo_use_test_pch(${_name})
    # The tests run in the build folder: a test that finds its golden files
    # beside its source through __FILE__ gets a path relative to it when
    # ccache (CCACHE_BASEDIR) has made the compiler's paths relative.
    gtest_discover_tests(${_name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings"
      TIMEOUT 300)
  endforeach()
endfunction()
