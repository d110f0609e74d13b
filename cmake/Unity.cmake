# Unity builds of the libraries: CMake compiles a library's sources in
# batches of eight, each batch one compile of a file that includes them, so
# that the standard and Qt headers are parsed once a batch rather than once
# a source. The 18 sources of tavimo_logger took a third of the compiler
# time this way (26 s against 70 s of CPU, GCC 12). The programs compile
# each source on its own; the test programs are batched as told at
# tavimo_use_test_unity below.
#
# A source that defines a name in an unnamed namespace or as static that
# another source of its library defines too cannot share a batch with it:
# it is listed in tavimo_unity_alone below and compiles on its own. So does
# a source that names one of Qt's keyword macros (signals, slots, emit,
# foreach, forever), found as cmake/Precompiled.cmake finds it.
# -DTAVIMO_UNITY=OFF compiles every source on its own.
option(TAVIMO_UNITY "Compile the libraries' and test programs' sources in batches (unity build)" ON)

# The sources (relative to the source folder) that compile on their own.
set(tavimo_unity_alone
  access/clients/ClientFlow.cpp
  emulators/lib/ModemHayes.cpp
  logger_app/frmSetup.cpp
  logger_app/logic/HistoryListModel.cpp
)

# Every library of the folder dir and the folders below it takes the unity
# build: called once every folder has been read.
function(tavimo_use_unity dir)
  if(NOT TAVIMO_UNITY)
    return()
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$" OR _t MATCHES "_pch$")
      continue()
    endif()
    set_target_properties(${_t} PROPERTIES UNITY_BUILD ON)
    get_target_property(_srcdir ${_t} SOURCE_DIR)
    get_target_property(_sources ${_t} SOURCES)
    tavimo_sources_naming_qt_keywords(${_t} _alone)
    foreach(_src IN LISTS _sources)
      cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_srcdir} NORMALIZE OUTPUT_VARIABLE _path)
      cmake_path(RELATIVE_PATH _path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rel)
      if(_rel IN_LIST tavimo_unity_alone)
        list(APPEND _alone ${_path})
      endif()
    endforeach()
    foreach(_path IN LISTS _alone)
      set_source_files_properties(${_path} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    tavimo_use_unity(${_sub})
  endforeach()
endfunction()

# The test programs' sources, in batches of eight as well. A test source
# joins its program's batches when its whole body (after the includes) is in
# a namespace named after the file (namespace config_test { ... } in
# config_test.cpp): its fixtures, helpers and constants then keep apart
# from those of the other sources of its batch, under the same names as
# before. Any other test source compiles on its own, as do those that name
# one of Qt's keyword macros. A source of typed tests (TYPED_TEST) is left
# unwrapped: the ctest name of a typed test carries its type with the
# type's namespaces, which the wrapping would change.
#
# GCC's -Wsubobject-linkage warns of a class with a base or member in an
# unnamed namespace only when the class is defined in an included file, as
# every source of a batch is: a test fixture in an unnamed namespace and the
# test classes TEST_F derives from it would be reported. The warning guards
# against a class of a header that differs between the files including it,
# which a test source is not: it is turned off for the batched programs.
#
# A test program's batches hold sixteen sources, not CMake's eight: at the
# tests' level (-O0) each batch compiles again every inline function of
# GoogleTest, Qt and the standard library its sources use, besides parsing
# their headers. Two batches of eight of logger_tests took 65 s of CPU (GCC
# 12), the same sixteen sources in one batch 45 s (side by side on a busy
# machine); over the four programs with more than eight batched sources,
# from a cold build, about a fifth of their compile time (GCC) and a tenth
# (clang under the sanitizers).
set(tavimo_test_unity_batch 16)
function(tavimo_use_test_unity target sources)
  if(NOT TAVIMO_UNITY)
    return()
  endif()
  tavimo_sources_naming_qt_keywords(${target} _qt_names)
  set(_batched 0)
  foreach(_src IN LISTS sources)
    cmake_path(GET _src STEM _stem)
    file(STRINGS ${_src} _own REGEX "^namespace ${_stem} {")
    if(_own AND NOT _src IN_LIST _qt_names)
      math(EXPR _batched "${_batched} + 1")
    else()
      set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(_batched GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${tavimo_test_unity_batch})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
