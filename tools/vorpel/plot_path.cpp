#include "plot_path.h"

#include <sys/stat.h>
#include <unistd.h>  // write, close, unlink, access: MinGW has them too

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host.h"
#include "plot_file_system.h"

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

size_t LastSeparator(const std::string& path) {
    for (size_t at = path.size(); at > 0; --at) {
        if (host::IsPathSeparator(path[at - 1])) {
            return at - 1;
        }
    }
    return std::string::npos;
}

std::string WithReason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? "." : (slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string TemporaryBeside(const std::string& path, const std::string& suffix) {
    const size_t slash = LastSeparator(path);
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." + suffix;
}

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
    path_ = path;
    fd_ = CreatePicture(path, temporary_);
    if (fd_ < 0) {
        return WithReason("cannot create a file in " + FolderOf(path));
    }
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
    if (!SecurePicture(fd_, path_, temporary_)) {
        const std::string problem = WithReason("cannot write " + path_);
        Discard();
        return problem;
    }
    close(fd_);
    fd_ = -1;
    if (!ReplaceWith(temporary_, path_)) {
        const std::string problem = WithReason("cannot write " + path_);
        unlink(temporary_.c_str());
        return problem;
    }
    return {};
}

}  // namespace vorpel::tool
