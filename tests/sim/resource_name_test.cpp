#include "resource_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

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

TEST(PxiResourceName, PlacesAnInstrumentOnTheBusWhereItsNameDoes) {
    using sim::PxiAddress;
    struct AddressCase {
        const char* name;
        std::optional<PxiAddress> expected;
    };
    const AddressCase cases[] = {
        {"PXI0::10::INSTR", PxiAddress{0, 10, 0}},
        {"pxi3::10::2::instr", PxiAddress{3, 10, 2}},  // PXI[bus]::device::function
        {"PXI::7", PxiAddress{0, 7, 0}},
        {"PXI0::2-12.1::INSTR", PxiAddress{2, 12, 1}},  // PXI[board]::bus-device.function
        {"PXI1::2-12", PxiAddress{2, 12, 0}},
        {"PXI0::65535::INSTR", PxiAddress{0, 65535, 0}},
        {"PXI0::65536::INSTR", std::nullopt},
        {"PXI0::CHASSIS1::SLOT3", std::nullopt},
        {"PXI0::MEMACC", std::nullopt},
        {"PXI0::1::2::3::INSTR", std::nullopt},
        {"PXI0::2-x::INSTR", std::nullopt},
        {"PXI0::2.1-3::INSTR", std::nullopt},
        {"PXI0::-3::INSTR", std::nullopt},
        {"GPIB0::1::INSTR", std::nullopt},
    };
    for (const AddressCase& c : cases) {
        const std::optional<PxiAddress> parsed = sim::ParsePxiAddress(c.name);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(std::make_tuple(parsed->bus, parsed->device, parsed->function),
                      std::make_tuple(c.expected->bus, c.expected->device, c.expected->function))
                << c.name;
        }
    }
}

}  // namespace
