#pragma once
// Where --plot writes: checked and opened before the command touches the
// card, so a path that cannot take the picture is a wrong command line
// (exit 2), not a download for nothing; written beside the path and renamed
// over it once whole, so an earlier picture is never left half replaced.
#include <string>
#include <string_view>

namespace vorpel::tool {

// What is wrong with `path` as the SVG file to write, empty when nothing
// is: the name must end in .svg (the file is SVG whatever it is called),
// its folder must exist, and the path must not be a folder.
std::string PlotPathProblem(const std::string& path);

// The picture's file while the command runs: a new file beside the path,
// put in its place by Commit, removed when the command ends without one.
class PlotFile {
public:
    PlotFile() = default;
    ~PlotFile();
    PlotFile(const PlotFile&) = delete;
    PlotFile& operator=(const PlotFile&) = delete;

    // "" once a new file is open beside `path`; else why the folder (or an
    // existing file at `path` that this user may not write) refuses it.
    std::string Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Writes `picture` to the new file and renames it over the path: ""
    // when done, else why not (the new file is removed, an earlier picture
    // stays as it was).
    std::string Commit(std::string_view picture);

private:
    void Discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace vorpel::tool
