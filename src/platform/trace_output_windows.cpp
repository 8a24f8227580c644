#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/trace_output.h"

// Windows has no SIGPIPE: a write to a pipe whose reader left fails with an
// error, which is all the sink needs.
namespace vorpel::platform {

int OpenTraceFile(const char* path, int* error) {
    // Opening a pipe without a free server instance fails at once here.
    // Binary, so the lines land byte for byte as they were formatted.
    const int fd = _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        *error = errno;
    }
    return fd;
}

void CloseTraceFile(int handle) { _close(handle); }

int WriteTraceFile(int handle, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(text.size() - done, INT_MAX));
        const int wrote = _write(handle, text.data() + done, chunk);
        if (wrote <= 0) {
            return wrote < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

int WriteTraceStream(std::FILE* stream, std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

}  // namespace vorpel::platform
