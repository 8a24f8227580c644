// Run control: Initiate's commit-then-start, Abort's relays and stop strobes,
// IsDone's rules and Disable, with the run state each one leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Lines;

class RunControlTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        for (ChannelContext& channel : session->channels) {
            channel.g_KB_10V_k_single = 1.0;
        }
        session->lastErrorCode = 0;
    }
    void BuildPulse(const char* channels) { ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, channels), VI_SUCCESS); }

    // Index of the first trace entry that writes `offset`, or -1.
    int FirstWrite(uint32_t offset, uint32_t value, bool anyValue = true) const {
        const auto& trace = visa.Trace();
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].call == sim::Call::Out32 && trace[i].offset == offset &&
                (anyValue || trace[i].value == value)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(RunControlTest, InitiateCommitsIdleChannelsThenStartsThem) {
    BuildPulse("0");
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    const int download = FirstWrite(0x760000, 0);
    const int start = FirstWrite(0x600028, 0x1, false);
    ASSERT_GE(download, 0);
    ASSERT_GE(start, 0);
    EXPECT_LT(download, start);
    EXPECT_EQ(card.StartStrobes(), 1);
    EXPECT_EQ(Channel(0).runState, kRunStateRunning);
    EXPECT_EQ(Channel(1).runState, kRunStateIdle);
    EXPECT_EQ(session->selectedCount, 1);

    // Committed or running channels are started as they stand.
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(FirstWrite(0x760000, 0), -1);
    EXPECT_EQ(card.StartStrobes(), 2);
}

TEST_F(RunControlTest, InitiateWithoutAWaveformStartsNothing) {
    EXPECT_EQ(Vorpel_InitiateWithChannels(vi, "1"), VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(card.StartStrobes(), 0);
    EXPECT_EQ(Channel(1).runState, kRunStateIdle);

    // Nor does a committed channel whose waveform was emptied since, nor a
    // list naming it beside a channel that has one.
    BuildPulse("");
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "1", nullptr, nullptr, 0), VI_SUCCESS);
    session->lastErrorCode = 0;
    EXPECT_EQ(Vorpel_InitiateWithChannels(vi, ""), VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_EQ(card.StartStrobes(), 0);
    EXPECT_EQ(Channel(0).runState, kRunStateCommitted);
}

// The card plays what it was started with until it is stopped, whatever the
// channel holds by then: every stop reaches a running channel whose waveform
// was replaced by an empty sequence, and IsDone tells the truth after it.
TEST_F(RunControlTest, EveryStopReachesARunningChannelWhoseWaveformWasEmptied) {
    struct Stop {
        const char* name;
        ViStatus (*call)(ViSession);
    };
    const Stop stops[] = {
        {"abort", [](ViSession s) { return Vorpel_AbortWithChannels(s, "0"); }},
        {"disable", [](ViSession s) { return Vorpel_Disable(s); }},
        {"channel reset", [](ViSession s) { return Vorpel_ResetWithChannels(s, "0"); }},
        {"device reset", [](ViSession s) { return Vorpel_ResetDevice(s); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 1.0), VI_SUCCESS);  // plays for a second
        BuildPulse("0");
        ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CreateArbLineSequence(vi, "0", nullptr, nullptr, 0), VI_SUCCESS);
        ASSERT_EQ(Channel(0).PatternCount, 0);
        ASSERT_TRUE(card.Running());
        const int stopsBefore = card.StopStrobes();
        EXPECT_EQ(stop.call(vi), VI_SUCCESS);
        EXPECT_GT(card.StopStrobes(), stopsBefore);
        EXPECT_FALSE(card.Running());
        ViBoolean done = VI_FALSE;
        ASSERT_EQ(Vorpel_IsDone(vi, "0", &done), VI_SUCCESS);
        EXPECT_EQ(done, VI_TRUE);
        EXPECT_EQ(card.Read(0x600188) & 1u, 0u) << "the card's busy bit";
    }
}

TEST_F(RunControlTest, AbortSwitchesRelaysOffThenStopsEachChannel) {
    BuildPulse("");
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, ""), VI_SUCCESS);
    ASSERT_TRUE(card.RelayOn(0));
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_AbortWithChannels(vi, ""), VI_SUCCESS);
    const Lines lines = testing::AccessLines(visa.Trace());
    std::vector<std::string> order;
    for (const std::string& line : lines) {
        if (line.rfind("write 0x50008 0x8", 0) == 0) order.push_back("relay 0");
        if (line.rfind("write 0x60000 0x8", 0) == 0) order.push_back("relay 1");
        if (line == "pause 100") order.push_back("stop");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"relay 0", "relay 1", "stop", "stop"}));
    EXPECT_FALSE(card.RelayOn(0));
    EXPECT_FALSE(card.RelayOn(1));
    EXPECT_EQ(card.StopStrobes(), 2);
    EXPECT_FALSE(card.Running());
    EXPECT_EQ(Channel(0).runState, kRunStateIdle);
    EXPECT_EQ(Channel(1).runState, kRunStateIdle);
}

