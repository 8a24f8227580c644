#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "plot_file_system.h"

// Windows has no file without a name: the picture is written to a new file
// beside the path, which is removed should the tool end before it is whole.
namespace vorpel::tool {

namespace {

// errno for a Windows error, for the caller's message.
bool FailedWith(DWORD error) {
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
    return false;
}

}  // namespace

int CreatePicture(const std::string& path, std::string& temporary) {
    temporary.clear();
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::string candidate = TemporaryBeside(path, std::to_string(_getpid()) + "-" + std::to_string(attempt));
        const int fd =
            _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            temporary = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool SecurePicture(int fd, const std::string&, std::string&) { return _commit(fd) == 0; }

bool ReplaceWith(const std::string& temporary, const std::string& path) {
    // rename() refuses an existing target here; this replaces it in one step.
    if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    return FailedWith(GetLastError());
}

}  // namespace vorpel::tool
