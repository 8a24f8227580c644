// Caller waveforms: validation, the store of handles, and sequences built
// from stored waveforms.
#include "waveform/arb_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::FlatWaveform;
using testing::kNs;
using testing::NewChannel;
using testing::Pt;
using testing::SetReal;
using testing::Waveform;

// At this load the cases treat levels as open-circuit voltages. At 50.0 they double them, so 8.1 V
// checks as 16.2 V and -20.5 V as -41 V.
constexpr double kOpen = 1000000.0;  // the factory load impedance
// It shows that a non-finite level, time or impedance is refused with VORPEL_ERROR_INVALID_VALUE.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The waveform is taken by value and only PointCount is changed, so a case can claim a count that
// differs from the points it gives, including a negative or huge one.
ArbLineWaveform WithCount(ArbLineWaveform waveform, int count) {
    waveform.PointCount = count;
    return waveform;
}

// The cases fix the order of the checks: markers before the impedance, the impedance before point
// 0's time, and point 0's time before the point count. Deltas sit on a 10 ns grid from 20 ns up to
// 67108863 steps. The limits are probed on both sides: 15.99 V in 20 ns passes and 16.1 V fails,
// and a 21 V swing passes over 110 ns but fails within 100 ns. With increments, 30 V plus 15 V
// reaches 45 V and fails, while 30 V less 15 V passes.
TEST(ValidateArbLineWaveform, Table) {
    struct Case {
        const char* name;
        ArbLineWaveform waveform;
        double impedance;
        ViStatus status;
    };
    const Case cases[] = {
        {"20 ns delta", Waveform({{0, 0}, {20 * kNs, 1}}), kOpen, VI_SUCCESS},
        {"10 ns delta is too short", Waveform({{0, 0}, {10 * kNs, 0}}), kOpen, VORPEL_ERROR_TRANSITION_TIME},
        {"25 ns is off the 10 ns grid", Waveform({{0, 0}, {25 * kNs, 0}}), kOpen, VORPEL_ERROR_TIME_RESOLUTION},
        {"longest delta", Waveform({{0, 0}, {0.67108863, 0}}), kOpen, VI_SUCCESS},
        {"delta one step too long", Waveform({{0, 0}, {0.67108864, 0}}), kOpen, VORPEL_ERROR_TRANSITION_TIME},
        {"16.1 V in 20 ns is too steep", Waveform({{0, 0}, {20 * kNs, 16.1}, {200 * kNs, 16.1}}), kOpen,
         VORPEL_ERROR_TRANSITION_TIME},
        {"15.99 V in 20 ns", Waveform({{0, 0}, {20 * kNs, 15.99}, {200 * kNs, 15.99}}), kOpen, VI_SUCCESS},
        {"8.1 V in 20 ns into 50 ohm is 16.2 V open", Waveform({{0, 0}, {20 * kNs, 8.1}, {200 * kNs, 8.1}}), 50.0,
         VORPEL_ERROR_TRANSITION_TIME},
        {"zero impedance", Waveform({{0, 0}, {20 * kNs, 0}}), 0.0, VORPEL_ERROR_RESISTANCE_RANGE},
        {"impedance above 1 Mohm", Waveform({{0, 0}, {20 * kNs, 0}}), 1000000.002, VORPEL_ERROR_RESISTANCE_RANGE},
        {"impedance check comes first", Waveform({{1 * kNs, 0}, {20 * kNs, 0}}), -1.0, VORPEL_ERROR_RESISTANCE_RANGE},
        {"point 0 not at time 0", Waveform({{10 * kNs, 0}, {30 * kNs, 0}}), kOpen, VORPEL_ERROR_TIME_RELATION},
        {"point 0 is checked before the count", WithCount(Waveform({{10 * kNs, 0}}), 5000), kOpen,
         VORPEL_ERROR_TIME_RELATION},
        {"one point", Waveform({{0, 0}}), kOpen, VORPEL_ERROR_TOO_MANY_POINTS},
        {"1025 points", WithCount(FlatWaveform(1024), 1025), kOpen, VORPEL_ERROR_TOO_MANY_POINTS},
        {"negative count", WithCount(FlatWaveform(2), -3), kOpen, VORPEL_ERROR_TOO_MANY_POINTS},
        {"huge count", WithCount(FlatWaveform(2), 0x7FFFFFFF), kOpen, VORPEL_ERROR_TOO_MANY_POINTS},
        {"1024 points", FlatWaveform(1024), kOpen, VI_SUCCESS},
        {"time going back", Waveform({{0, 0}, {40 * kNs, 0}, {20 * kNs, 0}}), kOpen, VORPEL_ERROR_TIME_RELATION},
        {"level beyond 40 V", Waveform({{0, 0}, {20 * kNs, 0}, {2000 * kNs, 40.1}}), kOpen, VORPEL_ERROR_VOLTAGE_RANGE},
        {"level beyond -40 V at the load factor", Waveform({{0, -20.5}, {20 * kNs, -20.5}}), 50.0,
         VORPEL_ERROR_VOLTAGE_RANGE},
        {"21 V swing within 100 ns", Waveform({{0, 0}, {50 * kNs, 21}, {100 * kNs, 21}}), kOpen,
         VORPEL_ERROR_SHORT_PERIOD_VOLTAGE},
        {"21 V swing over 110 ns", Waveform({{0, 0}, {50 * kNs, 21}, {110 * kNs, 21}}), kOpen, VI_SUCCESS},
        {"NaN level", Waveform({{0, 0}, {20 * kNs, kNaN}}), kOpen, VORPEL_ERROR_INVALID_VALUE},
        {"infinite time", Waveform({{0, 0}, {std::numeric_limits<double>::infinity(), 0}}), kOpen,
         VORPEL_ERROR_INVALID_VALUE},
        {"NaN impedance", Waveform({{0, 0}, {20 * kNs, 0}}), kNaN, VORPEL_ERROR_INVALID_VALUE},
        {"NaN beyond the point count is not read", WithCount(Waveform({{0, 0}, {20 * kNs, 0}, {kNaN, kNaN}}), 2), kOpen,
         VI_SUCCESS},
        // A marker is one bit of the card's words; the first also lands in
        // the relay word as it is.
        {"markers 0 and 1", Waveform({{0, 0, 0}, {20 * kNs, 0, 1}}), kOpen, VI_SUCCESS},
        {"marker 2", Waveform({{0, 0, 1}, {20 * kNs, 0, 2}}), kOpen, VORPEL_ERROR_INVALID_VALUE},
        {"marker 0x102 on point 0", Waveform({{0, 0, 0x102}, {20 * kNs, 0}}), kOpen, VORPEL_ERROR_INVALID_VALUE},
        {"marker 0xFFFF on a middle point", Waveform({{0, 0}, {20 * kNs, 0, 0xFFFF}, {40 * kNs, 0}}), kOpen,
         VORPEL_ERROR_INVALID_VALUE},
        {"a marker is checked before the impedance", Waveform({{0, 0, 3}, {20 * kNs, 0}}), 0.0,
         VORPEL_ERROR_INVALID_VALUE},
        {"a marker beyond the point count is not read",
         WithCount(Waveform({{0, 0}, {20 * kNs, 0}, {40 * kNs, 0, 0x102}}), 2), kOpen, VI_SUCCESS},
        // Durations and increments are checked on what the card will play.
        {"durations of 20 ns", Waveform({{0, 0}, {20 * kNs, 0}, {20 * kNs, 0}}, 0, 1), kOpen, VI_SUCCESS},
        {"a 10 ns duration", Waveform({{0, 0}, {20 * kNs, 0}, {10 * kNs, 0}}, 0, 1), kOpen,
         VORPEL_ERROR_TRANSITION_TIME},
        {"a negative duration", Waveform({{0, 0}, {20 * kNs, 0}, {-20 * kNs, 0}}, 0, 1), kOpen,
         VORPEL_ERROR_TIME_RELATION},
        {"increments reaching 45 V", Waveform({{0, 30}, {2000 * kNs, 15}}, 1, 0), kOpen, VORPEL_ERROR_VOLTAGE_RANGE},
        {"increments staying within 40 V", Waveform({{0, 30}, {2000 * kNs, -15}}, 1, 0), kOpen, VI_SUCCESS},
    };
    // Only PointCount points are read, so a NaN or a bad marker past the count passes.
    for (const Case& c : cases) {
        EXPECT_EQ(ValidateArbLineWaveform(c.waveform, c.impedance), c.status) << c.name;
    }
}

