#include "sim_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vorpel::tool {

namespace {

constexpr const char* kStateFile = "/vorpel/simcard.state";
// As long as the simulated card itself waits for the file at an open.
constexpr std::chrono::seconds kLockWait{10};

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
    const std::string path = DefaultSimStatePath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (!path.empty()) {
        setenv("VORPEL_SIM_STATE", path.c_str(), 1);
    }
    return path;
}

bool DiscardSimulatedCardState(const std::string& path, std::string* reason) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        *reason = std::strerror(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *reason = std::strerror(errno);
            close(fd);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            *reason = "another program is using the simulated card";
            close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool emptied = ftruncate(fd, 0) == 0;
    if (!emptied) {
        *reason = std::strerror(errno);
    }
    close(fd);
    return emptied;
}

}  // namespace vorpel::tool
