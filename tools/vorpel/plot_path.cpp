#include "plot_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace vorpel::tool {

namespace {

bool EndsWithSvg(const std::string& path) {
    constexpr std::string_view kExtension = ".svg";
    if (path.size() <= kExtension.size()) {
        return false;
    }
    return std::equal(kExtension.begin(), kExtension.end(), path.end() - static_cast<long>(kExtension.size()),
                      [](char want, char got) { return want == std::tolower(static_cast<unsigned char>(got)); });
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string PlotPathProblem(const std::string& path) {
    if (IsFolder(path)) {
        return "is a folder; give a file name ending in .svg";
    }
    if (!EndsWithSvg(path)) {
        return "the plot is an SVG picture; give a file name ending in .svg";
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!IsFolder(folder)) {
        return "no such folder " + folder;
    }
    return {};
}

}  // namespace vorpel::tool
