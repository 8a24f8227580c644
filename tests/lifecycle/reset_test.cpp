// Resetting channels and the device: freed waveform slots, defaults, relays
// off, stop strobe, idle run state, the opened flags, and the bring-up's reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "attributes/attribute_record.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr uint32_t kRunControl = 0x600028;
constexpr uint32_t kRelayWord[2] = {0x50008, 0x60000};
constexpr ViStatus kBusError = static_cast<ViStatus>(0xBFFF0038u);  // VISA's bus-error status

class ResetTest : public testing::SimulatedCardTest {
protected:
    // Leaves a channel in a state a reset must undo: a stored waveform, a
    // non-default attribute, a waveform to play, running, relay closed.
    void Dirty(ViSession vi, DriverSession& session, int channel) {
        ChannelContext& context = session.channels[static_cast<size_t>(channel)];
        context.arbLineStore[0].handle = 0;
        context.arbLineStore[99].handle = 99;
        RecordOf(context.attributes, VORPEL_ATTR_OUTPUT_MODE).value = 6004;
        RecordOf(context.attributes, 2100).value = 31;
        context.PatternCount = 1;
        context.runState = kRunStateRunning;
        const std::string list = std::to_string(channel);
        // The relay command refuses channels the session did not open, so
        // force the flag for the moment of switching.
        const int32_t opened = session.opened[static_cast<size_t>(channel)];
        session.opened[static_cast<size_t>(channel)] = 1;
        ASSERT_EQ(Vorpel_ConfigureRelaySwitch(vi, list.c_str(), VI_TRUE), VI_SUCCESS);
        session.opened[static_cast<size_t>(channel)] = opened;
        ASSERT_TRUE(card.RelayOn(channel));
    }

    static bool SlotsFree(const ChannelContext& context) {
        return std::all_of(context.arbLineStore.begin(), context.arbLineStore.end(),
                           [](const ArbLineSlot& slot) { return slot.handle == kFreeSlot; });
    }

    static int32_t OutputMode(const ChannelContext& context) {
        return IntValue(RecordOf(context.attributes, VORPEL_ATTR_OUTPUT_MODE));
    }
};

TEST_F(ResetTest, ResettingAChannelTheSessionDidNotOpenWorksAndLeavesTheOtherAlone) {
    const ViSession vi = Open("0");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    Dirty(vi, *session, 0);
    Dirty(vi, *session, 1);
    visa.ClearTrace();

    EXPECT_EQ(Vorpel_ResetWithChannels(vi, "1"), VI_SUCCESS);

    const ChannelContext& reset = session->channels[1];
    EXPECT_TRUE(SlotsFree(reset));
    EXPECT_EQ(OutputMode(reset), 6003);
    EXPECT_EQ(IntValue(RecordOf(reset.attributes, 2100)), 31) << "undefined IDs survive a reset";
    EXPECT_EQ(reset.runState, kRunStateIdle);
    EXPECT_FALSE(card.RelayOn(1));
    EXPECT_EQ(card.StopStrobes(), 1);
    EXPECT_EQ(session->opened[1], 0) << "a reset does not open the channel";

    const ChannelContext& kept = session->channels[0];
    EXPECT_FALSE(SlotsFree(kept));
    EXPECT_EQ(OutputMode(kept), 6004);
    EXPECT_EQ(kept.runState, kRunStateRunning);
    EXPECT_TRUE(card.RelayOn(0));

    // The relay opens before the output is stopped.
    const auto& trace = visa.Trace();
    const auto relayWrite = std::find_if(trace.begin(), trace.end(), [](const sim::TraceEntry& e) {
        return e.call == sim::Call::Out32 && e.offset == kRelayWord[1];
    });
    const auto strobeWrite = std::find_if(trace.begin(), trace.end(), [](const sim::TraceEntry& e) {
        return e.call == sim::Call::Out32 && e.offset == kRunControl;
    });
    ASSERT_NE(relayWrite, trace.end());
    ASSERT_NE(strobeWrite, trace.end());
    EXPECT_LT(relayWrite, strobeWrite);
}

TEST_F(ResetTest, FailedStopStrobeIsRecordedAndKeepsTheRunStateButNotTheWaveforms) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    Dirty(vi, *session, 0);
    visa.FailAtOffset(kRunControl, VI_ERROR_TMO);

    EXPECT_EQ(Vorpel_ResetWithChannels(vi, "0"), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->channels[0].runState, kRunStateRunning);
    EXPECT_TRUE(SlotsFree(session->channels[0]));
    EXPECT_EQ(OutputMode(session->channels[0]), 6003);
}

