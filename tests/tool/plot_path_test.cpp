#include "plot_path.h"

#include <gtest/gtest.h>

namespace vorpel::tool {
namespace {

TEST(PlotPath, TakesSvgFilesInFoldersThatExist) {
    const struct {
        const char* path;
        const char* problem;  // a piece of the refusal, or empty for none
    } cases[] = {
        {"pulse.svg", ""},
        {"PULSE.SVG", ""},
        {"/tmp/pulse.svg", ""},
        {"/pulse.svg", ""},
        {"pulse.png", "give a file name ending in .svg"},
        {"pulse.svg.png", "give a file name ending in .svg"},
        {".svg", "give a file name ending in .svg"},
        {"/nonexistent/dir/p.svg", "no such folder /nonexistent/dir"},
        {"/tmp", "is a folder"},
    };
    for (const auto& c : cases) {
        const std::string problem = PlotPathProblem(c.path);
        if (c.problem[0] == '\0') {
            EXPECT_EQ(problem, "") << c.path;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
        }
    }
}

}  // namespace
}  // namespace vorpel::tool
