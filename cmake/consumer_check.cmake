# Installs the build tree into a scratch prefix and uses it as another
# project would: the examples configured and built through find_package(Vorpel),
# then one compiled with the command line that pkg-config gives. Every
# program built runs against the installed simulated card, and the installed
# tool runs from the prefix. Fails at the first step that does not work.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/run_step.cmake")

set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run("install into ${prefix}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(installed IN ITEMS "include/vorpel.h" "${LIBDIR}/libvorpel.so" "${LIBDIR}/libvorpel.so.1"
                           "${LIBDIR}/${SIMCARD_NAME}" "${LIBDIR}/cmake/Vorpel/VorpelConfig.cmake"
                           "${LIBDIR}/pkgconfig/vorpel.pc" "${BINDIR}/vorpel" "${MANDIR}/man1/vorpel.1")
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

set(simcard "VORPEL_VISA_LIBRARY=${libdir}/${SIMCARD_NAME}")

# The installed tool finds its library in the prefix by itself.
run("installed tool" "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${prefix}/${BINDIR}/vorpel" explain -4005)
if(NOT last_output MATCHES "-4005: Device not found.")
  message(FATAL_ERROR "the installed tool printed: ${last_output}")
endif()

# ---- find_package: nothing but the scratch prefix may satisfy it.
set(cmake_build "${WORK_DIR}/find-package")
run("configure the examples with find_package(Vorpel)"
    "${CMAKE_COMMAND}" -S "${EXAMPLES_DIR}" -B "${cmake_build}" -G "${GENERATOR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_PREFIX_PATH=${prefix}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS "${cmake_build}/CMakeCache.txt" found_dir REGEX "^Vorpel_DIR:")
if(NOT found_dir MATCHES "=${libdir}/cmake/Vorpel$")
  message(FATAL_ERROR "find_package(Vorpel) found something else: ${found_dir}")
endif()
run("build the examples" "${CMAKE_COMMAND}" --build "${cmake_build}")
foreach(example IN ITEMS pulse sequence errors)
  run("run ${example} (find_package build)"
      "${CMAKE_COMMAND}" -E env "${simcard}" "${cmake_build}/vorpel_example_${example}")
endforeach()

# ---- pkg-config: the one command line of the README.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is needed for this check (Debian: pkgconf)")
endif()
set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
run("pkg-config --cflags --libs vorpel" "${PKG_CONFIG}" --cflags --libs vorpel)
string(STRIP "${last_output}" pkg_flags)
if(NOT pkg_flags MATCHES "-L${libdir}")
  message(FATAL_ERROR "vorpel.pc points elsewhere: ${pkg_flags}")
endif()
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${C_FLAGS}")
set(pulse "${WORK_DIR}/pulse")
run("cc pulse.c $(pkg-config --cflags --libs vorpel)"
    "${C_COMPILER}" ${extra_flags} "${EXAMPLES_DIR}/pulse.c" ${pkg_flags} -o "${pulse}")
run("run pulse (pkg-config build)" "${CMAKE_COMMAND}" -E env "${simcard}" "LD_LIBRARY_PATH=${libdir}" "${pulse}")
