# wine_can_run(<wine> <why-variable>): sets <why-variable> to why
# this machine cannot run Windows programs under <wine> (Wine not
# installed, or a loader that does not start, e.g. a kernel built or booted
# without 32-bit support), or to "" when it can. A script that gets a reason
# prints "cannot run <bits>-bit Windows programs here: <why>", which its
# test takes as skipped.
function(wine_can_run wine why_variable)
  if(NOT wine)
    set(${why_variable} "Wine is not installed" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${wine}" --version RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE why)
  if(NOT result EQUAL 0)
    set(${why_variable} "'${wine} --version' failed (${result}): ${why}" PARENT_SCOPE)
    return()
  endif()
  set(${why_variable} "" PARENT_SCOPE)
endfunction()
