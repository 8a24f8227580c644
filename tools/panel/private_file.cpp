#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorpel::panel {

PrivateFile::~PrivateFile() {
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
    if (!dir_.empty()) {
        rmdir(dir_.c_str());
    }
}

bool PrivateFile::Write(std::string_view bytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vorpel-image-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        return false;
    }
    dir_ = dir;
    const std::string path = dir + "/image.bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    path_ = path;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

}  // namespace vorpel::panel
