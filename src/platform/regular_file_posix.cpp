#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace vorpel::platform {

namespace {

// A path that names something which is not a regular file can fail to open
// at all (a socket, a device without its driver): that is still "not a
// regular file", not a missing one.
RegularFileOpen WhyNotOpened(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) ? RegularFileOpen::kNotRegularFile
                                                             : RegularFileOpen::kCannotOpen;
}

}  // namespace

RegularFileOpen OpenRegularFileForReading(const char* path, std::FILE** file) {
    *file = nullptr;
    // Non-blocking, so a FIFO without a writer is opened (and refused) at
    // once instead of holding the caller until a writer comes.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return WhyNotOpened(path);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return RegularFileOpen::kNotRegularFile;
    }
    // Reads of a regular file do not wait anyway; the flag goes so the
    // stream behaves as any other.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return RegularFileOpen::kCannotOpen;
    }
    *file = fdopen(fd, "rb");
    if (*file == nullptr) {
        close(fd);
        return RegularFileOpen::kCannotOpen;
    }
    return RegularFileOpen::kOpened;
}

}  // namespace vorpel::platform
