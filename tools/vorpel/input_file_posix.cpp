#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "input_source.h"

namespace vorpel::tool {

namespace {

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

OpenedInput Refused(int fd, std::string problem) {
    ::close(fd);
    OpenedInput refused;
    refused.problem = std::move(problem);
    return refused;
}

}  // namespace

OpenedInput OpenInput(const std::string& path, int writerWaitMs) {
    // Non-blocking, so a FIFO without a writer cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        OpenedInput failed;
        failed.problem = InputFailed(path, "cannot open");
        return failed;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return Refused(fd, InputFailed(path, "cannot open"));
    }
    if (const std::string refused = RefusedType(status.st_mode); !refused.empty()) {
        return Refused(fd, path + ": " + refused);
    }
    OpenedInput opened;
    if (S_ISFIFO(status.st_mode) && !WriterShowsUp(fd, writerWaitMs, &opened.early)) {
        return Refused(fd, path + ": is a FIFO with no writer (waited " + std::to_string(writerWaitMs) + " ms)");
    }
    // From here a read may wait: the file is regular, or a writer holds it.
    if (!ClearNonBlocking(fd)) {
        return Refused(fd, InputFailed(path, "cannot read"));
    }
    opened.fd = fd;
    return opened;
}

}  // namespace vorpel::tool
