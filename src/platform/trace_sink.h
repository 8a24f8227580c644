#pragma once
// Where the trace and progress lines go. A program that embeds the library
// chooses with the environment variable VORPEL_TRACE, read once, when the
// first line is printed:
//   unset, empty or "stdout"  standard output (the default)
//   "stderr"                  standard error
//   "off"                     nowhere
//   anything else             a file path: the lines are appended to it; the
//                             file is opened once and every line is written
//                             through as it comes
// A path that cannot be opened for appending at once (a FIFO nobody reads
// included) sends the lines to standard output, with one warning line on
// standard error; so does a file whose write fails later (its reader left,
// its disk is full), from the failed line on. Tracing never stops the
// caller for long, never ends the process and never changes a call's status.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/lock.h"

namespace vorpel::platform {

enum class TraceDestination { kStandardOutput, kStandardError, kOff, kFile };

// How a VORPEL_TRACE value reads (nullptr: the variable is unset).
TraceDestination ClassifyTraceSetting(const char* value);

class TraceSink {
public:
    // The destination a VORPEL_TRACE value names; its warning lines go to
    // `warnings`.
    TraceSink(const char* setting, std::FILE* warnings);
    ~TraceSink();
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;

    // False when tracing is off: nothing is ever written.
    bool Enabled() const { return enabled_; }
    // Writes one line (lines from several threads never interleave).
    void Write(std::string_view line);

private:
    void Warn(const std::string& text);
    void WarnAboutPath(const char* what, int error);

    Lock lock_;
    std::FILE* const warnings_;
    const std::string path_;
    const bool enabled_;
    std::FILE* stream_ = nullptr;  // the standard stream the lines go to
    int file_ = -1;                // the trace file while the lines go there
    bool streamWarned_ = false;
};

// The process's sink, chosen from VORPEL_TRACE on the first call and kept
// from then on.
TraceSink& ProcessTraceSink();

}  // namespace vorpel::platform
