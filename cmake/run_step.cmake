# run(<what> <command>...): runs a step of a check script and stops the
# script, with the step's output, when it fails; the output of a step that
# worked is left in `last_output` for the caller's own checks.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}${errors}")
  endif()
  set(last_output "${output}" PARENT_SCOPE)
  message(STATUS "${what}: ok")
endfunction()
