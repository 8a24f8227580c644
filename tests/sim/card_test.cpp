/*
 * Checks the simulated card's register store and a few of its special words. A parameterized table
 * runs each register kind through the same two driver writes, checking what it reads, what
 * LastWritten records and that the word 4 bytes on stays untouched. Content the card sets through
 * SetRegister or SetReadOnly is never counted as a driver write. The remaining tests cover the
 * switch-default word, per-channel relay words applied on bit 31, and run-control pulses counted
 * only when a write sets a clear bit.
 */
#include "card.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr uint32_t kReg = 0x40;
constexpr uint32_t kNeighbour = 0x44;

// A null setup leaves a plain register; readsBeforeWrite is what it reads before the driver
// writes.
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
    // Nothing counts as written yet, even when setup gave the register content.
    EXPECT_EQ(card.LastWritten(kReg), std::nullopt);

    card.Write(kReg, 0x1111);
    card.Write(kReg, 0x2222);

    EXPECT_EQ(card.Read(kReg), c.readsAfterWrites);
    // The last write is remembered even for pinned and never-read-back registers, whose reads
    // ignore it.
    EXPECT_EQ(card.LastWritten(kReg), std::optional<uint32_t>(0x2222));
    EXPECT_EQ(card.Read(kNeighbour), 0u);
    EXPECT_EQ(card.LastWritten(kNeighbour), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CardRegisters,
    ::testing::Values(RegisterCase{"ReadsBackLastWrite", nullptr, 0, 0x2222},
                      RegisterCase{"CardContentOverwrittenByDriver",
                                   [](sim::Card& card) { card.SetRegister(kReg, 0xAAAA); }, 0xAAAA, 0x2222},
                      RegisterCase{"ReadOnly", [](sim::Card& card) { card.SetReadOnly(kReg, 0xAAAA); }, 0xAAAA, 0xAAAA},
                      RegisterCase{"ReadOnlyContentMovedByCard",
                                   [](sim::Card& card) {
                                       // A pinned value can still be moved from the card's side;
                                       // only driver writes leave it.
                                       card.SetReadOnly(kReg, 0xAAAA);
                                       card.SetRegister(kReg, 0xBBBB);
                                   },
                                   0xBBBB, 0xBBBB},
                      RegisterCase{"NeverReadsBackDefaultsToZero",
                                   [](sim::Card& card) { card.SetNeverReadsBack(kReg); }, 0, 0},
                      RegisterCase{"NeverReadsBackFixedValue",
                                   [](sim::Card& card) { card.SetNeverReadsBack(kReg, 0xDEAD); }, 0xDEAD, 0xDEAD}),
    [](const ::testing::TestParamInfo<RegisterCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

constexpr uint32_t kSwitchDefaults = 0x6001A0;
constexpr uint32_t kRelayWord[2] = {0x50008, 0x60000};
constexpr uint32_t kRunControl = 0x600028;

TEST(CardSwitchDefaults, EachChannelOwnsOneByteAndTheDriverCannotChangeThem) {
    sim::Card card("PXI0::10::INSTR");
    card.SetSwitchDefault(1, 0xA5);
    card.SetSwitchDefault(0, 0x3C);
    card.SetSwitchDefault(1, 0x5A);  // replaces only byte 1
    // Channel 0 owns byte 0 and channel 1 byte 1, so 0x5A over 0x3C reads 0x5A3C.
    EXPECT_EQ(card.Read(kSwitchDefaults), 0x5A3Cu);
    EXPECT_EQ(card.SwitchDefault(0), 0x3C);
    EXPECT_EQ(card.SwitchDefault(1), 0x5A);
    card.Write(kSwitchDefaults, 0xFFFFFFFFu);
    EXPECT_EQ(card.Read(kSwitchDefaults), 0x5A3Cu);
}

TEST(CardRelays, RelayFollowsTheEngageBitOfAStrobedWordOnly) {
    sim::Card card("PXI0::10::INSTR");
    card.Write(kRelayWord[1], 0x5);  // not strobed yet
    EXPECT_FALSE(card.RelayOn(1));
    // With bit 31 set the word applies; 0x5 has bit 2 set and closes the relay, while 0x1 lacks it
    // and opens it.
    card.Write(kRelayWord[1], 0x80000005u);
    EXPECT_TRUE(card.RelayOn(1));
    EXPECT_FALSE(card.RelayOn(0)) << "each channel has its own relay";
    card.Write(kRelayWord[1], 0x1);  // off word, not strobed: relay still closed
    EXPECT_TRUE(card.RelayOn(1));
    card.Write(kRelayWord[1], 0x80000001u);
    EXPECT_FALSE(card.RelayOn(1));
    EXPECT_EQ(card.Read(kRelayWord[1]), 0x80000001u) << "the word itself reads back";
}

TEST(CardRunStrobes, OnlyAWriteThatSetsAClearBitCountsAsAPulse) {
    sim::Card card("PXI0::10::INSTR");
    card.Write(kRunControl, 0x2);
    card.Write(kRunControl, 0x2);  // a repeated write (a read-back retry) is the same pulse
    card.Write(kRunControl, 0x0);
    card.Write(kRunControl, 0x3);
    card.Write(kRunControl, 0x0);
    // Stop pulses come from 0x2 after 0 and from 0x3 after 0; the start pulse only from 0x3. The
    // repeated 0x2 sets no clear bit.
    EXPECT_EQ(card.StopStrobes(), 2);
    EXPECT_EQ(card.StartStrobes(), 1);
}

}  // namespace
