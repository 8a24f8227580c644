// Many threads at once on several simulated cards: owners opening, building,
// committing, starting, stopping and closing their own sessions, while others
// hammer one shared session. Under ThreadSanitizer (the tsan preset) this is
// the test that must stay free of reports; everywhere it checks the table.
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/gated_visa.h"
#include "frame/session_table.h"
#include "platform/trace.h"

namespace vorpel {
namespace {

const std::vector<std::string> kCards = {"PXI0::10::INSTR", "PXI0::11::INSTR", "PXI0::12::INSTR"};
constexpr int kOwners = 4;
constexpr int kOwnerRounds = 6;
constexpr int kHammers = 3;
constexpr int kHammerRounds = 300;

// What one thread saw; merged after the threads have ended.
struct Outcome {
    std::vector<ViSession> opened;  // every handle an open returned
    ViSession keptOpen = 0;
    std::vector<std::string> failures;
};

void Expect(Outcome& outcome, ViStatus status, ViStatus expected, const std::string& what) {
    if (status != expected) {
        outcome.failures.push_back(what + " returned " + std::to_string(status));
    }
}

// Opens on its card, builds and commits a pulse, starts, polls and stops it,
// and closes, round after round; the last session stays open.
void Owner(int index, Outcome& outcome) {
    const std::string& resource = kCards[static_cast<size_t>(index) % kCards.size()];
    for (int round = 0; round < kOwnerRounds; ++round) {
        ViSession vi = 0;
        const ViBoolean reset = round % 2 == 0 ? VI_TRUE : VI_FALSE;
        Expect(outcome, Vorpel_InitializeWithChannels(const_cast<ViRsrc>(resource.c_str()), "", reset, 0, &vi), 0,
               "open");
        outcome.opened.push_back(vi);
        const char* channel = round % 2 == 0 ? "0" : "1";
        Expect(outcome, Vorpel_ConfigurePulsePeriod(vi, channel, 1e-6 * (2 + index)), 0, "period");
        Expect(outcome, Vorpel_CreatePulseWaveform(vi, channel), 0, "build");
        Expect(outcome, Vorpel_CommitWithChannels(vi, channel), 0, "commit");
        Expect(outcome, Vorpel_InitiateWithChannels(vi, channel), 0, "initiate");
        ViBoolean done = VI_FALSE;
        Expect(outcome, Vorpel_IsDone(vi, channel, &done), 0, "is done");
        Expect(outcome, Vorpel_AbortWithChannels(vi, channel), 0, "abort");
        if (round + 1 < kOwnerRounds) {
            Expect(outcome, Vorpel_close(vi), 0, "close");
        } else {
            outcome.keptOpen = vi;
        }
    }
}

// Setters, getters, builds and completion polls on the shared session, on
// alternating channels; a getter for one channel must write one value.
void Hammer(ViSession shared, int index, Outcome& outcome) {
    constexpr ViInt32 kCanary = 0x5A5A5A5A;
    for (int round = 0; round < kHammerRounds; ++round) {
        const char* channel = (round + index) % 2 == 0 ? "0" : "1";
        Expect(outcome, Vorpel_SetAttributeViReal64(shared, channel, VORPEL_ATTR_PULSE_PERIOD, 2e-6 + 1e-8 * index), 0,
               "set period");
        Expect(outcome, Vorpel_SetAttributeViInt32(shared, "", VORPEL_ATTR_PULSE_COUNT, 1 + round % 5), 0, "set count");
        ViInt32 count[2] = {0, kCanary};
        Expect(outcome, Vorpel_GetAttributeViInt32(shared, channel, VORPEL_ATTR_PULSE_COUNT, count), 0, "get count");
        if (count[1] != kCanary) {
            outcome.failures.push_back("a one-channel getter wrote two values");
        }
        Expect(outcome, Vorpel_CreatePulseWaveform(shared, channel), 0, "build");
        ViBoolean done = VI_FALSE;
        Expect(outcome, Vorpel_IsDone(shared, channel, &done), 0, "is done");
    }
}

TEST(ManyThreads, OwnersAndHammersLeaveExactlyTheOpenSessionsInTheTable) {
    sim::VisaSystem visa;
    for (const std::string& name : kCards) {
        visa.AddCard(name);
    }
    testing::GatedVisa route(visa);
    ResetSessionTableForTesting();
    platform::SetTraceSinkForTesting([](std::string_view) {});

    ViSession shared = 0;
    ASSERT_EQ(Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kCards[0].c_str()), "", VI_FALSE, 0, &shared),
              VI_SUCCESS);

    std::vector<Outcome> outcomes(kOwners + kHammers);
    std::latch start(kOwners + kHammers);
    std::vector<std::thread> threads;
    for (int t = 0; t < kOwners + kHammers; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            if (t < kOwners) {
                Owner(t, outcomes[static_cast<size_t>(t)]);
            } else {
                Hammer(shared, t - kOwners, outcomes[static_cast<size_t>(t)]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::vector<ViSession> everyHandle = {shared};
    std::set<ViSession> stillOpen = {shared};
    for (const Outcome& outcome : outcomes) {
        for (const std::string& failure : outcome.failures) {
            ADD_FAILURE() << failure;
        }
        everyHandle.insert(everyHandle.end(), outcome.opened.begin(), outcome.opened.end());
        if (outcome.keptOpen != 0) {
            stillOpen.insert(outcome.keptOpen);
        }
    }
    EXPECT_EQ(std::set<ViSession>(everyHandle.begin(), everyHandle.end()).size(), everyHandle.size())
        << "two opens were given the same handle";
    const std::vector<ViSession> registered = OpenSessionHandles();
    EXPECT_EQ(std::set<ViSession>(registered.begin(), registered.end()), stillOpen);
    EXPECT_EQ(registered.size(), stillOpen.size());

    for (ViSession vi : stillOpen) {
        EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
    }
    EXPECT_EQ(visa.OpenObjects(), 0u);
    platform::SetTraceSinkForTesting({});
    ResetSessionTableForTesting();
}

}  // namespace
}  // namespace vorpel
