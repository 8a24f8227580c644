#include "playback/playback_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "pattern_player.h"

namespace vorpel::testing {

namespace {

constexpr double kSourceOhms = 50.0;
constexpr double kCodesPerVolt10V = 2500.0;
constexpr double kCodesPerVolt40V = 630.0;
constexpr double kRangeLimitVolts = 10.0;  // open circuit; above it only the 40 V range reaches
constexpr size_t kReportedTicks = 5;

// How far a played level may lie from the request, in volts at the load.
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
// code covers both, so a slope word off by more than that over a piece of a
// few ticks, or a level field off by a code, shows.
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

double VoltsPerCodeAtLoad(bool range40, const sim::AnalogStage& stage, double loadOhms) {
    const double codesPerVolt = range40 ? kCodesPerVolt40V : kCodesPerVolt10V;
    const double loadShare = std::isinf(loadOhms) ? 1.0 : loadOhms / (loadOhms + kSourceOhms);
    return loadShare / (codesPerVolt * std::fabs(stage.k));
}

std::string Volts(double v) {
    std::ostringstream text;
    text.precision(9);
    text << v << " V";
    return text.str();
}

// The marker the card plays at each tick of one play: its pair's.
std::vector<bool> PlayedMarkers(const sim::PlayedPattern& pattern, uint64_t ticks) {
    std::vector<bool> markers;
    markers.reserve(static_cast<size_t>(ticks));
    for (const sim::PlayedSegment& segment : pattern.segments) {
        for (uint64_t t = 0; t < segment.ticks && markers.size() < ticks; ++t) {
            markers.push_back(segment.marker);
        }
    }
    return markers;
}

double TickEnd(uint64_t tick) { return static_cast<double>(tick + 1) * kTickSeconds; }
double TickMiddle(uint64_t tick) { return (static_cast<double>(tick) + 0.5) * kTickSeconds; }

class Comparison {
public:
    Comparison(const RequestedOutput& request, const sim::ChannelPlayback& playback, double tolerance)
        : request_(request), playback_(playback), tolerance_(tolerance) {}

    std::vector<std::string> Run() {
        for (const std::string& problem : playback_.problems) {
            Note("the card's memories: " + problem);
        }
        const double loadFactor = 1.0 + kSourceOhms / request_.loadOhms;
        const bool needs40 = PeakLevel(request_) * loadFactor - kRangeLimitVolts > 1e-12;
        if (playback_.range40 != needs40) {
            Note(std::string("plays in the ") + (playback_.range40 ? "40" : "10") + " V range, the request needs the " +
                 (needs40 ? "40" : "10") + " V range");
        }
        if (playback_.patterns.size() != request_.patterns.size()) {
            Note("plays " + std::to_string(playback_.patterns.size()) + " patterns, " +
                 std::to_string(request_.patterns.size()) + " requested");
        }
        uint64_t passTicks = 0;
        const size_t common = std::min(playback_.patterns.size(), request_.patterns.size());
        for (size_t p = 0; p < common; ++p) {
            passTicks += ComparePattern(p) * request_.patterns[p].repeat;
        }
        if (common == request_.patterns.size() && playback_.passTicks != passTicks) {
            Note("a pass plays " + std::to_string(playback_.passTicks) + " ticks, " + std::to_string(passTicks) +
                 " requested");
        }
        return std::move(mismatches_);
    }

private:
    void Note(const std::string& line) { mismatches_.push_back(line); }

    // Returns the ticks of one play as requested.
    uint64_t ComparePattern(size_t p) {
        const RequestedPattern& want = request_.patterns[p];
        const sim::PlayedPattern& played = playback_.patterns[p];
        const std::string name = "pattern " + std::to_string(p);
        if (played.repeat != want.repeat) {
            Note(name + " plays " + std::to_string(played.repeat) + " times, " + std::to_string(want.repeat) +
                 " requested");
        }
        // The card plays whole 5 ns clocks: a pattern of an odd number of
        // ticks plays one more, holding its last level.
        const auto length = static_cast<uint64_t>(std::llround(want.length / kTickSeconds));
        const uint64_t ticks = length + length % 2;
        if (played.ticks != ticks) {
            Note(name + " plays " + std::to_string(played.ticks) + " ticks, " + std::to_string(ticks) + " requested");
        }
        CompareLevels(p, false, std::min(ticks, played.ticks));
        if (want.repeat > 1) {
            CompareLevels(p, true, std::min(ticks, played.ticks));
        }
        CompareMarkers(p, std::min(ticks, played.ticks));
        return ticks;
    }

