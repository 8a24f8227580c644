#pragma once
// The pattern player: what the card plays on a channel, reconstructed from
// the words in its registers and memories alone (the reading it follows is
// set out at the top of pattern_player.cpp). Levels are kept both as output
// codes and as volts at the load; times are 2.5 ns ticks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "card.h"

namespace sim {

inline constexpr double kTickNs = 2.5;
inline constexpr uint16_t kZeroVoltCode = 32768;
inline constexpr double kCodesPerVolt10V = 2500.0;
inline constexpr double kCodesPerVolt40V = 630.0;

// One entry pair: the ODD and EVEN entries of the same index, played together.
struct PlayedSegment {
    int entry = 0;
    uint64_t startTick = 0;  // within one play of its pattern
    uint64_t ticks = 0;      // ODD samples + EVEN samples
    uint64_t oddSamples = 0;
    uint64_t evenSamples = 0;
    uint32_t oddCount = 0;  // the count words as stored
    uint32_t evenCount = 0;
    double slopeCodesPerTick = 0.0;
    double slopeVoltsPerTick = 0.0;
    double startCode = 0.0;  // where the pair starts on the pattern's first play
    double startVolts = 0.0;
    double endCode = 0.0;  // what its last tick plays
    double endVolts = 0.0;
    // The tick (1..ticks) whose end first plays the end level, on the
    // pattern's first play: the last, or the one before when the climb gets
    // there a tick early and the last tick holds it (rule 3).
    uint64_t reachTicks = 0;
    bool marker = false;
    bool last = false;  // the last bit of the ODD entry
    uint16_t oddLevelCode = 0;
    uint16_t evenLevelCode = 0;
    uint32_t timeField = 0;  // S of the ODD entry, in 10 ns steps
};

// One pattern of the chain, with its control word's fields.
struct PlayedPattern {
    int index = 0;  // its control word
    int linkIn = 0;
    int entries = 0;
    uint32_t repeat = 0;
    int next = 0;
    bool last = false;
    uint16_t endCode = 0;
    uint16_t nextCode = 0;
    double startCode = 0.0;  // first play
    double startVolts = 0.0;
    double repeatStartCode = 0.0;  // second and later plays in a row
    double repeatStartVolts = 0.0;
    uint64_t ticks = 0;            // one play
    uint64_t firstTickInPass = 0;  // where its first play starts in the pass
    std::vector<PlayedSegment> segments;
};

struct ChannelPlayback {
    int channel = 0;
    bool range40 = false;
    bool timeBase10ns = false;
    uint16_t zeroCode = 0;
    uint16_t baseCode = 0;
    double zeroVolts = 0.0;
    double baseVolts = 0.0;
    // The ramp that brings the output to the base level before a start,
    // reported as stored: step D (its slope field, in the field's own
    // units), count N and S.
    double rampStepCodes = 0.0;
    double rampStepVolts = 0.0;
    uint32_t rampCount = 0;
    bool rampCountFlag = false;  // bit 31 of the count word
    uint32_t rampTimeField = 0;
    uint32_t sequenceCount = 0;
    uint32_t mode = 0;  // the channel mode register as stored
    uint32_t operationMode = 0;
    bool arbitraryMode = false;
    std::vector<PlayedPattern> patterns;  // in play order
    uint64_t passTicks = 0;               // sum of ticks x repeat; saturates
    double holdCode = 0.0;                // what the output holds after a pass
    double holdVolts = 0.0;
    std::vector<std::string> problems;
};

// The value of a slope field (delta words and the ramp word), w[0] the
// least significant register: a signed fixed-point number with 16 integer
// and 80 fraction bits.
double DecodeSlopeField(const std::array<uint32_t, 4>& words);

// What the card plays on channel 0 or 1 (another channel gives an empty
// playback with a problem noted).
ChannelPlayback PlayChannel(const Card& card, int channel);

// The level at tick `tick` (0 = the first tick) of one play of `pattern`
// that starts from `startVolts` (or `startCode`), without rendering the
// ticks before it; NaN past the end of the play.
double LevelAtTick(const PlayedPattern& pattern, double startVolts, uint64_t tick);
double CodeAtTick(const PlayedPattern& pattern, double startCode, uint64_t tick);

// The levels tick by tick of one play of the pattern at `patternIndexInPlayOrder`
// (its first play, or a repeat), at most maxTicks of them; empty for an
// index past the chain.
std::vector<double> RenderTicks(const ChannelPlayback& playback, size_t patternIndexInPlayOrder, bool repeat,
                                uint64_t maxTicks);
std::vector<double> RenderTickCodes(const ChannelPlayback& playback, size_t patternIndexInPlayOrder, bool repeat,
                                    uint64_t maxTicks);

// A table for people: the channel's settings, a line per pattern and per
// segment (from start_V at start_tick to end_V at end_tick = start_tick +
// reachTicks), and the problems noted.
std::string DescribePlayback(const ChannelPlayback& playback);

// The same for programs: a header line, then one line per segment:
// pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat
// (start_tick within one play of the pattern, start_volts on its first play;
// rule 3 of pattern_player.cpp says at which tick the pair reaches end_volts,
// from the columns given).
std::string PlaybackCsv(const ChannelPlayback& playback);

}  // namespace sim
