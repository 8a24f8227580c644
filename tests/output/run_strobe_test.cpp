// The start and stop strobes: the shared channel-0 control word, the exact
// write sequences with their pauses, channels without a waveform, and an
// output the card plays that this session did not start.
#include "output/run_strobe.h"

#include <gtest/gtest.h>

#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::Lines;

constexpr uint32_t kControl = 0x600028;
// Bits above the strobe bits are set on purpose: the sequences keep some of
// them and clear others, and the trace shows which.
constexpr uint32_t kControlBefore = 0xAC;
constexpr uint32_t kBusyStatus = 0x600188;

// Every stop begins by asking the card whether anything plays.
Lines BusyRead() { return testing::ReadLines(kBusyStatus); }

Lines StopLines(uint32_t v) {
    return Join({testing::ReadLines(kControl), testing::VerifiedWriteLines(kControl, v | 0x2),
                 testing::VerifiedWriteLines(kControl, v & 0xD), testing::PauseLines(100)});
}

Lines StartLines(uint32_t v) {
    return Join({testing::ReadLines(kControl), testing::VerifiedWriteLines(kControl, v & 0xE), testing::PauseLines(1),
                 testing::VerifiedWriteLines(kControl, v | 0x1), testing::PauseLines(1),
                 testing::VerifiedWriteLines(kControl, v & 0xE)});
}

class RunStrobeTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        card.SetRegister(kControl, kControlBefore);
        visa.ClearTrace();
    }
    void Select(const char* list) { ParseChannelList(*session, list); }
    void GiveWaveform(int channel) { session->channels[static_cast<size_t>(channel)].PatternCount = 1; }
    Lines Accesses() const { return testing::AccessLines(visa.Trace()); }
};

TEST_F(RunStrobeTest, StopForBothChannelsStrobesChannelZerosWordTwice) {
    GiveWaveform(0);
    GiveWaveform(1);
    Select("");
    EXPECT_EQ(RunStrobe(*session, 0), VI_SUCCESS);
    // The second read sees what the first sequence left in the word.
    EXPECT_EQ(Accesses(), Join({BusyRead(), StopLines(kControlBefore), StopLines(kControlBefore & 0xD)}));
    EXPECT_EQ(card.StopStrobes(), 2);
    EXPECT_EQ(card.StartStrobes(), 0);
}

TEST_F(RunStrobeTest, StartForChannelOneAlsoGoesThroughChannelZerosWord) {
    GiveWaveform(1);
    Select("1");
    EXPECT_EQ(RunStrobe(*session, 1), VI_SUCCESS);
    EXPECT_EQ(Accesses(), StartLines(kControlBefore));
    EXPECT_EQ(card.StartStrobes(), 1);
    EXPECT_EQ(card.StopStrobes(), 0);
    EXPECT_EQ(card.LastWritten(0x600040), std::nullopt) << "channel 1's own control word is not the strobe";
}

TEST_F(RunStrobeTest, ChannelWithoutWaveformIsSkippedAndTheNextIsStillStrobed) {
    GiveWaveform(1);
    Select("");
    EXPECT_EQ(RunStrobe(*session, 0), VI_SUCCESS);
    EXPECT_EQ(Accesses(), Join({BusyRead(), StopLines(kControlBefore)}));
    EXPECT_EQ(card.StopStrobes(), 1) << "channel 1 must not be left running";
}

// A running channel whose waveform was replaced by an empty sequence still
// plays on the card until it is stopped; one that is not running has
// nothing to stop, and nothing is ever started without a waveform.
TEST_F(RunStrobeTest, OnlyTheStopReachesARunningChannelWithoutWaveform) {
    Select("0");
    for (const int32_t state : {kRunStateNew, kRunStateIdle, kRunStateCommitted, kRunStateRunning}) {
        Channel(0).runState = state;
        for (const int start : {1, 0}) {
            visa.ClearTrace();
            EXPECT_EQ(RunStrobe(*session, start), VI_SUCCESS);
            const bool strobed = start == 0 && state == kRunStateRunning;
            const Lines expected =
                strobed ? Join({BusyRead(), StopLines(kControlBefore)}) : (start == 0 ? BusyRead() : Lines{});
            EXPECT_EQ(Accesses(), expected) << "state " << state << " start " << start;
        }
    }
    EXPECT_EQ(card.StopStrobes(), 1);
    EXPECT_EQ(card.StartStrobes(), 0);
}

TEST_F(RunStrobeTest, NoChannelWithWaveformTouchesNothing) {
    Select("");
    EXPECT_EQ(RunStrobe(*session, 1), VI_SUCCESS);
    EXPECT_TRUE(visa.Trace().empty());
}

TEST_F(RunStrobeTest, FailedAccessIsMappedRecordedAndEndsTheStrobes) {
    GiveWaveform(0);
    GiveWaveform(1);
    Select("");
    // The busy read, then channel 0: read, write, read-back, write,
    // read-back; the 7th call is channel 1's read.
    visa.FailNthCall(7, VI_ERROR_TMO);
    EXPECT_EQ(RunStrobe(*session, 0), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(card.StopStrobes(), 1) << "the channel strobed before the failure stays strobed";
}

// A fresh session remembers nothing it started, yet the card may be playing
// what another session or program started: while the card reports busy,
// every selected channel is stopped whatever this session's records say.
TEST_F(RunStrobeTest, BusyCardGetsTheStopForEverySelectedChannel) {
    struct Case {
        const char* list;
        bool busy;
        int strobes;
    };
    for (const Case& c : {Case{"", true, 2}, Case{"1", true, 1}, Case{"0", true, 1}, Case{"", false, 0}}) {
        card.SetRegister(kControl, kControlBefore);
        card.HoldBusy(c.busy);
        const int before = card.StopStrobes();
        Select(c.list);
        visa.ClearTrace();
        EXPECT_EQ(RunStrobe(*session, 0), VI_SUCCESS) << c.list;
        EXPECT_EQ(card.StopStrobes() - before, c.strobes) << "list \"" << c.list << "\" busy " << c.busy;
        if (!c.busy) {
            EXPECT_EQ(Accesses(), BusyRead()) << "an idle card costs the one read";
        }
    }
    card.HoldBusy(false);
}

TEST_F(RunStrobeTest, FailedBusyReadStopsNothingAndIsRecorded) {
    GiveWaveform(0);
    Select("0");
    visa.FailAtOffset(kBusyStatus, VI_ERROR_TMO, 1);
    EXPECT_EQ(RunStrobe(*session, 0), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(card.StopStrobes(), 0);
}

}  // namespace
}  // namespace vorpel
