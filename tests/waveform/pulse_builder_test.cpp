// Pulse attributes to the channel's patterns: checks, point lists, the
// double-pulse sum and the encoded output pattern.
#include "waveform/pulse_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::kNs;
using testing::NewChannel;
using testing::Pt;
using testing::SetInt;
using testing::SetReal;

constexpr double kThreshold = 8e-6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Point lists compared on time (to well below a tick), level and marker.
void ExpectPoints(const ArbLineWaveform& waveform, const std::vector<Pt>& expected, const std::string& what = "") {
    // On a count mismatch the ASSERT returns from this helper only, so the loop below never
    // indexes past either list.
    ASSERT_EQ(waveform.PointCount, static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Times are compared to 1e-15, far below the 2.5 ns tick, so a point placed on the wrong
        // tick fails.
        EXPECT_NEAR(waveform.Points[i].Time, expected[i].time, 1e-15) << what << " point " << i;
        EXPECT_NEAR(waveform.Points[i].Level, expected[i].level, 1e-12) << what << " point " << i;
        EXPECT_EQ(waveform.Points[i].Marker, expected[i].marker) << what << " point " << i;
    }
}

// Argument order matches the case tables below: base, pulse level, delay, width, leading edge,
// trailing edge.
void SetPrimary(ChannelContext& c, double b, double p, double d, double w, double l, double t) {
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, b);
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_LEVEL, p);
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_DELAY, d);
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_WIDTH, w);
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE, l);
    SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE, t);
}

// Also sets the pulse type to double, so calling this is enough to make the build sum both pulses.
void SetAdditional(ChannelContext& c, double b, double p, double d, double w, double l, double t) {
    SetInt(c, VORPEL_ATTR_PULSE_TYPE, VORPEL_VAL_PULSE_TYPE_DOUBLE);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, b);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL, p);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, d);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH, w);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE, l);
    SetReal(c, VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE, t);
}

// Turns switch sync on. idleHigh gives markers of 1 outside the window and 0 inside it, and false
// inverts both, as the window cases below show.
void SetWindow(ChannelContext& c, bool idleHigh, double start, double width) {
    SetInt(c, VORPEL_ATTR_PULSE_SWITCH_SYNC, 1);
    SetInt(c, VORPEL_ATTR_PULSE_SWITCH_NORMAL, idleHigh ? 1 : 0);
    SetReal(c, VORPEL_ATTR_PULSE_SWITCH_DELAY, start);
    SetReal(c, VORPEL_ATTR_PULSE_SWITCH_WIDTH, width);
}

// The expected points show the defaults: base 0 V, level 0.5 V, no delay, 500 ns width, 100 ns
// edges and a 2000 ns period, with a 100 ns edge making a 125 ns ramp. Ticks: 125 ns = 50, 500 −
// 125 = 375 ns = 150, 125 ns = 50, and 2000 − 625 = 1375 ns = 550. The slopes are ±0.5 V over 50
// ticks.
TEST(PulseBuilder, DefaultAttributesGiveTheDefaultPulse) {
    auto channel = NewChannel();
    SetInt(*channel, VORPEL_ATTR_PULSE_COUNT, 7);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    const std::vector<Pt> expected = {{0, 0}, {125 * kNs, 0.5}, {500 * kNs, 0.5}, {625 * kNs, 0}, {2000 * kNs, 0}};
    // Pattern 0 is the output and pattern 1 the primary pulse. With a single pulse both hold the
    // same points and pattern 2 stays empty.
    ExpectPoints(channel->patterns[0].Waveform, expected, "output");
    ExpectPoints(channel->patterns[1].Waveform, expected, "primary");
    EXPECT_EQ(channel->patterns[2].Waveform.PointCount, 0);
    // Only the output counts toward PatternCount, although the repeat count below is written to
    // all three patterns.
    EXPECT_EQ(channel->PatternCount, 1);
    EXPECT_EQ(channel->TimeBase10ns, 0u);
    EXPECT_EQ(channel->OutputRangeVolts, 10.0);

    const WaveformPattern& out = channel->patterns[0];
    EXPECT_EQ(out.DeltaCount, 4);
    EXPECT_EQ(out.InitialLevel, 0.0);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(channel->patterns[static_cast<size_t>(p)].RepeatCount, 7) << "pattern " << p;
    }
    const uint32_t ticks[] = {50, 150, 50, 550};
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(out.OddLaneTicks[d] + out.EvenLaneTicks[d], ticks[d]) << "delta " << d;
        // Without switch sync every delta carries marker 1.
        EXPECT_EQ(out.DeltaMarker[d], 1);
    }
    EXPECT_NEAR(out.DeltaSlope[0], 0.5 / 50, 1e-15);
    EXPECT_NEAR(out.DeltaSlope[2], -0.5 / 50, 1e-15);
}

