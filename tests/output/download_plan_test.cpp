// What one channel's download sends, worked out before the card is touched:
// entry pairs with their counts and levels, control words, and the levels
// and loads that refuse a download.
#include "output/download_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "waveform/delta_encoding.h"
#include "waveform/waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::kNs;
using testing::Pt;

constexpr uint16_t kZero = 32768;
// With a 50 ohm load the open-circuit level is twice the level at the load,
// so in the 10 V range one volt at the load is 5000 codes.
uint16_t Code(double volts) { return static_cast<uint16_t>(std::lround(kZero + 5000.0 * volts)); }

class DownloadPlanTest : public ::testing::Test {
protected:
    DownloadPlanTest() {
        channel->g_KB_10V_k_single = 1.0;
        channel->g_KB_40V_k_single = 1.0;
        channel->OutputRangeVolts = 10.0;
        testing::SetReal(*channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, 50.0);
    }

    // Pattern p holds the points, encoded as a pulse; the channel plays
    // patterns 0..p.
    WaveformPattern& Build(int p, std::initializer_list<Pt> points, int32_t repeat = 1) {
        WaveformPattern& pattern = channel->patterns[static_cast<size_t>(p)];
        pattern.Waveform = testing::Waveform(points);
        pattern.InitialLevel = pattern.Waveform.Points[0].Level;
        pattern.RepeatCount = repeat;
        double range = channel->OutputRangeVolts;
        EXPECT_EQ(EncodeDeltas(pattern, 2.0, EncodeVariant::kPulse, range), VI_SUCCESS);
        pattern.DeltaTotal =
            pattern.DeltaCount + (p > 0 ? channel->patterns[static_cast<size_t>(p - 1)].DeltaTotal : 0);
        channel->PatternCount = p + 1;
        return pattern;
    }

    DownloadPlan Plan() {
        DownloadPlan plan;
        EXPECT_EQ(PlanChannelDownload(*channel, plan), VI_SUCCESS);
        return plan;
    }

    std::unique_ptr<ChannelContext> channel = testing::NewChannel();
};

void ExpectPair(const EntryPair& pair, uint32_t oddCount, uint32_t evenCount, uint16_t oddLevel, uint16_t evenLevel,
                bool last) {
    EXPECT_EQ(pair.oddCount, oddCount);
    EXPECT_EQ(pair.evenCount, evenCount);
    EXPECT_EQ(pair.oddLevel, oddLevel);
    EXPECT_EQ(pair.evenLevel, evenLevel);
    EXPECT_EQ(pair.last, last);
}

TEST_F(DownloadPlanTest, OneTickDeltaAfterAnOddOneIsCoveredByTheSamePair) {
    // Deltas of 3, 1 and 4 ticks.
    Build(0, {{0, 0.0}, {7.5 * kNs, 0.3}, {10 * kNs, 0.4}, {20 * kNs, 0.4}}, 5);
    const DownloadPlan plan = Plan();
    ASSERT_EQ(plan.patterns.size(), 1u);
    const PatternDownload& pattern = plan.patterns[0];
    EXPECT_EQ(pattern.deltaCount, 3);
    ASSERT_EQ(pattern.pairs.size(), 2u);
    // The ODD lane ends on the first delta's end; the EVEN lane's borrowed
    // tick is the whole one-tick delta.
    ExpectPair(pattern.pairs[0], 1, 1, Code(0.3), Code(0.4), false);
    EXPECT_DOUBLE_EQ(pattern.pairs[0].slope, 500.0);  // 0.1 V per tick
    // The last pair carries the level the pattern starts over from.
    ExpectPair(pattern.pairs[1], 1, 1, kZero, kZero, true);
    EXPECT_DOUBLE_EQ(pattern.pairs[1].slope, 0.0);

    const ControlFields& control = pattern.control;
    EXPECT_EQ(control.linkIn, 0u);
    EXPECT_EQ(control.entries, 2u);  // the merged pair counts once
    EXPECT_EQ(control.repeat, 5u);
    EXPECT_EQ(control.next, 0u);
    EXPECT_TRUE(control.last);
    EXPECT_EQ(control.endLevel, Code(0.4));
    EXPECT_EQ(control.nextLevel, kZero);
}

