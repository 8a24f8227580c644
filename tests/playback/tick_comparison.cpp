#include "playback/tick_comparison.h"

#include <cmath>
#include <cstdint>
#include <sstream>

namespace vorpel::testing {

namespace {

constexpr double kSourceOhms = 50.0;
constexpr double kCodesPerVolt10V = 2500.0;
constexpr double kCodesPerVolt40V = 630.0;
constexpr size_t kReportedTicks = 5;

// How far a played level may lie from the request.
//
// Levels: every level the card loads (the base level, a pair's level field,
// a pattern's end and next levels) is a whole output code, the nearest to
// the request (2500 codes per volt in the 10 V range, 630 in the 40 V
// range, of the open-circuit level = level at the load x LoadFactor), so it
// lies within half a code. Between loads the card adds the slope word each
// tick; that slope is the requested change over the piece, not the change
// between rounded codes, so a tick inside a piece carries only the half code
// of the level it started from.
//
// Slopes: the slope word is a 16.80 fixed-point number of codes per tick
// (per 10 ns under the 10 ns time base, when the card adds a quarter of it
// each tick). Cutting a slope at 80 fraction bits errs by less than 2^-80
// code per tick, under 2^-47 code over the longest pair (2^33 ticks); the
// double arithmetic on either side adds some 1e-11 code. One millionth of a
// code covers both. So a slope word off by half a code per tick shows
// within a few ticks, and a level field two codes off shows at once.
//
// Times: every time a builder accepts is a whole number of ticks (pulse
// times on a 2.5 ns grid, or 10 ns and 8 ns edges under the 10 ns time base,
// whose 1.25 x 8 ns ramps are 10 ns; waveform points on a 10 ns grid), so
// the request's corners fall on ticks and a count rounded either way at
// half a tick is the same count. The level is compared at the end of each
// tick with the request at that instant, with no allowance in time: the
// 10 ns time base changes the slope word's unit, not where the card puts
// its levels.
//
// One code in volts at the load: 1 / (codes per volt x k) open circuit,
// k the channel's analog gain in that range, then shared between the 50 ohm
// source and the load R as R / (R + 50).
constexpr double kHalfCode = 0.5;
constexpr double kArithmeticCodes = 1e-6;

std::string Volts(double v) {
    std::ostringstream text;
    text.precision(9);
    text << v << " V";
    return text.str();
}

double TickEnd(uint64_t tick) { return static_cast<double>(tick + 1) * kTickSeconds; }
double TickMiddle(uint64_t tick) { return (static_cast<double>(tick) + 0.5) * kTickSeconds; }

void CompareLevels(const RequestedPattern& want, const PlayedTicks& played, double tolerance, const std::string& name,
                   std::vector<std::string>& mismatches) {
    if (!(std::fabs(played.start - want.level(0.0)) <= tolerance)) {
        mismatches.push_back(name + " starts at " + Volts(played.start) + ", requested " + Volts(want.level(0.0)));
    }
    size_t off = 0;
    for (uint64_t i = 0; i < played.levels.size(); ++i) {
        const double asked = want.level(TickEnd(i));
        if (std::fabs(played.levels[i] - asked) <= tolerance) {
            continue;
        }
        if (++off <= kReportedTicks) {
            mismatches.push_back(name + " tick " + std::to_string(i) + " plays " + Volts(played.levels[i]) +
                                 ", requested " + Volts(asked) + " (within " + Volts(tolerance) + ")");
        }
    }
    if (off > kReportedTicks) {
        mismatches.push_back(name + ": " + std::to_string(off - kReportedTicks) + " more ticks off");
    }
}

// A pair carries one marker: a piece of an odd number of ticks lends its
// marker to the next piece's first tick, so a marker may change one tick
// late.
void CompareMarkers(const RequestedPattern& want, const PlayedTicks& played, const std::string& name,
                    std::vector<std::string>& mismatches) {
    size_t off = 0;
    for (uint64_t i = 0; i < played.markers.size(); ++i) {
        const bool now = want.marker(TickMiddle(i));
        const bool before = i == 0 ? now : want.marker(TickMiddle(i - 1));
        if (played.markers[i] == now || played.markers[i] == before) {
            continue;
        }
        if (++off <= kReportedTicks) {
            mismatches.push_back(name + " tick " + std::to_string(i) + " plays marker " +
                                 (played.markers[i] ? "1" : "0") + ", requested " + (now ? "1" : "0"));
        }
    }
    if (off > kReportedTicks) {
        mismatches.push_back(name + ": " + std::to_string(off - kReportedTicks) + " more ticks with another marker");
    }
}

}  // namespace

double LevelTolerance(bool range40, double gain, double loadOhms) {
    const double codesPerVolt = range40 ? kCodesPerVolt40V : kCodesPerVolt10V;
    const double loadShare = std::isinf(loadOhms) ? 1.0 : loadOhms / (loadOhms + kSourceOhms);
    return (kHalfCode + kArithmeticCodes) * loadShare / (codesPerVolt * std::fabs(gain));
}

void CompareTicks(const RequestedPattern& want, const PlayedTicks& played, double tolerance, const std::string& name,
                  std::vector<std::string>& mismatches) {
    CompareLevels(want, played, tolerance, name, mismatches);
    CompareMarkers(want, played, name, mismatches);
}

uint64_t RequestedTicks(const RequestedPattern& want) {
    const auto length = static_cast<uint64_t>(std::llround(want.length / kTickSeconds));
    return length + length % 2;
}

}  // namespace vorpel::testing