// Ramps are 1.25 times the edge (100 ns gives 125, 20 ns gives 25, 40 ns gives 50). The top runs
// from the end of the leading ramp to delay + width, where the trailing ramp begins.
TEST(PulseBuilder, PointListShapes) {
    struct Case {
        const char* name;
        double b, p, d, w, l, t, period;
        std::vector<Pt> points;
    };
    // The flat case drops the top corners but keeps the delay point and the end of the trailing
    // ramp. When that ramp ends exactly on the period, no extra point is added at the period.
    const Case cases[] = {
        {"delay adds a base point",
         0,
         1,
         100 * kNs,
         500 * kNs,
         100 * kNs,
         100 * kNs,
         2000 * kNs,
         {{0, 0}, {100 * kNs, 0}, {225 * kNs, 1}, {600 * kNs, 1}, {725 * kNs, 0}, {2000 * kNs, 0}}},
        {"flat pulse keeps only base points",
         1,
         1,
         100 * kNs,
         500 * kNs,
         100 * kNs,
         100 * kNs,
         2000 * kNs,
         {{0, 1}, {100 * kNs, 1}, {725 * kNs, 1}, {2000 * kNs, 1}}},
        {"trailing ramp ending at the period",
         0,
         1,
         0,
         500 * kNs,
         100 * kNs,
         100 * kNs,
         625 * kNs,
         {{0, 0}, {125 * kNs, 1}, {500 * kNs, 1}, {625 * kNs, 0}}},
        {"negative pulse",
         2,
         -3,
         0,
         100 * kNs,
         20 * kNs,
         40 * kNs,
         200 * kNs,
         {{0, 2}, {25 * kNs, -3}, {100 * kNs, -3}, {150 * kNs, 2}, {200 * kNs, 2}}},
    };
    for (const Case& c : cases) {
        auto channel = NewChannel();
        SetPrimary(*channel, c.b, c.p, c.d, c.w, c.l, c.t);
        SetReal(*channel, VORPEL_ATTR_PULSE_PERIOD, c.period);
        ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS) << c.name;
        ExpectPoints(channel->patterns[0].Waveform, c.points, c.name);
        // One delta lies between each pair of neighbouring points.
        EXPECT_EQ(channel->patterns[0].DeltaCount, static_cast<int>(c.points.size()) - 1) << c.name;
    }
}

// One attribute (or a few) changed from the defaults, and the status the
// build must give.
struct StatusCase {
    const char* name;
    std::vector<std::pair<int, double>> reals;
    std::vector<std::pair<int, int32_t>> ints;
    ViStatus status;
};

// Short names keep each table row compact; kDouble is the pulse type value that the
// additional-pulse cases need.
constexpr int kB = VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL;
constexpr int kP = VORPEL_ATTR_PRIMARY_PULSE_LEVEL;
constexpr int kD = VORPEL_ATTR_PRIMARY_PULSE_DELAY;
constexpr int kW = VORPEL_ATTR_PRIMARY_PULSE_WIDTH;
constexpr int kL = VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE;
constexpr int kT = VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE;
constexpr int kTp = VORPEL_ATTR_PULSE_PERIOD;
constexpr int kZ = VORPEL_ATTR_OUTPUT_IMPEDANCE;
constexpr int kAP = VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL;
constexpr int kAD = VORPEL_ATTR_ADDITIONAL_PULSE_DELAY;
constexpr int kS = VORPEL_ATTR_PULSE_SWITCH_DELAY;
constexpr int kSW = VORPEL_ATTR_PULSE_SWITCH_WIDTH;
constexpr int kSync = VORPEL_ATTR_PULSE_SWITCH_SYNC;
constexpr int kType = VORPEL_ATTR_PULSE_TYPE;
constexpr int kCount = VORPEL_ATTR_PULSE_COUNT;
constexpr int32_t kDouble = VORPEL_VAL_PULSE_TYPE_DOUBLE;

