#pragma once
// Opening a file that the library reads as data (the firmware image). Only a
// regular file qualifies: a FIFO would hold the caller until some writer
// appeared, and a device or socket has no size to measure, so neither is
// ever read, and the open itself never waits.
#include <cstdio>

namespace vorpel::platform {

enum class RegularFileOpen { kOpened, kCannotOpen, kNotRegularFile };

// Opens `path` for reading as raw bytes into *file when it names a regular
// file; otherwise *file is nullptr and nothing is left open.
RegularFileOpen OpenRegularFileForReading(const char* path, std::FILE** file);

}  // namespace vorpel::platform
