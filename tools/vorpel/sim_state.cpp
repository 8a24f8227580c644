#include "sim_state.h"

#include <cstdlib>

#include "host.h"

namespace vorpel::tool {

namespace {

constexpr const char* kStateFile = "/vorpel/simcard.state";

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string DefaultSimStatePath(const char* xdgStateHome, const char* home) {
    // A relative XDG_STATE_HOME is invalid and ignored, as the XDG base
    // directory rules say.
    if (Absolute(xdgStateHome)) {
        return std::string(xdgStateHome) + kStateFile;
    }
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/state" + kStateFile;
    }
    return {};
}

std::string KeepSimulatedCardState() {
    if (const char* chosen = std::getenv("VORPEL_SIM_STATE"); chosen != nullptr) {
        return chosen;
    }
    const std::string path = host::PerUserSimStateFile();
    if (!path.empty()) {
        host::SetEnvironment("VORPEL_SIM_STATE", path.c_str());
    }
    return path;
}

void StartSimulatedCardFresh() { host::SetEnvironment("VORPEL_SIM_FRESH", "1"); }

}  // namespace vorpel::tool
