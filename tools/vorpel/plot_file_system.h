#pragma once
// The system's part of PlotFile (plot_file_posix.cpp, plot_file_windows.cpp):
// a new file beside the picture's path, put on the disk and then in the
// path's place, so an earlier picture is never left half replaced.
#include <string>

namespace vorpel::tool {

// The folder of `path` ("." for a bare name); plot_path.cpp.
std::string FolderOf(const std::string& path);

// ".NAME.SUFFIX" in the picture's folder: out of sight, and on the same
// file system, so putting it in place is a rename; plot_path.cpp.
std::string TemporaryBeside(const std::string& path, const std::string& suffix);

// A new file for the picture at `path`, with the permissions an existing
// picture there has (else a new file's): its descriptor, and in `temporary`
// its name, or "" while it has none (SecurePicture then names it); -1
// (errno set) when none can be made.
int CreatePicture(const std::string& path, std::string& temporary);

// What was written is on the disk, and the file named beside `path` if it
// had no name yet; false (errno set) when not.
bool SecurePicture(int fd, const std::string& path, std::string& temporary);

// The file `temporary` takes the place of `path`, replacing what is there;
// false (errno set) when it cannot.
bool ReplaceWith(const std::string& temporary, const std::string& path);

}  // namespace vorpel::tool
