#include "plot_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorpel::tool {

namespace {

bool EndsWithSvg(const std::string& path) {
    constexpr std::string_view kExtension = ".svg";
    if (path.size() <= kExtension.size()) {
        return false;
    }
    return std::equal(kExtension.begin(), kExtension.end(), path.end() - static_cast<long>(kExtension.size()),
                      [](char want, char got) { return want == std::tolower(static_cast<unsigned char>(got)); });
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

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

// ".NAME.SUFFIX" in the picture's folder: out of sight, and on the same
// file system, so the rename puts it in place at once.
std::string TemporaryBeside(const std::string& path, const std::string& suffix) {
    const size_t slash = path.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." + suffix;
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

std::string WithReason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string PlotPathProblem(const std::string& path) {
    if (IsFolder(path)) {
        return "is a folder; give a file name ending in .svg";
    }
    if (!EndsWithSvg(path)) {
        return "the plot is an SVG picture; give a file name ending in .svg";
    }
    const std::string folder = FolderOf(path);
    if (!IsFolder(folder)) {
        return "no such folder " + folder;
    }
    return {};
}

PlotFile::~PlotFile() { Discard(); }

void PlotFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        if (!temporary_.empty()) {
            unlink(temporary_.c_str());
        }
        fd_ = -1;
    }
}

std::string PlotFile::Open(const std::string& path) {
    Discard();
    // An existing picture is replaced only where the user could have
    // written it in place.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
        return WithReason("cannot write " + path);
    }
    const mode_t mode = NewFileMode(path);
    path_ = path;
    temporary_.clear();
    // A file without a name until the picture is whole: whatever ends the
    // tool before then, a signal included, leaves nothing in the folder.
    fd_ = OpenUnnamed(FolderOf(path), mode);
    if (fd_ >= 0) {
        return {};
    }
    std::string temporary = TemporaryBeside(path, "XXXXXX");
    fd_ = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return WithReason("cannot create a file in " + FolderOf(path));
    }
    fchmod(fd_, mode);
    temporary_ = temporary;
    return {};
}

std::string PlotFile::Commit(std::string_view picture) {
    if (fd_ < 0) {
        return "cannot write " + path_ + ": not open";
    }
    size_t done = 0;
    while (done < picture.size()) {
        const ssize_t wrote = write(fd_, picture.data() + done, picture.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            const std::string problem = WithReason("cannot write " + path_);
            Discard();
            return problem;
        }
        done += static_cast<size_t>(wrote);
    }
    // On the disk before it takes the old picture's place.
    if (fsync(fd_) != 0 || (temporary_.empty() && !NameUnnamed(fd_, path_, temporary_))) {
        const std::string problem = WithReason("cannot write " + path_);
        Discard();
        return problem;
    }
    close(fd_);
    fd_ = -1;
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string problem = WithReason("cannot write " + path_);
        unlink(temporary_.c_str());
        return problem;
    }
    return {};
}

}  // namespace vorpel::tool
