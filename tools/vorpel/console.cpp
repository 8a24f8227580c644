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

bool RouteLibraryTrace(TraceRoute route, int file) {
    switch (route) {
        case TraceRoute::Shown: {
            // Asked for: shown even where the environment had switched it off.
            const char* current = std::getenv("VORPEL_TRACE");
            if (current == nullptr || std::strcmp(current, "off") == 0) {
                setenv("VORPEL_TRACE", "stdout", 1);
            }
            return true;
        }
        case TraceRoute::ToFile:
            // The library flushes each line it writes to standard output,
            // so the file has each line as soon as it is traced.
            setenv("VORPEL_TRACE", "stdout", 1);
            return SwapStandardOutput(file);
        case TraceRoute::Hidden:
            break;
    }
    setenv("VORPEL_TRACE", "off", 1);
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vorpel: cannot open /dev/null for the library's trace lines: %s\n", std::strerror(errno));
        return false;
    }
    const bool swapped = SwapStandardOutput(fd);
    close(fd);
    return swapped;
}

}  // namespace vorpel::tool
