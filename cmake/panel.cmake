# The soft front panel: a static library of the HTTP server, its JSON API
# and the page (tools/panel/page/*, turned into a C++ source at build time),
# linked into the tool. It needs libmicrohttpd (pkg-config) and
# nlohmann_json; where either is missing the tool's "panel" command says it
# was built without the panel.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MICROHTTPD QUIET IMPORTED_TARGET libmicrohttpd)
endif()
find_package(nlohmann_json 3 QUIET)
if(NOT MICROHTTPD_FOUND OR NOT nlohmann_json_FOUND)
  message(STATUS "vorpel panel: not built (needs libmicrohttpd through pkg-config and nlohmann_json; "
                 "Debian: libmicrohttpd-dev nlohmann-json3-dev)")
  return()
endif()

file(GLOB panel_page_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/panel/page/*")
set(panel_page_source "${PROJECT_BINARY_DIR}/panel_page_files.cpp")
add_custom_command(OUTPUT "${panel_page_source}"
                   COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${panel_page_source}" "-DFILES=${panel_page_files}"
                           -P "${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake"
                   DEPENDS ${panel_page_files} "${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake"
                   COMMENT "Embedding the panel's page" VERBATIM)

file(GLOB panel_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/panel/*.cpp")
add_library(vorpel_panel STATIC ${panel_sources} "${panel_page_source}")
target_include_directories(vorpel_panel PUBLIC "${PROJECT_SOURCE_DIR}/tools/panel")
target_link_libraries(vorpel_panel PUBLIC vorpel_tool_session vorpel_tool_core PkgConfig::MICROHTTPD
                                          nlohmann_json::nlohmann_json Threads::Threads)

target_link_libraries(vorpel_tool PRIVATE vorpel_panel)
target_compile_definitions(vorpel_tool PRIVATE VORPEL_HAVE_PANEL=1)
