#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorpel::tool {

namespace {

FILE*& OutStream() {
    static FILE* out = stdout;
    return out;
}

// A copy of the real standard output for the tool, then `target` in its
// place for the library.
bool SwapStandardOutput(int target) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved < 0) {
        return false;
    }
    FILE* out = fdopen(saved, "w");
    if (out == nullptr) {
        close(saved);
        return false;
    }
    if (dup2(target, STDOUT_FILENO) < 0) {
        std::fclose(out);
        return false;
    }
    setvbuf(out, nullptr, _IOLBF, 0);
    OutStream() = out;
    return true;
}

}  // namespace

FILE* Out() { return OutStream(); }

bool RouteLibraryTrace(TraceRoute route, const std::string& file) {
    if (route == TraceRoute::Shown) {
        // Asked for: shown even where the environment had switched it off.
        const char* current = std::getenv("VORPEL_TRACE");
        if (current == nullptr || std::strcmp(current, "off") == 0) {
            setenv("VORPEL_TRACE", "stdout", 1);
        }
        return true;
    }
    const char* setting = route == TraceRoute::Hidden ? "off" : file.c_str();
    setenv("VORPEL_TRACE", setting, 1);
    const char* target = route == TraceRoute::Hidden ? "/dev/null" : file.c_str();
    const int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "vorpel: cannot open %s for the library's trace lines: %s\n", target, std::strerror(errno));
        return false;
    }
    const bool swapped = SwapStandardOutput(fd);
    close(fd);
    return swapped;
}

}  // namespace vorpel::tool
