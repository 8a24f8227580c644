# Writes OUTPUT, a C++ source holding the bytes of every file in FILES (the
# panel's page) with its name and content type, so the tool serves the page
# from its own binary and reads no file for a request.
cmake_minimum_required(VERSION 3.25)

set(types_html "text/html; charset=utf-8")
set(types_css "text/css; charset=utf-8")
set(types_js "text/javascript; charset=utf-8")
set(types_svg "image/svg+xml")
set(types_png "image/png")
set(types_ico "image/x-icon")

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  string(REGEX MATCH "[^.]+$" extension "${name}")
  string(TOLOWER "${extension}" extension)
  set(type "${types_${extension}}")
  if(type STREQUAL "")
    set(type "application/octet-stream")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"/${name}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from tools/panel/page/ by cmake/embed_page.cmake; do not edit.
#include \"page_files.h\"

namespace vorpel::panel {

namespace {

${arrays}
}  // namespace

const PageFile kPageFiles[] = {
${entries}};
const size_t kPageFileCount = ${index};

}  // namespace vorpel::panel
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
