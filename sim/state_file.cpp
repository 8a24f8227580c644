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
#include <cstring>
#endif

namespace sim {

namespace {

constexpr std::chrono::milliseconds kRetryEvery{20};
constexpr const char* kLockSuffix = ".lock";
// Beside the state file, so the rename stays within one file system. One
// name, not a fresh one per save: only the lock's holder writes it, and a
// save killed half-way leaves at most this one file, which the next save
// replaces.
constexpr const char* kNewSuffix = ".new";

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
// cannot be made shows as the lock failing to open.
template <typename MakeFolder>
void MakeFoldersTo(const std::string& path, MakeFolder&& makeFolder) {
    for (size_t at = 1; at < path.size(); ++at) {
        if (IsSeparator(path[at]) && !IsSeparator(path[at - 1])) {
            makeFolder(path.substr(0, at));
        }
    }
}

std::string Failed(const std::string& what, const std::string& path, const std::string& reason) {
    return "cannot " + what + " " + path + ": " + reason;
}

// A save that failed before its rename changed nothing.
std::string NotSaved(const std::string& why) { return "not saved (" + why + "); it keeps the last save"; }

}  // namespace

#if defined(_WIN32)

namespace {

std::string SystemText(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

bool IsReparsePoint(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + put, static_cast<DWORD>(bytes.size() - put), &written, nullptr) ||
            written == 0) {
            return false;
        }
        put += written;
    }
    return true;
}

}  // namespace

StateFile::Outcome StateFile::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    Release();
    problem_.clear();
    // A link to a folder is left for Read to refuse as a link.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (path.empty() || IsSeparator(path.back()) ||
        (attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY)) {
        problem_ = "names a folder";
        return Outcome::Unusable;
    }
    MakeFoldersTo(path, [](const std::string& folder) { CreateDirectoryA(folder.c_str(), nullptr); });
    const std::string lockPath = path + kLockSuffix;
    // The lock file is opened, never written; a reparse point there is
    // refused like one at the state file.
    HANDLE lock = CreateFileA(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        problem_ = Failed("open", lockPath, SystemText(GetLastError()));
        return Outcome::Unusable;
    }
    if (GetFileType(lock) != FILE_TYPE_DISK || IsReparsePoint(lock)) {
        CloseHandle(lock);
        problem_ = lockPath + " is not a regular file";
        return Outcome::Unusable;
    }
    const bool locked = LockWithin(wait, [&] {
        OVERLAPPED region{};
        return LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region) != 0;
    });
    if (!locked) {
        CloseHandle(lock);
        return Outcome::Locked;
    }
    lock_ = lock;
    path_ = path;
    return Outcome::Held;
}

bool StateFile::Held() const { return lock_ != nullptr; }

StateFile::Found StateFile::Read(size_t limit) const {
    Found found;
    HANDLE file =
        CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        found.kind = missing ? Found::Kind::Missing : Found::Kind::Unreadable;
        found.problem = SystemText(error);
        return found;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        found.kind = Found::Kind::Unreadable;
        found.problem = SystemText(GetLastError());
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        found.kind = Found::Kind::Link;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file) != FILE_TYPE_DISK) {
        found.kind = Found::Kind::Special;
    } else {
        found.kind = Found::Kind::File;
        found.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        found.bytes.resize(found.size < limit ? static_cast<size_t>(found.size) : limit);
        size_t got = 0;
        while (got < found.bytes.size()) {
            DWORD read = 0;
            if (!ReadFile(file, found.bytes.data() + got, static_cast<DWORD>(found.bytes.size() - got), &read,
                          nullptr) ||
                read == 0) {
                found.kind = Found::Kind::Unreadable;
                found.problem = SystemText(GetLastError());
                break;
            }
            got += read;
        }
    }
    CloseHandle(file);
    return found;
}

std::string StateFile::Write(std::string_view bytes) {
    if (lock_ == nullptr) {
        return "the state file is not held";
    }
    const std::string fresh = path_ + kNewSuffix;
    DeleteFileA(fresh.c_str());
    HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return NotSaved(Failed("create", fresh, SystemText(GetLastError())));
    }
    std::string problem;
    if (!WriteAll(file, bytes)) {
        problem = Failed("write", fresh, SystemText(GetLastError()));
    } else if (!FlushFileBuffers(file)) {
        problem = Failed("flush", fresh, SystemText(GetLastError()));
    }
    CloseHandle(file);
    // Write-through: the rename is on the disk when the call returns, as
    // the folder's flush makes it elsewhere.
    if (problem.empty() &&
        !MoveFileExA(fresh.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = Failed("rename " + fresh + " to", path_, SystemText(GetLastError()));
    }
    if (!problem.empty()) {
        DeleteFileA(fresh.c_str());
        return NotSaved(problem);
    }
    return {};
}

void StateFile::Release() {
    if (lock_ != nullptr) {
        OVERLAPPED region{};
        UnlockFileEx(lock_, 0, 1, 0, &region);
        CloseHandle(lock_);
        lock_ = nullptr;
    }
}

#else

namespace {

constexpr mode_t kUserOnly = 0600;
constexpr mode_t kUserOnlyFolder = 0700;

// The folder that holds `path`, for flushing the rename to the disk.
std::string FolderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) {
        --end;
    }
    if (end == 0) {
        return ".";
    }
    return end == 1 ? path.substr(0, 1) : path.substr(0, end - 1);
}

