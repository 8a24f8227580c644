#include <cstring>

#include "vorpel.h"

namespace {

// The project's version, given by the build (CMake's project VERSION), so the
// library, its packages and the tool never disagree.
constexpr char kLibraryVersion[] = VORPEL_VERSION_TEXT;
// Callers are promised at most 9 bytes (the header's "1.1.1381" and its NUL).
static_assert(sizeof kLibraryVersion <= 9, "a longer version would overrun the callers' buffers");

}  // namespace

void VORPEL_CALL Vorpel_GetLibVersion(ViChar version[]) {
    if (version != nullptr) {
        std::memcpy(version, kLibraryVersion, sizeof kLibraryVersion);
    }
}
