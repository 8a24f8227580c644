#pragma once
// Where --plot may write: checked before the command touches the card, so a
// wrong path is a wrong command line (exit 2), not a download for nothing.
#include <string>

namespace vorpel::tool {

// What is wrong with `path` as the SVG file to write, empty when nothing
// is: the name must end in .svg (the file is SVG whatever it is called),
// its folder must exist, and the path must not be a folder.
std::string PlotPathProblem(const std::string& path);

}  // namespace vorpel::tool
