// The waveform exports as a test program calls them: call frame, one-channel
// rule, caller pointers and indices, and the last error they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "frame/session_table.h"
#include "support/sim_fixture.h"
#include "waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::FlatWaveform;
using testing::kNs;
using testing::SetInt;
using testing::SetReal;

// Helpers that let a test show that a refused export wrote nothing through the caller's output
// pointer.
class WaveformExports : public testing::OpenedSessionTest {
protected:
    // A buffer the caller owns, filled with a pattern a copy would overwrite.
    std::unique_ptr<ArbLineWaveform> Scribbled() {
        auto out = std::make_unique<ArbLineWaveform>();
        // Every byte, padding and unused points included, starts as 0xA5, so any write by the
        // export, even a zero, changes some byte.
        std::memset(out.get(), 0xA5, sizeof(ArbLineWaveform));
        return out;
    }

    // True only while no byte of the whole struct differs from the fill.
    bool StillScribbled(const ArbLineWaveform& w) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&w);
        for (size_t i = 0; i < sizeof(ArbLineWaveform); ++i) {
            if (bytes[i] != 0xA5) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(WaveformExports, SessionOpenedWithoutResetBuildsTheDefaultPulseAndReadsItBack) {
    // "0" selects channel 0 alone, so only that channel gets a pattern.
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(Channel(0).PatternCount, 1);
    EXPECT_EQ(Channel(1).PatternCount, 0) << "channel 1 was not selected";

    auto out = Scribbled();
    // Reading index 1 returns the default pulse: five points, level 0.5 from 125 ns, marker set on
    // the last point, and zeros past PointCount.
    ASSERT_EQ(Vorpel_GetPulseWaveform(vi, "0", 1, out.get()), VI_SUCCESS);
    ASSERT_EQ(out->PointCount, 5);
    EXPECT_NEAR(out->Points[1].Time, 125 * kNs, 1e-15);
    EXPECT_EQ(out->Points[1].Level, 0.5);
    EXPECT_EQ(out->Points[4].Marker, 1);
    EXPECT_EQ(out->Points[5].Time, 0.0) << "unused points are zero";

    ASSERT_EQ(Vorpel_GetPulseWaveform(vi, "0", 2, out.get()), VI_SUCCESS);
    // A byte-for-byte match with a value-initialised waveform proves that index 2 was written as
    // all zero and not left holding the fill.
    const ArbLineWaveform zero{};
    EXPECT_EQ(std::memcmp(out.get(), &zero, sizeof zero), 0) << "a single pulse leaves pattern 2 all zero";
}

TEST_F(WaveformExports, BothChannelsBuildWithTheirOwnSwitchWindows) {
    // Only channel 0 gets a switch window, starting at 200 ns. Channel 1 changes only its pulse
    // level. The empty channel string then builds both channels.
    SetInt(Channel(0), VORPEL_ATTR_PULSE_SWITCH_SYNC, 1);
    SetInt(Channel(0), VORPEL_ATTR_PULSE_SWITCH_NORMAL, 0);
    SetReal(Channel(0), VORPEL_ATTR_PULSE_SWITCH_DELAY, 200 * kNs);
    SetReal(Channel(1), VORPEL_ATTR_PRIMARY_PULSE_LEVEL, 2.0);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VI_SUCCESS);

    const ArbLineWaveform& zeroOut = Channel(0).patterns[0].Waveform;
    // The window's edges give channel 0 seven points, against the five that channel 1 keeps. Only
    // the point inside the window carries the marker, while channel 1, which has no window,
    // expects the marker on every point.
    ASSERT_EQ(zeroOut.PointCount, 7);
    const uint16_t markers[] = {0, 0, 1, 0, 0, 0, 0};  // window 200..300 ns, idle low
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(zeroOut.Points[i].Marker, markers[i]) << "channel 0 point " << i;
    }
    const ArbLineWaveform& oneOut = Channel(1).patterns[0].Waveform;
    ASSERT_EQ(oneOut.PointCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(oneOut.Points[i].Marker, 1) << "channel 1 point " << i;
    }
    EXPECT_EQ(oneOut.Points[1].Level, 2.0);
}

