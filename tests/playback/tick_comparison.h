#pragma once
// The tick-by-tick half of the playback check, on plain numbers so that a
// program that only reads the simulated card's CSV can use it too: one play
// of a pattern against the request, and how close a level must come.
#include <string>
#include <vector>

#include "playback/request_model.h"

namespace vorpel::testing {

// One play of a pattern as the card plays it, in volts at the load: the
// level it starts from, the level at the end of each tick, and each tick's
// marker.
struct PlayedTicks {
    double start = 0.0;
    std::vector<double> levels;
    std::vector<bool> markers;
};

// How far a played level may lie from the request, in volts at the load,
// for a channel in the 40 V range or not, with analog gain `gain` in that
// range, driving `loadOhms` (infinity for an open circuit).
double LevelTolerance(bool range40, double gain, double loadOhms);

// Appends a line to `mismatches` for the start and the first few ticks
// whose level is off by more than `tolerance` or whose marker is neither
// the request's at that tick nor at the tick before, then how many more.
// Every line begins with `name` (for instance "pattern 0").
void CompareTicks(const RequestedPattern& want, const PlayedTicks& played, double tolerance, const std::string& name,
                  std::vector<std::string>& mismatches);

// The ticks of one play as requested: the card plays whole 5 ns clocks, so
// a pattern of an odd number of ticks plays one more, holding its last
// level.
uint64_t RequestedTicks(const RequestedPattern& want);

}  // namespace vorpel::testing
