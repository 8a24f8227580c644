# cmake --install puts the header, the library (with its SOVERSION links), the
# simulated card's VISA library, the tool and its man page into the prefix, with a CMake
# package (find_package(Vorpel) gives Vorpel::vorpel) and a pkg-config file
# (vorpel.pc). Both describe the prefix relative to where they lie, so an
# installed tree still works after it is moved. Each rule names the package
# it belongs to (its component, packaging.cmake): libs (the shared library),
# dev (what a program is built with), tools (the tool and its man page),
# simcard (the simulated card) and python (the package, which users get as a
# wheel instead).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORPEL_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Vorpel")

# The installed tool finds the library beside it, wherever the prefix is.
file(RELATIVE_PATH bindir_to_libdir "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(vorpel_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${bindir_to_libdir}")

install(TARGETS vorpel EXPORT VorpelTargets
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT libs
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT libs NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev
        INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/vorpel.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev)
install(TARGETS vorpel-simcard LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT simcard)
install(TARGETS vorpel_tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
install(FILES "${PROJECT_SOURCE_DIR}/tools/vorpel/vorpel.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tools)

install(EXPORT VorpelTargets NAMESPACE Vorpel:: DESTINATION "${VORPEL_PACKAGE_DIR}" COMPONENT dev)
set(VORPEL_SIMCARD_FILE_NAME "${CMAKE_SHARED_LIBRARY_PREFIX}vorpel-simcard${CMAKE_SHARED_LIBRARY_SUFFIX}")
set(VORPEL_TOOL_FILE_NAME "vorpel${CMAKE_EXECUTABLE_SUFFIX}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/VorpelConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/VorpelConfig.cmake"
                              INSTALL_DESTINATION "${VORPEL_PACKAGE_DIR}"
                              PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/VorpelConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/VorpelConfig.cmake" "${PROJECT_BINARY_DIR}/VorpelConfigVersion.cmake"
        DESTINATION "${VORPEL_PACKAGE_DIR}" COMPONENT dev)

# pkg-config: the prefix is found from the .pc file's own folder.
file(RELATIVE_PATH pcdir_to_prefix "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" pcdir_to_prefix "${pcdir_to_prefix}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VORPEL_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VORPEL_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/cmake/vorpel.pc.in" "${PROJECT_BINARY_DIR}/vorpel.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/vorpel.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT dev)
