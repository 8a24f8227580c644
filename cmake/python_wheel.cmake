# The Python package as a wheel with the driver library and the simulated
# card inside (target python-wheel): <build>/wheel/vorpel-<version>-py3-none-
# <platform>.whl, for `pip install` into any Python 3 environment of this
# platform; the package loads the libraries beside itself. Written with the
# standard library alone (cmake/write_wheel.py, Python 3.11 or newer for
# tomllib), from stripped copies of the libraries. Not from a sanitizer or
# fuzzing build, whose libraries no plain interpreter can load.
if(VORPEL_SANITIZE OR VORPEL_SANITIZE_THREAD OR VORPEL_FUZZ)
  return()
endif()
set(wheel_writer "${PROJECT_SOURCE_DIR}/cmake/write_wheel.py")
set(wheel_project "${PROJECT_SOURCE_DIR}/python")
execute_process(COMMAND "${VORPEL_PYTHON}" "${wheel_writer}" --project "${wheel_project}" --version "${PROJECT_VERSION}"
                        --name-only
                RESULT_VARIABLE wheel_named OUTPUT_VARIABLE wheel_name ERROR_VARIABLE wheel_why
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT wheel_named EQUAL 0)
  message(STATUS "Python wheel: not offered (${VORPEL_PYTHON} cannot write it: ${wheel_why})")
  return()
endif()
set(VORPEL_WHEEL "${PROJECT_BINARY_DIR}/wheel/${wheel_name}")

set(wheel_stage "${PROJECT_BINARY_DIR}/wheel/stage")
file(GLOB wheel_sources CONFIGURE_DEPENDS "${wheel_project}/vorpel/*.py")
add_custom_command(OUTPUT "${VORPEL_WHEEL}"
                   COMMAND "${CMAKE_COMMAND}" -E make_directory "${wheel_stage}"
                   COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:vorpel>" "${wheel_stage}/libvorpel.so.1"
                   COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:vorpel-simcard>"
                           "${wheel_stage}/libvorpel-simcard.so"
                   COMMAND "${CMAKE_STRIP}" --strip-unneeded "${wheel_stage}/libvorpel.so.1"
                           "${wheel_stage}/libvorpel-simcard.so"
                   COMMAND "${VORPEL_PYTHON}" "${wheel_writer}" --project "${wheel_project}"
                           --version "${PROJECT_VERSION}" --out "${PROJECT_BINARY_DIR}/wheel"
                           "${wheel_stage}/libvorpel.so.1=libvorpel.so.1"
                           "${wheel_stage}/libvorpel-simcard.so=libvorpel-simcard.so"
                   DEPENDS vorpel vorpel-simcard "${wheel_writer}" ${wheel_sources} "${wheel_project}/pyproject.toml"
                           "${wheel_project}/README.md"
                   COMMENT "Python wheel: ${VORPEL_WHEEL}"
                   VERBATIM)
# Built with everything where the tests run, which install it.
if(VORPEL_BUILD_TESTS)
  add_custom_target(python-wheel ALL DEPENDS "${VORPEL_WHEEL}")
else()
  add_custom_target(python-wheel DEPENDS "${VORPEL_WHEEL}")
endif()
