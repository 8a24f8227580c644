// The simulated output monitor: it reports the base level a channel is
// commanded to, in the channel's range, through the analog stage and the
// monitor's own error; pinned words win over it.
#include "output_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using sim::OutputMonitor;

constexpr uint32_t kMonitor[2] = {0xD0000, 0x600194};
constexpr uint32_t kBase[2] = {0x60003C, 0x600054};
constexpr uint32_t kStage[2] = {0x40000, 0x50000};
constexpr uint32_t kRange40Bit = 1u << 6;

// The voltage a monitor word stands for, as the measurement services read it.
double Volts(uint32_t word) { return (2.59575 - (word >> 11) * 5.0 / 65535.0) / 0.0383; }

class OutputMonitorTest : public ::testing::Test {
protected:
    void Command(int channel, bool range40, double volts) {
        card.Write(kStage[channel], range40 ? kRange40Bit | 0x1C : 0x1C);
        const double perVolt = range40 ? 630.0 : 2500.0;
        card.Write(kBase[channel], static_cast<uint32_t>(std::lround(volts * perVolt + 32768.0)));
    }

    sim::Card card{"PXI0::10::INSTR"};
    OutputMonitor& monitor = *card.FindPart<OutputMonitor>();
};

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
        EXPECT_NEAR(Volts(word), c.volts, 0.0011 + (c.range40 ? 0.0008 : 0.0002))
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

}  // namespace