TEST_F(WaveformExports, FirstFailingChannelEndsTheCallAndIsRecorded) {
    // A 1 ns delay fails channel 1's build with a time-resolution error. Channels are built in
    // order, so channel 0 has already finished and keeps its pattern.
    SetReal(Channel(1), VORPEL_ATTR_PRIMARY_PULSE_DELAY, 1 * kNs);
    EXPECT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VORPEL_ERROR_TIME_RESOLUTION);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_TIME_RESOLUTION);
    EXPECT_EQ(Channel(0).PatternCount, 1) << "channel 0 came first and stays built";

    // Second round: a NaN impedance now fails channel 0 first. Channel 1's delay is made valid and
    // its count cleared, so a build there would show as a count of 1.
    SetReal(Channel(0), VORPEL_ATTR_OUTPUT_IMPEDANCE, std::numeric_limits<double>::quiet_NaN());
    SetReal(Channel(1), VORPEL_ATTR_PRIMARY_PULSE_DELAY, 0.0);
    Channel(1).PatternCount = 0;
    EXPECT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Channel(1).PatternCount, 0) << "channel 1 comes later and is not touched";
}

TEST_F(WaveformExports, CallFrameRefusalsAreNotRecorded) {
    // Preset to 123 so that a refusal which recorded its status would show.
    session->lastErrorCode = 123;
    const ArbLineWaveform waveform = FlatWaveform(2);
    ViInt32 handle = -7;
    const ViInt32 handles[] = {0};
    auto out = Scribbled();
    // Unknown session.
    EXPECT_EQ(Vorpel_CreatePulseWaveform(vi + 1000, "0"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    // vi + 1000 names no open session, so both exports refuse before looking at channels.
    EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi + 1000, "0", &waveform, &handle), VORPEL_ERROR_DEVICE_NOT_FOUND);
    // The stored-waveform operations act on exactly one channel.
    for (const char* both : {"", "0,1"}) {
        // Both "" and "0,1" select two channels, which these single-channel exports refuse, while
        // CreatePulseWaveform accepts "".
        EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, both, &waveform, &handle), VORPEL_ERROR_DEVICE_NOT_FOUND);
        EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, both, handles, handles, 1), VORPEL_ERROR_DEVICE_NOT_FOUND);
        EXPECT_EQ(Vorpel_RemoveArbLineWaveform(vi, both, handles, 1), VORPEL_ERROR_DEVICE_NOT_FOUND);
        EXPECT_EQ(Vorpel_GetPulseWaveform(vi, both, 0, out.get()), VORPEL_ERROR_DEVICE_NOT_FOUND);
    }
    // After all these refusals, the handle, the output buffer, the last error and store slot 0 are
    // all unchanged.
    EXPECT_EQ(handle, -7);
    EXPECT_TRUE(StillScribbled(*out));
    EXPECT_EQ(session->lastErrorCode, 123);
    EXPECT_EQ(Channel(0).arbLineStore[0].handle, kFreeSlot);
}

