#pragma once
// Where the trace and progress lines go. A program that embeds the library
// chooses with the environment variable VORPEL_TRACE, read once, when the
// first line is printed:
//   unset, empty or "stdout"  standard output (the default)
//   "stderr"                  standard error
//   "off"                     nowhere
//   anything else             a file path: the lines are appended to it; the
//                             file is opened once and every line is flushed
//                             as it is written
// A file that cannot be opened for appending sends the lines to standard
// output, with one warning line on standard error.
#include <cstdio>

namespace vorpel::platform {

enum class TraceDestination { kStandardOutput, kStandardError, kOff, kFile };

// How a VORPEL_TRACE value reads (nullptr: the variable is unset).
TraceDestination ClassifyTraceSetting(const char* value);

// The stream for a VORPEL_TRACE value: stdout, stderr, nullptr for "off", or
// the named file opened for appending. When the file cannot be opened the
// result is stdout and one warning line goes to `warnings`.
std::FILE* OpenTraceStream(const char* value, std::FILE* warnings);

// The process's trace stream, chosen from VORPEL_TRACE on the first call and
// kept from then on; nullptr when tracing is off.
std::FILE* TraceStream();

}  // namespace vorpel::platform
