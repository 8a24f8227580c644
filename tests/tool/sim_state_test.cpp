// Where the tool keeps the simulated card's state: the XDG state folder,
// else the home folder's.
#include "sim_state.h"

#include <gtest/gtest.h>

namespace vorpel::tool {
namespace {

TEST(SimStatePathTest, TheXdgStateFolderFirstThenHome) {
    const struct {
        const char* xdgStateHome;
        const char* home;
        const char* path;
    } cases[] = {
        {"/var/state", "/home/ann", "/var/state/vorpel/simcard.state"},
        {nullptr, "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        // Empty or relative, XDG_STATE_HOME is not a folder to use.
        {"", "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        {"state", "/home/ann", "/home/ann/.local/state/vorpel/simcard.state"},
        {"/var/state", nullptr, "/var/state/vorpel/simcard.state"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultSimStatePath(c.xdgStateHome, c.home), c.path)
            << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace vorpel::tool
