#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "host.h"
#include "sim_state.h"

namespace vorpel::tool::host {

namespace {

constexpr const char* kSimulatedCardFile = "libvorpel-simcard.so";

}  // namespace

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string{} : text.substr(0, slash);
}

bool IsPathSeparator(char c) { return c == '/'; }

void* OpenLibrary(const std::string& path, std::string* reason) {
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && reason != nullptr) {
        const char* text = dlerror();
        *reason = text != nullptr ? text : "unknown reason";
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

const char* SystemVisaLibrary() { return "libvisa.so"; }

// The same folder in a build tree, the library folder of the prefix once
// installed.
std::vector<std::string> BundledSimulatedCards(const std::string& programFolder) {
    return {programFolder + "/" + kSimulatedCardFile,
            programFolder + "/" + VORPEL_TOOL_LIBDIR + "/" + kSimulatedCardFile};
}

const char* SimulatedCardHint() { return kSimulatedCardFile; }

std::string PerUserSimStateFile() { return DefaultSimStatePath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

int OpenNullDevice() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }

void DeliverLines(FILE* stream) { setvbuf(stream, nullptr, _IOLBF, 0); }

}  // namespace vorpel::tool::host
