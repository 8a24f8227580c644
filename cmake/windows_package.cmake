# The ZIP of a Windows cross build (cpack in the build folder):
# vorpel-<version>-win64.zip or -win32.zip, holding one folder of that name:
#   bin/      vorpel.dll and vorpel.exe (the tool, without the panel)
#   include/  vorpel.h
#   lib/      vorpel.lib (Microsoft Visual C++) and libvorpel.dll.a (MinGW),
#             windows_import_libraries.cmake
#   sim/      the simulated card as visa64.dll / visa32.dll, apart from bin/
#             so it never stands in for a real VISA
#   README.txt  what is where, and how to point the tool at the simulated card
set(VORPEL_WINDOWS_BITS ${vorpel_windows_bits})
if(vorpel_windows_bits EQUAL 32)
  set(VORPEL_WINDOWS_DECORATION "The DLL and both import libraries name each with its decoration\n(_Vorpel_close@4), as Visual C++ and MinGW refer to it.")
else()
  set(VORPEL_WINDOWS_DECORATION "64-bit Windows has no name decoration.")
endif()
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in" "${PROJECT_BINARY_DIR}/README.txt" @ONLY
               NEWLINE_STYLE CRLF)

install(TARGETS vorpel RUNTIME DESTINATION bin COMPONENT libs)
install(FILES "${VORPEL_MSVC_IMPORT_LIBRARY}" "${VORPEL_MINGW_IMPORT_LIBRARY}" DESTINATION lib COMPONENT dev)
install(FILES "${PROJECT_SOURCE_DIR}/include/vorpel.h" DESTINATION include COMPONENT dev)
install(TARGETS vorpel_tool RUNTIME DESTINATION bin COMPONENT tools)
install(TARGETS vorpel_simcard_dll RUNTIME DESTINATION sim COMPONENT simcard)
install(FILES "${PROJECT_BINARY_DIR}/README.txt" DESTINATION . COMPONENT libs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "vorpel-${PROJECT_VERSION}-win${vorpel_windows_bits}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The ZIP as a user meets it (check_windows_zip.cmake): made and checked,
# then run from where it is unpacked, under Wine where this machine can.
find_program(VORPEL_HOST_PYTHON NAMES python3 REQUIRED)
set(zip_check "${PROJECT_SOURCE_DIR}/cmake/check_windows_zip.cmake")
set(zip_check_args -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/zip-check -DVERSION=${PROJECT_VERSION} -DBITS=${vorpel_windows_bits})
add_test(NAME windows_zip_contents
         COMMAND ${CMAKE_COMMAND} -DMODE=contents ${zip_check_args} -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DPYTHON=${VORPEL_HOST_PYTHON} -DC_COMPILER=${CMAKE_C_COMPILER} -DOBJDUMP=${VORPEL_OBJDUMP}
                 -P ${zip_check})
set_tests_properties(windows_zip_contents PROPERTIES FIXTURES_SETUP windows_zip TIMEOUT 300)
if(VORPEL_RUN_UNDER_WINE)
  add_test(NAME windows_zip_under_wine
           COMMAND ${CMAKE_COMMAND} -DMODE=run ${zip_check_args} -DWINE=${VORPEL_WINE}
                   -DPREFIX=${PROJECT_BINARY_DIR}/wineprefix -P ${zip_check})
  set_tests_properties(windows_zip_under_wine PROPERTIES
                       FIXTURES_REQUIRED windows_zip TIMEOUT 900
                       SKIP_REGULAR_EXPRESSION "cannot run [0-9]+-bit Windows programs here")
endif()
