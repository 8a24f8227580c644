# The import libraries of vorpel.dll that programs link with:
#   import/libvorpel.dll.a  for MinGW, made by the toolchain's dlltool;
#   import/vorpel.lib       for Microsoft Visual C++, made by lld-link from
#                           a module-definition file as lib.exe makes one
#                           (short import entries, which a 32-bit link with
#                           /SAFESEH accepts, unlike dlltool's objects).
# Each names every export as the DLL does: decorated (_Name@Bytes) on
# 32-bit, where both compilers refer to a __stdcall function by that name,
# plain on 64-bit. The import library ld writes beside the DLL is not one of
# them: on 32-bit it adds a second underscore to the decorated names.
# vorpel_import is the library as a program of the build links with it.
find_program(VORPEL_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool REQUIRED)
find_program(VORPEL_LLD_LINK NAMES lld-link REQUIRED)

set(import_dir "${PROJECT_BINARY_DIR}/import")
if(vorpel_windows_bits EQUAL 32)
  file(STRINGS "${PROJECT_BINARY_DIR}/expected_decorated_exports.txt" decorated_names)
  set(mingw_entries "")
  foreach(name IN LISTS decorated_names)
    # dlltool adds the leading underscore to the symbol itself; "==" names
    # the export as the DLL spells it.
    string(REGEX REPLACE "^_" "" bare "${name}")
    string(APPEND mingw_entries "  ${bare} == ${name}\n")
  endforeach()
  list(JOIN decorated_names "\n  " msvc_entries)
  set(dlltool_machine i386)
  set(lld_machine x86)
else()
  file(STRINGS "${PROJECT_BINARY_DIR}/expected_exports.txt" names)
  list(JOIN names "\n  " mingw_entries)
  set(mingw_entries "  ${mingw_entries}\n")
  set(msvc_entries "${mingw_entries}")
  set(dlltool_machine i386:x86-64)
  set(lld_machine x64)
endif()
file(WRITE "${import_dir}/vorpel-mingw.def" "LIBRARY vorpel.dll\nEXPORTS\n${mingw_entries}")
file(WRITE "${import_dir}/vorpel-msvc.def" "LIBRARY vorpel.dll\nEXPORTS\n  ${msvc_entries}\n")

set(VORPEL_MINGW_IMPORT_LIBRARY "${import_dir}/libvorpel.dll.a")
set(VORPEL_MSVC_IMPORT_LIBRARY "${import_dir}/vorpel.lib")
add_custom_command(OUTPUT "${VORPEL_MINGW_IMPORT_LIBRARY}"
                   COMMAND "${VORPEL_DLLTOOL}" -m ${dlltool_machine} -d "${import_dir}/vorpel-mingw.def"
                           -D vorpel.dll -l "${VORPEL_MINGW_IMPORT_LIBRARY}"
                   DEPENDS "${import_dir}/vorpel-mingw.def"
                   COMMENT "MinGW import library libvorpel.dll.a" VERBATIM)
# With a module-definition file and no input, lld-link writes only the
# import library.
add_custom_command(OUTPUT "${VORPEL_MSVC_IMPORT_LIBRARY}"
                   COMMAND "${VORPEL_LLD_LINK}" /nologo "/def:${import_dir}/vorpel-msvc.def" /machine:${lld_machine}
                           "/out:${import_dir}/vorpel.dll" "/implib:${VORPEL_MSVC_IMPORT_LIBRARY}"
                   DEPENDS "${import_dir}/vorpel-msvc.def"
                   COMMENT "MSVC import library vorpel.lib" VERBATIM)
add_custom_target(vorpel_import_libraries ALL DEPENDS "${VORPEL_MINGW_IMPORT_LIBRARY}" "${VORPEL_MSVC_IMPORT_LIBRARY}")

add_library(vorpel_import INTERFACE)
target_include_directories(vorpel_import INTERFACE "${PROJECT_SOURCE_DIR}/include")
target_link_libraries(vorpel_import INTERFACE "${VORPEL_MINGW_IMPORT_LIBRARY}")
add_dependencies(vorpel_import vorpel_import_libraries vorpel)