class ArbLineStoreTest : public ::testing::Test {
protected:
    // Each test gets a fresh channel, and store is declared after channel so that it binds to that
    // channel's store.
    std::unique_ptr<ChannelContext> channel = NewChannel();
    ArbLineStore& store = channel->arbLineStore;

    // handle starts at -77, so a test can tell whether a refused store wrote to it.
    int32_t Store(const ArbLineWaveform& waveform, ViStatus expected = VI_SUCCESS) {
        int32_t handle = -77;
        EXPECT_EQ(StoreArbLineWaveform(store, waveform, kOpen, handle), expected);
        return handle;
    }
};

// A store takes the lowest free slot: handles 0 to 5 come in turn, and the freed 3 is reused
// before 6 is given out.
TEST_F(ArbLineStoreTest, NewChannelStoresAtOnceAndHandlesAreReused) {
    for (int32_t expected = 0; expected < 6; ++expected) {
        EXPECT_EQ(Store(FlatWaveform(2, expected)), expected);
    }
    const int32_t three = 3;
    ASSERT_EQ(RemoveArbLineWaveforms(store, &three, 1), VI_SUCCESS);
    EXPECT_EQ(Store(FlatWaveform(3, 9.0)), 3);
    // The reused slot holds the new waveform's 3 points at 9 V.
    EXPECT_EQ(store[3].waveform.PointCount, 3);
    EXPECT_EQ(store[3].waveform.Points[0].Level, 9.0);
    EXPECT_EQ(Store(FlatWaveform(2)), 6);
}

