// The simulated card's calibration flash at register level: transfers on a
// rising start bit, the window in both directions, erased blocks, pinned
// window words, and the factory data a new card holds.
#include "calibration_flash.h"

#include <gtest/gtest.h>

#include <cmath>

#include "output_monitor.h"

namespace {

using sim::CalibrationFlash;

constexpr uint32_t kBlock = CalibrationFlash::kBlockRegister;
constexpr uint32_t kDirection = CalibrationFlash::kDirectionRegister;
constexpr uint32_t kStart = CalibrationFlash::kStartRegister;
constexpr uint32_t kWindow = CalibrationFlash::kWindowBase;

class CalibrationFlashTest : public ::testing::Test {
protected:
    void Transfer(uint32_t block, uint32_t direction) {
        card.Write(kBlock, block);
        card.Write(kDirection, direction);
        card.Write(kStart, 0);
        card.Write(kStart, 1);
    }

    sim::Card card{"PXI0::10::INSTR"};
    CalibrationFlash& flash = *card.FindPart<CalibrationFlash>();
};

TEST_F(CalibrationFlashTest, ReadCopiesTheBlockBytesIntoTheWindow) {
    flash.SetBlock(3, {-1, 0x01020304, 0x7F80FF00, 0, 1, -2});
    Transfer(3, 0);
    const uint32_t expected[24] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 0x7F, 0x80, 0xFF, 0,
                                   0,    0,    0,    0,    0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE};
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(card.Read(kWindow + 4 * i), expected[i]) << i;
    }
    ASSERT_EQ(flash.Transfers().size(), 1u);
    EXPECT_FALSE(flash.Transfers()[0].write);
    EXPECT_EQ(flash.Transfers()[0].block, 3u);
}

TEST_F(CalibrationFlashTest, WriteStoresTheLowByteOfEachWindowWord) {
    card.Write(kBlock, 20);
    card.Write(kDirection, 1);
    for (uint32_t i = 0; i < 24; ++i) {
        // Sign-extended bytes read back whole from the window, and only
        // their low byte reaches the flash.
        const uint32_t word = i % 4 == 0 ? 0xFFFFFF80u + i : i;
        card.Write(kWindow + 4 * i, word);
        EXPECT_EQ(card.Read(kWindow + 4 * i), word);
    }
    card.Write(kStart, 0);
    EXPECT_EQ(flash.BlockBytes(20)[0], 0xFF) << "nothing stored before the start bit rises";
    card.Write(kStart, 1);
    const CalibrationFlash::Bytes bytes = flash.BlockBytes(20);
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(bytes[i], i % 4 == 0 ? static_cast<uint8_t>(0x80 + i) : i) << i;
    }
    EXPECT_TRUE(flash.Transfers().back().write);
}

TEST_F(CalibrationFlashTest, OnlyARisingStartBitWithAKnownDirectionTransfers) {
    card.Write(kBlock, 8);
    card.Write(kDirection, 0);
    card.Write(kStart, 1);  // rises from the card's start state
    card.Write(kStart, 1);  // stays high
    card.Write(kStart, 3);  // still high
    card.Write(kStart, 2);  // bit 0 falls
    card.Write(kDirection, 2);
    card.Write(kStart, 3);  // rises, but with a direction the card does not know
    EXPECT_EQ(flash.Transfers().size(), 1u);
}

TEST_F(CalibrationFlashTest, BlockNeverWrittenReadsErasedAndPinnedWindowWordsWin) {
    card.SetReadOnly(kWindow + 8, 0x12);
    Transfer(40, 0);
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(card.Read(kWindow + 4 * i), i == 2 ? 0x12u : 0xFFu) << i;
    }
    EXPECT_EQ(flash.Block(40), (CalibrationFlash::MicroVolts{-1, -1, -1, -1, -1, -1}));
    flash.SetBlock(40, {1, 2, 3, 4, 5, 6});
    flash.Erase(40);
    EXPECT_EQ(flash.BlockBytes(40)[23], 0xFF);
}

TEST_F(CalibrationFlashTest, NewCardHoldsFactoryCalibration) {
    const CalibrationFlash::MicroVolts nominal = {-10000000, 10000000, 0, -40000000, 40000000, 0};
    for (uint32_t channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(flash.Block(8 + channel), nominal);
        EXPECT_EQ(flash.Block(10 + channel), nominal);
        const CalibrationFlash::MicroVolts readings = flash.Block(12 + channel);
        for (size_t i = 0; i < readings.size(); ++i) {
            // The monitor's readings of the nominal voltages as
            // self-calibration converts them: a few millivolts high.
            const double reading = readings[i] * 1e-6;
            EXPECT_NEAR(reading - nominal[i] * 1e-6, 0.0064, 0.0012) << channel << " " << i;
            EXPECT_EQ(
                readings[i],
                static_cast<int32_t>(std::trunc(
                    sim::OutputMonitor::SelfCalibrationReading(sim::OutputMonitor::WordFor(nominal[i] * 1e-6)) * 1e6)));
        }
    }
}

}  // namespace
