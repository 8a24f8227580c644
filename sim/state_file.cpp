#include "state_file.h"

#include <thread>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace sim {

namespace {

constexpr std::chrono::milliseconds kRetryEvery{20};

// Tries `tryLock` until it succeeds or `wait` has passed.
template <typename TryLock>
bool LockWithin(std::chrono::milliseconds wait, TryLock&& tryLock) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!tryLock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    return true;
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Creates the folders on the way to `path` that are missing; one that
// cannot be made shows as the file failing to open.
template <typename MakeFolder>
void MakeFoldersTo(const std::string& path, MakeFolder&& makeFolder) {
    for (size_t at = 1; at < path.size(); ++at) {
        if (IsSeparator(path[at]) && !IsSeparator(path[at - 1])) {
            makeFolder(path.substr(0, at));
        }
    }
}

}  // namespace

#if defined(_WIN32)

namespace {

// The lock covers one byte far past any content, so it never stands in the
// way of this program's own reads and writes.
OVERLAPPED LockRegion() {
    OVERLAPPED region{};
    region.OffsetHigh = 0x7FFFFFFFu;
    return region;
}

}  // namespace

StateFile::Outcome StateFile::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    Release();
    MakeFoldersTo(path, [](const std::string& folder) { CreateDirectoryA(folder.c_str(), nullptr); });
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Outcome::Unusable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return Outcome::Unusable;
    }
    const bool locked = LockWithin(wait, [&] {
        OVERLAPPED region = LockRegion();
        return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region) != 0;
    });
    if (!locked) {
        CloseHandle(file);
        return Outcome::Locked;
    }
    handle_ = file;
    return Outcome::Held;
}

bool StateFile::Held() const { return handle_ != nullptr; }

std::string StateFile::Read() const {
    LARGE_INTEGER size{};
    if (handle_ == nullptr || !GetFileSizeEx(handle_, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > kMaxBytes) {
        return {};
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
        return {};
    }
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(handle_, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &read, nullptr) ||
            read == 0) {
            return {};
        }
        got += read;
    }
    return bytes;
}

bool StateFile::Write(std::string_view bytes) {
    LARGE_INTEGER start{};
    if (handle_ == nullptr || !SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
        return false;
    }
    size_t put = 0;
    while (put < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data() + put, static_cast<DWORD>(bytes.size() - put), &written, nullptr) ||
            written == 0) {
            return false;
        }
        put += written;
    }
    return true;
}

void StateFile::Release() {
    if (handle_ != nullptr) {
        OVERLAPPED region = LockRegion();
        UnlockFileEx(handle_, 0, 1, 0, &region);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

#else

StateFile::Outcome StateFile::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    Release();
    // The folders are the user's alone, as the file is.
    MakeFoldersTo(path, [](const std::string& folder) { mkdir(folder.c_str(), 0700); });
    // Non-blocking, so a FIFO put there by mistake does not hang the open;
    // it is refused just below.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        return Outcome::Unusable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Outcome::Unusable;
    }
    // A file system that cannot lock at all is no place to keep the card,
    // not a program to wait for.
    bool lockable = true;
    const bool locked = LockWithin(wait, [&] {
        int result = 0;
        do {
            result = flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        lockable = result == 0 || errno == EWOULDBLOCK;
        return result == 0 || !lockable;
    });
    if (!locked || !lockable) {
        close(fd);
        return lockable ? Outcome::Locked : Outcome::Unusable;
    }
    fd_ = fd;
    return Outcome::Held;
}

bool StateFile::Held() const { return fd_ >= 0; }

std::string StateFile::Read() const {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0 || info.st_size < 0 || static_cast<size_t>(info.st_size) > kMaxBytes) {
        return {};
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return {};
        }
        got += static_cast<size_t>(read);
    }
    return bytes;
}

bool StateFile::Write(std::string_view bytes) {
    if (fd_ < 0 || ftruncate(fd_, 0) != 0) {
        return false;
    }
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t written = pwrite(fd_, bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        put += static_cast<size_t>(written);
    }
    return true;
}

void StateFile::Release() {
    if (fd_ >= 0) {
        // Closing drops the lock.
        close(fd_);
        fd_ = -1;
    }
}

#endif

}  // namespace sim