// After the rename the new file is in place, but not yet for certain on
// the disk.
std::string SavedUnflushed(const std::string& why) {
    return "saved, but " + why + ": the save may not survive a power cut";
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + put, bytes.size() - put);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that makes no progress without an error is a full disk.
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        put += static_cast<size_t>(written);
    }
    return true;
}

// Some file systems cannot flush a folder at all; a rename there is as
// durable as they make it. Empty when flushed.
std::string FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return SavedUnflushed(Failed("open the folder", folder, std::strerror(errno)));
    }
    std::string problem;
    if (fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        problem = SavedUnflushed(Failed("flush the folder", folder, std::strerror(errno)));
    }
    close(fd);
    return problem;
}

}  // namespace

StateFile::Outcome StateFile::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    Release();
    problem_.clear();
    // A link to a folder is left for Read to refuse as a link.
    struct stat seen {};
    if (path.empty() || IsSeparator(path.back()) || (lstat(path.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode))) {
        problem_ = "names a folder";
        return Outcome::Unusable;
    }
    MakeFoldersTo(path, [](const std::string& folder) { mkdir(folder.c_str(), kUserOnlyFolder); });
    const std::string lockPath = path + kLockSuffix;
    // Opened for reading only and never written, so whatever file may be
    // there is left as it is; not through a symbolic link either.
    // Non-blocking, so a FIFO put there by mistake does not hang the open.
    const int fd =
        open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kUserOnly);
    if (fd < 0) {
        problem_ = Failed("open", lockPath, std::strerror(errno));
        return Outcome::Unusable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        problem_ = lockPath + " is not a regular file";
        return Outcome::Unusable;
    }
    // A file system that cannot lock at all is no place to keep the card,
    // not a program to wait for.
    int lockError = 0;
    const bool locked = LockWithin(wait, [&] {
        int result = 0;
        do {
            result = flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        lockError = result == 0 || errno == EWOULDBLOCK ? 0 : errno;
        return result == 0 || lockError != 0;
    });
    if (!locked || lockError != 0) {
        close(fd);
        if (lockError != 0) {
            problem_ = Failed("lock", lockPath, std::strerror(lockError));
            return Outcome::Unusable;
        }
        return Outcome::Locked;
    }
    lock_ = fd;
    path_ = path;
    return Outcome::Held;
}

bool StateFile::Held() const { return lock_ >= 0; }

StateFile::Found StateFile::Read(size_t limit) const {
    Found found;
    // O_NOFOLLOW: a symbolic link is refused, not read through; O_NONBLOCK:
    // a FIFO does not hang the open.
    const int fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        found.kind = errno == ENOENT ? Found::Kind::Missing
                     : errno == ELOOP ? Found::Kind::Link
                                      : Found::Kind::Unreadable;
        found.problem = std::strerror(errno);
        return found;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        found.kind = Found::Kind::Unreadable;
        found.problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        found.kind = Found::Kind::Special;
    } else {
        found.kind = Found::Kind::File;
        found.size = info.st_size < 0 ? 0 : static_cast<uint64_t>(info.st_size);
        found.bytes.resize(found.size < limit ? static_cast<size_t>(found.size) : limit);
        size_t got = 0;
        while (got < found.bytes.size()) {
            const ssize_t read = pread(fd, found.bytes.data() + got, found.bytes.size() - got, static_cast<off_t>(got));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                // Shorter than it said: what was read is what the file holds.
                if (read < 0) {
                    found.kind = Found::Kind::Unreadable;
                    found.problem = std::strerror(errno);
                }
                found.bytes.resize(got);
                break;
            }
            got += static_cast<size_t>(read);
        }
    }
    close(fd);
    return found;
}

std::string StateFile::Write(std::string_view bytes) {
    if (lock_ < 0) {
        return "the state file is not held";
    }
    const std::string fresh = path_ + kNewSuffix;
    // What a save killed half-way left.
    unlink(fresh.c_str());
    // O_EXCL: a file created here and now, never one put there meanwhile nor
    // the target of a link.
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kUserOnly);
    if (fd < 0) {
        return NotSaved(Failed("create", fresh, std::strerror(errno)));
    }
    std::string problem;
    if (!WriteAll(fd, bytes)) {
        problem = Failed("write", fresh, std::strerror(errno));
    } else if (fsync(fd) != 0) {
        problem = Failed("flush", fresh, std::strerror(errno));
    }
    // A file system may report a failed write only at the close.
    if (close(fd) != 0 && problem.empty()) {
        problem = Failed("write", fresh, std::strerror(errno));
    }
    if (problem.empty() && rename(fresh.c_str(), path_.c_str()) != 0) {
        problem = Failed("rename " + fresh + " to", path_, std::strerror(errno));
    }
    if (!problem.empty()) {
        unlink(fresh.c_str());
        return NotSaved(problem);
    }
    return FlushFolder(FolderOf(path_));
}

void StateFile::Release() {
    if (lock_ >= 0) {
        // Closing drops the lock.
        close(lock_);
        lock_ = -1;
    }
}

#endif

}  // namespace sim
