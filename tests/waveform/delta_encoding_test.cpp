// Points to deltas: ticks, slopes, markers, lane split and range choice.
#include "waveform/delta_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "waveform/tolerance.h"
#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::kNs;
using testing::Pt;
using testing::Waveform;

// Levels are multiplied by this before the range is chosen, so 1.0 leaves them as written; the 6 V
// case at factor 2.0 below reaches 12 V and gets the 40 V range.
constexpr double kUnitLoad = 1.0;  // load factor of an open output

// Each test gets a default-constructed pattern that holds only the point list; EncodeDeltas then
// fills that same object's delta arrays, counts and initial level.
std::unique_ptr<WaveformPattern> PatternOf(const ArbLineWaveform& waveform) {
    auto pattern = std::make_unique<WaveformPattern>();
    pattern->Waveform = waveform;
    return pattern;
}

// The dead band is closed: exactly ±1e-12 still compares as zero, and only magnitudes beyond it
// give a sign.
TEST(CompareWithTolerance, HasADeadBandOfOnePicoUnit) {
    EXPECT_EQ(CompareWithTolerance(0.0), 0);
    EXPECT_EQ(CompareWithTolerance(0.9e-12), 0);
    EXPECT_EQ(CompareWithTolerance(-0.9e-12), 0);
    EXPECT_EQ(CompareWithTolerance(1e-12), 0);
    EXPECT_EQ(CompareWithTolerance(-1e-12), 0);
    EXPECT_EQ(CompareWithTolerance(1.1e-12), 1);
    EXPECT_EQ(CompareWithTolerance(-1.1e-12), -1);
}

// A tick is 2.5 ns here: 3.74 ns is 1.496 ticks and rounds to 1, while 3.75 ns is 1.5 ticks and
// rounds up to 2.
TEST(TicksOf, RoundsHalfAwayFromZeroAndStaysDefinedOutsideTheCount) {
    EXPECT_EQ(TicksOf(2.5 * kNs), 1u);
    EXPECT_EQ(TicksOf(3.74 * kNs), 1u);
    EXPECT_EQ(TicksOf(3.75 * kNs), 2u);  // 1.5 ticks
    // 10 s is 4,000,000,000 ticks, which still fits below UINT32_MAX.
    EXPECT_EQ(TicksOf(10.0), 4000000000u);
    // Negative times and NaN both clamp to 0 ticks.
    EXPECT_EQ(TicksOf(-5 * kNs), 0u);
    EXPECT_EQ(TicksOf(std::numeric_limits<double>::quiet_NaN()), 0u);
    // 11 s would be 4.4e9 ticks, past the 32-bit count, so it saturates, as infinity does.
    EXPECT_EQ(TicksOf(11.0), UINT32_MAX);
    EXPECT_EQ(TicksOf(std::numeric_limits<double>::infinity()), UINT32_MAX);
}

TEST(EncodeDeltas, WorkedExampleSplitsTicksBetweenLanes) {
    auto pattern = PatternOf(Waveform({{0, 0}, {10 * kNs, 2}, {35 * kNs, 2}}));
    double range = 0.0;
    ASSERT_EQ(EncodeDeltas(*pattern, kUnitLoad, EncodeVariant::kPulse, range), VI_SUCCESS);
    EXPECT_EQ(pattern->DeltaCount, 2);
    EXPECT_EQ(pattern->OddLaneTicks[0], 2u);
    EXPECT_EQ(pattern->EvenLaneTicks[0], 2u);
    EXPECT_DOUBLE_EQ(pattern->DeltaSlope[0], 0.5);
    EXPECT_EQ(pattern->OddLaneTicks[1], 5u);
    EXPECT_EQ(pattern->EvenLaneTicks[1], 5u);
    EXPECT_EQ(pattern->DeltaSlope[1], 0.0);
    EXPECT_EQ(range, 10.0);
}

