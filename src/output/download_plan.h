#pragma once
// Everything one channel's download sends, worked out before the first
// register is touched: a level the card cannot output or a load that gives
// no load factor refuses the download while the card still holds the last
// good one.
#include <cstdint>
#include <vector>

#include "frame/session.h"
#include "output/output_codes.h"
#include "output/pattern_words.h"

namespace vorpel {

// An ODD and an EVEN entry written under the same index. Both lanes play
// together, so the pair always covers whole 5 ns clocks: a delta of odd
// length borrows the first tick of the next one on its EVEN lane.
struct EntryPair {
    uint32_t oddCount = 0;  // lane ticks minus one
    uint32_t evenCount = 0;
    double slope = 0.0;  // codes per tick, before the time-base scaling
    uint16_t oddLevel = 0;
    uint16_t evenLevel = 0;
    bool last = false;
    bool marker = false;
};

struct PatternDownload {
    int32_t index = 0;
    int32_t deltaCount = 0;
    std::vector<EntryPair> pairs;
    ControlFields control;
};

struct DownloadPlan {
    uint16_t timeBaseEnable = 0;
    double timeValue = 0.0;  // seconds; goes to the card as the time field
    int32_t hold = 0;
    OutputScale scale;
    uint16_t baseCode = 0;
    uint16_t zeroCode = 0;
    double rampStep = 0.0;  // codes per ramp step
    int32_t pulseSwitchSync = 0;
    std::vector<PatternDownload> patterns;  // only patterns with deltas
};

inline constexpr int32_t kBaseRampSteps = 10;

// Works out the channel's download. -4021 when the load impedance is 0 or
// below (or NaN), then the first of: -4022 when a level the download needs
// has no output code (outside 0..65535 or not a number), -4027 when a count
// does not fit its field (a repeat count outside 0..2097151, a lane without
// a tick); `plan` is then incomplete and must not be sent.
ViStatus PlanChannelDownload(const ChannelContext& channel, DownloadPlan& plan);

// The level of each point of a pattern as the card must output it: the
// stored levels, or for a waveform given as increments the levels they reach.
std::vector<double> AbsoluteLevels(const ArbLineWaveform& waveform);

}  // namespace vorpel
