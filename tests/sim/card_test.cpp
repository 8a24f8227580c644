#include "card.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kReg = 0x40;
constexpr uint32_t kNeighbour = 0x44;

struct RegisterCase {
    const char* name;
    std::function<void(sim::Card&)> setup;
    uint32_t readsBeforeWrite;
    uint32_t readsAfterWrites;  // after the driver wrote 0x1111 then 0x2222
};

class CardRegisters : public ::testing::TestWithParam<RegisterCase> {};

// Every kind of register, written twice by the driver: what it reads, what
// the card remembers as written, and that its neighbour stays untouched.
TEST_P(CardRegisters, ReadsAndRemembersWrites) {
    const RegisterCase& c = GetParam();
    sim::Card card("PXI0::10::INSTR");
    if (c.setup) {
        c.setup(card);
    }

    EXPECT_EQ(card.Read(kReg), c.readsBeforeWrite);
    EXPECT_EQ(card.LastWritten(kReg), std::nullopt);

    card.Write(kReg, 0x1111);
    card.Write(kReg, 0x2222);

    EXPECT_EQ(card.Read(kReg), c.readsAfterWrites);
    EXPECT_EQ(card.LastWritten(kReg), std::optional<uint32_t>(0x2222));
    EXPECT_EQ(card.Read(kNeighbour), 0u);
    EXPECT_EQ(card.LastWritten(kNeighbour), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CardRegisters,
    ::testing::Values(
        RegisterCase{"ReadsBackLastWrite", nullptr, 0, 0x2222},
        RegisterCase{"CardContentOverwrittenByDriver", [](sim::Card& card) { card.SetRegister(kReg, 0xAAAA); },
                     0xAAAA, 0x2222},
        RegisterCase{"ReadOnly", [](sim::Card& card) { card.SetReadOnly(kReg, 0xAAAA); }, 0xAAAA, 0xAAAA},
        RegisterCase{"ReadOnlyContentMovedByCard",
                     [](sim::Card& card) {
                         card.SetReadOnly(kReg, 0xAAAA);
                         card.SetRegister(kReg, 0xBBBB);
                     },
                     0xBBBB, 0xBBBB},
        RegisterCase{"NeverReadsBackDefaultsToZero", [](sim::Card& card) { card.SetNeverReadsBack(kReg); }, 0, 0},
        RegisterCase{"NeverReadsBackFixedValue", [](sim::Card& card) { card.SetNeverReadsBack(kReg, 0xDEAD); },
                     0xDEAD, 0xDEAD}),
    [](const ::testing::TestParamInfo<RegisterCase>& row) { return std::string(row.param.name); });

}  // namespace
