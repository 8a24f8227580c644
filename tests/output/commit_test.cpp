// Commit: the dirty dispatch, the shared registers, the per-channel frame,
// and its refusals; then a VISA failure at every access of one commit.
#include "output/commit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"
#include "waveform/waveform_fixtures.h"

namespace vorpel {
namespace {

class CommitTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        for (ChannelContext& channel : session->channels) {
            channel.g_KB_10V_k_single = 1.0;
            channel.g_KB_40V_k_single = 1.0;
        }
        ClearDirtyFlags();
        session->lastErrorCode = 0;
    }

    void BuildPulse(const char* channels) { ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, channels), VI_SUCCESS); }

    int WritesTo(uint32_t offset) const {
        int count = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            count += entry.call == sim::Call::Out32 && entry.offset == offset ? 1 : 0;
        }
        return count;
    }
};

TEST_F(CommitTest, AfterAResetOnlyTheFilterIsDirtyAndTheSharedRegistersAreWritten) {
    ASSERT_EQ(Vorpel_ResetWithChannels(vi, ""), VI_SUCCESS);
    BuildPulse("0");
    visa.ClearTrace();
    testing::CapturedTrace trace;
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    for (uint32_t offset : {0x600030u, 0x60005Cu, 0x600034u, 0x600038u, 0x60002Cu}) {
        EXPECT_EQ(WritesTo(offset), 0) << std::hex << offset;
    }
    EXPECT_EQ(trace.Text().find("Configure Base Value"), std::string::npos);
    EXPECT_EQ(card.LastWritten(0x600060), 0x2u);
    EXPECT_EQ(card.LastWritten(0x6000F4), 0x0u);  // both channels' switches normal
    EXPECT_TRUE(card.LastWritten(0x760000).has_value());
    EXPECT_EQ(Record(0, VORPEL_ATTR_ANALOG_FILTER_ENABLED).dirty, 0u);
    EXPECT_EQ(Channel(0).runState, kRunStateCommitted);
    EXPECT_EQ(Channel(1).runState, kRunStateIdle);
}

TEST_F(CommitTest, DirtyAttributesAreAppliedOncePerCommitAndLeftClean) {
    BuildPulse("");
    ASSERT_EQ(Vorpel_ConfigureDuration(vi, "0", 2e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureDuration(vi, "0", 2e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureOutputDelay(vi, "1", 1e-7), VI_SUCCESS);
    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "1", 2100, 9), VI_SUCCESS);  // no register behind it
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    EXPECT_EQ(WritesTo(0x600030), 1);
    EXPECT_EQ(WritesTo(0x60005C), 1);
    EXPECT_EQ(card.LastWritten(0x600030), 400u);
    EXPECT_EQ(card.LastWritten(0x600050), 20u);
    EXPECT_EQ(WritesTo(0x600038), 0);  // channel 0's delay was not stored
    EXPECT_EQ(Record(0, VORPEL_ATTR_DURATION).dirty, 0u);
    EXPECT_EQ(Record(1, 2100).dirty, 0u);
    // The re-stores narrowed the selection; commit gives the caller's back.
    EXPECT_EQ(session->selectedCount, 2);
    EXPECT_TRUE(IsSelected(*session, 0) && IsSelected(*session, 1));

    visa.ClearTrace();
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    EXPECT_EQ(WritesTo(0x600030), 0);
}

TEST_F(CommitTest, OutputModeAloneRewritesTheModeRegisterOnce) {
    BuildPulse("0");
    ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(WritesTo(0x60002C), 1);
    EXPECT_EQ(card.LastWritten(0x60002C), 0x4u);

    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 1), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_PULSE), VI_SUCCESS);
    visa.ClearTrace();
    testing::CapturedTrace trace;
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(WritesTo(0x60002C), 1);
    EXPECT_EQ(card.LastWritten(0x60002C), 0x1u);
    EXPECT_NE(trace.Text().find("MODE = 2'h01;\nis_ALWG_MODE = 0;\n"), std::string::npos);
    EXPECT_EQ(Record(0, VORPEL_ATTR_OUTPUT_MODE).dirty, 0u);
}

TEST_F(CommitTest, OutputControlWordCarriesSwitchByteMarkerAndOutputOn) {
    BuildPulse("0");
    card.SetSwitchDefault(0, 0x30);
    card.SetRegister(0x50008, 0xFFFFFFFF);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    // The default pulse's first delta has marker 1; bit 31 is the strobe.
    EXPECT_EQ(card.LastWritten(0x50008), 0xFFFFFF35u);
    EXPECT_TRUE(card.RelayOn(0));
}

