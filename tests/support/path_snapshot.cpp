#include "support/path_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vorpel::testing {

namespace {

// Beyond this a file's bytes are left out of its snapshot: its size and
// time of change still show a write.
constexpr off_t kBytesShown = 1 << 20;

}  // namespace

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutSparse(const std::string& path, const std::string& head, off_t size) {
    PutFile(path, head);
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

std::string Snapshot(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return "nothing";
    }
    std::ostringstream seen;
    seen << "mode " << std::oct << info.st_mode << std::dec << ", inode " << info.st_ino << ", " << info.st_size
         << " bytes, changed " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    if (S_ISLNK(info.st_mode)) {
        seen << ", to " << std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(info.st_mode) && info.st_size <= kBytesShown) {
        // A digest keeps a failure's message readable; any changed byte
        // changes it.
        seen << ", bytes digest " << std::hex << std::hash<std::string>{}(Slurp(path));
    }
    return seen.str();
}

}  // namespace vorpel::testing
