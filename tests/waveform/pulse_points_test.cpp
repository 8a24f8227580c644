// The point-list helpers the pulse builder relies on.
#include "waveform/pulse_points.h"

#include <gtest/gtest.h>

#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::kNs;
using testing::Waveform;

TEST(InterpolateLevel, ReadsPointsRampsAndFlatPieces) {
    // Flat at 1 up to 100 ns, a ramp from 1 to 3 up to 200 ns, then flat at 3 until 300 ns. So 150
    // ns is halfway up the ramp and reads 2, and any time after 300 ns reads 0.
    const ArbLineWaveform list = Waveform({{0, 1}, {100 * kNs, 1}, {200 * kNs, 3}, {300 * kNs, 3}});
    struct Case {
        double t;
        double level;
    };
    const Case cases[] = {
        {0, 1},                  // on point 0
        {50 * kNs, 1},           // flat piece
        {150 * kNs, 2},          // halfway up the ramp
        {200 * kNs + 5e-13, 3},  // within the tolerance of a point
        {250 * kNs, 3},
        {300 * kNs, 3},  // the last point itself
        {301 * kNs, 0},  // past the last point
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(InterpolateLevel(c.t, list), c.level, 1e-12) << "t = " << c.t;
    }
}

TEST(RemoveDuplicateTimes, LaterPointOfATimeSurvivesAndTheTailIsZeroed) {
    // The times 5 ns, 5 ns and 5 ns plus 0.5 ps fall within the tolerance and count as one time.
    // The last point of each group wins, which leaves levels 2, 5 and 6.
    ArbLineWaveform list = Waveform({{0, 1}, {0, 2}, {5 * kNs, 3}, {5 * kNs, 4}, {5 * kNs + 5e-13, 5}, {10 * kNs, 6}});
    RemoveDuplicateTimes(list);
    ASSERT_EQ(list.PointCount, 3);
    EXPECT_EQ(list.Points[0].Level, 2);
    EXPECT_EQ(list.Points[1].Level, 5);
    EXPECT_EQ(list.Points[2].Level, 6);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(list.Points[i].Time, 0.0) << "point " << i;
        EXPECT_EQ(list.Points[i].Level, 0.0) << "point " << i;
        EXPECT_EQ(list.Points[i].Marker, 0) << "point " << i;
    }
}

TEST(RemoveDuplicateTimes, APointThatGoesBackReplacesTheOneBeforeIt) {
    // The 10 ns point comes after the 20 ns one, so it takes that slot and the levels become 0, 2
    // and 3.
    ArbLineWaveform list = Waveform({{0, 0}, {20 * kNs, 1}, {10 * kNs, 2}, {30 * kNs, 3}});
    RemoveDuplicateTimes(list);
    ASSERT_EQ(list.PointCount, 3);
    EXPECT_EQ(list.Points[1].Level, 2);
    EXPECT_EQ(list.Points[2].Level, 3);
}

}  // namespace
}  // namespace vorpel
