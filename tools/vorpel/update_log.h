#pragma once
// The file that collects the library's progress lines while "vorpel update"
// runs: the library writes it as its standard output, the tool reads it
// back as it grows, each through a descriptor of its own. It lies in the
// temporary folder without a name anyone can open (or, where the system
// cannot do that, one that goes with the last descriptor), so no way out of
// the tool leaves it behind. update_log_posix.cpp, update_log_windows.cpp.
#include <memory>
#include <string>

namespace vorpel::tool {

class UpdateLog {
public:
    UpdateLog();
    ~UpdateLog();
    UpdateLog(const UpdateLog&) = delete;
    UpdateLog& operator=(const UpdateLog&) = delete;

    // The descriptor for the library's standard output; -1 when no file
    // could be made.
    int WriteEnd() const;

    // Appends to `into` what was written since the last call.
    void ReadNew(std::string& into);

    struct File;  // each system's own

private:
    std::unique_ptr<File> file_;
};

}  // namespace vorpel::tool
