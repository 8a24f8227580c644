// Where patterns and stored waveforms keep their memory: only entries that
// a build wrote or a caller stored hold any, untouched ones read as zero
// through the exports, and the memory goes back on remove, reset and close.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "frame/session_table.h"
#include "support/sim_fixture.h"
#include "waveform/sparse_table.h"
#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::FlatWaveform;

class WaveformStorage : public testing::OpenedSessionTest {
protected:
    size_t Held(int channel) const {
        const ChannelContext& context = session->channels[static_cast<size_t>(channel)];
        return context.patterns.HeldCount() + context.arbLineStore.HeldCount();
    }

    ViInt32 Store(const char* channel, const ArbLineWaveform& waveform) {
        ViInt32 handle = -1;
        EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, channel, &waveform, &handle), VI_SUCCESS);
        return handle;
    }

    // The pattern as a caller reads it back, in a buffer it filled with junk.
    std::unique_ptr<ArbLineWaveform> Read(const char* channel, ViInt32 index) {
        auto out = std::make_unique<ArbLineWaveform>();
        std::memset(out.get(), 0x5A, sizeof(ArbLineWaveform));
        EXPECT_EQ(Vorpel_GetPulseWaveform(vi, channel, index, out.get()), VI_SUCCESS) << "pattern " << index;
        return out;
    }

    static bool AllZero(const ArbLineWaveform& waveform) {
        const ArbLineWaveform zero{};
        return std::memcmp(&waveform, &zero, sizeof zero) == 0;
    }
};

TEST_F(WaveformStorage, IdleSessionHoldsNoWaveformMemoryAndReadsBackZeroRecords) {
    for (const char* channel : {"0", "1"}) {
        for (ViInt32 index = 0; index < kPatternTableSize; ++index) {
            ASSERT_TRUE(AllZero(*Read(channel, index))) << "channel " << channel << " pattern " << index;
        }
    }
    EXPECT_EQ(Held(0), 0u) << "reading must not allocate";
    EXPECT_EQ(Held(1), 0u);
}

TEST_F(WaveformStorage, BuildsAndStoresTakeMemoryOnlyForWhatTheyWrite) {
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(session->channels[0].patterns.HeldCount(), 3u) << "output, primary and additional pulse";
    EXPECT_EQ(Held(1), 0u);

    const ViInt32 first = Store("1", FlatWaveform(2, 1.0));
    const ViInt32 second = Store("1", FlatWaveform(3, 2.0));
    EXPECT_EQ(session->channels[1].arbLineStore.HeldCount(), 2u);
    const ViInt32 handles[] = {second, first};
    const ViInt32 repeats[] = {1, 1};
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "1", handles, repeats, 2), VI_SUCCESS);
    EXPECT_EQ(session->channels[1].patterns.HeldCount(), 2u);

    // A refused store keeps no memory either.
    ArbLineWaveform refused = FlatWaveform(2);
    refused.Points[1].Time = 1e-9;
    ViInt32 handle = -1;
    EXPECT_NE(Vorpel_CreateArbLineWaveform(vi, "1", &refused, &handle), VI_SUCCESS);
    EXPECT_EQ(session->channels[1].arbLineStore.HeldCount(), 2u);
}

TEST_F(WaveformStorage, ShorterSequenceLeavesTheLaterPatternsAsTheyWere) {
    const ViInt32 a = Store("0", FlatWaveform(2, 1.0));
    const ViInt32 b = Store("0", FlatWaveform(4, 2.0));
    const ViInt32 three[] = {a, b, a};
    const ViInt32 repeats[] = {1, 1, 1};
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", three, repeats, 3), VI_SUCCESS);
    const ViInt32 one[] = {b};
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", one, repeats, 1), VI_SUCCESS);

    EXPECT_EQ(Read("0", 0)->PointCount, 4);
    EXPECT_EQ(Read("0", 1)->PointCount, 4) << "pattern 1 still holds the earlier sequence's entry";
    EXPECT_EQ(Read("0", 2)->Points[0].Level, 1.0);
    EXPECT_TRUE(AllZero(*Read("0", 3)));

    // A handle that names nothing empties the whole table.
    const ViInt32 unknown[] = {42};
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "0", unknown, repeats, 1), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(session->channels[0].patterns.HeldCount(), 0u);
    EXPECT_TRUE(AllZero(*Read("0", 1)));
}

TEST_F(WaveformStorage, RemoveAndResetGiveStoredWaveformsBack) {
    const ViInt32 a = Store("0", FlatWaveform(2));
    const ViInt32 b = Store("0", FlatWaveform(2));
    const ViInt32 c = Store("1", FlatWaveform(2));
    ASSERT_EQ(Vorpel_RemoveArbLineWaveform(vi, "0", &a, 1), VI_SUCCESS);
    EXPECT_EQ(session->channels[0].arbLineStore.HeldCount(), 1u);
    EXPECT_EQ(Store("0", FlatWaveform(2)), a) << "the freed handle is the first to be handed out again";
    const ViInt32 both[] = {a, b};
    const ViInt32 repeats[] = {1, 1};
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "0", both, repeats, 2), VI_SUCCESS);

    ASSERT_EQ(Vorpel_ResetWithChannels(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(session->channels[0].arbLineStore.HeldCount(), 0u);
    EXPECT_EQ(session->channels[1].arbLineStore.HeldCount(), 1u) << "channel 1 was not reset";
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "0", both, repeats, 2), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "1", &c, repeats, 1), VI_SUCCESS);
}

TEST_F(WaveformStorage, CloseGivesEveryWaveformBackAndTheRecordStaysInItsSlot) {
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VI_SUCCESS);
    Store("1", FlatWaveform(2));
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    EXPECT_EQ(FindSession(0), nullptr) << "handle 0 names no session, not even a closed one";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        EXPECT_EQ(Held(channel), 0u) << "channel " << channel;
        EXPECT_EQ(session->channels[static_cast<size_t>(channel)].PatternCount, 0);
    }
}

TEST(SparseTable, ReadsDefaultsWithoutAllocatingAndCopiesAreIndependent) {
    struct Entry {
        int value = 7;
    };
    SparseTable<Entry, 4> table;
    const SparseTable<Entry, 4>& reading = table;
    EXPECT_EQ(reading[2].value, 7);
    int seen = 0;
    for (const Entry& entry : reading) {
        seen += entry.value;
    }
    EXPECT_EQ(seen, 28);
    EXPECT_EQ(table.HeldCount(), 0u);

    table[1].value = 1;
    table.Reserve(3);
    EXPECT_EQ(table.HeldCount(), 3u);
    EXPECT_EQ(reading[1].value, 1) << "reserving keeps what an entry holds";
    EXPECT_EQ(reading[0].value, 7);

    SparseTable<Entry, 4> copy = table;
    copy[1].value = 2;
    EXPECT_EQ(reading[1].value, 1);
    table = copy;
    EXPECT_EQ(reading[1].value, 2);
    copy[1].value = 3;
    EXPECT_EQ(reading[1].value, 2);

    table.Release(1);
    EXPECT_EQ(reading[1].value, 7);
    EXPECT_FALSE(table.Holds(1));
    SparseTable<Entry, 4> moved = std::move(copy);
    EXPECT_EQ(std::as_const(moved)[1].value, 3);
    table.ReleaseAll();
    EXPECT_EQ(table.HeldCount(), 0u);
}

}  // namespace
}  // namespace vorpel