TEST_F(CommitTest, ChannelWithoutWaveformIsRefusedWithoutRecording) {
    BuildPulse("0");
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, ""), VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(session->lastErrorCode, 0);
    EXPECT_EQ(Channel(0).runState, kRunStateIdle);
    EXPECT_EQ(Channel(1).runState, kRunStateIdle);
}

TEST_F(CommitTest, BusyRunningChannelIsRefusedAfterItsOutputControlWord) {
    BuildPulse("0");
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    Channel(0).runState = kRunStateRunning;
    card.HoldBusy(true);
    visa.ClearTrace();
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_EQ(session->lastErrorCode, 0);
    EXPECT_EQ(WritesTo(0x50008), 2);
    EXPECT_EQ(WritesTo(0x720000), 0);
    EXPECT_EQ(Channel(0).runState, kRunStateRunning);

    // A dirty attribute meets the busy channel first, in its applier.
    ASSERT_EQ(Vorpel_ConfigureHoldAfterMeasurement(vi, "0", 1), VI_SUCCESS);
    visa.ClearTrace();
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_EQ(WritesTo(0x50008), 0);
    EXPECT_EQ(session->lastErrorCode, 0);
}

// While the output plays, settings and builds only change the session: they
// succeed and write nothing; the commit is where a busy channel is refused.
TEST_F(CommitTest, BusyRunningChannelTakesSettersAndBuildsAndOnlyTheCommitRefuses) {
    BuildPulse("0");
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    Channel(0).runState = kRunStateRunning;
    card.HoldBusy(true);
    visa.ClearTrace();

    EXPECT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 4e-6), VI_SUCCESS);
    EXPECT_EQ(Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_ALWG), VI_SUCCESS);
    EXPECT_EQ(Vorpel_SetAttributeViReal64(vi, "0", VORPEL_ATTR_DURATION, 3e-6), VI_SUCCESS);
    EXPECT_EQ(Vorpel_SetAttributeViInt32(vi, "0", VORPEL_ATTR_OUTPUT_MODE, VORPEL_VAL_OUTPUT_MODE_PULSE), VI_SUCCESS);
    EXPECT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    const ArbLineWaveform ramp = testing::Waveform({{0.0, 0.0}, {100e-9, 1.0}});
    ViInt32 handle = -1;
    EXPECT_EQ(Vorpel_CreateArbLineWaveform(vi, "0", &ramp, &handle), VI_SUCCESS);
    const ViInt32 repeats = 1;
    EXPECT_EQ(Vorpel_CreateArbLineSequence(vi, "0", &handle, &repeats, 1), VI_SUCCESS);
    int writes = 0;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        writes += entry.call == sim::Call::Out32 ? 1 : 0;
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(session->lastErrorCode, 0);

    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_EQ(Channel(0).runState, kRunStateRunning);
}

TEST_F(CommitTest, OperationModeThreeSetsOnlyTheRangeAndTheOtherChannelIsStillDownloaded) {
    BuildPulse("");
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 3), VI_SUCCESS);
    Channel(0).OutputRangeVolts = 40.0;
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x40000), 0x80000040u);
    EXPECT_EQ(card.LastWritten(0x720000), std::nullopt);
    EXPECT_TRUE(card.LastWritten(0x520000).has_value());
    EXPECT_TRUE(card.LastWritten(0x560000).has_value());
    EXPECT_EQ(Channel(0).runState, kRunStateCommitted);
    EXPECT_EQ(Channel(1).runState, kRunStateCommitted);
}

// Operation mode 3 holds the base level and plays nothing from pattern
// memory, so it needs no waveform: the range is written all the same.
TEST_F(CommitTest, OperationModeThreeNeedsNoWaveform) {
    ASSERT_EQ(Channel(1).PatternCount, 0);
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "1", 3), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureOutputBaseVoltage(vi, "1", -40.0), VI_SUCCESS);
    Channel(1).OutputRangeVolts = 40.0;
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "1"), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x50000).value_or(0) & 0x80000040u, 0x80000040u);
    EXPECT_EQ(card.LastWritten(0x600054), 7568u);  // -40 V in the 40 V range, uncalibrated
    EXPECT_EQ(WritesTo(0x520000), 0);
    EXPECT_EQ(Channel(1).runState, kRunStateCommitted);
    // Any other mode downloads, and there is nothing to download.
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_NO_WAVEFORM);
}

TEST_F(CommitTest, BothChannelsLeaveTheSecondChannelsSwitchSyncInTheSharedRegister) {
    ASSERT_EQ(Vorpel_ConfigurePulseSwitchSync(vi, "1", 1), VI_SUCCESS);
    BuildPulse("");
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x6000D4), 1u);
    EXPECT_EQ(card.LastWritten(0x6000F4), 0x8u);
}

