#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vorpel::platform {

namespace {

std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

}  // namespace

void TraceLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!Sink()) {
        std::vprintf(format, args);
        std::fflush(stdout);
        va_end(args);
        return;
    }
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);
    Sink()(line);
}

void SetTraceSinkForTesting(std::function<void(std::string_view)> sink) { Sink() = std::move(sink); }

}  // namespace vorpel::platform