TEST_F(ArbLineStoreTest, FullStoreRefusesAndLeavesTheHandleAlone) {
    for (int32_t i = 0; i < kArbLineStoreSize; ++i) {
        ASSERT_EQ(Store(FlatWaveform(2)), i);
    }
    // Slots 0 to kArbLineStoreSize - 1 are all taken, so the next store fails and -77 stays.
    EXPECT_EQ(Store(FlatWaveform(2), VORPEL_ERROR_VISA_ALLOC), -77);
}

TEST_F(ArbLineStoreTest, RefusedWaveformChangesNothing) {
    ASSERT_EQ(Store(FlatWaveform(2)), 0);
    // A waveform refused by validation takes no slot, so the next store gets 1.
    EXPECT_EQ(Store(Waveform({{0, 0}, {10 * kNs, 0}}), VORPEL_ERROR_TRANSITION_TIME), -77);
    EXPECT_EQ(store[1].handle, kFreeSlot);
    EXPECT_EQ(Store(FlatWaveform(2)), 1);
}

TEST_F(ArbLineStoreTest, RemoveRefusesOutOfRangeHandlesWithoutFreeingAny) {
    ASSERT_EQ(Store(FlatWaveform(2)), 0);
    ASSERT_EQ(Store(FlatWaveform(2)), 1);
    const int32_t mixed[] = {0, 100};
    // Every handle is checked before any is freed, so {0, 100} is refused and slot 0 stays held;
    // the negative-handle and negative-count calls behave the same way.
    EXPECT_EQ(RemoveArbLineWaveforms(store, mixed, 2), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    const int32_t negative[] = {1, -1};
    EXPECT_EQ(RemoveArbLineWaveforms(store, negative, 2), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(RemoveArbLineWaveforms(store, mixed, -1), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    // A null array is refused with a count of 1 but accepted with a count of 0.
    EXPECT_EQ(RemoveArbLineWaveforms(store, nullptr, 1), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(store[0].handle, 0);
    EXPECT_EQ(store[1].handle, 1);
    // Freeing a slot twice, or nothing at all, is fine.
    const int32_t twice[] = {1, 1};
    EXPECT_EQ(RemoveArbLineWaveforms(store, twice, 2), VI_SUCCESS);
    EXPECT_EQ(store[1].handle, kFreeSlot);
    EXPECT_EQ(RemoveArbLineWaveforms(store, nullptr, 0), VI_SUCCESS);
}

class ArbLineSequenceTest : public ArbLineStoreTest {
protected:
    ViStatus Build(const std::vector<int32_t>& handles, const std::vector<int32_t>& repeats) {
        return BuildArbLineSequence(*channel, handles.data(), repeats.data(), static_cast<int32_t>(handles.size()));
    }
    // Sums the two lanes' ticks for one delta. The tests show 20 ns as 8 ticks and 40 ns as 16,
    // which is 4 ticks per 10 ns.
    uint32_t Ticks(int pattern, int delta) const {
        const WaveformPattern& p = channel->patterns[static_cast<size_t>(pattern)];
        return p.OddLaneTicks[static_cast<size_t>(delta)] + p.EvenLaneTicks[static_cast<size_t>(delta)];
    }
};

TEST_F(ArbLineSequenceTest, EntriesBecomePatternsWithRepeatsAndRunningDeltaTotals) {
    // a has three points and two deltas, and b has two points and one delta, so the running totals
    // over a, b, a are 2, 3 and 5.
    const int32_t a = Store(Waveform({{0, 2}, {20 * kNs, 3}, {60 * kNs, 3}}));
    const int32_t b = Store(Waveform({{0, 3}, {100 * kNs, 1}}));
    ASSERT_EQ(Build({a, b, a}, {5, 1, 2}), VI_SUCCESS);
    EXPECT_EQ(channel->PatternCount, 3);
    EXPECT_EQ(channel->OutputRangeVolts, 10.0);
    const int32_t deltaCounts[] = {2, 1, 2};
    const int32_t deltaTotals[] = {2, 3, 5};
    const int32_t repeats[] = {5, 1, 2};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(channel->patterns[k].DeltaCount, deltaCounts[k]) << "pattern " << k;
        EXPECT_EQ(channel->patterns[k].DeltaTotal, deltaTotals[k]) << "pattern " << k;
        EXPECT_EQ(channel->patterns[k].RepeatCount, repeats[k]) << "pattern " << k;
    }
    EXPECT_EQ(channel->patterns[0].InitialLevel, 2.0);
    EXPECT_EQ(Ticks(0, 1), 16u);
    // b falls from 3 V to 1 V over 100 ns, which is 40 ticks, so its slope is -2 / 40 = -0.05 V
    // per tick.
    EXPECT_NEAR(channel->patterns[1].DeltaSlope[0], -2.0 / 40, 1e-15);
}

TEST_F(ArbLineSequenceTest, LevelAndTimeModesAreHonoured) {
    // Increments of +6 V twice from 1 V: the range follows the running sum of
    // the increments (12 V open circuit), not the stored numbers.
    const int32_t levels = Store(Waveform({{0, 1}, {1000 * kNs, 6}, {2000 * kNs, 6}}, 1, 0));
    // Durations of 20 ns and 40 ns.
    const int32_t times = Store(Waveform({{0, 0}, {20 * kNs, 1}, {40 * kNs, 1}}, 0, 1));
    // Each build replaces the channel's patterns, so pattern 0 holds times here and levels after
    // the next build.
    ASSERT_EQ(Build({times}, {1}), VI_SUCCESS);
    EXPECT_EQ(Ticks(0, 0), 8u);
    EXPECT_EQ(Ticks(0, 1), 16u);
    EXPECT_EQ(channel->patterns[0].DeltaSlope[1], 0.0);
    EXPECT_EQ(channel->OutputRangeVolts, 10.0);

    ASSERT_EQ(Build({levels}, {1}), VI_SUCCESS);
    // Starting at 1 V, the increments play 7 V and then 13 V; 13 V is above 10 V, so the 40 V
    // range is chosen.
    EXPECT_EQ(channel->OutputRangeVolts, 40.0);
    // A 1000 ns delta is 400 ticks, so a 6 V step climbs 6 / 400 V per tick.
    EXPECT_NEAR(channel->patterns[0].DeltaSlope[1], 6.0 / 400, 1e-15);
    EXPECT_EQ(channel->patterns[0].InitialLevel, 1.0);
}

TEST_F(ArbLineSequenceTest, RangeFollowsThePlayedLevelInBothLevelModes) {
    // Point 0 is an absolute level in both modes, and increments climb from
    // it: a level the card plays above 10 V needs the 40 V range.
    const struct {
        const char* name;
        ArbLineWaveform waveform;
        double range;
    } cases[] = {
        {"10.5 V, absolute", Waveform({{0, 10.5}, {20 * kNs, 0}, {2000 * kNs, 0}}), 40.0},
        {"10.5 V held, increments", Waveform({{0, 10.5}, {2000 * kNs, 0}}, 1), 40.0},
        {"8 V + 3 V, increments", Waveform({{0, 8}, {100 * kNs, 3}, {200 * kNs, -3}}, 1), 40.0},
        {"-8 V - 3 V, increments", Waveform({{0, -8}, {100 * kNs, -3}, {200 * kNs, 3}}, 1), 40.0},
        {"8 V + 1.5 V, increments", Waveform({{0, 8}, {100 * kNs, 1.5}, {200 * kNs, -3}}, 1), 10.0},
    };
    // 8 + 3 plays 11 V and -8 - 3 plays -11 V, both past 10 V. 8 + 1.5 peaks at 9.5 V and stays in
    // the 10 V range.
    for (const auto& c : cases) {
        const int32_t handle = Store(c.waveform);
        ASSERT_EQ(Build({handle}, {1}), VI_SUCCESS) << c.name;
        EXPECT_EQ(channel->OutputRangeVolts, c.range) << c.name;
    }
}

TEST_F(ArbLineSequenceTest, PointTotalIsLimitedTo1024) {
    const int32_t half = Store(FlatWaveform(512));
    const int32_t halfAndOne = Store(FlatWaveform(513));
    // The limit is on the sequence's total: 512 + 512 = 1024 passes and 512 + 513 = 1025 does not.
    ASSERT_EQ(Build({half, half}, {1, 1}), VI_SUCCESS);
    EXPECT_EQ(channel->PatternCount, 2);
    channel->OutputRangeVolts = 40.0;  // as an earlier build may have left it
    EXPECT_EQ(Build({half, halfAndOne}, {1, 1}), VORPEL_ERROR_TOO_MANY_POINTS);
    EXPECT_EQ(channel->PatternCount, 0) << "half a sequence is nothing to commit";
    EXPECT_EQ(channel->OutputRangeVolts, 40.0) << "the range the channel had";
}

TEST_F(ArbLineSequenceTest, UnknownHandleLeavesTheChannelWithoutPatterns) {
    const int32_t a = Store(FlatWaveform(4));
    ASSERT_EQ(Build({a}, {1}), VI_SUCCESS);
    ASSERT_EQ(RemoveArbLineWaveforms(store, &a, 1), VI_SUCCESS);
    EXPECT_EQ(channel->patterns[0].Waveform.PointCount, 4) << "patterns are copies";
    for (const int32_t bad : {a, -1, 100}) {
        ASSERT_EQ(Build({bad}, {1}), VORPEL_ERROR_INVALID_PATTERN_INDEX) << bad;
        ASSERT_EQ(channel->PatternCount, 0);
    }
    const int32_t b = Store(FlatWaveform(2));
    ASSERT_EQ(Build({b}, {1}), VI_SUCCESS);
    const std::vector<int32_t> handles = {b, 100};
    // Here the first entry is valid and the second is not. The build is refused, and pattern 0,
    // already written for b, is found cleared.
    EXPECT_EQ(Build(handles, {1, 1}), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(channel->PatternCount, 0);
    EXPECT_EQ(channel->patterns[0].Waveform.PointCount, 0);
    EXPECT_EQ(channel->patterns[0].DeltaCount, 0);
}

TEST_F(ArbLineSequenceTest, CountsOutsideTheTableAndNullArrays) {
    const int32_t a = Store(FlatWaveform(2));
    ASSERT_EQ(Build({a}, {3}), VI_SUCCESS);
    const std::vector<int32_t> many(101, a);
    const struct {
        const int32_t* handles;
        const int32_t* repeats;
        int32_t count;
        ViStatus status;
    } refused[] = {
        {many.data(), many.data(), 101, VORPEL_ERROR_INVALID_PATTERN_INDEX},
        {nullptr, many.data(), 1, VORPEL_ERROR_INVALID_VALUE},
        {many.data(), nullptr, 1, VORPEL_ERROR_INVALID_VALUE},
    };
    // 101 entries exceed the 100-pattern table, while a null array with a count of 1 is refused as
    // a bad value.
    for (const auto& c : refused) {
        // Before each case the channel is rebuilt with a repeat of 3 and its range is set to 40 V.
        // The checks below can then tell that the refusal came before any pattern or the range
        // changed.
        ASSERT_EQ(Build({a}, {3}), VI_SUCCESS);
        channel->OutputRangeVolts = 40.0;
        EXPECT_EQ(BuildArbLineSequence(*channel, c.handles, c.repeats, c.count), c.status) << c.count;
        EXPECT_EQ(channel->PatternCount, 0) << "nothing to commit after a refused build";
        EXPECT_EQ(channel->patterns[0].RepeatCount, 3) << "refused before any pattern is touched";
        EXPECT_EQ(channel->OutputRangeVolts, 40.0);
    }

    // 100 entries is the whole table.
    const std::vector<int32_t> hundred(100, a);
    const std::vector<int32_t> once(100, 1);
    ASSERT_EQ(BuildArbLineSequence(*channel, hundred.data(), once.data(), 100), VI_SUCCESS);
    EXPECT_EQ(channel->PatternCount, 100);
    // Each flat pattern has one delta, so the running total reaches 100 at pattern 99.
    EXPECT_EQ(channel->patterns[99].DeltaTotal, 100);

    // No entries: an empty sequence in the 10 V range.
    channel->OutputRangeVolts = 40.0;
    // Null arrays are accepted when there are no entries, and the range falls back to 10 V.
    ASSERT_EQ(BuildArbLineSequence(*channel, nullptr, nullptr, 0), VI_SUCCESS);
    EXPECT_EQ(channel->PatternCount, 0);
    EXPECT_EQ(channel->OutputRangeVolts, 10.0);
    ASSERT_EQ(BuildArbLineSequence(*channel, nullptr, nullptr, -2), VI_SUCCESS);
    EXPECT_EQ(channel->PatternCount, -2);
}

TEST_F(ArbLineSequenceTest, RepeatCountsBeyondTheFieldAreRefusedFirst) {
    const int32_t a = Store(FlatWaveform(2));
    // The card counts plays in 21 bits: -1 would play 2097151 times, 2^21
    // would play no time at all, and so would 0.
    for (const std::vector<int32_t>& repeats :
         {std::vector<int32_t>{-1, 1}, std::vector<int32_t>{0x200000, 1}, std::vector<int32_t>{0, 1}}) {
        ASSERT_EQ(Build({a}, {3}), VI_SUCCESS);
        // A removed handle after a bad repeat: the repeat is refused first,
        // so the patterns survive.
        EXPECT_EQ(Build({a, 77}, repeats), VORPEL_ERROR_INVALID_VALUE);
        // A bad repeat is refused before any entry is looked up, so pattern 0 survives. This
        // differs from an unknown handle that follows a valid entry.
        EXPECT_EQ(channel->PatternCount, 0);
        EXPECT_EQ(channel->patterns[0].RepeatCount, 3);
        EXPECT_EQ(channel->patterns[0].Waveform.PointCount, 2);
    }
    // 0x1FFFFF, the largest count 21 bits can hold, is accepted and stored as given.
    EXPECT_EQ(Build({a, a}, {0x1FFFFF, 1}), VI_SUCCESS);
    EXPECT_EQ(channel->patterns[0].RepeatCount, 0x1FFFFF);
}

TEST_F(ArbLineSequenceTest, StoredWaveformIsNotCheckedAgainstANewLoad) {
    // The waveform is stored while the load is kOpen, where 25 V is within range.
    const int32_t a = Store(Waveform({{0, 0}, {2000 * kNs, 25}, {4000 * kNs, 25}}));
    SetReal(*channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, 50.0);  // 25 V is now 50 V open circuit
    // The new 50 Ω load is not applied to the stored levels, so the build passes and picks the 40
    // V range.
    ASSERT_EQ(Build({a}, {1}), VI_SUCCESS);
    EXPECT_EQ(channel->OutputRangeVolts, 40.0);
    SetReal(*channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, kNaN);
    // A NaN impedance is still refused at build time; the pattern count is cleared and the 40 V
    // range is kept.
    EXPECT_EQ(Build({a}, {1}), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(channel->PatternCount, 0);
    EXPECT_EQ(channel->OutputRangeVolts, 40.0);
}

}  // namespace
}  // namespace vorpel
