# CPack runs this after staging each package's files and before it builds
# the .deb files (CPACK_PRE_BUILD_SCRIPTS): every package gets
# usr/share/doc/<package>/copyright and changelog.gz and its lintian
# overrides, and manual pages are compressed, as Debian requires.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "no staged files for ${package} in ${root}")
  endif()
  set(doc "${root}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  configure_file("${CPACK_VORPEL_DEB_FILES}/copyright" "${doc}/copyright" COPYONLY)
  file(WRITE "${doc}/changelog"
       "${package} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Built from the Vorpel driver's sources, version ${CPACK_PACKAGE_VERSION}.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_VORPEL_CHANGELOG_DATE}\n")
  set(overrides "${CPACK_VORPEL_DEB_FILES}/${package}.lintian-overrides")
  if(EXISTS "${overrides}")
    configure_file("${overrides}" "${root}/share/lintian/overrides/${package}" COPYONLY)
  endif()
  file(GLOB_RECURSE pages "${root}/share/man/*.[1-9]")
  foreach(file IN LISTS pages ITEMS "${doc}/changelog")
    # -n: no name or time stamp inside, so the same files give the same bytes.
    execute_process(COMMAND "${GZIP}" -9nf "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip -9n ${file} failed")
    endif()
  endforeach()
endforeach()