TEST_F(ResetTest, DeviceResetCoversBothChannelsAndRestoresTheOpenedFlags) {
    const ViSession vi = Open("0");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    Dirty(vi, *session, 0);
    Dirty(vi, *session, 1);

    EXPECT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const ChannelContext& context = session->channels[static_cast<size_t>(c)];
        EXPECT_TRUE(SlotsFree(context));
        EXPECT_EQ(OutputMode(context), 6003);
        EXPECT_EQ(context.runState, kRunStateIdle);
        EXPECT_FALSE(card.RelayOn(c));
    }
    // The channel reset stops each channel, then the device reset once more.
    EXPECT_EQ(card.StopStrobes(), 4);
    EXPECT_EQ(session->opened[0], 1);
    EXPECT_EQ(session->opened[1], 0);
    EXPECT_EQ(Vorpel_SetAttributeViInt32(vi, "1", VORPEL_ATTR_PULSE_COUNT, 2), VORPEL_ERROR_DEVICE_NOT_FOUND)
        << "channel 1 is still refused after the reset";
}

TEST_F(ResetTest, FailedDeviceResetStillRestoresTheOpenedFlags) {
    const ViSession vi = Open("0");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    session->channels[0].PatternCount = 1;
    visa.ClearTrace();
    // The channel reset makes 17 VISA calls (per channel: two reads and two
    // verified writes for the relay; then one read and two verified writes
    // for channel 0's stop strobe); the 18th is the device reset's own read
    // of the run-control word.
    visa.FailNthCall(18, VI_ERROR_TMO);

    EXPECT_EQ(Vorpel_ResetDevice(vi), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(card.StopStrobes(), 1) << "the failure came from the device reset's own strobe";
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->opened[0], 1);
    EXPECT_EQ(session->opened[1], 0);
}

// A relay word that refuses every access: each reset still stops the output
// and leaves its channels idle, and then reports the refusal instead of 0.
TEST_F(ResetTest, ARelayThatWillNotOpenIsReportedByEveryReset) {
    struct Reset {
        const char* name;
        ViStatus (*run)(ViSession& vi);
        bool strobes;  // the session has a waveform to stop
    };
    const Reset resets[] = {
        {"open with reset",
         [](ViSession& vi) {
             return Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_TRUE, 0, &vi);
         },
         false},
        {"ResetWithChannels", [](ViSession& vi) { return Vorpel_ResetWithChannels(vi, ""); }, true},
        {"ResetDevice", [](ViSession& vi) { return Vorpel_ResetDevice(vi); }, true},
    };
    for (const Reset& reset : resets) {
        SCOPED_TRACE(reset.name);
        ViSession vi = 0;
        if (reset.strobes) {
            vi = Open("");
            DriverSession* session = FindSession(vi);
            ASSERT_NE(session, nullptr);
            Dirty(vi, *session, 0);
            Dirty(vi, *session, 1);
        }
        const int stops = card.StopStrobes();
        visa.FailAtOffset(kRelayWord[1], kBusError);
        EXPECT_EQ(reset.run(vi), VORPEL_ERROR_VISA_BERR);
        visa.ClearFaults();
        const DriverSession* session = FindSession(vi);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_BERR);
        EXPECT_FALSE(card.RelayOn(0)) << "the other channel's relay is still switched off";
        if (reset.strobes) {
            EXPECT_TRUE(card.RelayOn(1));
            EXPECT_GT(card.StopStrobes(), stops) << "the output is still stopped";
            EXPECT_EQ(session->channels[0].runState, kRunStateIdle);
            EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
        }
        EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
    }
}

TEST_F(ResetTest, ResetWithDefaultsOnlyChecksTheHandle) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    Dirty(vi, *session, 0);
    visa.ClearTrace();

    EXPECT_EQ(Vorpel_ResetWithDefaults(vi), VI_SUCCESS);
    EXPECT_EQ(Vorpel_ResetWithDefaults(vi + 1000), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ResetWithChannels(vi + 1000, ""), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ResetDevice(vi + 1000), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(OutputMode(session->channels[0]), 6004);
    EXPECT_FALSE(SlotsFree(session->channels[0]));
    EXPECT_EQ(session->channels[0].runState, kRunStateRunning);
}

TEST_F(ResetTest, OpenWithResetResetsTheOpenedChannelsOnly) {
    const ViSession vi = Open("1", VI_TRUE);
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(card.LastWritten(kRelayWord[1]).has_value()) << "channel 1's relay was switched off";
    EXPECT_FALSE(card.RelayOn(1));
    // Channel 0's relay word got its output-stage default but no strobe: the
    // reset left it alone.
    EXPECT_EQ(card.LastWritten(kRelayWord[0]), 120u);
    EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
    EXPECT_EQ(session->channels[0].runState, kRunStateNew);
}

}  // namespace
}  // namespace vorpel
