/*
 * Renders one channel's playback from the simulated card and derives a level tolerance from its
 * range, stage gain and load. A Comparison then checks the range, pattern count, each shared
 * pattern's repeat count and length, and the pass length, adding one line per departure. Per-tick
 * levels and markers go to CompareTicks: once for the first play, and once more with the repeat's
 * start level when a pattern repeats. ExpectPlaysAsRequested joins the lines into a single test
 * failure and appends a description of the playback.
 */
#include "playback/playback_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "pattern_player.h"
#include "playback/tick_comparison.h"

namespace vorpel::testing {

namespace {

constexpr double kSourceOhms = 50.0;
constexpr double kRangeLimitVolts = 10.0;  // open circuit; above it only the 40 V range reaches

// The marker the card plays at each tick of one play: its pair's.
std::vector<bool> PlayedMarkers(const sim::PlayedPattern& pattern, uint64_t ticks) {
    // Stops at ticks entries; if the segments hold fewer ticks, the vector ends short and
    // CompareTicks sees fewer markers than levels.
    std::vector<bool> markers;
    markers.reserve(static_cast<size_t>(ticks));
    for (const sim::PlayedSegment& segment : pattern.segments) {
        for (uint64_t t = 0; t < segment.ticks && markers.size() < ticks; ++t) {
            markers.push_back(segment.marker);
        }
    }
    return markers;
}

// Keeps references to the request and playback, so both must outlive it; Run moves the collected
// lines out, so it is meant to be called once.
class Comparison {
public:
    Comparison(const RequestedOutput& request, const sim::ChannelPlayback& playback, double tolerance)
        : request_(request), playback_(playback), tolerance_(tolerance) {}

    std::vector<std::string> Run() {
        for (const std::string& problem : playback_.problems) {
            Note("the card's memories: " + problem);
        }
        // The levels are given at the load, and the range limit is open circuit. For example, at
        // 50 ohms the factor is 2, so a 6 V peak needs 12 V and the 40 V range; at 10 V exactly (5
        // V peak) the 1e-12 margin keeps it in the 10 V range.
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
        // Only patterns present on both sides are compared; a count mismatch was already noted
        // above.
        const size_t common = std::min(playback_.patterns.size(), request_.patterns.size());
        for (size_t p = 0; p < common; ++p) {
            ComparePattern(p);
            passTicks += RequestedTicks(request_.patterns[p]) * request_.patterns[p].repeat;
        }
        // Skipped when patterns are missing from the playback, because the requested sum then
        // covers only part of the pass.
        if (common == request_.patterns.size() && playback_.passTicks != passTicks) {
            Note("a pass plays " + std::to_string(playback_.passTicks) + " ticks, " + std::to_string(passTicks) +
                 " requested");
        }
        return std::move(mismatches_);
    }

private:
    void Note(const std::string& line) { mismatches_.push_back(line); }

    void ComparePattern(size_t p) {
        const RequestedPattern& want = request_.patterns[p];
        const sim::PlayedPattern& played = playback_.patterns[p];
        const std::string name = "pattern " + std::to_string(p);
        if (played.repeat != want.repeat) {
            Note(name + " plays " + std::to_string(played.repeat) + " times, " + std::to_string(want.repeat) +
                 " requested");
        }
        const uint64_t ticks = RequestedTicks(want);
        if (played.ticks != ticks) {
            Note(name + " plays " + std::to_string(played.ticks) + " ticks, " + std::to_string(ticks) + " requested");
        }
        // Never more ticks than requested: a count gone wrong could ask for
        // billions.
        const uint64_t compared = std::min(ticks, played.ticks);
        const PlayedTicks first{played.startVolts, sim::RenderTicks(playback_, p, false, compared),
                                PlayedMarkers(played, compared)};
        CompareTicks(want, first, tolerance_, name, mismatches_);
        // A repeat starts from the level the card reloads for it; its
        // markers are the first play's.
        if (want.repeat > 1) {
            const PlayedTicks again{played.repeatStartVolts, sim::RenderTicks(playback_, p, true, compared), {}};
            CompareTicks(want, again, tolerance_, name + " (repeated)", mismatches_);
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
    // The tolerance depends on which range actually plays, not on the range the request needs.
    const double tolerance =
        LevelTolerance(playback.range40, card.Stage(channel, playback.range40).k, card.Load(channel));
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