TEST_F(WaveformExports, ChannelNotOpenedIsRefused) {
    // This second session is opened on channel 1 only. Requests naming channel 0 are refused, and
    // its own store hands out handle 0 first.
    const ViSession one = Open("1", VI_FALSE);
    ViInt32 handle = -7;
    const ArbLineWaveform waveform = FlatWaveform(2);
    EXPECT_EQ(Vorpel_CreatePulseWaveform(one, "0"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_CreateArbLineWaveform(one, "0", &waveform, &handle), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_CreateArbLineWaveform(one, "1", &waveform, &handle), VI_SUCCESS);
    EXPECT_EQ(handle, 0);
}

TEST_F(WaveformExports, StoreSequenceRemoveAndReadBack) {
    ViInt32 handles[3] = {};
    // Handles follow slot order 0, 1 and 2. Waveform i has 2 + i points at level 1 + i.
    for (int i = 0; i < 3; ++i) {
        const ArbLineWaveform waveform = FlatWaveform(2 + i, 1.0 + i);
        ASSERT_EQ(Vorpel_CreateArbLineWaveform(vi, "1", &waveform, &handles[i]), VI_SUCCESS);
        EXPECT_EQ(handles[i], i);
    }
    const ViInt32 order[] = {2, 0};
    const ViInt32 repeats[] = {4, 9};
    // The sequence {2, 0} gives channel 1 two patterns. Pattern 0 is handle 2's copy, with 4
    // points at level 3.0.
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "1", order, repeats, 2), VI_SUCCESS);
    EXPECT_EQ(Channel(1).PatternCount, 2);
    EXPECT_EQ(Channel(0).PatternCount, 0);

    auto out = Scribbled();
    ASSERT_EQ(Vorpel_GetPulseWaveform(vi, "1", 0, out.get()), VI_SUCCESS);
    EXPECT_EQ(out->PointCount, 4);
    EXPECT_EQ(out->Points[0].Level, 3.0);

    // Removing handles 2 and 0 frees their slots. Building from them again fails, records the
    // error and leaves the channel with no patterns.
    ASSERT_EQ(Vorpel_RemoveArbLineWaveform(vi, "1", order, 2), VI_SUCCESS);
    EXPECT_EQ(Channel(1).PatternCount, 2) << "the built sequence is a copy";
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "1", order, repeats, 2), VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_PATTERN_INDEX);
    EXPECT_EQ(Channel(1).PatternCount, 0);

    const ArbLineWaveform again = FlatWaveform(2);
    ViInt32 handle = -1;
    // Slot 1 still holds handle 1, so the new waveform takes slot 0.
    ASSERT_EQ(Vorpel_CreateArbLineWaveform(vi, "1", &again, &handle), VI_SUCCESS);
    EXPECT_EQ(handle, 0) << "the lowest free slot is reused";
}

