# Configures a project of someone else's that adds the driver with
# add_subdirectory and links Vorpel::vorpel: it must configure from its own
# build tree, and the driver's tests and examples must stay out of it.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/parent")
file(WRITE "${WORK_DIR}/parent/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES C CXX)
enable_testing()
add_subdirectory(\"${SOURCE_DIR}\" vorpel)
add_executable(app app.c)
target_link_libraries(app PRIVATE Vorpel::vorpel)
")
file(WRITE "${WORK_DIR}/parent/app.c" "#include \"vorpel.h\"\nint main(void) { return 0; }\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/parent" -B "${WORK_DIR}/build" -G "${GENERATOR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the parent project does not configure:\n${output}${errors}")
endif()
file(GLOB_RECURSE test_files "${WORK_DIR}/build/vorpel/CTestTestfile.cmake")
foreach(test_file IN LISTS test_files)
  file(STRINGS "${test_file}" added REGEX "^add_test")
  if(added)
    message(FATAL_ERROR "the driver added tests to the parent project: ${added}")
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/build/vorpel/examples")
  message(FATAL_ERROR "the driver built its examples inside the parent project")
endif()
message(STATUS "the parent project configures with the driver as a subdirectory")
