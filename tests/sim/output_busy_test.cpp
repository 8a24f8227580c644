// The output-busy bit: set by a start strobe, cleared by a stop strobe or by
// the output finishing on the clock of the system that owns the card.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "player_memory.h"
#include "visa_system.h"

namespace {

using sim::testing::kMemory;
using sim::testing::PutControl;
using sim::testing::PutPair;

constexpr uint32_t kBusyStatus = 0x600188;
constexpr uint32_t kRunControl = 0x600028;
constexpr const char* kResource = "PXI0::10::INSTR";

// One pattern of one flat pair on `channel` with `samples` samples per
// lane: 2 * samples ticks of 2.5 ns per pass.
void PutFlatPattern(sim::Card& card, int channel, uint32_t samples) {
    PutPair(card, channel, 0, samples - 1, {0, 0, 0xC0000800, 0x00008000});
    PutControl(card, channel, 0, {0x00010000, 0x80000001, 0x80008000, 1});
}

constexpr uint32_t kTenMsSamples = 2'000'000;  // 4,000,000 ticks = 10 ms

class OutputBusy : public ::testing::Test {
protected:
    explicit OutputBusy(sim::VisaSystem::Clock clock = sim::VisaSystem::Clock::Virtual)
        : visa(clock), card(visa.AddCard(kResource)) {}

    void SetUp() override {
        ASSERT_EQ(visa.OpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(visa.Open(rm, kResource, 0, 0, &vi), VI_SUCCESS);
    }

    uint32_t Status() {
        ViUInt32 word = 0;
        EXPECT_EQ(visa.In32(vi, VI_PXI_BAR0_SPACE, kBusyStatus, &word), VI_SUCCESS);
        return word;
    }
    bool Busy() { return (Status() & 1u) != 0; }
    void Control(uint32_t word) { ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kRunControl, word), VI_SUCCESS); }
    // The driver's pulse: the bit raised, then lowered again.
    void Strobe(uint32_t bit) {
        Control(bit);
        Control(0);
    }

    sim::VisaSystem visa;
    sim::Card& card;
    ViSession rm = 0;
    ViSession vi = 0;
};

TEST_F(OutputBusy, StartStrobeSetsItAndStopStrobeClearsIt) {
    PutFlatPattern(card, 0, kTenMsSamples);
    EXPECT_FALSE(Busy());
    Control(0x1);
    EXPECT_TRUE(Busy());
    Control(0x1);  // the same pulse held: nothing changes
    Control(0x0);
    EXPECT_TRUE(Busy()) << "lowering the start bit does not stop the output";
    EXPECT_TRUE(card.Running());
    Strobe(0x2);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(card.Running());
    Control(0x3);  // both raised at once: the stop wins
    EXPECT_FALSE(Busy());
}

struct RunCase {
    const char* name;
    uint32_t channel0Samples;  // 0: channel 0 has no pattern
    uint32_t channel1Samples;
    uint32_t sequenceCount;
    unsigned runMs;
};

class OutputRunTime : public OutputBusy, public ::testing::WithParamInterface<RunCase> {};

// The output finishes by itself after max(1, sequence count) passes of the
// longer channel, counted from the start on the virtual clock.
TEST_P(OutputRunTime, BusyClearsAfterThePasses) {
    const RunCase& c = GetParam();
    if (c.channel0Samples != 0) {
        PutFlatPattern(card, 0, c.channel0Samples);
    }
    if (c.channel1Samples != 0) {
        PutFlatPattern(card, 1, c.channel1Samples);
    }
    card.Write(kMemory[0].sequenceCount, c.sequenceCount);
    visa.Pause(7);  // the run counts from the strobe, not from time zero
    Strobe(0x1);
    visa.Pause(c.runMs - 1);
    EXPECT_TRUE(Busy()) << "1 ms before the end";
    visa.Pause(1);
    EXPECT_FALSE(Busy()) << "at the end";
    EXPECT_FALSE(card.Running());

    // A new start plays the passes again from then.
    Strobe(0x1);
    EXPECT_TRUE(Busy());
    visa.Pause(c.runMs);
    EXPECT_FALSE(Busy());
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputRunTime,
                         ::testing::Values(RunCase{"SequenceCountZeroPlaysOnePass", kTenMsSamples, 0, 0, 10},
                                           RunCase{"OnePass", kTenMsSamples, 0, 1, 10},
                                           RunCase{"ThreePasses", kTenMsSamples, 0, 3, 30},
                                           RunCase{"LongerChannelOneDecides", kTenMsSamples, 2 * kTenMsSamples, 2, 40},
                                           RunCase{"ChannelOneAlone", 0, kTenMsSamples, 1, 10}),
                         [](const ::testing::TestParamInfo<RunCase>& row) { return std::string(row.param.name); });

