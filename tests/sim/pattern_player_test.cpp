// The pattern player against memory words written by hand: ticks, levels,
// slopes, start levels and volts of what the card plays.
#include "pattern_player.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "player_memory.h"

namespace {

using sim::testing::kMemory;
using sim::testing::PutControl;
using sim::testing::PutPair;
using sim::testing::PutWord;
using sim::testing::Words;

// Volts of a 10 V range code with the neutral analog stage, open circuit
// (the load a channel drives until told otherwise).
double Volts10(double code) { return (code - 32768.0) / 2500.0; }

class PlayerTest : public ::testing::Test {
protected:
    sim::ChannelPlayback Play(int channel = 0) const { return sim::PlayChannel(card, channel); }

    sim::Card card{"PXI0::10::INSTR"};
};

// In the words below, w2 0x40000800 is a plain entry (the two fixed bits),
// 0xC0000800 one of a pattern's last pair; w3 is slope integer : level code.

TEST_F(PlayerTest, TwoPairsWithARisingEdgeReloadTheLevelAtEachPairEnd) {
    card.Write(kMemory[0].base, 0x8000);
    PutPair(card, 0, 0, 3, {0, 0, 0x40000800, 0x00008000});  // flat at 32768, 4 + 4 samples
    PutPair(card, 0, 1, 1, {0, 0, 0xC0000800, 0x02718000});  // +625 codes per tick, 2 + 2 samples
    // Link-in 0, 2 entries; repeat 1, last; end 35268 (+1 V), next 32768; enabled.
    PutControl(card, 0, 0, {0x00020000, 0x80000001, 0x800089C4, 1});

    const sim::ChannelPlayback playback = Play();
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    ASSERT_EQ(playback.patterns.size(), 1u);
    const sim::PlayedPattern& pattern = playback.patterns[0];
    EXPECT_EQ(pattern.ticks, 12u);
    EXPECT_EQ(playback.passTicks, 12u);
    ASSERT_EQ(pattern.segments.size(), 2u);
    EXPECT_EQ(pattern.segments[1].startTick, 8u);
    EXPECT_EQ(pattern.segments[1].ticks, 4u);
    EXPECT_EQ(pattern.segments[1].slopeCodesPerTick, 625.0);

    const std::vector<double> expected = {32768, 32768, 32768, 32768, 32768, 32768,
                                          32768, 32768, 33393, 34018, 34643, 35268};
    EXPECT_EQ(sim::RenderTickCodes(playback, 0, false, 100), expected);
    const std::vector<double> volts = sim::RenderTicks(playback, 0, false, 100);
    ASSERT_EQ(volts.size(), expected.size());
    for (size_t t = 0; t < volts.size(); ++t) {
        EXPECT_NEAR(volts[t], Volts10(expected[t]), 1e-12) << "tick " << t;
    }
    EXPECT_EQ(sim::RenderTickCodes(playback, 0, false, 5).size(), 5u) << "the cap limits the ticks rendered";
    EXPECT_EQ(playback.holdCode, 32768.0);
}

TEST_F(PlayerTest, AnOddDeltaBorrowsTheNextDeltasFirstTick) {
    // Deltas of 3 and 5 ticks: pair 0 is the flat delta plus the first tick
    // of the rise, whose level its EVEN entry carries; pair 1 is the rest.
    card.Write(kMemory[0].base, 0x8000);
    PutPair(card, 0, 0, 1, 1, {0, 0, 0x40000800, 0x00008000}, {0, 0, 0x40000800, 0x00008064});
    PutPair(card, 0, 1, 1, {0, 0, 0xC0000800, 0x00648000});           // +100 per tick
    PutControl(card, 0, 0, {0x00020000, 0x80000001, 0x800081F4, 1});  // end 33268

    const sim::ChannelPlayback playback = Play();
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    const std::vector<double> expected = {32768, 32768, 32768, 32868, 32968, 33068, 33168, 33268};
    EXPECT_EQ(sim::RenderTickCodes(playback, 0, false, 100), expected);
    ASSERT_EQ(playback.patterns.size(), 1u);
    const sim::PlayedSegment& borrowing = playback.patterns[0].segments[0];
    EXPECT_EQ(borrowing.oddLevelCode, 0x8000);
    EXPECT_EQ(borrowing.evenLevelCode, 0x8064);
    EXPECT_EQ(borrowing.endCode, 32868.0);
}

TEST_F(PlayerTest, LastPairEndsOnTheEndLevelAndRepeatsStartFromItsLevelField) {
    // 4 flat ticks, then a fall of 200 codes per tick for 3 ticks: 7 ticks of
    // points, so the last pair has an extra tick holding the end level.
    card.Write(kMemory[0].base, 0x8000);
    PutPair(card, 0, 0, 1, {0, 0, 0x40000800, 0x00008000});
    PutPair(card, 0, 1, 1, {0, 0, 0xC0000800, 0xFF388000});  // -200 per tick, level fields 32768
    // Repeat 2, last; end 32168, next 32768.
    PutControl(card, 0, 0, {0x00020000, 0x80000002, 0x80007DA8, 1});

    const sim::ChannelPlayback playback = Play();
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    ASSERT_EQ(playback.patterns.size(), 1u);
    const sim::PlayedPattern& pattern = playback.patterns[0];
    EXPECT_EQ(pattern.ticks, 8u);
    EXPECT_EQ(playback.passTicks, 16u);
    EXPECT_EQ(pattern.repeatStartCode, 32768.0);
    const std::vector<double> expected = {32768, 32768, 32768, 32768, 32568, 32368, 32168, 32168};
    EXPECT_EQ(sim::RenderTickCodes(playback, 0, false, 100), expected);
    EXPECT_EQ(sim::RenderTickCodes(playback, 0, true, 100), expected);
    EXPECT_NEAR(pattern.segments[1].slopeVoltsPerTick, -200.0 / 2500.0, 1e-15);
    EXPECT_NEAR(pattern.segments[1].endVolts, Volts10(32168), 1e-12);
}

struct SlopeCase {
    const char* name;
    Words words;
    double value;
};

class SlopeField : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeField, DecodesIntegerAndFractionBits) {
    const SlopeCase& c = GetParam();
    EXPECT_EQ(sim::DecodeSlopeField({c.words.w0, c.words.w1, c.words.w2, c.words.w3}), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SlopeField,
    ::testing::Values(
        // The level, last, fixed, S and marker bits around the field are not part of it.
        SlopeCase{"ZeroAmongOtherFields", {0, 0, 0xC00008FF, 0x0000FFFF}, 0.0},
        SlopeCase{"PlusOne", {0, 0, 0x40000800, 0x00018000}, 1.0},
        SlopeCase{"MinusHalf", {0, 0, 0x48000800, 0xFFFF8000}, -0.5},
        SlopeCase{"MinusThree", {0, 0, 0xC0000801, 0xFFFD1234}, -3.0},
        SlopeCase{"MostNegative", {0, 0, 0, 0x80000000}, -32768.0},
        SlopeCase{"FractionBit16", {0, 0, 0x00001000, 0}, std::ldexp(1.0, -16)},
        SlopeCase{"FractionBit17", {0, 0x80000000, 0, 0}, std::ldexp(1.0, -17)},
        SlopeCase{"FractionBit80", {1, 0, 0, 0}, std::ldexp(1.0, -80)},
        SlopeCase{"MinusFractionBit80", {0xFFFFFFFF, 0xFFFFFFFF, 0x0FFFF000, 0xFFFF0000}, -std::ldexp(1.0, -80)},
        SlopeCase{"BorrowAcrossTheLowWords", {0, 0, 0x0FFFF000, 0xFFFF0000}, -std::ldexp(1.0, -16)},
        SlopeCase{"OneAndAHalfAndFractionBit48", {0, 1, 0x08000000, 0x00010000}, 1.5 + std::ldexp(1.0, -48)}),
    [](const ::testing::TestParamInfo<SlopeCase>& row) { return std::string(row.param.name); });

struct TimeBaseCase {
    const char* name;
    bool timeBaseBit;
    uint32_t slopeWord3;  // slope integer : level 32768
    uint32_t slopeWord2;  // fraction bits 1..16 with the fixed bits
    double codesPerTick;
};

class TimeBase : public PlayerTest, public ::testing::WithParamInterface<TimeBaseCase> {};

// The bit changes the slope's unit, never the tick: eight ticks stay eight.
TEST_P(TimeBase, SlopeIsPerTickOrPerTenNanoseconds) {
    const TimeBaseCase& c = GetParam();
    card.Write(kMemory[0].timeBase, c.timeBaseBit ? 0x4 : 0x0);
    card.Write(kMemory[0].base, 0x8000);
    PutPair(card, 0, 0, 3, {0, 0, c.slopeWord2 | 0xC0000800, c.slopeWord3});
    const uint32_t end = static_cast<uint32_t>(32768 + 8 * c.codesPerTick);
    PutControl(card, 0, 0, {0x00010000, 0x80000001, 0x80000000 | end, 1});

    const sim::ChannelPlayback playback = Play();
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    EXPECT_EQ(playback.timeBase10ns, c.timeBaseBit);
    const std::vector<double> codes = sim::RenderTickCodes(playback, 0, false, 100);
    ASSERT_EQ(codes.size(), 8u);
    for (size_t t = 0; t < 7; ++t) {
        EXPECT_EQ(codes[t], 32768 + static_cast<double>(t + 1) * c.codesPerTick) << "tick " << t;
    }
    EXPECT_EQ(codes[7], end);
}

INSTANTIATE_TEST_SUITE_P(Rows, TimeBase,
                         ::testing::Values(TimeBaseCase{"FourPerTick", false, 0x00048000, 0, 4.0},
                                           TimeBaseCase{"FourPerTenNs", true, 0x00048000, 0, 1.0},
                                           TimeBaseCase{"MinusTwoPerTenNs", true, 0xFFFE8000, 0, -0.5},
                                           TimeBaseCase{"MinusHalfPerTick", false, 0xFFFF8000, 0x08000000, -0.5}),
                         [](const ::testing::TestParamInfo<TimeBaseCase>& row) { return std::string(row.param.name); });

// Pattern 0 (control 0, pairs 0-1) plays twice, then pattern 1 (control 3,
// pairs 5-6) three times. Every start level comes from a different word, so
// a player that takes one from the wrong place shows it.
class LinkedPatterns : public PlayerTest {
protected:
    void SetUp() override {
        card.Write(kMemory[0].base, 0x8000);                                  // 32768
        PutPair(card, 0, 0, 1, {0, 0, 0x40000800, 0x000080E8});               // flat, ends at 33000
        PutPair(card, 0, 1, 1, {0, 0, 0xC0000800, 0x006480E8});               // +100, starts over at 33000
        PutControl(card, 0, 0, {0x00020000, 0x00600002, 0x84D08278, 1});      // repeat 2, next 3; end 33400, next 34000
        for (uint32_t unused = 2; unused <= 4; ++unused) {                    // between the two patterns
            PutPair(card, 0, unused, 5, {0x1, 0x2, 0x40000800, 0x00071234});  // must never be played
        }
        PutPair(card, 0, 5, 1, {0, 0, 0x40000800, 0x00008598});           // flat, ends at 34200
        PutPair(card, 0, 6, 1, {0, 0, 0xC0000800, 0xFFCE8534});           // -50, starts over at 34100
        PutControl(card, 0, 3, {0x00020005, 0x80000003, 0x80E884D0, 1});  // repeat 3, last; end 34000, next 33000
    }
};

TEST_F(LinkedPatterns, EachPlayStartsFromTheLevelTheCardLoadsForIt) {
    const sim::ChannelPlayback playback = Play();
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    ASSERT_EQ(playback.patterns.size(), 2u);
    EXPECT_EQ(playback.patterns[0].index, 0);
    EXPECT_EQ(playback.patterns[1].index, 3);
    EXPECT_EQ(playback.patterns[1].segments[0].entry, 5);
    EXPECT_EQ(playback.patterns[1].segments[1].entry, 6);
    EXPECT_EQ(playback.patterns[1].firstTickInPass, 16u);
    EXPECT_EQ(playback.passTicks, 8u * 2 + 8u * 3);
    EXPECT_EQ(playback.holdCode, 33000.0);

    struct PlayCase {
        size_t order;
        bool repeat;
        std::vector<double> codes;
    };
    const PlayCase plays[] = {
        {0, false, {32768, 32768, 32768, 33000, 33100, 33200, 33300, 33400}},  // from the base level
        {0, true, {33000, 33000, 33000, 33000, 33100, 33200, 33300, 33400}},   // from pair 1's level field
        {1, false, {34000, 34000, 34000, 34200, 34150, 34100, 34050, 34000}},  // from pattern 0's next level
        {1, true, {34100, 34100, 34100, 34200, 34150, 34100, 34050, 34000}},   // from pair 6's level field
    };
    for (const PlayCase& play : plays) {
        SCOPED_TRACE(::testing::Message() << "pattern " << play.order << (play.repeat ? " repeat" : " first play"));
        EXPECT_EQ(sim::RenderTickCodes(playback, play.order, play.repeat, 100), play.codes);
        // Looking a tick up on its own agrees with rendering them all.
        const sim::PlayedPattern& pattern = playback.patterns[play.order];
        const std::vector<double> volts = sim::RenderTicks(playback, play.order, play.repeat, 100);
        const double startVolts = play.repeat ? pattern.repeatStartVolts : pattern.startVolts;
        ASSERT_EQ(volts.size(), play.codes.size());
        for (size_t t = 0; t < volts.size(); ++t) {
            EXPECT_DOUBLE_EQ(sim::LevelAtTick(pattern, startVolts, t), volts[t]) << "tick " << t;
            EXPECT_NEAR(volts[t], Volts10(play.codes[t]), 1e-12) << "tick " << t;
        }
        EXPECT_TRUE(std::isnan(sim::LevelAtTick(pattern, startVolts, pattern.ticks)));
    }
    EXPECT_TRUE(sim::RenderTicks(playback, 2, false, 100).empty());
}

TEST_F(LinkedPatterns, ASkippedPatternPlaysNothingButHandsOnItsNextLevel) {
    PutControl(card, 0, 0, {0x00020000, 0x00600000, 0x84D08278, 1});  // repeat 0
    const sim::ChannelPlayback playback = Play();
    ASSERT_EQ(playback.patterns.size(), 2u);
    EXPECT_EQ(playback.passTicks, 8u * 3);
    EXPECT_EQ(playback.patterns[1].firstTickInPass, 0u);
    EXPECT_EQ(playback.patterns[1].startCode, 34000.0);
}

TEST_F(PlayerTest, FullCountsPlay2To32SamplesWithoutRendering) {
    card.Write(kMemory[0].base, 0x8000);
    // 2^-24 codes per tick: 256 codes after 2^32 ticks.
    PutPair(card, 0, 0, 0xFFFFFFFF, {0, 0x01000000, 0xC0000800, 0x00008000});
    PutControl(card, 0, 0, {0x00010000, 0x80000001, 0x80008400, 1});  // end 33792

    const sim::ChannelPlayback playback = Play();
    ASSERT_EQ(playback.patterns.size(), 1u);
    const sim::PlayedPattern& pattern = playback.patterns[0];
    const uint64_t twoTo32 = uint64_t{1} << 32;
    EXPECT_EQ(pattern.ticks, 2 * twoTo32);
    EXPECT_EQ(playback.passTicks, 2 * twoTo32);
    EXPECT_EQ(sim::CodeAtTick(pattern, 32768, 0), 32768 + std::ldexp(1.0, -24));
    EXPECT_EQ(sim::CodeAtTick(pattern, 32768, twoTo32 - 1), 32768 + 256.0);
    EXPECT_EQ(sim::CodeAtTick(pattern, 32768, 2 * twoTo32 - 1), 33792.0);
    EXPECT_TRUE(std::isnan(sim::CodeAtTick(pattern, 32768, 2 * twoTo32)));
    EXPECT_NEAR(sim::LevelAtTick(pattern, Volts10(32768), twoTo32 - 1), Volts10(32768 + 256.0), 1e-12);
}

// Channel 1 in the 40 V range through an analog stage into 50 ohm: the
// volts are the stage's and the divider's, and the range picks the stage.
TEST_F(PlayerTest, FortyVoltRangeGoesThroughTheChannelsStageAndLoad) {
    ASSERT_TRUE(card.SetAnalogStage(1, true, 1.02, -0.01));
    ASSERT_TRUE(card.SetAnalogStage(1, false, 2.0, 0.5));  // the other range's stage
    ASSERT_TRUE(card.SetAnalogStage(0, true, 3.0, 1.0));   // the other channel's stage
    ASSERT_TRUE(card.SetLoad(1, 50.0));
    const auto& m = kMemory[1];
    card.Write(m.range, 0x40);
    card.Write(m.base, 0x8000);
    card.Write(m.zero, 32768 - 630);  // -1 V
    card.Write(m.sequenceCount, 7);
    card.Write(m.mode, 0x6);
    PutWord(card, m.ramp, {0, 0, 0x08000032, 0xFFFF0000});            // step -0.5, S 25
    card.Write(m.ramp + 16, 0x80000064);                              // count 100
    PutPair(card, 1, 0, 4, {0, 0, 0xC0000800, 0x003F8000});           // +63 codes (0.1 V) per tick, 10 ticks
    PutControl(card, 1, 0, {0x00010000, 0x80000001, 0x80008276, 1});  // end 33398 (+1 V)

    sim::ChannelPlayback playback = Play(1);
    EXPECT_TRUE(playback.problems.empty()) << sim::DescribePlayback(playback);
    EXPECT_TRUE(playback.range40);
    const auto atLoad = [](double rangeVolts) { return (rangeVolts + 0.01) / 1.02 * 0.5; };
    ASSERT_EQ(playback.patterns.size(), 1u);
    const sim::PlayedPattern& pattern = playback.patterns[0];
    EXPECT_NEAR(pattern.startVolts, atLoad(0.0), 1e-12);
    EXPECT_NEAR(pattern.segments[0].endVolts, atLoad(1.0), 1e-12);
    EXPECT_NEAR(pattern.segments[0].slopeVoltsPerTick, 0.1 / 1.02 * 0.5, 1e-12);
    EXPECT_NEAR(sim::LevelAtTick(pattern, pattern.startVolts, 4), atLoad(0.5), 1e-12);
    EXPECT_NEAR(playback.baseVolts, atLoad(0.0), 1e-12);
    EXPECT_NEAR(playback.zeroVolts, atLoad(-1.0), 1e-12);
    EXPECT_EQ(playback.zeroCode, 32768 - 630);
    EXPECT_EQ(playback.rampStepCodes, -0.5);
    EXPECT_NEAR(playback.rampStepVolts, -0.5 / 630.0 / 1.02 * 0.5, 1e-15);
    EXPECT_EQ(playback.rampCount, 100u);
    EXPECT_TRUE(playback.rampCountFlag);
    EXPECT_EQ(playback.rampTimeField, 25u);
    EXPECT_EQ(playback.sequenceCount, 7u);
    EXPECT_EQ(playback.operationMode, 2u);
    EXPECT_TRUE(playback.arbitraryMode);

    // The same codes in the 10 V range go through that range's stage.
    card.Write(m.range, 0x0);
    playback = Play(1);
    EXPECT_FALSE(playback.range40);
    EXPECT_NEAR(playback.patterns.at(0).segments.at(0).endVolts, (630.0 / 2500.0 - 0.5) / 2.0 * 0.5, 1e-12);
    // Channel 0's memories are untouched by channel 1's.
    EXPECT_TRUE(Play(0).patterns.empty());
}

TEST(CardAnalogSetup, RefusesStagesAndLoadsThatCannotConvert) {
    sim::Card card("PXI0::10::INSTR");
    EXPECT_FALSE(card.SetAnalogStage(0, false, 0.0, 0.0));
    EXPECT_FALSE(card.SetAnalogStage(0, false, NAN, 0.0));
    EXPECT_FALSE(card.SetAnalogStage(0, false, 1.0, INFINITY));
    EXPECT_FALSE(card.SetAnalogStage(2, false, 1.0, 0.0));
    EXPECT_FALSE(card.SetLoad(0, 0.0));
    EXPECT_FALSE(card.SetLoad(0, -50.0));
    EXPECT_FALSE(card.SetLoad(0, -INFINITY));
    EXPECT_FALSE(card.SetLoad(0, NAN));
    EXPECT_FALSE(card.SetLoad(-1, 50.0));
    EXPECT_EQ(card.Stage(0, false).k, 1.0);
    EXPECT_EQ(card.Stage(0, false).b, 0.0);
    EXPECT_EQ(card.Load(0), INFINITY) << "an open circuit until told otherwise";
    EXPECT_EQ(card.Load(1), INFINITY);
}

// Every level and slope the player reports is across the load, behind the
// card's 50 ohm source: open circuit x R / (R + 50).
TEST_F(PlayerTest, LevelsAndSlopesAreVoltsAcrossTheLoad) {
    card.Write(kMemory[0].base, 32768 + 2500);                        // +1 V open circuit
    card.Write(kMemory[0].zero, 32768 - 2500);                        // -1 V
    PutPair(card, 0, 0, 1, {0, 0, 0xC0000800, 0x00FA8000});           // +250 codes (0.1 V) per tick
    PutControl(card, 0, 0, {0x00010000, 0x80000001, 0x8000C350, 1});  // end 50000 (+6.8928 V)
    struct Load {
        double ohms;
        double factor;
    };
    const Load loads[] = {{INFINITY, 1.0}, {50.0, 0.5}, {1000.0, 1000.0 / 1050.0}};
    for (const Load& load : loads) {
        ASSERT_TRUE(card.SetLoad(0, load.ohms));
        const sim::ChannelPlayback playback = Play();
        ASSERT_EQ(playback.patterns.size(), 1u);
        const sim::PlayedSegment& rise = playback.patterns[0].segments.at(0);
        EXPECT_NEAR(playback.baseVolts, 1.0 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(playback.zeroVolts, -1.0 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(rise.startVolts, 1.0 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(rise.slopeVoltsPerTick, 0.1 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(rise.endVolts, (50000.0 - 32768.0) / 2500.0 * load.factor, 1e-12) << load.ohms;
        EXPECT_NEAR(sim::LevelAtTick(playback.patterns[0], rise.startVolts, 1), 1.2 * load.factor, 1e-12)
            << load.ohms;
        // The codes are the card's whatever it drives.
        EXPECT_EQ(rise.endCode, 50000.0);
    }
    // The other channel still drives an open circuit.
    EXPECT_EQ(card.Load(1), INFINITY);
}

}  // namespace
