#pragma once
// The page's files (HTML, CSS, JavaScript), built into the binary from
// tools/panel/page/ at build time, so the panel serves them without reading
// a file of the machine.
#include <cstddef>
#include <string_view>

namespace vorpel::panel {

struct PageFile {
    const char* path;  // "/index.html"
    const char* type;  // the Content-Type it is served with
    const unsigned char* data;
    size_t size;
};

extern const PageFile kPageFiles[];
extern const size_t kPageFileCount;

// The file served at `path` ("/" is "/index.html"); nullptr for none.
const PageFile* FindPageFile(std::string_view path);

}  // namespace vorpel::panel
