# Checks of the library as a developer meets it: the public header compiles
# clean in every language mode it promises, the examples and the tool run
# against the simulated card, and the installed package builds a program of
# someone else's, through find_package and through pkg-config.

# A fresh simulated card for every check, and no state file left behind.
set(simcard_env "VORPEL_VISA_LIBRARY=$<TARGET_FILE:vorpel-simcard>;VORPEL_SIM_STATE=")

# ---- the header: C89, C99, C11 with -Wwrite-strings, and C++.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(header_use "${PROJECT_SOURCE_DIR}/tests/header/header_use.c")
  foreach(standard IN ITEMS c89 c99 c11)
    add_test(NAME header_compiles_as_${standard}
             COMMAND ${CMAKE_C_COMPILER} -std=${standard} -Wall -Wextra -Wwrite-strings -pedantic -Werror
                     "-I${PROJECT_SOURCE_DIR}/include" -fsyntax-only "${header_use}")
  endforeach()
  foreach(standard IN ITEMS c++98 c++11 c++20)
    string(REPLACE "+" "x" test_name "header_compiles_as_${standard}")
    add_test(NAME ${test_name}
             COMMAND ${CMAKE_CXX_COMPILER} -x c++ -std=${standard} -Wall -Wextra -pedantic -Werror
                     "-I${PROJECT_SOURCE_DIR}/include" -fsyntax-only "${header_use}")
  endforeach()
endif()

# ---- the examples against the simulated card. Each exits 0 only when every
# step did what the example expects; the error example also has to print the
# texts a user would read.
if(VORPEL_BUILD_EXAMPLES)
  foreach(example IN ITEMS pulse sequence)
    add_test(NAME example_${example} COMMAND vorpel_example_${example})
    set_tests_properties(example_${example} PROPERTIES ENVIRONMENT "${simcard_env}")
  endforeach()
  add_test(NAME example_errors
           COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:vorpel_example_errors>"
                   "-DEXPECT=open PXI9::99::INSTR: -5005 Insufficient location information or the device or resource is not present in the system. (handle VI_NULL)|build the pulse: -4019 Time parameter does not match resolution requirement.|last error: -4019 Time parameter does not match resolution requirement."
                   -P "${PROJECT_SOURCE_DIR}/cmake/run_and_expect.cmake")
  set_tests_properties(example_errors PROPERTIES ENVIRONMENT "${simcard_env}")
endif()

# ---- the tool explains statuses without a session.
add_test(NAME tool_explains_statuses
         COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:vorpel_tool>" "-DARGS=explain|-5071|-4005|0x3FFF0006"
                 "-DEXPECT=-5071: A code library required by VISA could not be located or loaded.|-4005: Device not found.|1073676294: not a status of this driver"
                 -P "${PROJECT_SOURCE_DIR}/cmake/run_and_expect.cmake")
set_tests_properties(tool_explains_statuses PROPERTIES ENVIRONMENT "VORPEL_SIM_STATE=")

# ---- the tool's man page: groff formats it without a warning, and it names
# every command and option the tool's --help offers.
add_test(NAME man_page_renders
         COMMAND ${CMAKE_COMMAND} -DMODE=render "-DMAN_PAGE=${PROJECT_SOURCE_DIR}/tools/vorpel/vorpel.1"
                 -P "${PROJECT_SOURCE_DIR}/cmake/check_man_page.cmake")
set_tests_properties(man_page_renders PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: groff not found")
add_test(NAME man_page_matches_the_tool
         COMMAND ${CMAKE_COMMAND} -DMODE=options "-DMAN_PAGE=${PROJECT_SOURCE_DIR}/tools/vorpel/vorpel.1"
                 "-DTOOL=$<TARGET_FILE:vorpel_tool>" -P "${PROJECT_SOURCE_DIR}/cmake/check_man_page.cmake")
set_tests_properties(man_page_matches_the_tool PROPERTIES ENVIRONMENT "${simcard_env}")

# ---- the installed package in a scratch prefix, used by a project of its own.
if(VORPEL_BUILD_EXAMPLES)
  find_program(VORPEL_PKG_CONFIG NAMES pkg-config pkgconf)
  set(consumer_flags "")
  if(VORPEL_SANITIZE)
    # The library carries the sanitizer runtime; its users must load it first.
    set(consumer_flags "-fsanitize=address,undefined -fno-omit-frame-pointer")
  endif()
  add_test(NAME installed_package_builds_a_consumer
           COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                   "-DWORK_DIR=${PROJECT_BINARY_DIR}/consumer-check"
                   "-DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples"
                   "-DLIBDIR=${CMAKE_INSTALL_LIBDIR}" "-DBINDIR=${CMAKE_INSTALL_BINDIR}"
                   "-DMANDIR=${CMAKE_INSTALL_MANDIR}"
                   "-DGENERATOR=${CMAKE_GENERATOR}" "-DC_COMPILER=${CMAKE_C_COMPILER}"
                   "-DC_FLAGS=${consumer_flags}" "-DPKG_CONFIG=${VORPEL_PKG_CONFIG}"
                   "-DSIMCARD_NAME=$<TARGET_FILE_NAME:vorpel-simcard>"
                   -P "${PROJECT_SOURCE_DIR}/cmake/consumer_check.cmake")
  # It installs the whole build tree: only after everything else is built.
  set_tests_properties(installed_package_builds_a_consumer PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
endif()

# ---- the driver as a subdirectory of another project.
add_test(NAME subdirectory_of_another_project
         COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
                 "-DWORK_DIR=${PROJECT_BINARY_DIR}/subdirectory-check" "-DGENERATOR=${CMAKE_GENERATOR}"
                 -P "${PROJECT_SOURCE_DIR}/cmake/subdirectory_check.cmake")

# ---- the HTML reference: Doxygen builds it from the header without a
# warning, with the main page's headings, one page per group of functions,
# the functions named in the text as links, and the search. Not repeated in a
# sanitizer build, which changes nothing of it.
if(NOT VORPEL_SANITIZE AND NOT VORPEL_SANITIZE_THREAD)
  if(TARGET docs)
    add_test(NAME html_reference COMMAND "${VORPEL_PYTHON}" "${PROJECT_SOURCE_DIR}/tests/docs/reference_test.py")
    set_tests_properties(html_reference PROPERTIES
                         LABELS docs TIMEOUT 300
                         ENVIRONMENT "VORPEL_DOXYGEN=${DOXYGEN_EXECUTABLE};VORPEL_DOXYFILE=${VORPEL_DOCS_DIR}/Doxyfile;VORPEL_HEADER=${PROJECT_SOURCE_DIR}/include/vorpel.h")
  else()
    add_test(NAME html_reference COMMAND ${CMAKE_COMMAND} -E echo
                                         "html reference check skipped: doxygen not found (Debian package doxygen)")
    set_tests_properties(html_reference PROPERTIES LABELS docs SKIP_REGULAR_EXPRESSION "html reference check skipped")
  endif()
endif()
