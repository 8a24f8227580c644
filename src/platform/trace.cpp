#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/trace_sink.h"

namespace vorpel::platform {

namespace {

std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

void Deliver(std::string_view line) {
    if (Sink()) {
        Sink()(line);
    } else {
        ProcessTraceSink().Write(line);
    }
}

}  // namespace

void TraceLine(const char* format, ...) {
    if (!Sink() && !ProcessTraceSink().Enabled()) {
        return;
    }
    // Trace lines are short: one formatting pass into the stack, a second
    // one only for a line that does not fit.
    va_list args;
    va_start(args, format);
    char text[256];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof text) {
        va_end(again);
        Deliver(std::string_view(text, static_cast<size_t>(length)));
        return;
    }
    std::string line(static_cast<size_t>(length), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    Deliver(line);
}

void SetTraceSinkForTesting(std::function<void(std::string_view)> sink) { Sink() = std::move(sink); }

}  // namespace vorpel::platform