// A download the card cannot play as asked is refused before the first
// register of the commit: the relay stays off, the card keeps what it held,
// and the dirty attributes stay dirty for the next commit.
TEST_F(CommitTest, ARefusedDownloadWritesNothingAtAll) {
    struct Spoil {
        const char* name;
        void (*apply)(ChannelContext&);
        ViStatus status;
    };
    const Spoil spoils[] = {
        {"level without an output code", [](ChannelContext& c) { c.g_KB_10V_k_single = 100.0; },
         VORPEL_ERROR_VOLTAGE_RANGE},
        {"zero offset code out of scale", [](ChannelContext& c) { c.g_KB_10V_b_single = 14.0; },
         VORPEL_ERROR_VOLTAGE_RANGE},
        {"load of 0 ohm", [](ChannelContext& c) { RecordOf(c.attributes, VORPEL_ATTR_OUTPUT_IMPEDANCE).value = 0; },
         VORPEL_ERROR_RESISTANCE_RANGE},
        {"repeat count beyond its field", [](ChannelContext& c) { c.patterns[0].RepeatCount = 0x200000; },
         VORPEL_ERROR_COUNT_RANGE},
        {"negative repeat count", [](ChannelContext& c) { c.patterns[0].RepeatCount = -1; }, VORPEL_ERROR_COUNT_RANGE},
        {"negative duration", [](ChannelContext& c) { testing::SetReal(c, VORPEL_ATTR_DURATION, -1e-6); },
         VORPEL_ERROR_INVALID_VALUE},
        {"output delay beyond its count",
         [](ChannelContext& c) {
             testing::SetReal(c, VORPEL_ATTR_OUTPUT_DELAY, 30.0);
             RecordOf(c.attributes, VORPEL_ATTR_OUTPUT_DELAY).dirty = 1;
         },
         VORPEL_ERROR_INVALID_VALUE},
        {"base level without a code",
         [](ChannelContext& c) { testing::SetReal(c, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, 20.0); },
         VORPEL_ERROR_VOLTAGE_RANGE},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        Channel(0).g_KB_10V_k_single = 1.0;
        Channel(0).g_KB_10V_b_single = 0.0;
        testing::SetReal(Channel(0), VORPEL_ATTR_OUTPUT_IMPEDANCE, 1e6);
        testing::SetReal(Channel(0), VORPEL_ATTR_OUTPUT_DELAY, 0.0);
        BuildPulse("0");
        ASSERT_EQ(Vorpel_ConfigureDuration(vi, "0", 2e-6), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigureOutputBaseVoltage(vi, "0", 1.0), VI_SUCCESS);
        spoil.apply(Channel(0));
        session->lastErrorCode = 0;
        visa.ClearTrace();
        EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), spoil.status);
        EXPECT_EQ(session->lastErrorCode, spoil.status);
        for (const sim::TraceEntry& entry : visa.Trace()) {
            EXPECT_NE(entry.call, sim::Call::Out32) << std::hex << entry.offset;
        }
        EXPECT_FALSE(card.RelayOn(0));
        EXPECT_EQ(Record(0, VORPEL_ATTR_DURATION).dirty, 1u);
        EXPECT_EQ(Channel(0).runState, kRunStateIdle);
    }
}

// The card's range follows the waveform that was built; a rebuild that is
// refused must not let the next commit pair the old codes with the range the
// refused build had started to choose (5 V plays for 20 V, or 4x the level).
TEST_F(CommitTest, ARefusedRebuildLeavesNothingToCommitOrStart) {
    struct Rebuild {
        const char* name;
        double goodLevel;     // committed first
        double refusedLevel;  // then rebuilt, and refused
        double width;
        double leading;
        double trailing;
        ViStatus status;
    };
    const Rebuild rebuilds[] = {
        // Refused by the pulse checks, after the build had set the 10 V range.
        {"20 V, then a 10 ns width", 20.0, 20.0, 10e-9, 10e-9, 10e-9, VORPEL_ERROR_TIME_RELATION},
        // Refused at the trailing edge, after the rise had set the 40 V range.
        {"1 V, then 20 V falling in 10 ns", 1.0, 20.0, 500e-9, 100e-9, 10e-9, VORPEL_ERROR_TRANSITION_TIME},
    };
    for (const Rebuild& r : rebuilds) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, r.goodLevel, 0.0, 500e-9, 100e-9, 100e-9), VI_SUCCESS);
        BuildPulse("0");
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
        const double range = Channel(0).OutputRangeVolts;
        const uint32_t rangeWord = card.Read(0x40000);

        ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, r.refusedLevel, 0.0, r.width, r.leading, r.trailing),
                  VI_SUCCESS);
        EXPECT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), r.status);
        EXPECT_EQ(Channel(0).PatternCount, 0);
        EXPECT_EQ(Channel(0).OutputRangeVolts, range);

        visa.ClearTrace();
        EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_NO_WAVEFORM);
        EXPECT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VORPEL_ERROR_NO_WAVEFORM);
        EXPECT_EQ(WritesTo(0x40000), 0);
        EXPECT_EQ(WritesTo(0x600028), 0) << "nothing started";
        EXPECT_EQ(card.Read(0x40000), rangeWord);
        EXPECT_EQ(Channel(0).runState, kRunStateCommitted);
    }
}

