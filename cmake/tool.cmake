# The command-line tool `vorpel`. The pure parts (unit and CSV parsing,
# plots, progress) are a library of their own so the tests reach them; the
# commands are built on the public header only. What the operating system
# does its own way is in tools/vorpel/*_posix.cpp and *_windows.cpp, of
# which the build takes its system's.
if(WIN32)
  set(tool_system windows)
  set(tool_other_system posix)
  # As a user's program links with the DLL (windows_import_libraries.cmake).
  set(tool_library vorpel_import)
else()
  set(tool_system posix)
  set(tool_other_system windows)
  set(tool_library vorpel)
endif()

set(tool_core_names built_points cli_args csv_waveform host_${tool_system} input_file input_file_${tool_system}
                    option_slip plot_file_${tool_system} plot_model plot_path refusal_hints sim_state sketch svg_plot units
                    update_progress)
list(TRANSFORM tool_core_names PREPEND "${PROJECT_SOURCE_DIR}/tools/vorpel/" OUTPUT_VARIABLE tool_core_sources)
list(TRANSFORM tool_core_sources APPEND ".cpp")
add_library(vorpel_tool_core STATIC ${tool_core_sources})
# The refusal hints name the library's statuses.
target_include_directories(vorpel_tool_core PUBLIC "${PROJECT_SOURCE_DIR}/tools/vorpel" "${PROJECT_SOURCE_DIR}/include")

# Without --visa or VORPEL_VISA_LIBRARY the tool uses the simulated card
# beside it (not on Windows, host_windows.cpp): in the same folder in a
# build tree, in the library folder of the prefix once installed.
include(GNUInstallDirs)
file(RELATIVE_PATH tool_bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
target_compile_definitions(vorpel_tool_core PRIVATE VORPEL_TOOL_LIBDIR="${tool_bin_to_lib}")

# Opening the card, the VISA library's choice, statuses with their hints and
# the console: what the commands and the panel share.
set(tool_session_names card_session console visa_setup)
list(TRANSFORM tool_session_names PREPEND "${PROJECT_SOURCE_DIR}/tools/vorpel/" OUTPUT_VARIABLE tool_session_sources)
list(TRANSFORM tool_session_sources APPEND ".cpp")
# The tool takes a status's text from the library (Vorpel_StatusDesc) and
# names the driver status a raw VISA status becomes with the library's own
# mapping.
add_library(vorpel_tool_session STATIC ${tool_session_sources} "${PROJECT_SOURCE_DIR}/src/frame/status.cpp"
                                       "${PROJECT_SOURCE_DIR}/src/frame/status_table.cpp")
target_include_directories(vorpel_tool_session PUBLIC "${PROJECT_SOURCE_DIR}/tools/vorpel" PRIVATE "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(vorpel_tool_session PUBLIC ${tool_library} vorpel_tool_core ${CMAKE_DL_LIBS})

file(GLOB tool_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/vorpel/*.cpp")
list(REMOVE_ITEM tool_sources ${tool_core_sources} ${tool_session_sources})
list(FILTER tool_sources EXCLUDE REGEX "_${tool_other_system}\\.cpp$")
add_executable(vorpel_tool ${tool_sources})
set_target_properties(vorpel_tool PROPERTIES OUTPUT_NAME vorpel)
target_link_libraries(vorpel_tool PRIVATE ${tool_library} vorpel_tool_session vorpel_tool_core ${CMAKE_DL_LIBS}
                                          Threads::Threads)
target_include_directories(vorpel_tool PRIVATE "${PROJECT_SOURCE_DIR}/src")
if(WIN32)
  # Nothing but vorpel.dll beside it: the compiler's run-time libraries are
  # linked in, as they are into the DLLs.
  target_link_options(vorpel_tool PRIVATE -static)
endif()
