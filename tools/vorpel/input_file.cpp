#include "input_file.h"

#include <unistd.h>  // read, close: MinGW has them too

#include <cerrno>
#include <cstring>

#include "input_source.h"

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

}  // namespace

std::string InputFailed(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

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
    OpenedInput opened = OpenInput(path, writerWaitMs);
    if (opened.fd < 0) {
        return opened.problem;
    }
    const Descriptor file(opened.fd);
    LineSplitter lines(maxLineChars, line);
    if (!lines.Feed(opened.early)) {
        return {};
    }
    char chunk[kChunkBytes];
    while (true) {
        const auto got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return InputFailed(path, "cannot read");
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