TEST_F(CommitTest, UnknownSessionAndUnopenedChannelAreRefusedWithoutRecording) {
    EXPECT_EQ(Vorpel_CommitWithChannels(vi + 1000, "0"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    session->opened[1] = 0;
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "1"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(session->lastErrorCode, 0);
}

TEST_F(CommitTest, AListSelectingNoChannelStillWritesThePulseSwitch) {
    visa.ClearTrace();
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "a"), VI_SUCCESS);
    EXPECT_EQ(WritesTo(0x6000F4), 1);
    EXPECT_EQ(WritesTo(0x600060), 0);
}

// A VISA failure injected at every call of one commit, one commit per call
// number. A failed register read always ends the commit with its mapped
// status; a failed write may be healed by the write's own read-back. Either
// way the card and the session recover with the next commit.
TEST(CommitFaults, EveryAccessOfOneCommit) {
    constexpr ViStatus kFault = VI_ERROR_INV_OBJECT;
    const auto prepare = [](sim::VisaSystem& visa, ViSession* vi) {
        ResetSessionTableForTesting();
        visa.AddCard("PXI0::10::INSTR");
        ASSERT_EQ(Vorpel_InitializeWithChannels("PXI0::10::INSTR", "", VI_FALSE, 0, vi), 0);
        for (ChannelContext& channel : FindSession(*vi)->channels) {
            channel.g_KB_10V_k_single = 1.0;
        }
        ASSERT_EQ(Vorpel_ConfigureDuration(*vi, "0", 4e-6), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigureHoldAfterMeasurement(*vi, "1", 1), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CreatePulseWaveform(*vi, ""), VI_SUCCESS);
        visa.ClearTrace();
    };

    // The reference commit: which calls are plain register reads, and what
    // the card holds afterwards.
    std::vector<bool> plainRead;
    std::map<uint32_t, uint32_t> reference;
    {
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ViSession vi = 0;
        prepare(visa, &vi);
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
        bool afterReadPause = false;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            if (entry.call == sim::Call::Pause) {
                afterReadPause = entry.value == 1;
                continue;
            }
            plainRead.push_back(entry.call == sim::Call::In32 && afterReadPause);
            afterReadPause = false;
            if (entry.call == sim::Call::Out32) {
                reference[entry.offset] = entry.value;
            }
        }
    }
    ASSERT_GT(plainRead.size(), 100u);

    int failed = 0;
    for (size_t n = 1; n <= plainRead.size(); ++n) {
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ViSession vi = 0;
        prepare(visa, &vi);
        visa.FailNthCall(n, kFault);
        const ViStatus status = Vorpel_CommitWithChannels(vi, "");
        DriverSession* session = FindSession(vi);
        if (plainRead[n - 1]) {
            EXPECT_EQ(status, VORPEL_ERROR_VISA_INV_OBJECT) << "call " << n;
        }
        if (status != VI_SUCCESS) {
            ++failed;
            EXPECT_EQ(status, VORPEL_ERROR_VISA_INV_OBJECT) << "call " << n;
            EXPECT_EQ(session->lastErrorCode, status) << "call " << n;
            EXPECT_NE(session->channels[0].runState, kRunStateCommitted) << "call " << n;
        }
        // The dirty attributes a failed commit already applied stay applied,
        // so the next commit writes them from what is stored.
        ASSERT_EQ(Vorpel_ConfigureDuration(vi, "0", 4e-6), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigureHoldAfterMeasurement(vi, "1", 1), VI_SUCCESS);
        EXPECT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS) << "call " << n;
        sim::Card* card = visa.FindCard("PXI0::10::INSTR");
        for (const auto& [offset, value] : reference) {
            EXPECT_EQ(card->Read(offset), value) << "call " << n << " register " << std::hex << offset;
        }
    }
    EXPECT_GT(failed, 0);
    ResetSessionTableForTesting();
}

}  // namespace
}  // namespace vorpel