TEST_F(WaveformExports, CallerPointersAndIndicesNeverReachOutsideTheTables) {
    const ArbLineWaveform waveform = FlatWaveform(2);
    ViInt32 handle = 0;
    const ViInt32 once = 1;
    // The store holds handle 0 and a one-entry sequence is built, which gives every case the same
    // starting tables.
    ASSERT_EQ(Vorpel_CreateArbLineWaveform(vi, "0", &waveform, &handle), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", &handle, &once, 1), VI_SUCCESS);

    struct Case {
        const char* name;
        ViStatus (*call)(ViSession, ArbLineWaveform*);
        ViStatus status;
        // Only sequence builds set this, because a refused build leaves the channel with zero
        // patterns while the other refusals keep the single pattern.
        bool builds = false;  // a refused build leaves no waveform to commit
    };
    const Case cases[] = {
        {"null waveform",
         [](ViSession s, ArbLineWaveform*) {
             ViInt32 h = -7;
             return Vorpel_CreateArbLineWaveform(s, "0", nullptr, &h);
         },
         VORPEL_ERROR_INVALID_VALUE},
        {"null handle out",
         [](ViSession s, ArbLineWaveform*) {
             const ArbLineWaveform w = FlatWaveform(2);
             return Vorpel_CreateArbLineWaveform(s, "0", &w, nullptr);
         },
         VORPEL_ERROR_INVALID_VALUE},
        {"null handles",
         [](ViSession s, ArbLineWaveform*) {
             const ViInt32 r[] = {1};
             return Vorpel_CreateArbLineSequence(s, "0", nullptr, r, 1);
         },
         VORPEL_ERROR_INVALID_VALUE, true},
        {"null repeats",
         [](ViSession s, ArbLineWaveform*) {
             const ViInt32 h[] = {0};
             return Vorpel_CreateArbLineSequence(s, "0", h, nullptr, 1);
         },
         VORPEL_ERROR_INVALID_VALUE, true},
        {"101 entries",
         [](ViSession s, ArbLineWaveform*) {
             const ViInt32 h[101] = {};
             // 101 entries is past the sequence length the export accepts, so it is refused as a
             // bad index.
             return Vorpel_CreateArbLineSequence(s, "0", h, h, 101);
         },
         VORPEL_ERROR_INVALID_PATTERN_INDEX, true},
        {"remove handle 100",
         [](ViSession s, ArbLineWaveform*) {
             // The whole removal is refused even though handle 0, listed first, is valid; the
             // check on slot 0 below shows it stays stored.
             const ViInt32 h[] = {0, 100};
             return Vorpel_RemoveArbLineWaveform(s, "0", h, 2);
         },
         VORPEL_ERROR_INVALID_PATTERN_INDEX},
        {"remove with null handles",
         [](ViSession s, ArbLineWaveform*) { return Vorpel_RemoveArbLineWaveform(s, "0", nullptr, 1); },
         VORPEL_ERROR_INVALID_VALUE},
        {"read pattern 100", [](ViSession s, ArbLineWaveform* o) { return Vorpel_GetPulseWaveform(s, "0", 100, o); },
         VORPEL_ERROR_INVALID_PATTERN_INDEX},
        {"read pattern -1", [](ViSession s, ArbLineWaveform* o) { return Vorpel_GetPulseWaveform(s, "0", -1, o); },
         VORPEL_ERROR_INVALID_PATTERN_INDEX},
        {"read into null", [](ViSession s, ArbLineWaveform*) { return Vorpel_GetPulseWaveform(s, "0", 0, nullptr); },
         VORPEL_ERROR_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        // The sequence is rebuilt before each case, because a refused build in the previous case
        // cleared it.
        ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", &handle, &once, 1), VI_SUCCESS);
        session->lastErrorCode = 0;
        auto out = Scribbled();
        EXPECT_EQ(c.call(vi, out.get()), c.status) << c.name;
        EXPECT_EQ(session->lastErrorCode, c.status) << c.name;
        EXPECT_TRUE(StillScribbled(*out)) << c.name;
        // Slot 0 still holds handle 0 and slot 1 is still free, so no case stored or removed
        // anything.
        EXPECT_EQ(Channel(0).arbLineStore[0].handle, 0) << c.name;
        EXPECT_EQ(Channel(0).arbLineStore[1].handle, kFreeSlot) << c.name;
        EXPECT_EQ(Channel(0).PatternCount, c.builds ? 0 : 1) << c.name;
    }
}

TEST_F(WaveformExports, FullStoreIsAFailureTheCallerSees) {
    const ArbLineWaveform waveform = FlatWaveform(2);
    ViInt32 handle = 0;
    // Each of the kArbLineStoreSize slots is filled, so the next create finds none free.
    for (int i = 0; i < kArbLineStoreSize; ++i) {
        ASSERT_EQ(Vorpel_CreateArbLineWaveform(vi, "0", &waveform, &handle), VI_SUCCESS);
    }
    handle = -7;
    // The failure leaves the handle untouched and is recorded as the last error.
    EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, "0", &waveform, &handle), VORPEL_ERROR_VISA_ALLOC);
    EXPECT_EQ(handle, -7);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_ALLOC);
}

