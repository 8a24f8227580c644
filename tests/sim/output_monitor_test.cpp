// The simulated output monitor: it reports the level a channel's output
// stage holds (its zero level, or its base level in operation mode 3), in
// the channel's range, through the analog stage and the monitor's own
// error; pinned words win over it. Read by the driver's measurement, a
// fresh card, an opened one and a reset one read about 0 V.
#include "output_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/sim_fixture.h"

namespace {

using sim::OutputMonitor;

constexpr uint32_t kMonitor[2] = {0xD0000, 0x600194};
constexpr uint32_t kBase[2] = {0x60003C, 0x600054};
constexpr uint32_t kZero[2] = {0x600068, 0x60006C};
constexpr uint32_t kStage[2] = {0x40000, 0x50000};
constexpr uint32_t kMode[2] = {0x60002C, 0x600044};
constexpr uint32_t kRange40Bit = 1u << 6;
constexpr uint32_t kHoldBaseMode = 3;
constexpr double kHalfStep = 0.0011;  // half a converter step of about 2 mV

// The voltage a monitor word stands for, as the measurement services read it.
double Volts(uint32_t word) { return (2.59575 - (word >> 11) * 5.0 / 65535.0) / 0.0383; }

uint32_t Code(bool range40, double volts) {
    return static_cast<uint32_t>(std::lround(volts * (range40 ? 630.0 : 2500.0) + 32768.0));
}

class OutputMonitorTest : public ::testing::Test {
protected:
    // Operation mode 3 at a base level, as self-calibration drives a channel.
    void Command(int channel, bool range40, double volts) {
        card.Write(kMode[channel], kHoldBaseMode);
        card.Write(kStage[channel], range40 ? kRange40Bit | 0x1C : 0x1C);
        card.Write(kBase[channel], Code(range40, volts));
    }

    sim::Card card{"PXI0::10::INSTR"};
    OutputMonitor& monitor = *card.FindPart<OutputMonitor>();
};

TEST_F(OutputMonitorTest, RestsAtTheZeroLevelAndHoldsTheBaseLevelInModeThree) {
    // Power-on: both level registers at mid-scale.
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(Volts(card.Read(kMonitor[channel])), 0.0, kHalfStep) << channel;
    }
    card.Write(kZero[0], Code(false, 2.0));
    card.Write(kBase[0], Code(false, 5.0));
    struct Case {
        uint32_t modeWord;
        double volts;
    };
    // Bit 2 (arbitrary waveforms) does not change what is held.
    const Case cases[] = {{0x0, 2.0}, {0x1, 2.0}, {0x2, 2.0}, {0x3, 5.0}, {0x4, 2.0}, {0x7, 5.0}};
    for (const Case& c : cases) {
        card.Write(kMode[0], c.modeWord);
        EXPECT_NEAR(Volts(card.Read(kMonitor[0])), c.volts, kHalfStep + 0.0002) << "mode word " << c.modeWord;
    }
    // The 40 V range reads the same code on its own scale.
    card.Write(kMode[0], 0);
    card.Write(kStage[0], kRange40Bit);
    EXPECT_NEAR(Volts(card.Read(kMonitor[0])), (Code(false, 2.0) - 32768.0) / 630.0, kHalfStep);
    EXPECT_NEAR(Volts(card.Read(kMonitor[1])), 0.0, kHalfStep) << "channel 1 stays at its own level";
}

TEST_F(OutputMonitorTest, ReportsTheCommandedBaseLevelInTheChannelsRange) {
    struct Case {
        int channel;
        bool range40;
        double volts;
    };
    const Case cases[] = {{0, false, -10.0}, {0, false, 0.0}, {0, false, 10.0}, {1, false, 3.3},
                          {0, true, -40.0},  {1, true, 40.0}, {1, true, 0.0},   {0, true, 12.5}};
    for (const Case& c : cases) {
        Command(c.channel, c.range40, c.volts);
        Command(1 - c.channel, !c.range40, -c.volts + 1.0);  // the other channel disturbs nothing
        const uint32_t word = card.Read(kMonitor[c.channel]);
        EXPECT_EQ(word & 0x7FFu, 0u);
        // Half a converter step of about 2 mV, plus the base code's own step.
        EXPECT_NEAR(Volts(word), c.volts, kHalfStep + (c.range40 ? 0.0008 : 0.0002))
            << c.channel << (c.range40 ? " 40 V " : " 10 V ") << c.volts;
    }
}