    void CompareLevels(size_t p, bool repeat, uint64_t ticks) {
        const RequestedPattern& want = request_.patterns[p];
        const sim::PlayedPattern& played = playback_.patterns[p];
        const std::string name = "pattern " + std::to_string(p) + (repeat ? " (repeated)" : "");
        const double start = repeat ? played.repeatStartVolts : played.startVolts;
        if (!(std::fabs(start - want.level(0.0)) <= tolerance_)) {
            Note(name + " starts at " + Volts(start) + ", requested " + Volts(want.level(0.0)));
        }
        const std::vector<double> levels = sim::RenderTicks(playback_, p, repeat, ticks);
        size_t off = 0;
        for (uint64_t i = 0; i < levels.size(); ++i) {
            const double asked = want.level(TickEnd(i));
            if (std::fabs(levels[i] - asked) <= tolerance_) {
                continue;
            }
            if (++off <= kReportedTicks) {
                Note(name + " tick " + std::to_string(i) + " plays " + Volts(levels[i]) + ", requested " +
                     Volts(asked) + " (within " + Volts(tolerance_) + ")");
            }
        }
        if (off > kReportedTicks) {
            Note(name + ": " + std::to_string(off - kReportedTicks) + " more ticks off");
        }
    }

    // A pair carries one marker: a piece of an odd number of ticks lends its
    // marker to the next piece's first tick, so a marker may change one
    // tick late.
    void CompareMarkers(size_t p, uint64_t ticks) {
        const RequestedPattern& want = request_.patterns[p];
        const std::vector<bool> markers = PlayedMarkers(playback_.patterns[p], ticks);
        size_t off = 0;
        for (uint64_t i = 0; i < markers.size(); ++i) {
            const bool now = want.marker(TickMiddle(i));
            const bool before = i == 0 ? now : want.marker(TickMiddle(i - 1));
            if (markers[i] == now || markers[i] == before) {
                continue;
            }
            if (++off <= kReportedTicks) {
                Note("pattern " + std::to_string(p) + " tick " + std::to_string(i) + " plays marker " +
                     (markers[i] ? "1" : "0") + ", requested " + (now ? "1" : "0"));
            }
        }
        if (off > kReportedTicks) {
            Note("pattern " + std::to_string(p) + ": " + std::to_string(off - kReportedTicks) +
                 " more ticks with another marker");
        }
    }

    const RequestedOutput& request_;
    const sim::ChannelPlayback& playback_;
    const double tolerance_;
    std::vector<std::string> mismatches_;
};

}  // namespace

std::vector<std::string> PlaybackMismatches(const RequestedOutput& request, const sim::Card& card, int channel) {
    const sim::ChannelPlayback playback = sim::PlayChannel(card, channel);
    const double tolerance =
        (kHalfCode + kArithmeticCodes) *
        VoltsPerCodeAtLoad(playback.range40, card.Stage(channel, playback.range40), card.Load(channel));
    return Comparison(request, playback, tolerance).Run();
}

void ExpectPlaysAsRequested(const RequestedOutput& request, const sim::Card& card, int channel,
                            const std::string& what) {
    const std::vector<std::string> mismatches = PlaybackMismatches(request, card, channel);
    std::string text;
    for (const std::string& line : mismatches) {
        text += "  " + line + "\n";
    }
    EXPECT_TRUE(mismatches.empty()) << what << " on channel " << channel << " does not play as requested:\n"
                                    << text << sim::DescribePlayback(sim::PlayChannel(card, channel));
}

}  // namespace vorpel::testing
