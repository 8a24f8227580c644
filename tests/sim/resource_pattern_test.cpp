#include "resource_pattern.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(ResourcePatternTest, MatchesAsVisaSearchExpressionsDo) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"?*", "PXI0::10::INSTR", true},
        {"?+", "", false},  // "+" needs one at least
        {"?*INSTR", "PXI0::10::INSTR", true},
        {"?*INSTR", "TCPIP::host::SOCKET", false},
        {"pxi?*instr", "PXI0::10::INSTR", true},  // case is ignored
        {"PXI[0-9]::10::INSTR", "PXI7::10::INSTR", true},
        {"PXI[0-9]::10::INSTR", "PXIA::10::INSTR", false},
        {"PXI[^0]?*", "PXI0::10::INSTR", false},
        {"PXI[^0]?*", "PXI1::10::INSTR", true},
        {"PXI0::1+0::INSTR", "PXI0::110::INSTR", true},
        {"PXI0::1+0::INSTR", "PXI0::0::INSTR", false},
        {"PXI0::1*0::INSTR", "PXI0::0::INSTR", true},
        {"PXI0\\?", "PXI0?", true},
        {"PXI0\\?", "PXI0x", false},
        {"PXI0::10::INSTR", "PXI0::10::INSTR", true},
        {"PXI0::10::INSTR", "PXI0::10::INSTRX", false},
        {"PXI0::10", "PXI0::10::INSTR", false},
        // Malformed patterns match nothing.
        {"*", "PXI0::10::INSTR", false},
        {"[abc", "a", false},
        {"PXI\\", "PXI\\", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesResourcePattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

}  // namespace
}  // namespace sim