TEST_F(OutputMonitorTest, MeasuresThroughTheAnalogStageAndItsOwnError) {
    ASSERT_TRUE(card.SetAnalogStage(1, false, 1.25, 0.5));
    Command(1, false, 8.0);
    EXPECT_NEAR(Volts(card.Read(kMonitor[1])), (8.0 - 0.5) / 1.25, 0.0011);
    ASSERT_TRUE(monitor.SetError(1.01, -0.2));
    EXPECT_NEAR(Volts(card.Read(kMonitor[1])), 1.01 * (8.0 - 0.5) / 1.25 - 0.2, 0.0011);
    EXPECT_FALSE(monitor.SetError(std::nan(""), 0.0));
    EXPECT_FALSE(monitor.SetError(1.0, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(monitor.Gain(), 1.01);
    EXPECT_EQ(monitor.Offset(), -0.2);
}

TEST_F(OutputMonitorTest, WordIsHeldWithinTheConvertersScale) {
    ASSERT_TRUE(monitor.SetError(100.0, 0.0));
    Command(0, false, 10.0);
    EXPECT_EQ(card.Read(kMonitor[0]), 0u);
    Command(0, false, -10.0);
    EXPECT_EQ(card.Read(kMonitor[0]), 65535u << 11);
}

TEST_F(OutputMonitorTest, PinnedWordWinsOverTheModel) {
    Command(0, false, 5.0);
    card.SetReadOnly(kMonitor[0], 0xABCD);
    EXPECT_EQ(card.Read(kMonitor[0]), 0xABCDu);
    card.Write(kMonitor[0], 0x1234);
    EXPECT_EQ(card.Read(kMonitor[0]), 0xABCDu);
    EXPECT_NE(card.Read(kMonitor[1]), 0xABCDu);
}

// What the driver's own measurement reads: the level the card holds after
// each way it is brought up, and the base level of operation mode 3 through
// the monitor's error.
class MonitorReadByTheDriver : public vorpel::testing::SimulatedCardTest {
protected:
    double Measure(const char* channel) {
        double volts = std::nan("");
        EXPECT_EQ(Vorpel_GetADCValue(vi, channel, &volts), VI_SUCCESS) << channel;
        return volts;
    }
    void ExpectBothAt(double volts, const char* when) {
        EXPECT_NEAR(Measure("0"), volts, kHalfStep) << when;
        EXPECT_NEAR(Measure("1"), volts, kHalfStep) << when;
    }

    vorpel::testing::CapturedTrace quiet_;
    ViSession vi = 0;
};

TEST_F(MonitorReadByTheDriver, ReadsAboutZeroVoltsFreshOpenedAndReset) {
    vi = Open("", VI_FALSE);
    ExpectBothAt(0.0, "fresh card, opened without reset");
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    vi = Open("", VI_TRUE);
    ExpectBothAt(0.0, "after the open's bring-up");
    ASSERT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
    ExpectBothAt(0.0, "after a device reset");
}

TEST_F(MonitorReadByTheDriver, ReadsTheCommittedBaseLevelOfModeThreeThroughItsError) {
    vi = Open("", VI_TRUE);
    auto& monitor = *card.FindPart<OutputMonitor>();
    ASSERT_TRUE(monitor.SetError(1.02, -0.05));
    ExpectBothAt(-0.05, "resting at the zero level");
    // Channel 1 holds a base level; channel 0 keeps resting.
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "1"), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "1", 3), VI_SUCCESS);
    for (const double volts : {-7.5, 0.0, 3.3, 9.9}) {
        ASSERT_EQ(Vorpel_ConfigureOutputBaseVoltage(vi, "1", volts), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, "1"), VI_SUCCESS);
        // The base code's own step (0.4 mV) comes on top of the converter's.
        EXPECT_NEAR(Measure("1"), 1.02 * volts - 0.05, kHalfStep + 0.0005) << volts;
        EXPECT_NEAR(Measure("0"), -0.05, kHalfStep) << volts;
    }
}

}  // namespace
