# The Python package (python/vorpel): installed where Debian's system Python
# looks for a /usr or /usr/local prefix (lib/python3/dist-packages), with a
# note of where the library lies relative to it, so the installed package
# finds the installed library wherever the prefix is moved.
set(VORPEL_PYTHON "/usr/bin/python3" CACHE FILEPATH "The interpreter the Python package is tested with")
set(VORPEL_PYTHON_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/python3/dist-packages"
    CACHE STRING "Where cmake --install puts the Python package, relative to the prefix")
include("${PROJECT_SOURCE_DIR}/cmake/python_wheel.cmake")

file(RELATIVE_PATH python_package_to_libdir "${CMAKE_INSTALL_PREFIX}/${VORPEL_PYTHON_INSTALL_DIR}/vorpel"
     "${CMAKE_INSTALL_FULL_LIBDIR}")
file(WRITE "${PROJECT_BINARY_DIR}/python/_installed.py"
     "# Written by the build: the installed driver library's folder.\n"
     "import os\n\n"
     "LIBRARY_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "
     "\"${python_package_to_libdir}\"))\n")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/python/vorpel" DESTINATION "${VORPEL_PYTHON_INSTALL_DIR}" COMPONENT python
        PATTERN "__pycache__" EXCLUDE)
install(FILES "${PROJECT_BINARY_DIR}/python/_installed.py" DESTINATION "${VORPEL_PYTHON_INSTALL_DIR}/vorpel"
        COMPONENT python)

# The package's tests with the system interpreter, against the library just
# built: under pytest where the interpreter has it, otherwise under the
# standard library's unittest (the tests are written for both, and skip what
# needs a missing optional package, naming it). Not in a sanitizer build: its
# library cannot be loaded into an interpreter that was not started with the
# sanitizer runtime.
if(VORPEL_BUILD_TESTS AND NOT VORPEL_SANITIZE)
  execute_process(COMMAND "${VORPEL_PYTHON}" -c "import pytest"
                  RESULT_VARIABLE python_has_pytest OUTPUT_QUIET ERROR_QUIET)
  if(python_has_pytest EQUAL 0)
    set(python_test_runner -m pytest -q -p no:cacheprovider)
  else()
    message(STATUS "Python package tests: pytest not found for ${VORPEL_PYTHON}, using unittest")
    set(python_test_runner -m unittest discover -s)
  endif()
  add_test(NAME python_package
           COMMAND "${VORPEL_PYTHON}" ${python_test_runner} "${PROJECT_SOURCE_DIR}/python/tests")
  # VORPEL_WHEEL: the wheel's tests install it into a virtual environment.
  set_tests_properties(python_package PROPERTIES
                       LABELS python TIMEOUT 600 WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
                       ENVIRONMENT "VORPEL_LIBRARY=$<TARGET_FILE:vorpel>;VORPEL_SIMCARD_LIBRARY=$<TARGET_FILE:vorpel-simcard>;VORPEL_SIM_STATE=;PYTHONDONTWRITEBYTECODE=1;VORPEL_BUILD_DIR=${PROJECT_BINARY_DIR};VORPEL_CMAKE=${CMAKE_COMMAND};VORPEL_WHEEL=${VORPEL_WHEEL}")
endif()
