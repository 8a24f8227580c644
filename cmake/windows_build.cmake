# The Windows cross build, included from the top-level CMakeLists.txt: the
# DLL's export check, the simulated card built as the standard VISA DLL
# (visa32.dll on 32-bit, visa64.dll on 64-bit), and a test program that
# loads both as a user's program would, run under Wine.

find_program(VORPEL_OBJDUMP NAMES ${CMAKE_C_COMPILER_TARGET}-objdump objdump REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(vorpel_windows_bits 32)
  set(vorpel_expected_exports "${PROJECT_BINARY_DIR}/expected_decorated_exports.txt")
else()
  set(vorpel_windows_bits 64)
  set(vorpel_expected_exports "${PROJECT_BINARY_DIR}/expected_exports.txt")
endif()
add_test(NAME windows_exports
         COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:vorpel> -DOBJDUMP=${VORPEL_OBJDUMP}
                 -DEXPECTED=${vorpel_expected_exports}
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_windows_exports.cmake)

# The simulated card. --kill-at exports the __stdcall entry points under
# their plain names, as a VISA DLL does; -static keeps the DLL free of the
# compiler's run-time DLLs, which a test machine need not have.
file(GLOB sim_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/sim/*.cpp")
list(FILTER sim_sources EXCLUDE REGEX "visa_front\\.cpp$")
add_library(vorpel_sim STATIC ${sim_sources})
target_include_directories(vorpel_sim PUBLIC "${PROJECT_SOURCE_DIR}/sim" "${PROJECT_SOURCE_DIR}/include" "${PROJECT_SOURCE_DIR}/src")
add_library(vorpel_simcard_dll SHARED "${PROJECT_SOURCE_DIR}/sim/visa_front.cpp")
target_link_libraries(vorpel_simcard_dll PRIVATE vorpel_sim)
# viStatusDesc explains statuses with the driver's own table.
target_sources(vorpel_simcard_dll PRIVATE "${PROJECT_SOURCE_DIR}/src/frame/status_table.cpp")
set_target_properties(vorpel_simcard_dll PROPERTIES PREFIX "" OUTPUT_NAME "visa${vorpel_windows_bits}")
target_link_options(vorpel_simcard_dll PRIVATE -static -Wl,--kill-at)

add_executable(vorpel_wine_check "${PROJECT_SOURCE_DIR}/tests/windows/wine_check.c")
target_include_directories(vorpel_wine_check PRIVATE "${PROJECT_SOURCE_DIR}/include")
add_dependencies(vorpel_wine_check vorpel vorpel_simcard_dll)

option(VORPEL_RUN_UNDER_WINE "Run the Windows test program under Wine" ON)
if(VORPEL_RUN_UNDER_WINE)
  if(vorpel_windows_bits EQUAL 32)
    # Debian's wine chooses the 32-bit loader when it is installed.
    find_program(VORPEL_WINE NAMES wine)
  else()
    find_program(VORPEL_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(VORPEL_WINE NAMES wine64)
  endif()
  add_test(NAME windows_program_under_wine
           COMMAND ${CMAKE_COMMAND} -DWINE=${VORPEL_WINE} -DPROGRAM=$<TARGET_FILE:vorpel_wine_check>
                   -DPREFIX=${PROJECT_BINARY_DIR}/wineprefix -DBITS=${vorpel_windows_bits}
                   -P ${PROJECT_SOURCE_DIR}/cmake/run_under_wine.cmake)
  set_tests_properties(windows_program_under_wine PROPERTIES
                       SKIP_REGULAR_EXPRESSION "cannot run [0-9]+-bit Windows programs here" TIMEOUT 900)
endif()
