#include <cstring>

#include "vorpel.h"

namespace {

constexpr char kLibraryVersion[] = "1.1.1381";

}  // namespace

void VORPEL_CALL Vorpel_GetLibVersion(ViChar version[]) {
    if (version != nullptr) {
        std::memcpy(version, kLibraryVersion, sizeof kLibraryVersion);
    }
}
