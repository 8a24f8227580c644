#include "input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorpel::tool {

namespace {

constexpr size_t kChunkBytes = 4096;

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Why a file of this type cannot be input; "" for one that can.
std::string RefusedType(mode_t mode) {
    if (S_ISREG(mode) || S_ISFIFO(mode)) {
        return {};
    }
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device";
    }
    return "is not a regular file or a FIFO";
}

// A FIFO opened non-blocking: waits up to waitMs for data or for a writer
// that has come and gone. When none showed, a one-byte read tells a writer
// that holds it silent (EAGAIN) from no writer at all (end of file); a byte
// that arrived just then is kept in *early.
bool WriterShowsUp(int fd, int waitMs, std::string* early) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0) {
        return true;
    }
    char probe = 0;
    const ssize_t got = ::read(fd, &probe, 1);
    if (got == 1) {
        early->push_back(probe);
        return true;
    }
    return got < 0 && errno == EAGAIN;
}

bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::string Failed(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

bool LineSplitter::EndLine() {
    const bool more = skipping_ || line_(current_);
    current_.clear();
    skipping_ = false;
    return more;
}

bool LineSplitter::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        const bool completesCrLf = c == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = c == '\r';
        if (completesCrLf) {
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (!EndLine()) {
                return false;
            }
        } else if (!skipping_) {
            current_ += c;
            // Handed on as soon as it is too long.
            if (current_.size() > maxLineChars_) {
                if (!line_(current_)) {
                    return false;
                }
                skipping_ = true;
            }
        }
    }
    return true;
}

void LineSplitter::Finish() {
    if (!current_.empty() && !skipping_) {
        line_(current_);
    }
}

std::string ReadInputLines(const std::string& path, size_t maxLineChars,
                           const std::function<bool(std::string_view)>& line, int writerWaitMs) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        return Failed(path, "cannot open");
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return Failed(path, "cannot open");
    }
    if (const std::string refused = RefusedType(status.st_mode); !refused.empty()) {
        return path + ": " + refused;
    }
    std::string early;
    if (S_ISFIFO(status.st_mode) && !WriterShowsUp(file.Get(), writerWaitMs, &early)) {
        return path + ": is a FIFO with no writer (waited " + std::to_string(writerWaitMs) + " ms)";
    }
    // From here a read may wait: the file is regular, or a writer holds it.
    if (!ClearNonBlocking(file.Get())) {
        return Failed(path, "cannot read");
    }
    LineSplitter lines(maxLineChars, line);
    if (!lines.Feed(early)) {
        return {};
    }
    char chunk[kChunkBytes];
    while (true) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Failed(path, "cannot read");
        }
        if (got == 0) {
            lines.Finish();
            return {};
        }
        if (!lines.Feed(std::string_view(chunk, static_cast<size_t>(got)))) {
            return {};
        }
    }
}

}  // namespace vorpel::tool
