# Runs the Windows test program under Wine, beside vorpel.dll and the
# simulated card's VISA DLL, with its trace lines sent to a file:
#   cmake -DWINE=<loader> -DPROGRAM=<exe> -DPREFIX=<wine prefix> -DBITS=32|64 -P run_under_wine.cmake
# Fails when a check of the program fails. Prints "cannot run N-bit Windows
# programs here" (the test then counts as skipped) when this machine has no
# Wine that starts, e.g. a kernel built or booted without 32-bit support.
include("${CMAKE_CURRENT_LIST_DIR}/wine_can_run.cmake")
wine_can_run("${WINE}" why)
if(why)
  message("cannot run ${BITS}-bit Windows programs here: ${why}")
  return()
endif()
execute_process(COMMAND "${WINE}" --version OUTPUT_VARIABLE version)

get_filename_component(directory "${PROGRAM}" DIRECTORY)
set(trace "${directory}/wine_trace.log")
file(REMOVE "${trace}")
# No VORPEL_VISA_LIBRARY: the library must find the VISA DLL by its
# standard name. Mono and Gecko are not needed and would only be offered.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VORPEL_VISA_LIBRARY
                        WINEPREFIX=${PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                        VORPEL_TRACE=wine_trace.log "${WINE}" "${PROGRAM}"
                WORKING_DIRECTORY "${directory}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 600)
message("${version}${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "all checks passed")
  message(FATAL_ERROR "the Windows test program failed (${rc}):\n${err}")
endif()
# The commit's trace lines went to the file VORPEL_TRACE named, not to the
# program's standard output.
if(NOT EXISTS "${trace}")
  message(FATAL_ERROR "no trace file ${trace}")
endif()
file(READ "${trace}" lines)
if(NOT lines MATCHES "HOLD = " OR out MATCHES "HOLD = ")
  message(FATAL_ERROR "the trace lines did not go (only) to ${trace}:\n${lines}")
endif()