TEST_F(DownloadPlanTest, OddDeltaBorrowsTheNextDeltasFirstEvenTick) {
    // Deltas of 3 and 4 ticks: seven in all, so the last pair has one tick
    // more than the pattern.
    Build(0, {{0, 0.0}, {7.5 * kNs, 0.3}, {17.5 * kNs, 0.3}});
    const DownloadPlan plan = Plan();
    const PatternDownload& pattern = plan.patterns.at(0);
    ASSERT_EQ(pattern.pairs.size(), 2u);
    // EVEN count 1 is two ticks: the first delta's even tick and the next
    // delta's first, whose level the EVEN entry carries.
    ExpectPair(pattern.pairs[0], 1, 1, Code(0.3), Code(0.3), false);
    // The next delta's EVEN lane gave its tick away: two of its ticks left.
    ExpectPair(pattern.pairs[1], 1, 1, Code(0.3), kZero, true);
}

TEST_F(DownloadPlanTest, EvenDeltasEndBothLanesOnTheDeltasEndLevel) {
    Build(0, {{0, -0.2}, {10 * kNs, 0.6}, {30 * kNs, 0.6}, {40 * kNs, -0.2}});
    const DownloadPlan plan = Plan();
    const PatternDownload& pattern = plan.patterns.at(0);
    ASSERT_EQ(pattern.pairs.size(), 3u);
    ExpectPair(pattern.pairs[0], 1, 1, Code(0.6), Code(0.6), false);
    ExpectPair(pattern.pairs[1], 3, 3, Code(0.6), Code(0.6), false);
    ExpectPair(pattern.pairs[2], 1, 1, Code(-0.2), Code(-0.2), true);
    EXPECT_DOUBLE_EQ(pattern.pairs[0].slope, 1000.0);
    EXPECT_DOUBLE_EQ(pattern.pairs[2].slope, -1000.0);
    EXPECT_EQ(plan.baseCode, Code(-0.2));
    EXPECT_EQ(plan.zeroCode, kZero);
    EXPECT_DOUBLE_EQ(plan.rampStep, -0.02 * 5000.0);  // the base level in ten steps
}

TEST_F(DownloadPlanTest, PatternsLinkOnAndSkipThoseWithoutDeltas) {
    Build(0, {{0, 0.0}, {20 * kNs, 0.5}, {40 * kNs, 0.5}}, 2);
    Build(1, {{0, 0.5}, {20 * kNs, 0.1}, {40 * kNs, 0.1}, {60 * kNs, 0.2}}, 3);
    channel->patterns[2].DeltaCount = 0;
    channel->patterns[2].DeltaTotal = channel->patterns[1].DeltaTotal;
    Build(3, {{0, 0.2}, {20 * kNs, 0.0}});
    const DownloadPlan plan = Plan();
    ASSERT_EQ(plan.patterns.size(), 3u);
    EXPECT_EQ(plan.patterns[0].index, 0);
    EXPECT_EQ(plan.patterns[1].index, 1);
    EXPECT_EQ(plan.patterns[2].index, 3);

    const ControlFields& first = plan.patterns[0].control;
    EXPECT_EQ(first.linkIn, 0u);
    EXPECT_EQ(first.next, 1u);
    EXPECT_FALSE(first.last);
    EXPECT_EQ(first.endLevel, Code(0.5));
    EXPECT_EQ(first.nextLevel, Code(0.5));
    const ControlFields& second = plan.patterns[1].control;
    EXPECT_EQ(second.linkIn, 2u);
    EXPECT_EQ(second.entries, 3u);
    EXPECT_EQ(second.repeat, 3u);
    EXPECT_EQ(second.next, 2u);
    EXPECT_EQ(second.endLevel, Code(0.2));
    const ControlFields& last = plan.patterns[2].control;
    EXPECT_EQ(last.linkIn, 5u);
    EXPECT_EQ(last.next, 0u);
    EXPECT_TRUE(last.last);
    EXPECT_EQ(last.nextLevel, kZero);  // back to pattern 0's first level
}

