#include "page_files.h"

namespace vorpel::panel {

const PageFile* FindPageFile(std::string_view path) {
    if (path == "/") {
        path = "/index.html";
    }
    for (size_t i = 0; i < kPageFileCount; ++i) {
        if (path == kPageFiles[i].path) {
            return &kPageFiles[i];
        }
    }
    return nullptr;
}

}  // namespace vorpel::panel
