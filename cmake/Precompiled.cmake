# Precompiled headers. Most of a source's compile time goes to parsing the
# same standard, Qt and gtest headers again: cmake/pch/core.h and cmake/pch/tests.h hold
# those most sources share, each parsed once and reused by many targets.
#
# A reused precompiled header is only taken by a compile with the flags and
# definitions it was made with: GCC warns (-Winvalid-pch, an error under
# -Werror) and clang refuses it. Each owner therefore links only what all its
# users link (Qt Core; for the tests gtest too, through their main); a
# user's own further definitions (Qt Gui's and Qt Widgets', the
# emulator paths) come on top, which both compilers accept as long as the
# header does not use them.
#
# Only clang builds (the checked build of scripts/test-sanitizers.sh) use
# them. clang loads a precompiled header lazily and compiles a test source in
# about half the time with it; GCC reads the whole header (140 to 160 MB
# here) into every compile, which ate most of the gain (about a tenth), and
# inlines differently after it, so that GCC 12's false -Warray-bounds
# reports in std::string appear under -Werror.
option(TAVIMO_PCH "Build with precompiled headers (clang)" ON)

# An owner of a precompiled header: the header, and what its users link.
function(tavimo_pch_owner name header)
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${header})
endfunction()

if(TAVIMO_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  tavimo_pch_owner(tavimo_core_pch cmake/pch/core.h Qt6::Core)
  # The same for the code the fuzz targets do not run, which compiles
  # without their coverage instrumentation (tavimo_no_fuzz_coverage).
  if(TAVIMO_FUZZ)
    tavimo_pch_owner(tavimo_core_pch_uncovered cmake/pch/core.h Qt6::Core)
    tavimo_no_fuzz_coverage(tavimo_core_pch_uncovered)
  endif()
  if(TAVIMO_TESTS)
    tavimo_pch_owner(tavimo_test_pch cmake/pch/tests.h GTest::gtest Qt6::Core)
    # made at the test programs' level, which clang asks of its users
    if(TAVIMO_TEST_OPTIMIZE)
      target_compile_options(tavimo_test_pch PRIVATE ${TAVIMO_TEST_OPTIMIZE})
    endif()
    tavimo_no_fuzz_coverage(tavimo_test_pch)
  endif()
endif()

# A target's moc file (AUTOMOC's mocs_compilation.cpp) compiles without the
# precompiled header: in most targets it is empty, and even in those that
# declare Qt objects it holds little, where loading the header costs more
# than the file itself.
function(tavimo_skip_pch_in_moc_file target)
  get_target_property(_bin ${target} BINARY_DIR)
  set_source_files_properties(${_bin}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Qt's headers define signals, slots, emit, foreach and forever as macros.
# A source that uses one of those words as a name of its own (a variable
# "signals", a count of "slots") and includes no Qt header compiles without
# the precompiled header, which would bring the macros in ahead of it. A
# source that only names them in a comment, or uses them as Qt's keywords,
# merely loses the header.
# The same holds for a unity batch (cmake/Unity.cmake), where a source with
# Qt's headers may come before it: out is set to the absolute paths of the
# target's sources that name those words.
function(tavimo_sources_naming_qt_keywords target out)
  get_target_property(_srcdir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  set(_found "")
  foreach(_src IN LISTS _sources)
    if(NOT _src MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_srcdir} OUTPUT_VARIABLE _path)
    if(NOT EXISTS ${_path})
      continue()
    endif()
    file(STRINGS ${_path} _hits REGEX "(^|[^A-Za-z0-9_])(signals|slots|emit|foreach|forever)([^A-Za-z0-9_]|$)")
    if(_hits)
      list(APPEND _found ${_path})
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(tavimo_skip_pch_where_qt_keywords_are_names target)
  tavimo_sources_naming_qt_keywords(${target} _paths)
  foreach(_path IN LISTS _paths)
    set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# A test program (tavimo_add_tests) takes the tests' precompiled header.
function(tavimo_use_test_pch target)
  if(TARGET tavimo_test_pch)
    target_precompile_headers(${target} REUSE_FROM tavimo_test_pch)
    tavimo_skip_pch_in_moc_file(${target})
    tavimo_skip_pch_where_qt_keywords_are_names(${target})
  endif()
endfunction()

# Every library and program of the folder dir and the folders below it that
# links Qt takes the core's precompiled header: called once every folder has
# been read. Those that link no Qt (the frame codec) compile without Qt's
# definitions, so the header is not theirs; the test programs have their own.
function(tavimo_use_core_pch dir)
  if(NOT TARGET tavimo_core_pch)
    return()
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR _t MATCHES "_pch(_uncovered)?$")
      continue()
    endif()
    get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(_links ${_t} LINK_LIBRARIES)
    if(_reuse OR NOT _links)
      continue()
    endif()
    set(_pch tavimo_core_pch)
    if(TAVIMO_FUZZ)
      tavimo_fuzz_covered(${_t} _covered)
      if(NOT _covered)
        set(_pch tavimo_core_pch_uncovered)
      endif()
    endif()
    target_precompile_headers(${_t} REUSE_FROM ${_pch})
    tavimo_skip_pch_in_moc_file(${_t})
    tavimo_skip_pch_where_qt_keywords_are_names(${_t})
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    tavimo_use_core_pch(${_sub})
  endforeach()
endfunction()