// A marker is one bit of the card's delta word, and the first one goes into
// the relay word as it is; a repeat count of 0 plays nothing. Both are
// refused before anything changes: the store keeps what it held, the
// channel's patterns are not touched, the call reaches no register, and the
// card is never sent a relay word with bits nobody asked for.
TEST_F(WaveformExports, MarkersAndRepeatCountsTheCardCannotTakeAreRefusedBeforeAnythingChanges) {
    constexpr uint32_t kRelayWord0 = 0x50008;  // channel 0's, as the card defines it
    // Between the switch byte and the strobe bit the driver sets nothing.
    constexpr uint32_t kStrayRelayBits = 0x7FFFFF00u;
    // A valid three-point waveform is stored once and then rebuilt into a sequence with repeat 2
    // on every pass.
    const ArbLineWaveform good = FlatWaveform(3, 1.0);
    ViInt32 kept = -1;
    ASSERT_EQ(Vorpel_CreateArbLineWaveform(vi, "0", &good, &kept), VI_SUCCESS);
    const ViInt32 twice = 2;
    const struct {
        const char* name;
        int point;  // the point whose marker is set
        uint16_t marker;
        ViInt32 repeat;  // the new waveform's, first in the sequence when it is stored
        bool refusedAtStore;
    } refused[] = {
        {"marker 2 on point 0", 0, 2, 1, true},
        {"marker 0x102 on point 0", 0, 0x102, 1, true},
        {"marker 0xFFFF on the last point", 2, 0xFFFF, 1, true},
        {"repeat count 0", 0, 1, 0, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // RepeatCount 2 marks this build, so a refused call that rewrote pattern 0 would show.
        ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", &kept, &twice, 1), VI_SUCCESS);
        session->lastErrorCode = VI_SUCCESS;
        visa.ClearTrace();

        ArbLineWaveform asked = good;
        // Markers 2, 0x102 and 0xFFFF are above 1 and are refused when stored. The last case sets
        // marker 1, which is stored, and is refused only when its repeat of 0 reaches the
        // sequence.
        asked.Points[c.point].Marker = c.marker;
        ViInt32 handle = -7;
        ViStatus status = Vorpel_CreateArbLineWaveform(vi, "0", &asked, &handle);
        // Only a waveform that was stored goes on to the sequence, which pairs it with kept.
        if (status == VI_SUCCESS) {
            const ViInt32 handles[] = {handle, kept};
            const ViInt32 repeats[] = {c.repeat, 1};
            status = Vorpel_CreateArbLineSequence(vi, "0", handles, repeats, 2);
        }
        EXPECT_EQ(status, VORPEL_ERROR_INVALID_VALUE);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
        // Even the refused sequence, which drops PatternCount to 0, leaves pattern 0's entry and
        // pattern 1's emptiness as they were.
        EXPECT_EQ(Channel(0).patterns[0].RepeatCount, 2) << "no pattern touched";
        EXPECT_EQ(Channel(0).patterns[1].Waveform.PointCount, 0) << "no pattern touched";
        EXPECT_TRUE(RegisterTrace().empty()) << "a refused waveform call touched the card";
        if (c.refusedAtStore) {
            EXPECT_EQ(handle, -7);
            EXPECT_EQ(Channel(0).arbLineStore[1].handle, kFreeSlot) << "nothing stored";
            EXPECT_EQ(Channel(0).PatternCount, 1) << "the sequence built before stays";
            // The earlier sequence still stands, so the commit writes, and the check on the relay
            // word shows that the refused marker left no stray bits in it.
            ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
            const std::optional<uint32_t> relay = card.LastWritten(kRelayWord0);
            ASSERT_TRUE(relay.has_value());
            EXPECT_EQ(*relay & kStrayRelayBits, 0u) << std::hex << "relay word 0x" << *relay;
        } else {
            // A refused sequence leaves nothing to commit, as every refused
            // build does, so the commit refuses before it writes.
            EXPECT_EQ(Channel(0).PatternCount, 0);
            // With no patterns the commit returns NO_WAVEFORM, and the trace shows no Out32 write
            // at all.
            EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_NO_WAVEFORM);
            const std::vector<sim::TraceEntry> trace = RegisterTrace();
            EXPECT_TRUE(std::none_of(trace.begin(), trace.end(),
                                     [](const sim::TraceEntry& entry) { return entry.call == sim::Call::Out32; }));
        }
        // This frees the waveform the repeat-0 case stored. When the store refused, handle is
        // still -7 and a count of 0 removes nothing.
        ASSERT_EQ(Vorpel_RemoveArbLineWaveform(vi, "0", &handle, handle >= 0 ? 1 : 0), VI_SUCCESS);
    }
}

}  // namespace
}  // namespace vorpel
