#pragma once
// A file only this process can read, for the one library call that takes a
// path (the firmware update): in a folder of its own (mode 0700), the file
// mode 0600, both removed when the object goes. No name from a request is
// ever part of the path.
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
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace vorpel::panel
