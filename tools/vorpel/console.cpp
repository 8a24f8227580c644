#include "console.h"

#include <unistd.h>  // dup, dup2, close: MinGW has them too

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host.h"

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
    host::DeliverLines(out);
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
                host::SetEnvironment("VORPEL_TRACE", "stdout");
            }
            return true;
        }
        case TraceRoute::ToFile:
            // The library flushes each line it writes to standard output,
            // so the file has each line as soon as it is traced.
            host::SetEnvironment("VORPEL_TRACE", "stdout");
            return SwapStandardOutput(file);
        case TraceRoute::Hidden:
            break;
    }
    host::SetEnvironment("VORPEL_TRACE", "off");
    const int fd = host::OpenNullDevice();
    if (fd < 0) {
        std::fprintf(stderr, "vorpel: cannot open the null device for the library's trace lines: %s\n",
                     std::strerror(errno));
        return false;
    }
    const bool swapped = SwapStandardOutput(fd);
    close(fd);
    return swapped;
}

}  // namespace vorpel::tool
