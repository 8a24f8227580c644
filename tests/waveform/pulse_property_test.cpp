// Random valid pulse configurations (fixed seed): whatever the mix of delay,
// edges, double pulse and switch window, the output pattern must be a clean
// point list whose deltas replay it exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "waveform/pulse_builder.h"
#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::NewChannel;
using testing::SetInt;
using testing::SetReal;

constexpr double kHalfNs = 0.5e-9;
constexpr double kTick = 2.5e-9;

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // One pulse whose times are multiples of their resolutions; edges of at
    // least 12 ns and swings of at most 4 V keep even two overlapping ramps
    // within the card's slew rate. Returns the end of its trailing ramp in
    // half nanoseconds.
    int Pulse(ChannelContext& c, int firstId, std::ostringstream& log) {
        const double base = Pick(-16, 16) * 0.25;
        const double level = base + Pick(-16, 16) * 0.25;
        const int leadingHalfNs = 4 * Pick(6, 100);  // 2 ns grid
        const int trailingHalfNs = 4 * Pick(6, 100);
        const int delayHalfNs = 5 * Pick(0, 200);  // 2.5 ns grid
        const int leadingRampHalfNs = leadingHalfNs * 5 / 4;
        const int widthHalfNs = leadingRampHalfNs + 5 * Pick(0, 200);
        SetReal(c, firstId, base);
        SetReal(c, firstId + 1, level);
        SetReal(c, firstId + 2, delayHalfNs * kHalfNs);
        SetReal(c, firstId + 3, widthHalfNs * kHalfNs);
        SetReal(c, firstId + 4, leadingHalfNs * kHalfNs);
        SetReal(c, firstId + 5, trailingHalfNs * kHalfNs);
        log << " pulse(" << base << ", " << level << ", D " << delayHalfNs << ", W " << widthHalfNs << ", L "
            << leadingHalfNs << ", T " << trailingHalfNs << " half-ns)";
        return delayHalfNs + widthHalfNs + trailingHalfNs * 5 / 4;
    }

private:
    std::mt19937 rng_;
};

// Fails with a message naming the broken property, or returns "".
std::string CheckOutput(const ChannelContext& c, double period) {
    const WaveformPattern& out = c.patterns[0];
    const ArbLineWaveform& w = out.Waveform;
    const ArbLinePoint* p = w.Points;
    if (w.PointCount < 2 || w.PointCount > kMaxPoints) return "point count";
    if (p[0].Time != 0.0) return "point 0 not at time 0";
    if (std::fabs(p[w.PointCount - 1].Time - period) > 1e-15) return "last point not at the period";
    if (out.DeltaCount != w.PointCount - 1) return "delta count";
    if (out.InitialLevel != p[0].Level) return "initial level";
    uint64_t ticksBefore = 0;
    uint64_t oddTotal = 0;
    uint64_t evenTotal = 0;
    double level = out.InitialLevel;
    for (int d = 0; d < out.DeltaCount; ++d) {
        const double duration = p[d + 1].Time - p[d].Time;
        if (!(duration > 1e-12)) return "times not strictly increasing at delta " + std::to_string(d);
        const uint64_t ticks = static_cast<uint64_t>(std::llround(duration / kTick));
        if (uint64_t{out.OddLaneTicks[d]} + out.EvenLaneTicks[d] != ticks) {
            return "lane sum at delta " + std::to_string(d);
        }
        ticksBefore += ticks;
        oddTotal += out.OddLaneTicks[d];
        evenTotal += out.EvenLaneTicks[d];
        // Ticks 1..n of the pattern hold ceil(n / 2) odd-numbered ones.
        if (oddTotal != (ticksBefore + 1) / 2 || evenTotal != ticksBefore / 2) {
            return "lane parity at delta " + std::to_string(d);
        }
        level += out.DeltaSlope[d] * static_cast<double>(ticks);
        if (std::fabs(level - p[d + 1].Level) > 1e-9) return "slopes do not reach point " + std::to_string(d + 1);
        if (out.DeltaMarker[d] != p[d].Marker || p[d].Marker > 1) return "marker at delta " + std::to_string(d);
    }
    return "";
}

TEST(PulseProperty, RandomValidConfigurationsGiveCleanEncodedPatterns) {
    Generator gen(20240611u);
    auto channel = NewChannel();
    int doubles = 0;
    int windows = 0;
    for (int trial = 0; trial < 400; ++trial) {
        ChannelContext& c = *channel;
        c.attributes = InitialAttributeRecords();
        std::ostringstream log;
        int endHalfNs = gen.Pulse(c, VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, log);
        if (gen.Pick(0, 1) == 1) {
            ++doubles;
            SetInt(c, VORPEL_ATTR_PULSE_TYPE, VORPEL_VAL_PULSE_TYPE_DOUBLE);
            endHalfNs = std::max(endHalfNs, gen.Pulse(c, VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, log));
        }
        // The period: past both pulses by at least 12.5 ns, on the 5 ns grid.
        const int periodHalfNs = ((endHalfNs + 25 + 5 * gen.Pick(0, 400)) + 9) / 10 * 10;
        const double period = periodHalfNs * kHalfNs;
        SetReal(c, VORPEL_ATTR_PULSE_PERIOD, period);
        if (gen.Pick(0, 1) == 1) {
            ++windows;
            const int startHalfNs = 5 * gen.Pick(0, periodHalfNs / 5 + 4);
            const int widthHalfNs = 5 * gen.Pick(0, periodHalfNs / 5);
            SetInt(c, VORPEL_ATTR_PULSE_SWITCH_SYNC, 1);
            SetInt(c, VORPEL_ATTR_PULSE_SWITCH_NORMAL, gen.Pick(0, 1));
            SetReal(c, VORPEL_ATTR_PULSE_SWITCH_DELAY, startHalfNs * kHalfNs);
            SetReal(c, VORPEL_ATTR_PULSE_SWITCH_WIDTH, widthHalfNs * kHalfNs);
            log << " window(" << startHalfNs << ", " << widthHalfNs << " half-ns)";
        }
        log << " period " << periodHalfNs << " half-ns";
        ASSERT_EQ(BuildPulseChannel(c, 8e-6), VI_SUCCESS) << "trial " << trial << ":" << log.str();
        const std::string broken = CheckOutput(c, period);
        ASSERT_EQ(broken, "") << "trial " << trial << ":" << log.str();
    }
    // The mix really covered both pulse types and both switch settings.
    EXPECT_GT(doubles, 100);
    EXPECT_GT(windows, 100);
}

}  // namespace
}  // namespace vorpel
