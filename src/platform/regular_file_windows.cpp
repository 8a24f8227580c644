#include <sys/stat.h>
#include <sys/types.h>

#include "platform/regular_file.h"

namespace vorpel::platform {

namespace {

bool IsRegular(unsigned short mode) { return (mode & _S_IFMT) == _S_IFREG; }

}  // namespace

// Opening a file here never waits for a writer (a pipe without a server
// fails at once), so the check after the open is what keeps devices such as
// CON or NUL out.
RegularFileOpen OpenRegularFileForReading(const char* path, std::FILE** file) {
    *file = std::fopen(path, "rb");
    if (*file == nullptr) {
        struct _stat64 info {};
        return _stat64(path, &info) == 0 && !IsRegular(info.st_mode) ? RegularFileOpen::kNotRegularFile
                                                                     : RegularFileOpen::kCannotOpen;
    }
    struct _stat64 info {};
    if (_fstat64(_fileno(*file), &info) != 0 || !IsRegular(info.st_mode)) {
        std::fclose(*file);
        *file = nullptr;
        return RegularFileOpen::kNotRegularFile;
    }
    return RegularFileOpen::kOpened;
}

}  // namespace vorpel::platform