TEST(EncodeDeltas, OddTickCountMovesTheNextDeltaOntoAnEvenTick) {
    // 5 ticks, then 7, then 1 (starting on tick 13, odd), then 1 (tick 14).
    auto pattern = PatternOf(Waveform({{0, 0}, {12.5 * kNs, 2}, {30 * kNs, 2}, {32.5 * kNs, 2}, {35 * kNs, 2}}));
    double range = 0.0;
    ASSERT_EQ(EncodeDeltas(*pattern, kUnitLoad, EncodeVariant::kPulse, range), VI_SUCCESS);
    // Ticks are numbered from 1 and each goes to the lane of its parity. Delta 0 covers ticks 1 to
    // 5 (odd 1, 3, 5; even 2, 4) and delta 1 covers ticks 6 to 12 (odd 7, 9, 11; even 6, 8, 10,
    // 12). Delta 2 is tick 13 alone and delta 3 is tick 14 alone.
    const uint32_t odd[] = {3, 3, 1, 0};
    const uint32_t even[] = {2, 4, 0, 1};
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(pattern->OddLaneTicks[d], odd[d]) << "delta " << d;
        EXPECT_EQ(pattern->EvenLaneTicks[d], even[d]) << "delta " << d;
    }
}

TEST(EncodeDeltas, CarriesMarkersAndInitialLevelAndFlattensSubToleranceSteps) {
    // Point 1 sits 5e-13 above point 0, inside the 1e-12 dead band, so delta 0 is encoded as
    // exactly flat. Delta 1 rises about 2 V over 20 ns, which is 8 ticks.
    auto pattern = PatternOf(Waveform({{0, 1.0, 0}, {20 * kNs, 1.0 + 5e-13, 1}, {40 * kNs, 3.0, 0}}));
    double range = 0.0;
    ASSERT_EQ(EncodeDeltas(*pattern, kUnitLoad, EncodeVariant::kPulse, range), VI_SUCCESS);
    EXPECT_EQ(pattern->InitialLevel, 1.0);
    EXPECT_EQ(pattern->DeltaSlope[0], 0.0);
    EXPECT_NEAR(pattern->DeltaSlope[1], 2.0 / 8, 1e-12);
    // Each delta takes the marker of the point it starts from: point 0 has 0 and point 1 has 1.
    // The last point's marker starts no delta.
    EXPECT_EQ(pattern->DeltaMarker[0], 0);
    EXPECT_EQ(pattern->DeltaMarker[1], 1);
    EXPECT_EQ(pattern->DeltaTotal, 0);
}

TEST(EncodeDeltas, TenSecondDeltaFitsTheTickCount) {
    auto pattern = PatternOf(Waveform({{0, 0}, {10.0, 0}}));
    double range = 0.0;
    ASSERT_EQ(EncodeDeltas(*pattern, kUnitLoad, EncodeVariant::kPulse, range), VI_SUCCESS);
    // The two lane counts are added in 64 bits, so the comparison with 4e9 sees their true sum.
    EXPECT_EQ(static_cast<uint64_t>(pattern->OddLaneTicks[0]) + pattern->EvenLaneTicks[0], 4000000000ull);
}

// Trace: the range is 10 V while |level × load factor| stays within 10 V, and 40 V beyond that,
// for either sign. So 10.5 V gives 40, 6 V × 2 = 12 V gives 40, and 5 V × 2 = 10 V gives 10.
TEST(EncodeDeltas, RangeFollowsTheOpenCircuitLevel) {
    struct Case {
        double level;
        double loadFactor;
        double range;
    };
    const Case cases[] = {
        {10.0, 1.0, 10.0},  {-10.0, 1.0, 10.0}, {10.5, 1.0, 40.0},
        {-10.5, 1.0, 40.0}, {6.0, 2.0, 40.0},   {5.0, 2.0, 10.0},
    };
    for (const Case& c : cases) {
        // The level at point 0 and at a later point both count.
        for (int at = 0; at < 2; ++at) {
            auto pattern = PatternOf(Waveform({{0, at == 0 ? c.level : 0.0}, {100 * kNs, at == 1 ? c.level : 0.0}}));
            double range = 40.0;  // the pulse variant starts from 10 V
            ASSERT_EQ(EncodeDeltas(*pattern, c.loadFactor, EncodeVariant::kPulse, range), VI_SUCCESS);
            EXPECT_EQ(range, c.range) << c.level << " V x " << c.loadFactor << " at point " << at;
        }
    }
}

