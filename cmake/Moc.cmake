# AUTOMOC only where there is something to moc. Every target of the build
# takes CMAKE_AUTOMOC, and for each one CMake adds a step that asks the
# compiler for its predefined macros and scans the target's sources, then
# compiles the target's mocs_compilation.cpp, which is empty where the target
# declares no Qt object: most targets (the test programs, the fuzz targets,
# the libraries without windows). Those steps took about 24 s of CPU in the
# plain build and 51 s in the checked build (110 and 140 steps of 272 and
# 336). A target in none of whose files moc would find anything (Q_OBJECT,
# Q_GADGET, Q_NAMESPACE, an included .moc file) builds without AUTOMOC. The
# files looked at are those AUTOMOC itself scans: the target's sources and
# the headers beside each .cpp that share its name (Name.h, Name_p.h, ...).
set(tavimo_moc_regex "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<][^\">]*(\\.moc|moc_[^\">]*)[\">]")

function(tavimo_target_needs_moc target out)
  get_target_property(_srcdir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  set(_files "")
  foreach(_src IN LISTS _sources)
    if(_src MATCHES "^\\$<")
      # a generator expression: moc would see what it names, so keep AUTOMOC
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_srcdir} NORMALIZE OUTPUT_VARIABLE _path)
    if(NOT EXISTS ${_path})
      # a generated source, not there yet: moc may find something in it
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    list(APPEND _files ${_path})
    if(_path MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
      cmake_path(REMOVE_EXTENSION _path LAST_ONLY OUTPUT_VARIABLE _base)
      foreach(_ext IN ITEMS .h .hh .hpp .hxx .h++ .H _p.h _p.hh _p.hpp _p.hxx)
        list(APPEND _files ${_base}${_ext})
      endforeach()
    endif()
  endforeach()
  foreach(_path IN LISTS _files)
    if(EXISTS ${_path} AND NOT IS_DIRECTORY ${_path})
      file(STRINGS ${_path} _hits REGEX "${tavimo_moc_regex}" LIMIT_COUNT 1)
      if(_hits)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Every target of the folder dir and the folders below it: called once
# every folder has been read.
function(tavimo_moc_where_needed dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_automoc ${_t} AUTOMOC)
    if(NOT _automoc)
      continue()
    endif()
    tavimo_target_needs_moc(${_t} _needs)
    if(NOT _needs)
      set_target_properties(${_t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    tavimo_moc_where_needed(${_sub})
  endforeach()
endfunction()
