// What the player notes about words a good download never leaves, and the
// text it gives people and programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pattern_player.h"
#include "player_memory.h"

namespace {

using sim::testing::kMemory;
using sim::testing::PutControl;
using sim::testing::PutPair;
using sim::testing::PutWord;
using sim::testing::Words;

constexpr uint32_t kOddDeltas = 0x740000;
constexpr uint32_t kEvenDeltas = 0x750000;
constexpr uint32_t kOddCounts = 0x720000;

// A well-formed pattern 0 of two flat pairs at 32768, before a case breaks one word.
void PutGoodPattern(sim::Card& card) {
    card.Write(kMemory[0].base, 0x8000);
    PutPair(card, 0, 0, 1, {0, 0, 0x40000800, 0x00008000});
    PutPair(card, 0, 1, 1, {0, 0, 0xC0000800, 0x00008000});
    PutControl(card, 0, 0, {0x00020000, 0x80000001, 0x80008000, 1});
}

// Control words 0..count-1 each chaining to the next, the final one last
// only when asked. Every pattern plays pair 0 alone (4 ticks), so that pair
// is a last pair.
void PutChain(sim::Card& card, uint32_t count, bool lastOnFinal) {
    PutPair(card, 0, 0, 1, {0, 0, 0xC0000800, 0x00008000});
    for (uint32_t p = 0; p < count; ++p) {
        const bool last = lastOnFinal && p + 1 == count;
        PutControl(card, 0, p, {0x00010000, (last ? 0x80000000u : 0u) | ((p + 1) << 21) | 1u, 0x80008000, 1});
    }
}

struct ProblemCase {
    const char* name;
    std::function<void(sim::Card&)> setup;
    const char* problem;  // a part of the one problem noted; nullptr: none
    size_t patterns;      // how many patterns play
    uint64_t passTicks;
    // What is played despite the problem, where the case decides it.
    std::function<void(const sim::ChannelPlayback&)> played = nullptr;
};

class NotedProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(NotedProblems, PlayerNotesWhatTheCardCannotPlay) {
    const ProblemCase& c = GetParam();
    sim::Card card("PXI0::10::INSTR");
    c.setup(card);
    const sim::ChannelPlayback playback = sim::PlayChannel(card, 0);
    if (c.problem == nullptr) {
        EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    } else {
        ASSERT_EQ(playback.problems.size(), 1u) << sim::DescribePlayback(playback);
        EXPECT_NE(playback.problems[0].find(c.problem), std::string::npos) << playback.problems[0];
    }
    EXPECT_EQ(playback.patterns.size(), c.patterns);
    EXPECT_EQ(playback.passTicks, c.passTicks);
    if (c.played) {
        c.played(playback);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, NotedProblems,
    ::testing::Values(ProblemCase{"WellFormed", PutGoodPattern, nullptr, 1, 8},
                      ProblemCase{"LanesOfUnequalLength",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      card.Write(kOddCounts + 4, 2);  // ODD lane of pair 1 plays 3 samples
                                  },
                                  "pattern 0 entry 1: ODD lane plays 3 samples and EVEN lane 2", 1, 9},
                      ProblemCase{"EvenSlopeDiffers",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutWord(card, kEvenDeltas + 16, {0, 0, 0xC0000800, 0x00018000});
                                  },
                                  "entry 1: EVEN entry's slope differs", 1, 8,
                                  [](const sim::ChannelPlayback& p) {
                                      EXPECT_EQ(p.patterns.at(0).segments.at(1).slopeCodesPerTick, 0.0)
                                          << "the ODD entry's slope";
                                  }},
                      ProblemCase{"EvenMarkerDiffers",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutWord(card, kEvenDeltas, {0, 0, 0x40000801, 0x00008000});
                                  },
                                  "entry 0: EVEN entry's marker differs", 1, 8,
                                  [](const sim::ChannelPlayback& p) {
                                      EXPECT_FALSE(p.patterns.at(0).segments.at(0).marker) << "the ODD entry's marker";
                                  }},
                      ProblemCase{"LastBitMissing",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutPair(card, 0, 1, 1, {0, 0, 0x40000800, 0x00008000});
                                  },
                                  "entry 1: last bit clear", 1, 8},
                      ProblemCase{"LastBitEarly",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutWord(card, kOddDeltas, {0, 0, 0xC0000800, 0x00008000});
                                  },
                                  "entry 0: last bit set before", 1, 8},
                      ProblemCase{"FixedBitsMissing",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutWord(card, kOddDeltas, {0, 0, 0x00000800, 0x00008000});
                                  },
                                  "entry 0: w2 bits 30 and 11", 1, 8},
                      ProblemCase{"TimeFieldAboveAThousand",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutPair(card, 0, 0, 1, {0, 0, 0x40000800 | (1001u << 1), 0x00008000});
                                  },
                                  "entry 0: time field above 1000", 1, 8},
                      ProblemCase{"NoEntries",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutControl(card, 0, 0, {0x00000000, 0x80000001, 0x80008000, 1});
                                  },
                                  "pattern 0 has no entries", 1, 0},
                      ProblemCase{"PatternZeroNotEnabled",
                                  [](sim::Card& card) {
                                      PutGoodPattern(card);
                                      PutControl(card, 0, 0, {0x00020000, 0x80000001, 0x80008000, 0});
                                  },
                                  "pattern 0 is not enabled", 0, 0},
                      ProblemCase{"NotEnabledInTheChain",
                                  [](sim::Card& card) {
                                      PutChain(card, 2, true);
                                      PutControl(card, 0, 1, {0x00010000, 0x80000001, 0x80008000, 0});
                                  },
                                  "pattern 1 is not enabled", 1, 4},
                      ProblemCase{"Loop",
                                  [](sim::Card& card) {
                                      PutChain(card, 2, false);
                                      PutControl(card, 0, 1, {0x00010000, 0x00000001, 0x80008000, 1});  // next 0
                                  },
                                  "pattern 0 is reached twice", 2, 8},
                      ProblemCase{"HundredPatterns", [](sim::Card& card) { PutChain(card, 100, true); }, nullptr, 100,
                                  400},
                      ProblemCase{"MoreThanHundredPatterns", [](sim::Card& card) { PutChain(card, 101, false); },
                                  "past 100", 100, 400}),
    [](const ::testing::TestParamInfo<ProblemCase>& row) { return std::string(row.param.name); });

