#pragma once
// A file only this process can read, for the one library call that takes a
// path (the firmware update). It has no name in any folder: the library
// opens it through /proc/self/fd, and it is gone with its descriptor, so no
// way out of the process (a kill included) leaves it behind. No name from a
// request is ever part of the path.
#include <string>
#include <string_view>

namespace vorpel::panel {

class PrivateFile {
public:
    PrivateFile() = default;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    // Writes `bytes`; false (and nothing left behind) when it cannot.
    bool Write(std::string_view bytes);
    // "/proc/self/fd/N": a path this process alone can open the file by.
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vorpel::panel
