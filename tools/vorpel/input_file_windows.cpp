#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "input_source.h"

// Windows has no FIFOs that wait for a writer: a pipe (a command's output
// handed on) is read as it comes, to its end.
namespace vorpel::tool {

namespace {

OpenedInput Refused(std::string problem) {
    OpenedInput refused;
    refused.problem = std::move(problem);
    return refused;
}

}  // namespace

OpenedInput OpenInput(const std::string& path, int) {
    // A folder cannot even be opened here: named before the open fails.
    struct _stat64 named {};
    if (_stat64(path.c_str(), &named) == 0 && (named.st_mode & _S_IFMT) == _S_IFDIR) {
        return Refused(path + ": is a directory");
    }
    // Binary: the reader sees every byte as the file holds it (line ends,
    // a NUL that marks a binary file).
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return Refused(InputFailed(path, "cannot open"));
    }
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0) {
        const std::string problem = InputFailed(path, "cannot open");
        _close(fd);
        return Refused(problem);
    }
    const int type = status.st_mode & _S_IFMT;
    if (type != _S_IFREG && type != _S_IFIFO) {
        _close(fd);
        return Refused(path + (type == _S_IFCHR ? ": is a device" : ": is not a regular file or a pipe"));
    }
    OpenedInput opened;
    opened.fd = fd;
    return opened;
}

}  // namespace vorpel::tool