// Trace: 20 V over 25 ns (10 ticks) passes, while 20 V over 22.5 ns (9 ticks) is refused, whether
// the 20 V comes from the level itself or from 10 V at load factor 2.
TEST(EncodeDeltas, PulseVariantRefusesEdgesSteeperThanTheCardSlews) {
    // 20 V open circuit needs 25 ns.
    auto ok = PatternOf(Waveform({{0, 0}, {25 * kNs, 20}, {50 * kNs, 20}}));
    double range = 0.0;
    EXPECT_EQ(EncodeDeltas(*ok, kUnitLoad, EncodeVariant::kPulse, range), VI_SUCCESS);
    // The load factor counts: 10 V at the load is 20 V open circuit at G = 2.
    auto loaded = PatternOf(Waveform({{0, 0}, {22.5 * kNs, 10}, {50 * kNs, 10}}));
    EXPECT_EQ(EncodeDeltas(*loaded, 2.0, EncodeVariant::kPulse, range), VORPEL_ERROR_TRANSITION_TIME);
    // A steep delta after a good one: the good one stays encoded.
    auto steep = PatternOf(Waveform({{0, 0}, {20 * kNs, 0}, {42.5 * kNs, 20}}));
    EXPECT_EQ(EncodeDeltas(*steep, kUnitLoad, EncodeVariant::kPulse, range), VORPEL_ERROR_TRANSITION_TIME);
    // The refused call keeps the first delta (20 ns = 8 ticks, flat) in the pattern, and
    // DeltaCount counts only that one.
    EXPECT_EQ(steep->DeltaCount, 1);
    EXPECT_EQ(steep->OddLaneTicks[0] + steep->EvenLaneTicks[0], 8u);
    // The sequence variant does not check steepness.
    EXPECT_EQ(EncodeDeltas(*steep, kUnitLoad, EncodeVariant::kSequence, range), VI_SUCCESS);
    EXPECT_EQ(steep->DeltaCount, 2);
}

TEST(EncodeDeltas, SequenceVariantHonoursLevelAndTimeModes) {
    // Increments +6 and +6 from a start of 1 V: the range follows the running
    // sum of the increments (12 V), and slopes are the increments per tick.
    auto increments = PatternOf(Waveform({{0, 1}, {20 * kNs, 6}, {40 * kNs, 6}}, 1, 0));
    double range = 10.0;
    ASSERT_EQ(EncodeDeltas(*increments, kUnitLoad, EncodeVariant::kSequence, range), VI_SUCCESS);
    // The sequence variant raised the range from the 10 V it was given; each slope is a 6 V
    // increment over 20 ns, which is 8 ticks.
    EXPECT_EQ(range, 40.0);
    EXPECT_DOUBLE_EQ(increments->DeltaSlope[0], 6.0 / 8);
    EXPECT_DOUBLE_EQ(increments->DeltaSlope[1], 6.0 / 8);

    // Times as durations: 20 ns then 40 ns.
    auto durations = PatternOf(Waveform({{0, 0}, {20 * kNs, 1}, {40 * kNs, 1}}, 0, 1));
    // Reset because the call above left 40 here; these levels stay at 1 V and the test expects 10.
    range = 10.0;
    ASSERT_EQ(EncodeDeltas(*durations, kUnitLoad, EncodeVariant::kSequence, range), VI_SUCCESS);
    // The second time is read as a 40 ns duration, giving 16 ticks, not as an absolute 40 ns that
    // would give 8.
    EXPECT_EQ(durations->OddLaneTicks[1] + durations->EvenLaneTicks[1], 16u);
    EXPECT_DOUBLE_EQ(durations->DeltaSlope[1], 0.0);
    EXPECT_EQ(range, 10.0);
}

}  // namespace
}  // namespace vorpel
