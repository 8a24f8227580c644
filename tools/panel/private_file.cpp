#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorpel::panel {

namespace {

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

// A file without a name, mode 0600. Where the file system has no unnamed
// files, one is named in a folder of its own (mode 0700) for as long as it
// takes to open it.
int OpenUnnamed() {
    const std::string folder = TempFolder();
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string dir = folder + "/vorpel-image-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        return -1;
    }
    const std::string path = dir + "/image.bin";
    const int named = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    unlink(path.c_str());
    rmdir(dir.c_str());
    return named;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

PrivateFile::~PrivateFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool PrivateFile::Write(std::string_view bytes) {
    fd_ = OpenUnnamed();
    if (fd_ < 0) {
        return false;
    }
    if (!WriteAll(fd_, bytes)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    return true;
}

}  // namespace vorpel::panel
