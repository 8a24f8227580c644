// The simulated card's board parts: the fault latch and its clear, the
// potentiometers taking values on the strobe, and the power controls.
#include <gtest/gtest.h>

#include "board_power.h"
#include "card.h"
#include "digipots.h"
#include "fault_latch.h"

namespace {

constexpr uint32_t kFaultStatus = 0x6001A4;
// The clear acts only on a 0-to-1 change of this register.
constexpr uint32_t kFaultClear = 0x6000C8;

class BoardParts : public ::testing::Test {
protected:
    // Writes 0 then 1 so the register rises whatever it held; a lone 1 after an earlier 1 is no
    // edge and clears nothing.
    void Clear() {
        card.Write(kFaultClear, 0);
        card.Write(kFaultClear, 1);
    }

    sim::Card card{"PXI0::10::INSTR"};
    // Dereferencing FindPart relies on every card carrying these parts, which EveryCardHasThem
    // checks.
    sim::FaultLatch& latch = *card.FindPart<sim::FaultLatch>();
    sim::Digipots& pots = *card.FindPart<sim::Digipots>();
    sim::BoardPower& power = *card.FindPart<sim::BoardPower>();
};

TEST_F(BoardParts, EveryCardHasThem) {
    EXPECT_NE(card.FindPart<sim::FaultLatch>(), nullptr);
    EXPECT_NE(card.FindPart<sim::Digipots>(), nullptr);
    EXPECT_NE(card.FindPart<sim::BoardPower>(), nullptr);
}

TEST_F(BoardParts, AFaultStaysLatchedUntilTheClearRises) {
    EXPECT_EQ(card.Read(kFaultStatus), 0u);
    latch.RaiseFaults(0x8 | 0x20 | 0x1);  // only bits 4..2 are faults
    // Of 0x29 only 0x8 latches; 0x20 and 0x1 lie outside the fault bits.
    EXPECT_EQ(card.Read(kFaultStatus), 0x8u);
    card.Write(kFaultClear, 0);
    EXPECT_EQ(card.Read(kFaultStatus), 0x8u) << "writing 0 alone clears nothing";
    card.Write(kFaultClear, 1);
    EXPECT_EQ(card.Read(kFaultStatus), 0u);
    latch.RaiseFaults(0x4);
    card.Write(kFaultClear, 1);
    EXPECT_EQ(card.Read(kFaultStatus), 0x4u) << "a second 1 in a row is no edge";
    // One clear counted: the repeated 1 added no edge.
    EXPECT_EQ(latch.Clears(), 1);
    card.Write(kFaultStatus, 0);
    EXPECT_EQ(card.Read(kFaultStatus), 0x4u) << "the driver cannot write the status away";
}

TEST_F(BoardParts, APersistentFaultComesBackWithEveryClearUntilItEnds) {
    // 0x10 is persistent and 0x4 a one-off, so the clear drops 0x4 but relatches 0x10.
    latch.RaiseFaults(0x10, true);
    latch.RaiseFaults(0x4);
    Clear();
    EXPECT_EQ(card.Read(kFaultStatus), 0x10u);
    latch.EndFaults(0x10);
    EXPECT_EQ(card.Read(kFaultStatus), 0x10u) << "what is latched stays until the next clear";
    Clear();
    EXPECT_EQ(card.Read(kFaultStatus), 0u);
}

TEST_F(BoardParts, MonitorBitsAreLevelsTheClearDoesNotTouch) {
    latch.SetMonitorBits(0x3 | 0x4);
    latch.RaiseFaults(0x4);
    // 0x7 is the monitor's 0x3 plus the latched 0x4; after the clear 0x3 remains, so the monitor's
    // own 0x4 never shows.
    EXPECT_EQ(card.Read(kFaultStatus), 0x7u);
    Clear();
    EXPECT_EQ(card.Read(kFaultStatus), 0x3u);
    // A new set of monitor bits replaces the old rather than adding to it.
    latch.SetMonitorBits(0x2);
    EXPECT_EQ(card.Read(kFaultStatus), 0x2u);
}

TEST_F(BoardParts, APinnedStatusWordWinsOverTheLatch) {
    card.SetReadOnly(kFaultStatus, 0x1C);
    EXPECT_EQ(card.Read(kFaultStatus), 0x1Cu);
    Clear();
    EXPECT_EQ(card.Read(kFaultStatus), 0x1Cu);
}

TEST_F(BoardParts, APotentiometerTakesItsValueWhenTheStrobeRises) {
    card.Write(0x70000, 0x102);
    EXPECT_EQ(pots.Wiper(0, 1), sim::kDigipotPowerOnWiper) << "no strobe yet";
    // Bit 31 rising loads the word: bit 8 picks wiper 1 and the low byte gives 2.
    card.Write(0x70000, 0x80000102);
    EXPECT_EQ(pots.Wiper(0, 1), 2);
    card.Write(0x70000, 0x80000055);  // strobe still high: no new edge
    EXPECT_EQ(pots.Wiper(0, 0), sim::kDigipotPowerOnWiper);
    card.Write(0x70000, 0x65);
    card.Write(0x70000, 0x80000065);
    card.Write(0x70008, 0x7FFFFE33);  // bits 30..9 do not reach the chip
    card.Write(0x70008, 0xFFFFFE33);
    EXPECT_EQ(pots.Wiper(0, 0), 101);
    EXPECT_EQ(pots.Wiper(0, 1), 2);
    EXPECT_EQ(pots.Wiper(1, 0), 0x33);
    EXPECT_EQ(pots.Wiper(1, 1), sim::kDigipotPowerOnWiper);
    // Three rising strobes loaded values; 0x70008 addresses pot 1, where 0xE33 has bit 8 clear and
    // so sets wiper 0 to 0x33.
    EXPECT_EQ(pots.Loads(), 3);
}

TEST_F(BoardParts, StaticCurrentIsTakenOnlyFromAWordWithBit31) {
    EXPECT_EQ(power.StaticCurrent(), std::nullopt);
    card.Write(0x6000D8, 0x2820);
    EXPECT_EQ(power.StaticCurrent(), std::nullopt);
    card.Write(0x6000D8, 0x80012820);
    // The setting's fields are bytes 1 and 0 of the word.
    EXPECT_EQ(power.StaticCurrent(), (sim::StaticCurrentSetting{0x28, 0x20}));
    card.Write(0x60009C, 1);
    card.Write(0x30008, 3);
    card.Write(0x6000FC, 0x1A5);
    EXPECT_TRUE(power.StaticCurrentEnabled());
    EXPECT_TRUE(power.BoardEnabled());
    // Only the low byte of 0x1A5 reaches the power status.
    EXPECT_EQ(power.DigitalBoardPowerStatus(), 0xA5);
    card.Write(0x60009C, 2);
    card.Write(0x30008, 0);
    EXPECT_FALSE(power.StaticCurrentEnabled());
    EXPECT_FALSE(power.BoardEnabled());
}

}  // namespace