TEST(PlayerChannels, OnlyChannelsZeroAndOneExist) {
    sim::Card card("PXI0::10::INSTR");
    for (int channel : {-1, 2}) {
        const sim::ChannelPlayback playback = sim::PlayChannel(card, channel);
        EXPECT_TRUE(playback.patterns.empty());
        ASSERT_EQ(playback.problems.size(), 1u);
        EXPECT_NE(playback.problems[0].find("no channel"), std::string::npos);
    }
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// Pattern 0 (a flat pair, then a marked rise) twice, then pattern 2 (one
// falling pair from link-in 7) once.
class PlaybackText : public ::testing::Test {
protected:
    void SetUp() override {
        card.Write(kMemory[0].base, 0x8000);
        PutPair(card, 0, 0, 1, {0, 0, 0x40000800, 0x00008000});
        PutPair(card, 0, 1, 2, {0, 0, 0xC0000801, 0x00648000});           // +100, marker, 6 ticks
        PutControl(card, 0, 0, {0x00020000, 0x00400002, 0x80E88258, 1});  // repeat 2, next 2; end 33368
        PutPair(card, 0, 7, 0, {0, 0, 0xC0000800, 0xFF9C80E8});           // -100, 2 ticks
        PutControl(card, 0, 2, {0x00010007, 0x80000001, 0x80008084, 1});  // last; end 32900
        playback = sim::PlayChannel(card, 0);
        ASSERT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    }

    sim::Card card{"PXI0::10::INSTR"};
    sim::ChannelPlayback playback;
};

TEST_F(PlaybackText, CsvHasAHeaderAndOneRowPerPairThatReadsBackExactly) {
    const std::vector<std::string> lines = Split(sim::PlaybackCsv(playback), '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat");

    struct Row {
        int pattern, order, entry, startTick, ticks, marker, repeat;
    };
    const Row rows[] = {{0, 0, 0, 0, 4, 0, 2}, {0, 0, 1, 4, 6, 1, 2}, {2, 1, 7, 0, 2, 0, 1}};
    const sim::PlayedSegment* segments[] = {&playback.patterns[0].segments[0], &playback.patterns[0].segments[1],
                                            &playback.patterns[1].segments[0]};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const std::vector<std::string> f = Split(lines[i + 1], ',');
        ASSERT_EQ(f.size(), 10u);
        EXPECT_EQ(std::stoi(f[0]), rows[i].pattern);
        EXPECT_EQ(std::stoi(f[1]), rows[i].order);
        EXPECT_EQ(std::stoi(f[2]), rows[i].entry);
        EXPECT_EQ(std::stoi(f[3]), rows[i].startTick);
        EXPECT_EQ(std::stoi(f[4]), rows[i].ticks);
        EXPECT_EQ(std::stoi(f[8]), rows[i].marker);
        EXPECT_EQ(std::stoi(f[9]), rows[i].repeat);
        // Volts are written to read back as the very same doubles.
        EXPECT_EQ(std::strtod(f[5].c_str(), nullptr), segments[i]->startVolts);
        EXPECT_EQ(std::strtod(f[6].c_str(), nullptr), segments[i]->endVolts);
        EXPECT_EQ(std::strtod(f[7].c_str(), nullptr), segments[i]->slopeVoltsPerTick);
    }
    // Pattern 2 starts from pattern 0's next level, 33000.
    EXPECT_EQ(playback.patterns[1].segments[0].startCode, 33000.0);
}

TEST_F(PlaybackText, TableHasALinePerPatternPerPairAndPerProblem) {
    PutControl(card, 0, 2, {0x00010007, 0x00000001, 0x80008084, 1});  // no longer last: loops to 0
    playback = sim::PlayChannel(card, 0);
    ASSERT_EQ(playback.problems.size(), 1u);
    const std::vector<std::string> lines = Split(sim::DescribePlayback(playback), '\n');

    size_t patternLines = 0;
    std::vector<std::vector<std::string>> pairLines;
    size_t problemLines = 0;
    for (const std::string& line : lines) {
        patternLines += line.rfind("pattern ", 0) == 0 ? 1 : 0;
        problemLines += line == "problem: " + playback.problems[0] ? 1 : 0;
        std::stringstream words(line);
        std::vector<std::string> columns;
        for (std::string w; words >> w;) {
            columns.push_back(w);
        }
        if (columns.size() == 9 && columns[0] != "pattern") {
            pairLines.push_back(columns);
        }
    }
    EXPECT_EQ(patternLines, 2u);
    EXPECT_EQ(problemLines, 1u);
    ASSERT_EQ(pairLines.size(), 3u);
    // pattern, entry, start tick, end tick, ticks, start V, end V, slope, marker
    const std::vector<std::string> rising = {"0", "1", "4", "10", "6", "0", "0.24", "0.04", "1"};
    EXPECT_EQ(pairLines[1], rising);
    // A pair reaches its end level at the end of the tick its climb gets
    // there: the rise from tick 4 over its 6 ticks at 10, where the next
    // pair would start; the fall of pattern 2 from 33000 by 100 codes a tick
    // reaches its end level 32900 after its first tick and holds it on the
    // second.
    EXPECT_EQ(pairLines[0][3], pairLines[1][2]);
    EXPECT_EQ(pairLines[2][0], "2");
    EXPECT_EQ(pairLines[2][1], "7");
    EXPECT_EQ(pairLines[2][2], "0");
    EXPECT_EQ(pairLines[2][3], "1");
    EXPECT_EQ(pairLines[2][4], "2");
}

}  // namespace
