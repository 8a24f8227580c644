#include "platform/settings.h"

#include <cstdlib>

namespace vorpel::platform {

namespace {

constexpr const char* kDefaultExtCalPassword = "739";

}  // namespace

std::string ExtCalPassword() {
    const char* configured = std::getenv("VORPEL_EXTCAL_PASSWORD");
    if (configured == nullptr || *configured == '\0') {
        return kDefaultExtCalPassword;
    }
    return configured;
}

}  // namespace vorpel::platform
