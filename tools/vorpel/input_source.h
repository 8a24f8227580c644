#pragma once
// Opening a file the user names as input without hanging on it: the
// system's part of ReadInputLines (input_file_posix.cpp,
// input_file_windows.cpp).
#include <string>

namespace vorpel::tool {

struct OpenedInput {
    int fd = -1;          // read from here on, each read waiting for data; -1 when refused
    std::string early;    // bytes that came while a FIFO's writer was awaited
    std::string problem;  // "PATH: what is wrong" when refused
};

// The file at `path` opened for reading when it is a regular file or a
// FIFO that has (or gets within writerWaitMs) a writer; anything else is
// refused with why.
OpenedInput OpenInput(const std::string& path, int writerWaitMs);

// "PATH: WHAT: the system's reason (errno)".
std::string InputFailed(const std::string& path, const char* what);

}  // namespace vorpel::tool
