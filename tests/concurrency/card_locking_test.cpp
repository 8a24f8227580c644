// Sessions of one process on one card share that card's registers: the
// channel-control word at 0x600028 carries both channels' run strobes and
// channel 0's hold bit, so a read-modify-write from one session must never
// straddle another session's. Sessions on different cards share nothing and
// must not wait for each other (session_locking_test holds a call on one card
// and runs a whole commit on another meanwhile).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/gated_visa.h"
#include "frame/session_table.h"
#include "platform/trace.h"
#include "platform/visa_abi.h"

namespace vorpel {
namespace {

constexpr const char* kCardX = "PXI0::10::INSTR";
// The same card as VISA names it in another case.
constexpr const char* kCardXOtherCase = "pxi0::10::instr";
// Channel 0's control word and its hold bit, as the card defines them.
constexpr ViBusAddress kChannel0Control = 0x600028;
constexpr ViUInt32 kHoldBit = 0x8;
constexpr int kHoldRounds = 2000;
// Long enough that only a call that can never finish runs into it.
constexpr auto kDeadlockGuard = std::chrono::seconds(60);

class CardLocking : public ::testing::Test {
protected:
    CardLocking() {
        visa.AddCard(kCardX);
        ResetSessionTableForTesting();
        platform::SetTraceSinkForTesting([](std::string_view) {});
    }
    ~CardLocking() override {
        platform::SetTraceSinkForTesting({});
        ResetSessionTableForTesting();
    }

    ViSession Open(const char* resource) {
        ViSession vi = 0;
        EXPECT_EQ(Vorpel_InitializeWithChannels(const_cast<ViRsrc>(resource), "", VI_FALSE, 0, &vi), VI_SUCCESS);
        return vi;
    }

    // Waits until a call waits for the card the session is on, or `done` says
    // the call finished without ever waiting. True when it waits.
    static bool WaitsForTheCard(ViSession vi, const std::atomic<bool>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + kDeadlockGuard;
        while (CallsWaitingForCardOf(vi) == 0 && !done.load() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        return CallsWaitingForCardOf(vi) > 0;
    }

    sim::VisaSystem visa;
    testing::GatedVisa gate{visa};
};

// One session commits hold on and off on channel 0 while another aborts
// channel 1 on the same card; after every commit the card's word must carry
// the hold bit that commit wrote. The card is read through a VISA session of
// the test's own, as a second program would see it.
TEST_F(CardLocking, HoldCommitsKeepTheirBitAgainstAbortsFromAnotherSessionOnTheCard) {
    const ViSession holder = Open(kCardX);
    const ViSession stopper = Open(kCardX);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(holder, "0"), VI_SUCCESS);
    // A built channel gets the stop strobe at every abort.
    ASSERT_EQ(Vorpel_CreatePulseWaveform(stopper, "1"), VI_SUCCESS);
    ViSession probeManager = 0;
    ViSession probe = 0;
    ASSERT_EQ(visa.OpenDefaultRM(&probeManager), VI_SUCCESS);
    ASSERT_EQ(visa.Open(probeManager, kCardX, 0, 0, &probe), VI_SUCCESS);

    std::atomic<bool> holderDone{false};
    std::atomic<int> aborts{0};
    std::atomic<int> abortFailures{0};
    std::thread stopping([&] {
        while (!holderDone.load()) {
            abortFailures += Vorpel_AbortWithChannels(stopper, "1") != VI_SUCCESS;
            ++aborts;
        }
    });

    int lostBits = 0;
    int commitFailures = 0;
    for (int round = 0; round < kHoldRounds; ++round) {
        const ViBoolean hold = round % 2 == 0 ? VI_TRUE : VI_FALSE;
        commitFailures +=
            Vorpel_SetAttributeViBoolean(holder, "0", VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, hold) != VI_SUCCESS;
        commitFailures += Vorpel_CommitWithChannels(holder, "0") != VI_SUCCESS;
        ViUInt32 control = 0;
        ASSERT_EQ(visa.In32(probe, VI_PXI_BAR0_SPACE, kChannel0Control, &control), VI_SUCCESS);
        lostBits += ((control & kHoldBit) != 0) != (hold == VI_TRUE);
    }
    holderDone = true;
    stopping.join();

    EXPECT_GT(aborts.load(), 0);
    EXPECT_EQ(lostBits, 0) << "commits whose hold bit another session's abort overwrote, of " << kHoldRounds
                           << " (against " << aborts.load() << " aborts)";
    EXPECT_EQ(commitFailures, 0);
    EXPECT_EQ(abortFailures.load(), 0);
    EXPECT_EQ(visa.Close(probe), VI_SUCCESS);
    EXPECT_EQ(visa.Close(probeManager), VI_SUCCESS);
}

// A call held mid-commit on one session keeps a call of another session on
// the same card from touching the card until it ends; the waiting call then
// runs, and every access of the held commit comes before its first.
TEST_F(CardLocking, ACallOnACardWaitsForTheCallInFlightOfAnotherSessionOnIt) {
    const ViSession busy = Open(kCardX);
    const ViSession other = Open(kCardXOtherCase);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(busy, "0"), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(other, "1"), VI_SUCCESS);
    visa.ClearTrace();
    gate.Hold(busy);
    std::future<ViStatus> commit =
        std::async(std::launch::async, [busy] { return Vorpel_CommitWithChannels(busy, "0"); });
    gate.WaitUntilACallIsHeld();

    std::atomic<bool> aborted{false};
    std::future<ViStatus> abort = std::async(std::launch::async, [other, &aborted] {
        const ViStatus status = Vorpel_AbortWithChannels(other, "1");
        aborted = true;
        return status;
    });
    EXPECT_TRUE(WaitsForTheCard(other, aborted)) << "the abort went ahead under another session's commit";
    EXPECT_EQ(CallsWaitingFor(other), 0) << "the abort waits for the card, not for its own session";
    gate.Release();
    EXPECT_EQ(commit.get(), VI_SUCCESS);
    EXPECT_EQ(abort.get(), VI_SUCCESS);

    const auto& trace = visa.Trace();
    const auto touchesCard = [](ViSession vi) {
        return [vi](const sim::TraceEntry& entry) {
            return entry.session == vi && (entry.call == sim::Call::In32 || entry.call == sim::Call::Out32);
        };
    };
    const auto firstOfOther = std::find_if(trace.begin(), trace.end(), touchesCard(other));
    ASSERT_NE(firstOfOther, trace.end());
    EXPECT_TRUE(std::none_of(firstOfOther, trace.end(), touchesCard(busy)))
        << "the commit and the abort took turns on the card";
}

}  // namespace
}  // namespace vorpel