TEST_F(RunControlTest, AbortStillStopsWhenARelayFailsButReportsIt) {
    BuildPulse("0");
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    visa.FailAtOffset(0x50008, VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Vorpel_AbortWithChannels(vi, "0"), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(card.StopStrobes(), 1);
    EXPECT_EQ(Channel(0).runState, kRunStateIdle);
}

TEST_F(RunControlTest, AFailedStopStrobeLeavesTheRunState) {
    BuildPulse("0");
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    visa.FailAtOffset(0x600028, VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Vorpel_AbortWithChannels(vi, "0"), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(Channel(0).runState, kRunStateRunning);
    EXPECT_FALSE(card.RelayOn(0));
}

TEST_F(RunControlTest, IsDoneNeedsExactlyOneChannel) {
    ViBoolean done = 7;
    EXPECT_EQ(Vorpel_IsDone(vi, "0,1", &done), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_IsDone(vi, "", &done), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(done, 7);
    EXPECT_EQ(session->lastErrorCode, 0);
}

TEST_F(RunControlTest, IsDoneAsksTheCardOnlyWhileTheChannelRuns) {
    BuildPulse("1");
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "1"), VI_SUCCESS);
    card.HoldBusy(true);
    visa.ClearTrace();
    ViBoolean done = 7;
    ASSERT_EQ(Vorpel_IsDone(vi, "1", &done), VI_SUCCESS);
    EXPECT_EQ(done, VI_TRUE);
    EXPECT_TRUE(visa.Trace().empty());

    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "1"), VI_SUCCESS);
    ASSERT_EQ(Vorpel_IsDone(vi, "1", &done), VI_SUCCESS);
    EXPECT_EQ(done, VI_FALSE);
    card.HoldBusy(false);
    // The default pulse plays once in 2 us: long over by the next read.
    ASSERT_EQ(Vorpel_IsDone(vi, "1", &done), VI_SUCCESS);
    EXPECT_EQ(done, VI_TRUE);

    visa.FailAtOffset(0x600188, VI_ERROR_INV_OBJECT, 1);
    EXPECT_EQ(Vorpel_IsDone(vi, "1", &done), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_INV_OBJECT);
}

TEST_F(RunControlTest, DisableStopsBothChannelsAndKeepsTheOpenedChannels) {
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    vi = Open("0");
    session = FindSession(vi);
    BuildPulse("0");
    session->channels[1].PatternCount = 1;  // a waveform some other session built
    ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
    const bool relayBefore = card.RelayOn(0);
    ASSERT_EQ(Vorpel_Disable(vi), VI_SUCCESS);
    EXPECT_EQ(card.StopStrobes(), 2);
    EXPECT_EQ(card.RelayOn(0), relayBefore);  // relays are left alone
    EXPECT_EQ(Channel(0).runState, kRunStateIdle);
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "1"), VORPEL_ERROR_DEVICE_NOT_FOUND);

    visa.FailAtOffset(0x600028, VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Vorpel_Disable(vi), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_INV_OBJECT);
    // A failed stop does not leave the other channel usable either.
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "1"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_Disable(vi + 1000), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

// Another session (or program) started a long train and went away; this
// session, opened without reset, remembers nothing of it. Each way of
// stopping the card must stop it all the same.
TEST_F(RunControlTest, EveryStopStopsAnOutputAnotherSessionLeftPlaying) {
    struct Stop {
        const char* name;
        ViStatus (*call)(ViSession);
    };
    const Stop stops[] = {
        {"abort channel 0", [](ViSession s) { return Vorpel_AbortWithChannels(s, "0"); }},
        {"abort channel 1", [](ViSession s) { return Vorpel_AbortWithChannels(s, "1"); }},
        {"abort both", [](ViSession s) { return Vorpel_AbortWithChannels(s, ""); }},
        {"disable", [](ViSession s) { return Vorpel_Disable(s); }},
        {"reset channels", [](ViSession s) { return Vorpel_ResetWithChannels(s, ""); }},
        {"reset device", [](ViSession s) { return Vorpel_ResetDevice(s); }},
        {"open with reset", nullptr},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        const ViSession other = Open("", VI_TRUE);
        ASSERT_EQ(Vorpel_ConfigurePulsePeriod(other, "0", 20e-6), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseCount(other, "0", 1000000), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CreatePulseWaveform(other, "0"), VI_SUCCESS);
        ASSERT_EQ(Vorpel_InitiateWithChannels(other, "0"), VI_SUCCESS);
        ASSERT_EQ(Vorpel_close(other), VI_SUCCESS);
        ASSERT_TRUE(card.Running());

        if (stop.call != nullptr) {
            EXPECT_EQ(stop.call(vi), VI_SUCCESS);
        } else {
            const ViSession reopened = Open("", VI_TRUE);
            EXPECT_EQ(Vorpel_close(reopened), VI_SUCCESS);
        }
        EXPECT_FALSE(card.Running()) << "the card still plays what the other session started";
    }
}

// A start that is refused for one channel writes nothing for the other
// either: no download, no relay, no strobe.
TEST_F(RunControlTest, RefusedInitiateWritesNothing) {
    BuildPulse("");
    // Channel 1 holds a duration its register cannot take.
    ASSERT_EQ(Vorpel_SetAttributeViReal64(vi, "1", VORPEL_ATTR_DURATION, -1.0), VI_SUCCESS);
    const bool relayBefore = card.RelayOn(0);
    visa.ClearTrace();
    EXPECT_EQ(Vorpel_InitiateWithChannels(vi, ""), VORPEL_ERROR_INVALID_VALUE);
    for (const sim::TraceEntry& entry : visa.Trace()) {
        EXPECT_NE(entry.call, sim::Call::Out32) << "write of " << testing::Hex(entry.offset);
    }
    EXPECT_EQ(card.RelayOn(0), relayBefore);
    EXPECT_EQ(Channel(0).runState, kRunStateIdle);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
}

}  // namespace
}  // namespace vorpel
