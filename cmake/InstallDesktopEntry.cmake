# Runs at install time (install(CODE)): writes the menu entry of one program
# into <prefix>/share/applications, with the program's installed path in
# Exec and TryExec, so that the entry starts the program wherever it was
# installed, also from a folder that is not on PATH.
#
# Expects TAVIMO_DESKTOP_TEMPLATE, TAVIMO_DESKTOP_PROGRAM, TAVIMO_DESKTOP_NAME,
# TAVIMO_DESKTOP_GENERIC, TAVIMO_DESKTOP_COMMENT, TAVIMO_DESKTOP_BINDIR and
# TAVIMO_DESKTOP_DATADIR (the last two relative to the prefix).

# A relative --prefix is taken from the folder the install runs in, as the
# installed files are.
get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_program "${_prefix}/${TAVIMO_DESKTOP_BINDIR}/${TAVIMO_DESKTOP_PROGRAM}")
# String values escape a backslash as "\\".
string(REPLACE "\\" "\\\\" TAVIMO_DESKTOP_TRYEXEC "${_program}")
# Exec: a path with characters other than these goes in double quotes, in
# which ", `, $ and \ take a backslash; "%" is "%%" everywhere; then the
# string escape as above.
if(_program MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _quoted "${_program}")
  set(_exec "\"${_quoted}\"")
else()
  set(_exec "${_program}")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")
string(REPLACE "\\" "\\\\" TAVIMO_DESKTOP_EXEC "${_exec}")

set(_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TAVIMO_DESKTOP_DATADIR}/applications/${TAVIMO_DESKTOP_PROGRAM}.desktop")
message(STATUS "Installing: ${_file}")
configure_file("${TAVIMO_DESKTOP_TEMPLATE}" "${_file}" @ONLY NEWLINE_STYLE UNIX)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_file}")
