#include "resource_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct NameCase {
    const char* name;
    std::optional<sim::PxiResourceName> expected;
};

TEST(PxiResourceName, ReadsBoardAndClassOrRefuses) {
    using sim::PxiResourceName;
    const NameCase cases[] = {
        {"PXI0::10::INSTR", PxiResourceName{0, "INSTR"}},
        {"pxi12::2-12.1::instr", PxiResourceName{12, "INSTR"}},
        {"PXI::10", PxiResourceName{0, "INSTR"}},  // no board number, no class
        {"PXI0::CHASSIS1::SLOT3", PxiResourceName{0, "INSTR"}},
        {"PXI0::MEMACC", PxiResourceName{0, "MEMACC"}},
        {"PXI1::BackPlane", PxiResourceName{1, "BACKPLANE"}},
        {"PXI65535::1::INSTR", PxiResourceName{65535, "INSTR"}},
        {"PXI65536::1::INSTR", std::nullopt},  // board beyond 16 bits
        {"PXI0", std::nullopt},
        {"PXI0::", std::nullopt},
        {"PXI0::::INSTR", std::nullopt},
        {"PXI0::10::", std::nullopt},
        {"PXI0:10::INSTR", std::nullopt},
        {"PXIE0::10::INSTR", std::nullopt},
        {"GPIB0::10::INSTR", std::nullopt},
        {"", std::nullopt},
    };
    for (const NameCase& c : cases) {
        const std::optional<PxiResourceName> parsed = sim::ParsePxiResourceName(c.name);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->board, c.expected->board) << c.name;
            EXPECT_EQ(parsed->resourceClass, c.expected->resourceClass) << c.name;
        }
    }
}

}  // namespace
