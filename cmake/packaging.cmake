# The packages users install, made by CPack from this build's install rules
# (install.cmake names each rule's component):
#   Linux:   cpack -G DEB in the build folder writes four Debian packages
#            into <build>/packages: libvorpel1, libvorpel-dev, vorpel-tools
#            and vorpel-simcard.
#   Windows: cpack in a cross build folder writes one ZIP,
#            vorpel-<version>-win64.zip or -win32.zip (windows_package.cmake
#            says what is in it).
# Every name and version comes from the project's own.
set(VORPEL_PACKAGE_CONTACT "Vorpel driver maintainers <maintainers@vorpel-driver.org>"
    CACHE STRING "The maintainer named in the packages")

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "The Vorpel driver project")
set(CPACK_PACKAGE_CONTACT "${VORPEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# Installed programs and libraries carry no debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  include("${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake")
else()
  include("${PROJECT_SOURCE_DIR}/cmake/deb_package.cmake")
endif()
include(CPack)
