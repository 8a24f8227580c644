# The ZIP of a Windows cross build as a user meets it, in two steps:
#   MODE=contents  cpack writes it; it holds what tests/packaging/contents.txt
#                  lists and nothing else; unpacked into WORK_DIR, a program
#                  (examples/pulse.c) built against each of its import
#                  libraries imports only names its vorpel.dll exports.
#   MODE=run       from the unpacked folder, under Wine: vorpel.exe says the
#                  project's version and runs the demo on the simulated card
#                  as README.txt tells, and both programs run on that card
#                  too. Prints "cannot
#                  run N-bit Windows programs here" (the test then counts as
#                  skipped) where this machine cannot.
# cmake -DMODE=... -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DVERSION= -DBITS=32|64
#       -DCPACK= -DPYTHON= -DC_COMPILER= -DOBJDUMP= -DWINE= -DPREFIX= -P check_windows_zip.cmake
cmake_minimum_required(VERSION 3.25)

set(name "vorpel-${VERSION}-win${BITS}")
set(root "${WORK_DIR}/${name}")
set(programs pulse-msvc-lib pulse-mingw-lib)

include("${CMAKE_CURRENT_LIST_DIR}/run_step.cmake")

# The names a PE file imports from vorpel.dll (objdump -p: the rows under
# "DLL Name: vorpel.dll" up to the blank line), or exports.
function(imported_from_vorpel file out)
  run("objdump -p ${file}" "${OBJDUMP}" -p "${file}")
  string(REGEX MATCH "DLL Name: vorpel\\.dll\n[^\n]*\n([^\n]+\n)+" block "${last_output}")
  string(REGEX MATCHALL "[ \t]_?Vorpel_[A-Za-z0-9_]+(@[0-9]+)?\n" names "${block}")
  list(TRANSFORM names STRIP)
  set(${out} ${names} PARENT_SCOPE)
endfunction()
function(exported_by file out)
  run("objdump -p ${file}" "${OBJDUMP}" -p "${file}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\][^\n]* _?Vorpel_[A-Za-z0-9_]+(@[0-9]+)?\n" rows "${last_output}")
  list(TRANSFORM rows REPLACE "^.* (_?Vorpel_[A-Za-z0-9_]+(@[0-9]+)?)\n$" "\\1")
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "contents")
  file(REMOVE_RECURSE "${BUILD_DIR}/packages" "${WORK_DIR}")
  run("cpack -G ZIP" "${CMAKE_COMMAND}" -E chdir "${BUILD_DIR}" "${CPACK}" -G ZIP)
  set(zip "${BUILD_DIR}/packages/${name}.zip")
  run("${name}.zip against tests/packaging/contents.txt"
      "${PYTHON}" "${SOURCE_DIR}/tests/packaging/check_contents.py" "${SOURCE_DIR}/tests/packaging/contents.txt"
      "${VERSION}" "${zip}")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  run("unpack ${name}.zip" "${CMAKE_COMMAND}" -E chdir "${WORK_DIR}" "${CMAKE_COMMAND}" -E tar xf "${zip}")

  exported_by("${root}/bin/vorpel.dll" exports)
  foreach(pair IN ITEMS "pulse-msvc-lib=vorpel.lib" "pulse-mingw-lib=libvorpel.dll.a")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 program)
    list(GET pair 1 library)
    run("cc pulse.c ${library}" "${C_COMPILER}" "-I${root}/include" "${SOURCE_DIR}/examples/pulse.c"
        "${root}/lib/${library}" -o "${root}/bin/${program}.exe")
    imported_from_vorpel("${root}/bin/${program}.exe" imports)
    if(NOT imports)
      message(FATAL_ERROR "${program}.exe imports nothing from vorpel.dll")
    endif()
    set(unknown ${imports})
    list(REMOVE_ITEM unknown ${exports})
    if(unknown)
      message(FATAL_ERROR "${library} makes a program import names vorpel.dll does not export: ${unknown}")
    endif()
    list(LENGTH imports count)
    message(STATUS "${library}: the ${count} names pulse.c uses are vorpel.dll's exports")
  endforeach()
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/wine_can_run.cmake")
wine_can_run("${WINE}" why)
if(why)
  message("cannot run ${BITS}-bit Windows programs here: ${why}")
  return()
endif()
# The programs run in bin/, beside vorpel.dll, with the simulated card named
# from there; a fresh simulated card each run, and no state file left in
# the Wine prefix.
set(simcard "..\\sim\\visa${BITS}.dll")
set(wine_env "WINEPREFIX=${PREFIX}" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= VORPEL_SIM_STATE=)
set(wine "${CMAKE_COMMAND}" -E chdir "${root}/bin" "${CMAKE_COMMAND}" -E env --unset=VORPEL_VISA_LIBRARY ${wine_env}
         "${WINE}")

run("vorpel.exe --version" ${wine} vorpel.exe --version)
string(STRIP "${last_output}" said)
if(NOT said STREQUAL "vorpel ${VERSION}")
  message(FATAL_ERROR "vorpel.exe --version said: ${said}")
endif()
# The command README.txt gives for the demo, run from the folder it is in.
file(STRINGS "${root}/README.txt" told REGEX "^  bin\\\\vorpel\\.exe .* demo")
list(LENGTH told count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "README.txt gives no one command for the demo: ${told}")
endif()
string(STRIP "${told}" told)
separate_arguments(told WINDOWS_COMMAND "${told}")
list(POP_FRONT told program)
string(REPLACE "\\" "/" program "${program}")
run("README.txt's ${program} ${told}" "${CMAKE_COMMAND}" -E chdir "${root}" "${CMAKE_COMMAND}" -E env
    --unset=VORPEL_VISA_LIBRARY ${wine_env} "${WINE}" "${program}" ${told})
message("${last_output}")
if(NOT last_output MATCHES "through sim\\\\visa${BITS}\\.dll \\(--visa\\)")
  message(FATAL_ERROR "the demo did not run on the simulated card in sim")
endif()
foreach(program IN LISTS programs)
  run("${program}.exe on ${simcard}" "${CMAKE_COMMAND}" -E chdir "${root}/bin" "${CMAKE_COMMAND}" -E env ${wine_env}
      "VORPEL_VISA_LIBRARY=${simcard}" VORPEL_TRACE=off "${WINE}" "${program}.exe")
endforeach()
