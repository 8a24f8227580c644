# The Debian packages, one per component. Their dependencies on Debian's own
# libraries come from dpkg-shlibdeps; those between them from the components:
# the tool and the development files need the library of the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The Python package is the wheel's business (python_wheel.cmake).
set(CPACK_COMPONENTS_ALL libs dev tools simcard)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool needs libvorpel.so.1, which is in no installed package while the
# packages are made: dpkg-shlibdeps finds it in the build folder, and the
# dependency on libvorpel1 comes from the components instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The packages that put a library where the dynamic loader looks have its
# cache refreshed by dpkg's trigger; the library's shlibs file lets programs
# packaged against it depend on this version or later.
set(deb_triggers "${PROJECT_SOURCE_DIR}/packaging/deb/triggers")
set(deb_shlibs "${PROJECT_BINARY_DIR}/deb/shlibs")
file(WRITE "${deb_shlibs}"
     "libvorpel ${PROJECT_VERSION_MAJOR} libvorpel${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")

set(CPACK_DEBIAN_LIBS_PACKAGE_NAME "libvorpel${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA "${deb_triggers};${deb_shlibs}")
set(CPACK_DEBIAN_LIBS_DESCRIPTION
    "driver library for the Vorpel pulse and waveform generator card
The shared library libvorpel.so.1: open the card through VISA, configure
pulses or arbitrary linear waveforms per channel, download them, start and
stop the output, read measurements, calibrate and reprogram the card's flash.
It loads the system's VISA library (libvisa.so) at run time, or the one
VORPEL_VISA_LIBRARY names, such as the simulated card (vorpel-simcard).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "libvorpel-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS libs)
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "vorpel-simcard, vorpel-tools")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "development files for the Vorpel card driver
The header vorpel.h, the link libvorpel.so, the CMake package
(find_package(Vorpel) gives Vorpel::vorpel) and vorpel.pc for pkg-config,
with the HTML reference of the header where it was built.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "vorpel-tools")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_TOOLS_DEPENDS libs)
# Without a card or a VISA library the tool drives the simulated card.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "vorpel-simcard")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "command-line tool for the Vorpel card
vorpel drives the card from the shell: the demo, pulses and arbitrary
waveforms from CSV files with plots, measurements, self-calibration, the
firmware update, status texts, and a front panel in a web browser where it
was built with one. Without a card it uses the simulated card
(vorpel-simcard).")

set(CPACK_DEBIAN_SIMCARD_PACKAGE_NAME "vorpel-simcard")
set(CPACK_DEBIAN_SIMCARD_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_SIMCARD_PACKAGE_CONTROL_EXTRA "${deb_triggers}")
set(CPACK_DEBIAN_SIMCARD_DESCRIPTION
    "simulated Vorpel card, as a VISA library
libvorpel-simcard.so is a register-level model of the Vorpel card that works
as a VISA library: point VORPEL_VISA_LIBRARY (or any VISA client) at it to
drive the card offline, for development and continuous integration.")

# What Debian expects of every package beyond the install rules (copyright,
# changelog, compressed manual pages, lintian's overrides) is added to the
# staged files; the maintainer scripts CPack writes to run ldconfig are
# dropped from the packages, where the trigger above does that.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_without_ldconfig_scripts.cmake")
set(CPACK_VORPEL_DEB_FILES "${PROJECT_SOURCE_DIR}/packaging/deb")
string(TIMESTAMP CPACK_VORPEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
