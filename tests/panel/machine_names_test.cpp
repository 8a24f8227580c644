// The address the panel prints and the names it answers to beyond the one
// it listens on, for each kind of listening address and machine.
#include "machine_names.h"

#include <gtest/gtest.h>

namespace vorpel::panel {
namespace {

const MachineAddresses kDualStack{"Bench-PC", {"192.0.2.2", "198.51.100.7"}, {"fd00::2"}};
const MachineAddresses kIpv4Only{"bench-pc", {"192.0.2.2"}, {}};
const MachineAddresses kIpv6Only{"bench-pc", {}, {"2001:db8::5"}};
const MachineAddresses kNameOnly{"bench-pc", {}, {}};
const MachineAddresses kNothing{"", {}, {}};

struct PrintedCase {
    const char* listen;
    const MachineAddresses* machine;
    const char* host;
};

TEST(PrintedHost, IsAPlaceABrowserCanOpen) {
    const PrintedCase cases[] = {
        {"127.0.0.1", &kDualStack, "127.0.0.1"}, {"::1", &kDualStack, "[::1]"},
        {"192.0.2.2", &kDualStack, "192.0.2.2"}, {"0.0.0.0", &kDualStack, "192.0.2.2"},
        {"::", &kDualStack, "[fd00::2]"},        {"::", &kIpv4Only, "192.0.2.2"},
        {"0.0.0.0", &kIpv6Only, "bench-pc"},     {"0.0.0.0", &kNameOnly, "bench-pc"},
        {"0.0.0.0", &kNothing, "127.0.0.1"},     {"::", &kNothing, "[::1]"},
    };
    for (const PrintedCase& c : cases) {
        EXPECT_EQ(PrintedHost(c.listen, *c.machine), c.host) << c.listen << " on " << c.machine->name;
    }
}

TEST(AcceptedNames, AddTheMachinesNameOnlyBeyondLoopback) {
    const std::vector<std::string> allowed = {"panel.lab.example"};
    EXPECT_EQ(AcceptedNames("127.0.0.1", kDualStack, allowed), allowed);
    EXPECT_EQ(AcceptedNames("::1", kDualStack, {}), std::vector<std::string>{});
    EXPECT_EQ(AcceptedNames("0.0.0.0", kDualStack, allowed),
              (std::vector<std::string>{"panel.lab.example", "bench-pc"}));
    EXPECT_EQ(AcceptedNames("192.0.2.2", kNameOnly, {}), std::vector<std::string>{"bench-pc"});
    EXPECT_EQ(AcceptedNames("::", kNothing, allowed), allowed);
}

}  // namespace
}  // namespace vorpel::panel
