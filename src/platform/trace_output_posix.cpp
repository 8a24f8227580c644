#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/trace_output.h"

namespace vorpel::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Runs `write` with SIGPIPE blocked in this thread. A write to a pipe whose
// reader left then fails with EPIPE and leaves the signal pending; it is
// taken back before the old mask returns, so the host process never sees it.
// A SIGPIPE that was pending before is not ours and stays.
template <typename Write>
int WithoutSigpipe(Write write) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous) == 0;
    const int error = write();
    if (error == EPIPE && !pendingBefore) {
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    if (blocked) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return error;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The file stays non-blocking: a full pipe makes the write wait here, for a
// bounded time, instead of inside the kernel for as long as the reader
// likes.
int WriteAll(int fd, std::string_view text) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTraceWriteWaitMs);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = MillisecondsUntil(deadline);
            if (left == 0) {
                return EAGAIN;
            }
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, left);
            continue;
        }
        return wrote < 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace

int OpenTraceFile(const char* path, int* error) {
    // Non-blocking, so a FIFO without a reader fails at once (ENXIO) rather
    // than holding the first traced call until a reader comes.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
    }
    return fd;
}

void CloseTraceFile(int handle) { close(handle); }

int WriteTraceFile(int handle, std::string_view text) {
    return WithoutSigpipe([&] { return WriteAll(handle, text); });
}

int WriteTraceStream(std::FILE* stream, std::string_view text) {
    return WithoutSigpipe([&] {
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
            return 0;
        }
        return errno != 0 ? errno : EIO;
    });
}

}  // namespace vorpel::platform
