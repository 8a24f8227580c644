#include "platform/trace_sink.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/trace_output.h"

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

TraceSink::TraceSink(const char* setting, std::FILE* warnings)
    : warnings_(warnings),
      path_(setting != nullptr ? setting : ""),
      enabled_(ClassifyTraceSetting(setting) != TraceDestination::kOff) {
    switch (ClassifyTraceSetting(setting)) {
        case TraceDestination::kStandardOutput:
            stream_ = stdout;
            return;
        case TraceDestination::kStandardError:
            stream_ = stderr;
            return;
        case TraceDestination::kOff:
            return;
        case TraceDestination::kFile:
            break;
    }
    int error = 0;
    file_ = OpenTraceFile(setting, &error);
    if (file_ < 0) {
        // The lines are part of what the library reports, so they are not
        // lost for a misspelt path: they go where they would have gone by
        // default.
        WarnAboutPath("cannot append to", error);
        stream_ = stdout;
    }
}

TraceSink::~TraceSink() {
    if (file_ >= 0) {
        CloseTraceFile(file_);
    }
}

// Warnings go out through the same guarded write as the lines: standard
// error can be a pipe whose reader left, too.
void TraceSink::Warn(const std::string& text) { WriteTraceStream(warnings_, text); }

void TraceSink::WarnAboutPath(const char* what, int error) {
    Warn("vorpel: VORPEL_TRACE: " + std::string(what) + " \"" + path_ + "\" (" + std::strerror(error) +
         "); trace lines go to standard output\n");
}

void TraceSink::Write(std::string_view line) {
    std::lock_guard<Lock> hold(lock_);
    if (file_ >= 0) {
        const int error = WriteTraceFile(file_, line);
        if (error == 0) {
            return;
        }
        // The reader left or the disk is full: said once, and this line and
        // the ones after it go where they go by default.
        WarnAboutPath("cannot write to", error);
        CloseTraceFile(file_);
        file_ = -1;
        stream_ = stdout;
    }
    if (stream_ == nullptr) {
        return;
    }
    const int error = WriteTraceStream(stream_, line);
    if (error != 0 && !streamWarned_) {
        streamWarned_ = true;
        Warn(std::string("vorpel: trace lines cannot be written to standard ") +
             (stream_ == stderr ? "error" : "output") + " (" + std::strerror(error) + ")\n");
    }
}

TraceSink& ProcessTraceSink() {
    // Chosen once and never destroyed: a file is opened a single time, every
    // line lands in the same place, and a line printed while the process
    // exits still finds its sink.
    static TraceSink* const sink = new TraceSink(std::getenv("VORPEL_TRACE"), stderr);
    return *sink;
}

}  // namespace vorpel::platform
