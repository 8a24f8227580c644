#pragma once
// Checks that what the simulated card plays (its pattern player reading the
// card's memories) is what the channel's patterns asked for: every point
// within one output code and one tick, the markers, repeats and the chain of
// patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame/session.h"
#include "output/download_plan.h"
#include "pattern_player.h"

namespace vorpel::testing {

// The requested points of a pattern in ticks from its start and volts at
// the load.
struct RequestedPoint {
    uint64_t tick;
    double level;
    uint16_t marker;
};

inline std::vector<RequestedPoint> RequestedPoints(const WaveformPattern& pattern) {
    const ArbLineWaveform& w = pattern.Waveform;
    const std::vector<double> levels = AbsoluteLevels(w);
    std::vector<RequestedPoint> points;
    double time = 0.0;
    for (int j = 0; j < w.PointCount; ++j) {
        time = (w.TimeMode != 0 && j > 0) ? time + w.Points[j].Time : w.Points[j].Time;
        points.push_back(
            {static_cast<uint64_t>(std::llround(time / 2.5e-9)), levels[static_cast<size_t>(j)], w.Points[j].Marker});
    }
    return points;
}

inline bool MarkerAt(const sim::PlayedPattern& pattern, uint64_t tick) {
    for (const sim::PlayedSegment& segment : pattern.segments) {
        if (tick >= segment.startTick && tick < segment.startTick + segment.ticks) {
            return segment.marker;
        }
    }
    return false;
}

// One output code at the load, with room for the rounding of the check.
inline double OneCode(const ChannelContext& channel, double loadOhms) {
    const bool high = channel.OutputRangeVolts > 10.0 + 1e-12;
    const double k = high ? channel.g_KB_40V_k_single : channel.g_KB_10V_k_single;
    const double voltsPerCode = high ? 1.0 / 630.0 : 1.0 / 2500.0;
    return voltsPerCode / k * loadOhms / (loadOhms + 50.0) * 1.000001;
}

// The played level nearest `level` among the ticks within one of `tick`
// (tick counts the ticks played so far; tick 0 is the start level).
inline double NearestPlayed(const sim::PlayedPattern& pattern, double startVolts, uint64_t tick, double level) {
    double best = std::numeric_limits<double>::infinity();
    for (int64_t t = static_cast<int64_t>(tick) - 1; t <= static_cast<int64_t>(tick) + 1; ++t) {
        if (t < 0 || static_cast<uint64_t>(t) > pattern.ticks) {
            continue;
        }
        const double played = t == 0 ? startVolts : sim::LevelAtTick(pattern, startVolts, static_cast<uint64_t>(t - 1));
        if (std::isfinite(played) && std::fabs(played - level) < std::fabs(best - level)) {
            best = played;
        }
    }
    return best;
}

inline void ExpectPlaysAsRequested(const ChannelContext& channel, const sim::ChannelPlayback& playback, double loadOhms,
                                   const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(playback.problems.empty()) << playback.problems.front();
    const double tolerance = OneCode(channel, loadOhms);
    EXPECT_EQ(playback.range40, channel.OutputRangeVolts > 10.0);
    ASSERT_EQ(playback.patterns.size(), static_cast<size_t>(channel.PatternCount));
    uint64_t passTicks = 0;
    for (size_t p = 0; p < playback.patterns.size(); ++p) {
        SCOPED_TRACE("pattern " + std::to_string(p));
        const sim::PlayedPattern& played = playback.patterns[p];
        const WaveformPattern& pattern = channel.patterns[p];
        EXPECT_EQ(played.index, static_cast<int>(p));
        EXPECT_EQ(played.repeat, static_cast<uint32_t>(pattern.RepeatCount));
        const std::vector<RequestedPoint> points = RequestedPoints(pattern);
        ASSERT_GE(points.size(), 2u);
        EXPECT_NEAR(played.startVolts, points.front().level, tolerance);
        if (played.repeat > 1) {
            EXPECT_NEAR(played.repeatStartVolts, points.front().level, tolerance);
        }
        // An odd number of ticks plays one tick longer: the last pair fills
        // its 5 ns clock.
        const uint64_t length = points.back().tick;
        EXPECT_EQ(played.ticks, length + length % 2);
        for (size_t j = 1; j < points.size(); ++j) {
            const RequestedPoint& point = points[j];
            EXPECT_NEAR(NearestPlayed(played, played.startVolts, point.tick, point.level), point.level, tolerance)
                << "point " << j << " at tick " << point.tick;
            const uint64_t ticks = point.tick - points[j - 1].tick;
            if (ticks >= 3) {
                EXPECT_EQ(MarkerAt(played, points[j - 1].tick + ticks / 2), points[j - 1].marker != 0)
                    << "delta " << j - 1;
            }
        }
        passTicks += played.ticks * played.repeat;
    }
    EXPECT_EQ(playback.passTicks, passTicks);
}

}  // namespace vorpel::testing