TEST_F(DownloadPlanTest, IncrementsAreDownloadedAsTheLevelsTheyReach) {
    WaveformPattern& pattern = channel->patterns[0];
    pattern.Waveform = testing::Waveform({{0, 0.4}, {20 * kNs, 0.2}, {40 * kNs, -0.6}}, 1);
    pattern.InitialLevel = 0.4;
    pattern.RepeatCount = 1;
    double range = 10.0;
    EncodeDeltas(pattern, 2.0, EncodeVariant::kSequence, range);
    channel->PatternCount = 1;
    const DownloadPlan plan = Plan();
    const PatternDownload& download = plan.patterns.at(0);
    ASSERT_EQ(download.pairs.size(), 2u);
    EXPECT_EQ(download.pairs[0].oddLevel, Code(0.6));
    EXPECT_EQ(download.control.endLevel, Code(0.0));
}

TEST_F(DownloadPlanTest, TimeBaseAndTimeValueFollowTheOutputMode) {
    Build(0, {{0, 0.0}, {20 * kNs, 0.5}, {100 * kNs, 0.5}}, 4);
    testing::SetReal(*channel, VORPEL_ATTR_PULSE_PERIOD, 3e-6);
    channel->TimeBase10ns = 1;
    DownloadPlan plan = Plan();
    EXPECT_EQ(plan.timeBaseEnable, 1);
    EXPECT_DOUBLE_EQ(plan.timeValue, 3e-6);

    testing::SetInt(*channel, VORPEL_ATTR_OUTPUT_MODE, VORPEL_VAL_OUTPUT_MODE_ALWG);
    plan = Plan();
    EXPECT_EQ(plan.timeBaseEnable, 0);  // points 20 ns apart
    EXPECT_DOUBLE_EQ(plan.timeValue, 4 * 100e-9);

    Build(0, {{0, 0.0}, {20e-6, 0.5}, {40e-6, 0.5}}, 1);
    plan = Plan();
    EXPECT_EQ(plan.timeBaseEnable, 1);  // every gap beyond 10 us
}

struct Refusal {
    const char* name;
    double impedance;
    double k;
    double b;
    double level;
    ViStatus status;
};

class DownloadRefusals : public DownloadPlanTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DownloadRefusals, RefuseBeforeAnythingIsSent) {
    const Refusal& c = GetParam();
    Build(0, {{0, 0.0}, {20 * kNs, c.level}, {40 * kNs, 0.0}});
    testing::SetReal(*channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, c.impedance);
    channel->g_KB_10V_k_single = c.k;
    channel->g_KB_10V_b_single = c.b;
    DownloadPlan plan;
    EXPECT_EQ(PlanChannelDownload(*channel, plan), c.status);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRefusals,
    ::testing::Values(Refusal{"ZeroOhms", 0.0, 1.0, 0.0, 0.5, VORPEL_ERROR_RESISTANCE_RANGE},
                      Refusal{"NegativeOhms", -50.0, 1.0, 0.0, 0.5, VORPEL_ERROR_RESISTANCE_RANGE},
                      Refusal{"NaNOhms", kNaN, 1.0, 0.0, 0.5, VORPEL_ERROR_RESISTANCE_RANGE},
                      // 6.6 V at 50 ohm is 13.2 V open circuit: above the top code.
                      Refusal{"LevelAboveTopCode", 50.0, 1.0, 0.0, 6.6, VORPEL_ERROR_VOLTAGE_RANGE},
                      Refusal{"LevelBelowBottomCode", 50.0, 1.0, 0.0, -6.6, VORPEL_ERROR_VOLTAGE_RANGE},
                      Refusal{"GainNotANumber", 50.0, kNaN, 0.0, 0.5, VORPEL_ERROR_VOLTAGE_RANGE},
                      Refusal{"ZeroLevelOffTheScale", 50.0, 1.0, 14.0, 0.0, VORPEL_ERROR_VOLTAGE_RANGE},
                      Refusal{"TopCodeStillFits", 50.0, 1.0, 0.0, 6.5534, VI_SUCCESS}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vorpel
