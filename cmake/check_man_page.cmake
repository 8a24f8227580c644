# Checks the tool's man page against the tool.
#   MODE=render   groff formats the page without a warning (skipped, with the
#                 package to install, where groff is missing);
#   MODE=options  every command of `vorpel --help` has its section and every
#                 option its commands' --help names appears in the page, so
#                 the page cannot fall behind the tool.
# MAN_PAGE is the page, TOOL the built tool (MODE=options).
cmake_minimum_required(VERSION 3.25)

file(READ "${MAN_PAGE}" page)

if(MODE STREQUAL "render")
  find_program(GROFF groff)
  if(NOT GROFF)
    message("SKIPPED: groff not found (Debian: groff-base); the man page was not rendered")
    return()
  endif()
  # -ww: every warning; -z: format, print nothing.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 "${GROFF}" -man -Tutf8 -ww -z "${MAN_PAGE}"
                  RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -man -Tutf8 ${MAN_PAGE} (${result}):\n${warnings}")
  endif()
  message(STATUS "renders without warnings: ${MAN_PAGE}")
  return()
endif()

function(help_of out)
  execute_process(COMMAND "${TOOL}" ${ARGN} --help RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "vorpel ${ARGN} --help failed (${result}):\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands are the indented words under "commands:" in the tool's help.
help_of(main_help)
string(REGEX MATCH "commands:\n(  [a-z]+ [^\n]*\n)+" command_block "${main_help}")
string(REGEX MATCHALL "\n  [a-z]+" commands "${command_block}")
list(TRANSFORM commands STRIP)
if(NOT commands)
  message(FATAL_ERROR "no commands found in vorpel --help:\n${main_help}")
endif()

set(missing "")
string(REGEX MATCHALL "--[a-z][a-z0-9-]*" main_options "${main_help}")
foreach(command IN LISTS commands)
  if(NOT page MATCHES "\n\\.SS \"${command}[ \"]")
    string(APPEND missing "  the section of the command ${command}\n")
  endif()
  help_of(command_help ${command})
  string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${command_help}")
  foreach(option IN LISTS options main_options)
    # roff writes each hyphen of an option as \-
    string(REPLACE "-" "\\\\-" escaped "${option}")
    if(NOT page MATCHES "${escaped}([^a-z0-9\\\\]|\\\\[^-]|$)")
      string(APPEND missing "  ${option} (vorpel ${command} --help)\n")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "${MAN_PAGE} lacks what the tool offers:\n${missing}")
endif()
list(LENGTH commands count)
message(STATUS "all ${count} commands and their options are in ${MAN_PAGE}")
