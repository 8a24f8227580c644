#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "update_log.h"

namespace vorpel::tool {

// One descriptor: the library writes through a copy of it, this reader
// reads at an offset of its own (pread), so neither moves the other.
struct UpdateLog::File {
    int fd = -1;
    size_t offset = 0;
};

namespace {

// In TMPDIR: without a name from the start where the system allows
// (O_TMPFILE), else named and unlinked at once. -1 when none can be made.
int MakeUnnamedFile() {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
#ifdef O_TMPFILE
    if (const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0) {
        return fd;
    }
#endif
    std::string path = folder + "/vorpel-update-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

}  // namespace

UpdateLog::UpdateLog() : file_(new File{MakeUnnamedFile(), 0}) {}

UpdateLog::~UpdateLog() {
    if (file_->fd >= 0) {
        close(file_->fd);
    }
}

int UpdateLog::WriteEnd() const { return file_->fd; }

void UpdateLog::ReadNew(std::string& into) {
    char chunk[4096];
    ssize_t got = 0;
    while (file_->fd >= 0 && (got = pread(file_->fd, chunk, sizeof chunk, static_cast<off_t>(file_->offset))) > 0) {
        file_->offset += static_cast<size_t>(got);
        into.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace vorpel::tool
