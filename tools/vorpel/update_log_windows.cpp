#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdlib>

#include "update_log.h"

namespace vorpel::tool {

// Two handles on one file that is deleted when the last handle closes (the
// process's end included): the library's descriptor writes, this reader
// reads with a file position of its own.
struct UpdateLog::File {
    int fd = -1;
    HANDLE reader = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string TemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string(".\\");
}

}  // namespace

UpdateLog::UpdateLog() : file_(new File) {
    const std::string folder = TemporaryFolder();
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string path =
            folder + "vorpel-update-" + std::to_string(_getpid()) + "-" + std::to_string(attempt) + ".log";
        HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (writer == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return;
        }
        file_->reader = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        file_->fd = file_->reader == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(writer), 0);
        if (file_->fd < 0) {
            CloseHandle(writer);
        }
        return;
    }
}

UpdateLog::~UpdateLog() {
    if (file_->fd >= 0) {
        _close(file_->fd);
    }
    if (file_->reader != INVALID_HANDLE_VALUE) {
        CloseHandle(file_->reader);
    }
}

int UpdateLog::WriteEnd() const { return file_->fd; }

void UpdateLog::ReadNew(std::string& into) {
    char chunk[4096];
    DWORD got = 0;
    while (file_->fd >= 0 && ReadFile(file_->reader, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        into.append(chunk, got);
    }
}

}  // namespace vorpel::tool
