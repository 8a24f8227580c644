#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "plot_file_system.h"

namespace vorpel::tool {

namespace {

// The mode a file created here would get: an existing picture's own, else
// what the user's umask leaves of rw-rw-rw-.
mode_t NewFileMode(const std::string& path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new file in `folder` that has no name yet (Linux's O_TMPFILE), -1 where
// the system or the file system has none, or it could not be named later.
int OpenUnnamed(const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) == 0) {
        return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
#endif
    (void)folder;
    (void)mode;
    return -1;
}

// Gives the unnamed file `fd` a name beside `path`, kept in `name`; false
// (errno set) when it cannot.
bool NameUnnamed(int fd, const std::string& path, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::string candidate = TemporaryBeside(path, std::to_string(getpid()) + "-" + std::to_string(attempt));
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace

int CreatePicture(const std::string& path, std::string& temporary) {
    const mode_t mode = NewFileMode(path);
    temporary.clear();
    // A file without a name until the picture is whole: whatever ends the
    // tool before then, a signal included, leaves nothing in the folder.
    if (const int fd = OpenUnnamed(FolderOf(path), mode); fd >= 0) {
        return fd;
    }
    std::string named = TemporaryBeside(path, "XXXXXX");
    const int fd = mkostemp(named.data(), O_CLOEXEC);
    if (fd >= 0) {
        fchmod(fd, mode);
        temporary = named;
    }
    return fd;
}

bool SecurePicture(int fd, const std::string& path, std::string& temporary) {
    return fsync(fd) == 0 && (!temporary.empty() || NameUnnamed(fd, path, temporary));
}

bool ReplaceWith(const std::string& temporary, const std::string& path) {
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace vorpel::tool
