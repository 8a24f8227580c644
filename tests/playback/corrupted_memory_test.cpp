// The playback check against a card whose pattern memory was changed after
// the download: one slope word, one level field or one pair's marker. The
// check passes on the download as written, and after the change it must
// report ticks, all of them where the change plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "hw/register_map.h"
#include "pattern_player.h"
#include "playback/playback_fixture.h"

namespace vorpel::testing {
namespace {

// A pulse with pieces of an odd number of ticks (a 3-tick delay, a 5-tick
// falling ramp) and a switch window that starts on the rising ramp.
PulseRequest OddPulse() {
    PulseRequest pulse;
    pulse.primary = {-1.0, 2.0, 7.5e-9, 100e-9, 20e-9, 10e-9};
    pulse.switchSync = true;
    pulse.switchDelay = 30e-9;
    pulse.switchWidth = 40e-9;
    pulse.period = 200e-9;
    pulse.count = 2;
    return pulse;
}

constexpr int kW2 = 2;  // the third 32-bit word of a delta word
constexpr int kW3 = 3;
constexpr uint32_t kSlopeHalfBit = 1u << 27;  // w2: the slope's 2^-1 fraction bit
constexpr uint32_t kMarkerBit = 1u;           // w2 bit 0
constexpr uint32_t kLevelCodeMask = 0xFFFFu;  // w3 bits 15..0

struct Corruption {
    const char* name;  // the test's name
    const char* what;
    // Picks the pair to change among pattern 0's pairs.
    std::function<bool(const sim::PlayedSegment&)> pair;
    bool odd;   // change the ODD entry
    bool even;  // change the EVEN entry
    int word;   // which 32-bit word of the delta word
    std::function<uint32_t(uint32_t)> change;
    // A pair's level field is where the next pair starts from, so a change
    // there shows in the next pair too; a slope or a marker only in its own.
    bool reachesNextPair;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.what; }

const Corruption kCorruptions[] = {
    {"RisingOddSlope", "half a code per tick on the ODD slope word of the rising ramp",
     [](const sim::PlayedSegment& s) { return s.slopeCodesPerTick > 0.0 && s.ticks >= 4; }, true, false, kW2,
     [](uint32_t w2) { return w2 ^ kSlopeHalfBit; }, false},
    {"FallingBothSlopes", "the same on both slope words of the falling ramp, so the pair stays consistent",
     [](const sim::PlayedSegment& s) { return s.slopeCodesPerTick < 0.0 && s.ticks >= 4; }, true, true, kW2,
     [](uint32_t w2) { return w2 ^ kSlopeHalfBit; }, false},
    // Its last tick is the first tick of the rising ramp.
    {"DelayEvenLevel", "two codes on the EVEN level field that ends the 3-tick delay",
     [](const sim::PlayedSegment& s) { return s.startTick == 0; }, false, true, kW3,
     [](uint32_t w3) { return (w3 & ~kLevelCodeMask) | ((w3 + 2) & kLevelCodeMask); }, true},
    {"FlatPairMarker", "the marker of a long flat pair",
     [](const sim::PlayedSegment& s) { return s.slopeCodesPerTick == 0.0 && s.ticks > 8; }, true, true, kW2,
     [](uint32_t w2) { return w2 ^ kMarkerBit; }, false},
};

// The ticks the mismatch lines name.
std::vector<uint64_t> NamedTicks(const std::vector<std::string>& lines) {
    static const std::regex kTick(R"(^pattern 0 (\(repeated\) )?tick (\d+) )");
    std::vector<uint64_t> ticks;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, kTick)) {
            ticks.push_back(std::stoull(match[2].str()));
        }
    }
    return ticks;
}

class CorruptedMemory : public PlaybackTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptedMemory, CheckNamesTicksOfTheChangedPairOnly) {
    const Corruption& c = GetParam();
    const PulseRequest pulse = OddPulse();
    BuildPulse(0, pulse);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    const RequestedOutput request = PulseOutput(pulse);
    ASSERT_EQ(PlaybackMismatches(request, card, 0), std::vector<std::string>{});

    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    const std::vector<sim::PlayedSegment>& pairs = playback.patterns.at(0).segments;
    const auto chosen = std::find_if(pairs.begin(), pairs.end(), c.pair);
    ASSERT_NE(chosen, pairs.end()) << sim::DescribePlayback(playback);
    ASSERT_TRUE(!c.reachesNextPair || chosen + 1 != pairs.end());
    const auto entry = static_cast<uint32_t>(chosen->entry);
    for (const auto& [change, bank] : {std::pair{c.odd, reg::kOddDeltaWords[0]}, {c.even, reg::kEvenDeltaWords[0]}}) {
        if (change) {
            const uint32_t offset = bank + 16 * entry + 4 * static_cast<uint32_t>(c.word);
            card.SetRegister(offset, c.change(card.Read(offset)));
        }
    }

    const std::vector<std::string> mismatches = PlaybackMismatches(request, card, 0);
    const std::vector<uint64_t> ticks = NamedTicks(mismatches);
    const uint64_t first = chosen->startTick;
    const uint64_t end = chosen->startTick + chosen->ticks + (c.reachesNextPair ? (chosen + 1)->ticks : 0);
    std::string all;
    for (const std::string& line : mismatches) {
        all += line + "\n";
    }
    EXPECT_FALSE(ticks.empty()) << all;
    for (const uint64_t tick : ticks) {
        EXPECT_TRUE(tick >= first && tick < end)
            << "tick " << tick << " outside " << first << ".." << end - 1 << " in\n"
            << all;
    }
}

INSTANTIATE_TEST_SUITE_P(OneWord, CorruptedMemory, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vorpel::testing