TEST_F(OutputBusy, AnEmptyCardFinishesAtOnce) {
    Strobe(0x1);
    EXPECT_FALSE(Busy());
}

TEST_F(OutputBusy, HeldBusyReadsOneWhateverTheOutputDoes) {
    PutFlatPattern(card, 0, kTenMsSamples);
    card.HoldBusy(true);
    EXPECT_TRUE(Busy()) << "before any start";
    Strobe(0x1);
    Strobe(0x2);
    EXPECT_TRUE(Busy()) << "after a stop";
    Strobe(0x1);
    visa.Pause(10);
    EXPECT_TRUE(Busy()) << "after the output finished";
    EXPECT_FALSE(card.Running());
    card.HoldBusy(false);
    EXPECT_FALSE(Busy());

    // Released while the output runs: the bit follows the output again.
    card.HoldBusy(true);
    Strobe(0x1);
    card.HoldBusy(false);
    EXPECT_TRUE(Busy());
}

TEST_F(OutputBusy, OtherBitsReadAsStoredAndAFixedReadPinsTheWord) {
    PutFlatPattern(card, 0, kTenMsSamples);
    card.SetRegister(kBusyStatus, 0xA1);  // bit 0 is the card's own
    EXPECT_EQ(Status(), 0xA0u);
    Strobe(0x1);
    EXPECT_EQ(Status(), 0xA1u);
    ASSERT_EQ(visa.Out32(vi, VI_PXI_BAR0_SPACE, kBusyStatus, 0x4), VI_SUCCESS);
    EXPECT_EQ(Status(), 0x5u);

    card.SetReadOnly(kBusyStatus, 0x0);
    EXPECT_EQ(Status(), 0x0u) << "pinned while the output runs";
    Strobe(0x2);
    card.SetRegister(kBusyStatus, 0x1);  // moves the pinned value
    EXPECT_EQ(Status(), 0x1u) << "pinned while the output is stopped";
}

TEST_F(OutputBusy, ACardReadDirectlySeesTheTimeOfTheLastPause) {
    PutFlatPattern(card, 0, kTenMsSamples);
    Strobe(0x1);
    EXPECT_EQ(card.FinishTimeNs(), 10'000'000u);
    visa.Pause(10);
    EXPECT_EQ(card.TimeNs(), 10'000'000u);
    EXPECT_EQ(card.Read(kBusyStatus), 0u);
}

class SteadyClockBusy : public OutputBusy {
protected:
    SteadyClockBusy() : OutputBusy(sim::VisaSystem::Clock::Steady) {}
};

TEST_F(SteadyClockBusy, TheOutputFinishesOnTheRealClock) {
    PutFlatPattern(card, 0, 2);  // 4 ticks: 10 ns
    Strobe(0x1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(Busy());

    // 2^32 samples per lane: far longer than this test lasts.
    PutFlatPattern(card, 0, 0);
    Strobe(0x1);
    EXPECT_TRUE(Busy());
    // Pauses still move a steady clock on.
    const uint64_t before = visa.NowMs();
    visa.Pause(60'000);
    EXPECT_GE(visa.NowMs(), before + 60'000);
    EXPECT_FALSE(Busy());
}

}  // namespace
