#include "platform/trace_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorpel::platform {

TraceDestination ClassifyTraceSetting(const char* value) {
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "stdout") == 0) {
        return TraceDestination::kStandardOutput;
    }
    if (std::strcmp(value, "stderr") == 0) {
        return TraceDestination::kStandardError;
    }
    if (std::strcmp(value, "off") == 0) {
        return TraceDestination::kOff;
    }
    return TraceDestination::kFile;
}

std::FILE* OpenTraceStream(const char* value, std::FILE* warnings) {
    switch (ClassifyTraceSetting(value)) {
        case TraceDestination::kStandardOutput:
            return stdout;
        case TraceDestination::kStandardError:
            return stderr;
        case TraceDestination::kOff:
            return nullptr;
        case TraceDestination::kFile:
            break;
    }
    std::FILE* file = std::fopen(value, "a");
    if (file != nullptr) {
        return file;
    }
    // The lines are part of what the library reports, so they are not lost
    // for a misspelt path: they go where they would have gone by default.
    const int error = errno;
    std::fprintf(warnings, "vorpel: VORPEL_TRACE: cannot append to \"%s\" (%s); trace lines go to standard output\n",
                 value, std::strerror(error));
    std::fflush(warnings);
    return stdout;
}

std::FILE* TraceStream() {
    // Chosen once: a file is opened a single time and stays open for the
    // life of the process, so every line lands in the same place.
    static std::FILE* const stream = OpenTraceStream(std::getenv("VORPEL_TRACE"), stderr);
    return stream;
}

}  // namespace vorpel::platform