// Where two spoiled attributes could each fail, the case named '... comes before ...' expects the
// earlier check's status. The cases fix the grids: delays and widths on 2.5 ns, edges on 2 ns
// (their 1.25× ramps land on 2.5 ns) and periods on 5 ns. With a 9000 ns edge, edges move to an 8
// ns grid and widths to 10 ns. 20 V into 50 Ω passes and 20.01 V fails, so 50 Ω doubles a level
// against the 40 V limit. A switch window off the grid fails only when sync inserts it.
const StatusCase kStatusCases[] = {
    {"defaults", {}, {}, VI_SUCCESS},
    // impedance
    {"zero impedance", {{kZ, 0.0}}, {}, VORPEL_ERROR_RESISTANCE_RANGE},
    {"negative impedance", {{kZ, -50.0}}, {}, VORPEL_ERROR_RESISTANCE_RANGE},
    {"impedance above 1 Mohm", {{kZ, 1000000.002}}, {}, VORPEL_ERROR_RESISTANCE_RANGE},
    {"impedance at its top", {{kZ, 1000000.001}}, {}, VI_SUCCESS},
    {"impedance too small for a load factor", {{kZ, 1e-310}}, {}, VORPEL_ERROR_RESISTANCE_RANGE},
    // period against the pulse's end
    {"pulse ends after the period", {{kD, 1400 * kNs}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"additional pulse ends after the period", {{kAD, 1400 * kNs}}, {{kType, kDouble}}, VORPEL_ERROR_INVALID_VALUE},
    // check 1: levels
    {"pulse level beyond 40 V", {{kP, 40.1}}, {}, VORPEL_ERROR_VOLTAGE_RANGE},
    {"base level beyond -40 V", {{kB, -40.1}}, {}, VORPEL_ERROR_VOLTAGE_RANGE},
    {"level within 40 V only at the load", {{kP, 20.01}, {kZ, 50.0}}, {}, VORPEL_ERROR_VOLTAGE_RANGE},
    {"20 V into 50 ohm", {{kP, 20.0}, {kZ, 50.0}}, {}, VI_SUCCESS},
    {"additional level beyond 40 V", {{kAP, 41.0}}, {{kType, kDouble}}, VORPEL_ERROR_VOLTAGE_RANGE},
    {"level check comes before the time checks", {{kP, 41.0}, {kD, -2.5 * kNs}}, {}, VORPEL_ERROR_VOLTAGE_RANGE},
    // check 2: negative times
    {"negative delay", {{kD, -2.5 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"negative edge", {{kL, -2 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"negative check comes before resolution", {{kT, -1 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    // check 3: resolution
    {"delay off 2.5 ns", {{kD, 1 * kNs}}, {}, VORPEL_ERROR_TIME_RESOLUTION},
    {"width off 2.5 ns", {{kW, 501 * kNs}}, {}, VORPEL_ERROR_TIME_RESOLUTION},
    {"edge off 2 ns", {{kL, 101 * kNs}}, {}, VORPEL_ERROR_TIME_RESOLUTION},
    {"period off 5 ns", {{kTp, 2002.5 * kNs}}, {}, VORPEL_ERROR_TIME_RESOLUTION},
    {"resolution comes before width", {{kW, 11 * kNs}}, {}, VORPEL_ERROR_TIME_RESOLUTION},
    {"long edge on the coarse grid",
     {{kL, 9000 * kNs}, {kT, 104 * kNs}, {kW, 11260 * kNs}, {kTp, 20000 * kNs}},
     {},
     VI_SUCCESS},
    {"long edge: trailing edge off 8 ns",
     {{kL, 9000 * kNs}, {kT, 100 * kNs}, {kW, 11260 * kNs}, {kTp, 20000 * kNs}},
     {},
     VORPEL_ERROR_TIME_RESOLUTION},
    {"long edge: width off 10 ns",
     {{kL, 9000 * kNs}, {kT, 104 * kNs}, {kW, 11252.5 * kNs}, {kTp, 20000 * kNs}},
     {},
     VORPEL_ERROR_TIME_RESOLUTION},
    // checks 4 to 8: time relationships
    {"width below 12.5 ns", {{kW, 10 * kNs}, {kL, 10 * kNs}, {kT, 10 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"leading ramp longer than the width", {{kL, 500 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"width within 12.5 ns of the period", {{kW, 1990 * kNs}, {kT, 0.0}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"period below 40 ns",
     {{kTp, 35 * kNs}, {kW, 12.5 * kNs}, {kL, 10 * kNs}, {kT, 10 * kNs}},
     {},
     VORPEL_ERROR_TIME_RELATION},
    {"period above 10 s", {{kTp, 10.000000005}}, {}, VORPEL_ERROR_TIME_RELATION},
    {"period too short for 16 V",
     {{kP, 16.0}, {kTp, 50 * kNs}, {kW, 12.5 * kNs}, {kL, 10 * kNs}, {kT, 10 * kNs}},
     {},
     VORPEL_ERROR_TIME_RELATION},
    {"edge below 10 ns", {{kL, 8 * kNs}}, {}, VORPEL_ERROR_TIME_RELATION},
    // check 9: short period with a large swing
    {"100 ns with 12 V",
     {{kP, 12.0}, {kTp, 100 * kNs}, {kW, 40 * kNs}, {kL, 16 * kNs}, {kT, 16 * kNs}},
     {},
     VI_SUCCESS},
    {"100 ns with 21 V",
     {{kP, 21.0}, {kTp, 100 * kNs}, {kW, 40 * kNs}, {kL, 16 * kNs}, {kT, 16 * kNs}},
     {},
     VORPEL_ERROR_SHORT_PERIOD_VOLTAGE},
    {"105 ns with 21 V",
     {{kP, 21.0}, {kTp, 105 * kNs}, {kW, 40 * kNs}, {kL, 24 * kNs}, {kT, 24 * kNs}},
     {},
     VI_SUCCESS},
    // check 10
    {"delay beyond 9.999 s", {{kD, 9.99900025}, {kTp, 10.0}}, {}, VORPEL_ERROR_TIME_RELATION},
    // final checks of the output pattern
    {"switch window start off the tick grid", {{kS, 101 * kNs}}, {{kSync, 1}}, VORPEL_ERROR_TIME_RESOLUTION},
    {"switch window end off the tick grid",
     {{kS, 100 * kNs}, {kSW, 51 * kNs}},
     {{kSync, 1}},
     VORPEL_ERROR_TIME_RESOLUTION},
    {"switch window off the grid but not inserted", {{kS, 101 * kNs}}, {}, VI_SUCCESS},
    {"switch window before time 0", {{kS, -2.5 * kNs}}, {{kSync, 1}}, VORPEL_ERROR_TIME_RELATION},
    {"double pulse sums beyond 40 V",
     {{kP, 25.0}, {kAP, 25.0}, {kAD, 0.0}, {kL, 40 * kNs}, {kT, 40 * kNs}},
     {{kType, kDouble}},
     VORPEL_ERROR_VOLTAGE_RANGE},
    // the encoder's steepness check
    {"10.1 V over a 10 ns edge", {{kP, 10.1}, {kL, 10 * kNs}}, {}, VORPEL_ERROR_TRANSITION_TIME},
    // non-finite numbers
    {"NaN level", {{kP, kNaN}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"infinite delay", {{kD, kInf}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"NaN impedance", {{kZ, kNaN}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"infinite impedance", {{kZ, kInf}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"NaN period", {{kTp, kNaN}}, {}, VORPEL_ERROR_INVALID_VALUE},
    {"NaN switch delay", {{kS, kNaN}}, {{kSync, 1}}, VORPEL_ERROR_INVALID_VALUE},
    {"NaN switch delay without sync", {{kS, kNaN}}, {}, VI_SUCCESS},
    {"NaN additional level", {{kAP, kNaN}}, {{kType, kDouble}}, VORPEL_ERROR_INVALID_VALUE},
    {"NaN additional level on a single pulse", {{kAP, kNaN}}, {}, VI_SUCCESS},
    // pulse counts as stored, whatever stored them: the card counts plays in
    // 21 bits, so -1 and 3000000 would wrap and 0 would skip the pattern
    {"pulse count 0", {}, {{kCount, 0}}, VORPEL_ERROR_COUNT_RANGE},
    {"pulse count -1", {}, {{kCount, -1}}, VORPEL_ERROR_COUNT_RANGE},
    {"pulse count 3000000", {}, {{kCount, 3000000}}, VORPEL_ERROR_COUNT_RANGE},
    {"pulse count 1000001", {}, {{kCount, 1000001}}, VORPEL_ERROR_COUNT_RANGE},
    {"pulse count 1000000", {}, {{kCount, 1000000}}, VI_SUCCESS},
    {"pulse count 1", {}, {{kCount, 1}}, VI_SUCCESS},
};

// Runs BuildStatus once for each row of kStatusCases.
class PulseStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PulseStatus, BuildStatus) {
    const StatusCase& c = GetParam();
    auto channel = NewChannel();
    for (const auto& [id, value] : c.reals) {
        SetReal(*channel, id, value);
    }
    for (const auto& [id, value] : c.ints) {
        SetInt(*channel, id, value);
    }
    // Both states an earlier build can leave, so that a failure after the
    // build has set either value shows.
    const std::pair<double, uint32_t> before[] = {{10.0, 0u}, {40.0, 1u}};
    for (const auto& [range, timeBase] : before) {
        // PatternCount starts nonzero so the test sees the build set it: 1 after success, 0 after
        // any refusal, while a refusal also keeps both preset values of range and time base.
        channel->PatternCount = 5;
        channel->OutputRangeVolts = range;
        channel->TimeBase10ns = timeBase;
        EXPECT_EQ(BuildPulseChannel(*channel, kThreshold), c.status);
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(channel->PatternCount, 1);
            continue;
        }
        EXPECT_EQ(channel->PatternCount, 0) << "a refused build leaves nothing to commit";
        EXPECT_EQ(channel->OutputRangeVolts, range) << "the range the channel had";
        EXPECT_EQ(channel->TimeBase10ns, timeBase) << "the time base the channel had";
    }
}

// gtest test names may hold only letters, digits and underscores, so every other character of the
// case name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Table, PulseStatus, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p) {
                                 // The cast keeps std::isalnum defined for chars with the high bit
                                 // set.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The input checks come before any pattern is cleared: the patterns stay
// readable, but there is no waveform to commit.
TEST(PulseBuilder, InputsRefusedBeforeAnyPatternIsClearedLeaveNothingToCommit) {
    struct Spoil {
        const char* name;
        void (*apply)(ChannelContext&);
        ViStatus status;
    };
    const Spoil spoils[] = {
        {"NaN width", [](ChannelContext& c) { SetReal(c, VORPEL_ATTR_PRIMARY_PULSE_WIDTH, kNaN); },
         VORPEL_ERROR_INVALID_VALUE},
        {"pulse count 0", [](ChannelContext& c) { SetInt(c, VORPEL_ATTR_PULSE_COUNT, 0); }, VORPEL_ERROR_COUNT_RANGE},
    };
    for (const Spoil& spoil : spoils) {
        auto channel = NewChannel();
        // The first build fills pattern 0 with the default 5 points and 4 deltas.
        ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
        spoil.apply(*channel);
        EXPECT_EQ(BuildPulseChannel(*channel, kThreshold), spoil.status) << spoil.name;
        // These are still the first build's points, left in place by the refusal.
        EXPECT_EQ(channel->patterns[0].Waveform.PointCount, 5) << spoil.name;
        EXPECT_EQ(channel->patterns[0].DeltaCount, 4) << spoil.name;
        EXPECT_EQ(channel->PatternCount, 0) << spoil.name;
    }
}

// Unlike the checks above, a resolution error comes after the patterns are cleared, so all three
// patterns are left empty rather than holding the first build's points.
TEST(PulseBuilder, RefusedBuildClearsThePatternsItWouldWrite) {
    auto channel = NewChannel();
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    SetReal(*channel, VORPEL_ATTR_PRIMARY_PULSE_DELAY, 1 * kNs);
    EXPECT_EQ(BuildPulseChannel(*channel, kThreshold), VORPEL_ERROR_TIME_RESOLUTION);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(channel->patterns[static_cast<size_t>(p)].Waveform.PointCount, 0) << "pattern " << p;
        EXPECT_EQ(channel->patterns[static_cast<size_t>(p)].DeltaCount, 0) << "pattern " << p;
    }
}

TEST(PulseBuilder, LongEdgesAndHighLevelsSetTimeBaseAndRange) {
    auto channel = NewChannel();
    // This is the long-edge coarse-grid case from the status table with an 11 V level: the 9000 ns
    // edge sets TimeBase10ns to 1, and 11 V is beyond the 10 V range.
    SetPrimary(*channel, 0, 11, 0, 11260 * kNs, 9000 * kNs, 104 * kNs);
    SetReal(*channel, VORPEL_ATTR_PULSE_PERIOD, 20000 * kNs);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    EXPECT_EQ(channel->TimeBase10ns, 1u);
    EXPECT_EQ(channel->OutputRangeVolts, 40.0);

    // The next build starts again from the fine time base and the 10 V range.
    SetPrimary(*channel, 0, 0.5, 0, 500 * kNs, 100 * kNs, 100 * kNs);
    SetReal(*channel, VORPEL_ATTR_PULSE_PERIOD, 2000 * kNs);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    EXPECT_EQ(channel->TimeBase10ns, 0u);
    EXPECT_EQ(channel->OutputRangeVolts, 10.0);

    // The additional pulse counts too, and so does the load.
    SetAdditional(*channel, 0, 0.5, 700 * kNs, 500 * kNs, 100 * kNs, 100 * kNs);
    // -6 V into 50 Ω is 12 V open circuit, beyond 10 V, so the range becomes 40 V even though each
    // pulse level is only 0.5 V.
    SetReal(*channel, VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, -6.0);
    SetReal(*channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, 50.0);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    EXPECT_EQ(channel->OutputRangeVolts, 40.0);
}

// The output is the sum of both pulses' levels at each time, base levels included.
TEST(PulseBuilder, DoublePulseAddsBothPulsesBaseLevelsIncluded) {
    struct Case {
        const char* name;
        double primary[6];
        double additional[6];
        std::vector<Pt> output;
    };
    // Apart case: base 1 + 0 = 1 V, primary top 2 + 0 = 2 V, additional top 1 + 0.5 = 1.5 V.
    // Overlap case: at 500 ns the primary is still 0.5 V and the additional ramp is 50/125 of 1 V,
    // giving 0.9 V. At 575 ns the primary has fallen to 0.5 × (1 − 75/125) = 0.2 V and the
    // additional is at 1 V, giving 1.2 V.
    const Case cases[] = {
        {"identical pulses double every level",
         {0.5, 1.5, 0, 500 * kNs, 100 * kNs, 100 * kNs},
         {0.5, 1.5, 0, 500 * kNs, 100 * kNs, 100 * kNs},
         {{0, 1}, {125 * kNs, 3}, {500 * kNs, 3}, {625 * kNs, 1}, {2000 * kNs, 1}}},
        {"apart, additional base 0 V keeps the primary base",
         {1, 2, 0, 500 * kNs, 100 * kNs, 100 * kNs},
         {0, 0.5, 700 * kNs, 500 * kNs, 100 * kNs, 100 * kNs},
         {{0, 1},
          {125 * kNs, 2},
          {500 * kNs, 2},
          {625 * kNs, 1},
          {700 * kNs, 1},
          {825 * kNs, 1.5},
          {1200 * kNs, 1.5},
          {1325 * kNs, 1},
          {2000 * kNs, 1}}},
        {"overlapping, levels interpolated on the other pulse's ramps",
         {0, 0.5, 0, 500 * kNs, 100 * kNs, 100 * kNs},
         {0, 1, 450 * kNs, 500 * kNs, 100 * kNs, 100 * kNs},
         {{0, 0},
          {125 * kNs, 0.5},
          {450 * kNs, 0.5},
          {500 * kNs, 0.9},
          {575 * kNs, 1.2},
          {625 * kNs, 1},
          {950 * kNs, 1},
          {1075 * kNs, 0},
          {2000 * kNs, 0}}},
    };
    for (const Case& c : cases) {
        auto channel = NewChannel();
        const double* p = c.primary;
        const double* a = c.additional;
        SetPrimary(*channel, p[0], p[1], p[2], p[3], p[4], p[5]);
        SetAdditional(*channel, a[0], a[1], a[2], a[3], a[4], a[5]);
        ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS) << c.name;
        ExpectPoints(channel->patterns[0].Waveform, c.output, c.name);
        EXPECT_EQ(channel->patterns[0].DeltaCount, static_cast<int>(c.output.size()) - 1) << c.name;
        // InitialLevel is the summed level at time 0.
        EXPECT_EQ(channel->patterns[0].InitialLevel, c.output[0].level) << c.name;
        // In double mode pattern 2 is filled as well.
        EXPECT_GT(channel->patterns[2].Waveform.PointCount, 0) << c.name;
    }
}

// The window spans start to start + width. A point at its start carries the active marker and a
// point at its end the idle one. A window edge that falls on an existing point changes that
// point's marker instead of adding a point. An end past the period is dropped, and a window
// starting at the period is not inserted, so every marker stays idle.
TEST(PulseBuilder, SwitchWindowPointsAndMarkers) {
    struct Case {
        const char* name;
        bool idleHigh;
        double start;
        double width;
        std::vector<Pt> points;
    };
    // Window points take the level of the pulse at that time: 100 ns on the 125 ns rise from 0 to
    // 0.5 V gives 0.4 V, and 550 ns on the fall gives 0.5 × (1 − 50/125) = 0.3 V.
    const Case cases[] = {
        {"window start replaces point 0",
         true,
         0,
         100 * kNs,
         {{0, 0, 0},
          {100 * kNs, 0.4, 1},
          {125 * kNs, 0.5, 1},
          {500 * kNs, 0.5, 1},
          {625 * kNs, 0, 1},
          {2000 * kNs, 0, 1}}},
        {"idle low inverts every marker",
         false,
         0,
         100 * kNs,
         {{0, 0, 1},
          {100 * kNs, 0.4, 0},
          {125 * kNs, 0.5, 0},
          {500 * kNs, 0.5, 0},
          {625 * kNs, 0, 0},
          {2000 * kNs, 0, 0}}},
        {"window on the top",
         true,
         200 * kNs,
         200 * kNs,
         {{0, 0, 1},
          {125 * kNs, 0.5, 1},
          {200 * kNs, 0.5, 0},
          {400 * kNs, 0.5, 1},
          {500 * kNs, 0.5, 1},
          {625 * kNs, 0, 1},
          {2000 * kNs, 0, 1}}},
        {"window spanning regular points",
         true,
         100 * kNs,
         450 * kNs,
         {{0, 0, 1},
          {100 * kNs, 0.4, 0},
          {125 * kNs, 0.5, 0},
          {500 * kNs, 0.5, 0},
          {550 * kNs, 0.3, 1},
          {625 * kNs, 0, 1},
          {2000 * kNs, 0, 1}}},
        {"window end on a regular point replaces it",
         true,
         200 * kNs,
         300 * kNs,
         {{0, 0, 1},
          {125 * kNs, 0.5, 1},
          {200 * kNs, 0.5, 0},
          {500 * kNs, 0.5, 1},
          {625 * kNs, 0, 1},
          {2000 * kNs, 0, 1}}},
        {"window ending after the period",
         true,
         1000 * kNs,
         2000 * kNs,
         {{0, 0, 1},
          {125 * kNs, 0.5, 1},
          {500 * kNs, 0.5, 1},
          {625 * kNs, 0, 1},
          {1000 * kNs, 0, 0},
          {2000 * kNs, 0, 0}}},
        {"window starting at the period is never inserted",
         false,
         2000 * kNs,
         100 * kNs,
         {{0, 0, 0}, {125 * kNs, 0.5, 0}, {500 * kNs, 0.5, 0}, {625 * kNs, 0, 0}, {2000 * kNs, 0, 0}}},
    };
    for (const Case& c : cases) {
        auto channel = NewChannel();
        SetWindow(*channel, c.idleHigh, c.start, c.width);
        ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS) << c.name;
        const WaveformPattern& out = channel->patterns[0];
        ExpectPoints(out.Waveform, c.points, c.name);
        // Each delta takes the marker of its start point, so the delta markers follow the point
        // list.
        for (int d = 0; d < out.DeltaCount; ++d) {
            EXPECT_EQ(out.DeltaMarker[d], c.points[static_cast<size_t>(d)].marker) << c.name << " delta " << d;
        }
    }
}

// With sync off no window points are added, leaving the 5 default points.
TEST(PulseBuilder, WithoutSwitchSyncEveryMarkerIsOneWhateverTheIdleState) {
    auto channel = NewChannel();
    SetWindow(*channel, false, 200 * kNs, 200 * kNs);
    SetInt(*channel, VORPEL_ATTR_PULSE_SWITCH_SYNC, 0);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    const ArbLineWaveform& out = channel->patterns[0].Waveform;
    ASSERT_EQ(out.PointCount, 5);
    for (int i = 0; i < out.PointCount; ++i) {
        EXPECT_EQ(out.Points[i].Marker, 1) << "point " << i;
    }
}

// The value 2 acts as idle high: marker 1 before the window starts at 200 ns, 0 inside it, and 1
// again from 400 ns.
TEST(PulseBuilder, AnyNonZeroIdleStateGivesMarkersZeroAndOne) {
    // A boolean attribute may hold any non-zero value; markers stay 0 or 1.
    auto channel = NewChannel();
    SetWindow(*channel, true, 200 * kNs, 200 * kNs);
    SetInt(*channel, VORPEL_ATTR_PULSE_SWITCH_NORMAL, 2);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    const ArbLineWaveform& out = channel->patterns[0].Waveform;
    ASSERT_EQ(out.PointCount, 7);
    EXPECT_EQ(out.Points[1].Marker, 1);
    EXPECT_EQ(out.Points[2].Marker, 0);
    EXPECT_EQ(out.Points[3].Marker, 1);
}

// The window from 300 to 900 ns gets one start point and one end point although it spans both
// pulses. 900 ns lies on the additional pulse's top, and every point from 300 ns up to it carries
// marker 0.
TEST(PulseBuilder, DoublePulseGetsTheWindowOnceAtEachTime) {
    auto channel = NewChannel();
    SetAdditional(*channel, 0, 0.5, 700 * kNs, 500 * kNs, 100 * kNs, 100 * kNs);
    SetWindow(*channel, true, 300 * kNs, 600 * kNs);
    ASSERT_EQ(BuildPulseChannel(*channel, kThreshold), VI_SUCCESS);
    ExpectPoints(channel->patterns[0].Waveform, {{0, 0, 1},
                                                 {125 * kNs, 0.5, 1},
                                                 {300 * kNs, 0.5, 0},
                                                 {500 * kNs, 0.5, 0},
                                                 {625 * kNs, 0, 0},
                                                 {700 * kNs, 0, 0},
                                                 {825 * kNs, 0.5, 0},
                                                 {900 * kNs, 0.5, 1},
                                                 {1200 * kNs, 0.5, 1},
                                                 {1325 * kNs, 0, 1},
                                                 {2000 * kNs, 0, 1}});
}

}  // namespace
}  // namespace vorpel
