// Calls from several threads: the session table's guard and the per-session
// locks the call frame takes. Each test holds one call in flight at a VISA
// gate (or inside a call scope of its own) and looks at what the others do
// meanwhile; no test relies on timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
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

constexpr const char* kResource = "PXI0::10::INSTR";
// A second card: sessions on one card take turns on it (card_locking_test).
constexpr const char* kOtherCard = "PXI0::11::INSTR";
// Long enough that only a call that can never finish runs into it.
constexpr auto kDeadlockGuard = std::chrono::seconds(60);

class SessionLocking : public ::testing::Test {
protected:
    SessionLocking() {
        visa.AddCard(kResource);
        visa.AddCard(kOtherCard);
        ResetSessionTableForTesting();
        platform::SetTraceSinkForTesting([](std::string_view) {});
    }
    ~SessionLocking() override {
        platform::SetTraceSinkForTesting({});
        ResetSessionTableForTesting();
    }

    ViSession Open(const char* list = "", const char* resource = kResource) {
        ViSession vi = 0;
        EXPECT_EQ(Vorpel_InitializeWithChannels(const_cast<ViRsrc>(resource), list, VI_FALSE, 0, &vi), VI_SUCCESS);
        return vi;
    }

    // Waits until a thread waits for the session's lock, or `done` says the
    // thread finished without ever waiting. True when it waits.
    static bool WaitsForTheSession(ViSession vi, const std::atomic<bool>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + kDeadlockGuard;
        while (CallsWaitingFor(vi) == 0 && !done.load() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        return CallsWaitingFor(vi) > 0;
    }

    sim::VisaSystem visa;
    testing::GatedVisa gate{visa};
};

TEST_F(SessionLocking, CloseWaitsForTheCallInFlightOnItsSession) {
    const ViSession vi = Open();
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    gate.Hold(vi);
    std::future<ViStatus> commit = std::async(std::launch::async, [vi] { return Vorpel_CommitWithChannels(vi, "0"); });
    gate.WaitUntilACallIsHeld();

    std::atomic<bool> closed{false};
    std::future<ViStatus> close = std::async(std::launch::async, [vi, &closed] {
        const ViStatus status = Vorpel_close(vi);
        closed = true;
        return status;
    });
    EXPECT_TRUE(WaitsForTheSession(vi, closed)) << "the close went ahead under a call in flight";
    EXPECT_FALSE(closed.load());
    gate.Release();
    EXPECT_EQ(commit.get(), VI_SUCCESS);
    EXPECT_EQ(close.get(), VI_SUCCESS);

    // Every register access of the commit came before the VISA close.
    const auto& trace = visa.Trace();
    const auto visaClose = std::find_if(trace.begin(), trace.end(), [vi](const sim::TraceEntry& entry) {
        return entry.call == sim::Call::Close && entry.session == vi;
    });
    ASSERT_NE(visaClose, trace.end());
    EXPECT_TRUE(std::none_of(visaClose, trace.end(), [vi](const sim::TraceEntry& entry) {
        return entry.session == vi && (entry.call == sim::Call::In32 || entry.call == sim::Call::Out32);
    }));
    EXPECT_EQ(FindSession(vi), nullptr);
    EXPECT_EQ(visa.OpenObjects(), 0u);
}

TEST_F(SessionLocking, ACallWaitingOnASessionThatIsClosedMeanwhileFindsNoSession) {
    const ViSession vi = Open();
    ViInt32 value[2] = {-1, -2};
    std::atomic<bool> answered{false};
    std::future<ViStatus> getter;
    {
        // This thread is a call in flight on vi.
        const CallScope call;
        ASSERT_NE(FindSession(vi), nullptr);
        getter = std::async(std::launch::async, [vi, &value, &answered] {
            const ViStatus status = Vorpel_GetAttributeViInt32(vi, "0", VORPEL_ATTR_OUTPUT_MODE, value);
            answered = true;
            return status;
        });
        ASSERT_TRUE(WaitsForTheSession(vi, answered));
        EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
        // Opens take every slot, the closed record's too: the table lets go
        // of it while the getter still waits on it.
        for (int i = 0; i < kSessionSlots; ++i) {
            Open();
        }
        EXPECT_EQ(OpenSessionHandles().size(), static_cast<size_t>(kSessionSlots));
    }
    EXPECT_EQ(getter.get(), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(value[0], -1) << "nothing was read from the closed record";
    EXPECT_EQ(value[1], -2);
}

TEST_F(SessionLocking, ALongCallOnOneSessionHoldsUpNoCallOnASessionOfAnotherCard) {
    const ViSession busy = Open();
    const ViSession other = Open("", kOtherCard);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(busy, "0"), VI_SUCCESS);
    gate.Hold(busy);
    std::future<ViStatus> commit =
        std::async(std::launch::async, [busy] { return Vorpel_CommitWithChannels(busy, "0"); });
    gate.WaitUntilACallIsHeld();

    std::future<bool> others = std::async(std::launch::async, [other, busy] {
        ViBoolean done = VI_FALSE;
        ViChar text[256] = {};
        return Vorpel_ConfigurePulsePeriod(other, "1", 4e-6) == VI_SUCCESS &&
               Vorpel_CreatePulseWaveform(other, "1") == VI_SUCCESS &&
               Vorpel_CommitWithChannels(other, "1") == VI_SUCCESS && Vorpel_IsDone(other, "1", &done) == VI_SUCCESS &&
               // A handle check looks at the table only, not at the call.
               Vorpel_LockSession(busy, nullptr) == VI_SUCCESS &&
               // A status's text needs no session, so it waits for no call.
               Vorpel_StatusDesc(VORPEL_ERROR_CHANNEL_BUSY, text) == VI_SUCCESS &&
               std::string(text) == "Specified channel is busy.";
    });
    const bool finished = others.wait_for(kDeadlockGuard) == std::future_status::ready;
    EXPECT_TRUE(finished) << "calls on another session waited for the held one";
    gate.Release();
    EXPECT_EQ(commit.get(), VI_SUCCESS);
    EXPECT_TRUE(others.get());
}

TEST_F(SessionLocking, OpensAtOnceTakeDistinctSlotsAndClosesAtOnceFreeThemAll) {
    constexpr int kThreads = 8;
    std::vector<ViSession> handles(kThreads);
    std::vector<ViStatus> statuses(kThreads, -1);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            statuses[static_cast<size_t>(t)] = Vorpel_InitializeWithChannels(
                const_cast<ViRsrc>(kResource), t % 2 == 0 ? "0" : "1", VI_FALSE, 0, &handles[static_cast<size_t>(t)]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(statuses[static_cast<size_t>(t)], VI_SUCCESS) << "thread " << t;
        const DriverSession* session = FindSession(handles[static_cast<size_t>(t)]);
        ASSERT_NE(session, nullptr) << "thread " << t << " got a handle the table does not know";
        EXPECT_EQ(session->opened[static_cast<size_t>(t % 2)], 1) << "thread " << t;
        EXPECT_EQ(session->opened[static_cast<size_t>(1 - t % 2)], 0) << "thread " << t;
    }
    std::vector<ViSession> registered = OpenSessionHandles();
    std::sort(registered.begin(), registered.end());
    std::vector<ViSession> expected = handles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(std::set<ViSession>(handles.begin(), handles.end()).size(), handles.size());

    std::latch closing(kThreads);
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            closing.arrive_and_wait();
            statuses[static_cast<size_t>(t)] = Vorpel_close(handles[static_cast<size_t>(t)]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(std::all_of(statuses.begin(), statuses.end(), [](ViStatus s) { return s == VI_SUCCESS; }));
    EXPECT_TRUE(OpenSessionHandles().empty());
    EXPECT_EQ(visa.OpenObjects(), 0u) << "every instrument and resource-manager session is closed";
}

// Threads that share a session never see each other's channel selection: a
// getter asking for one channel writes one value, however the others select.
TEST_F(SessionLocking, SharedSessionGettersWriteOnlyTheChannelsTheyAskFor) {
    const ViSession vi = Open();
    constexpr int kRounds = 2000;
    constexpr ViReal64 kCanary = 123.25;
    std::atomic<int> overruns{0};
    std::atomic<int> failures{0};
    const auto getter = [&](const char* list) {
        for (int i = 0; i < kRounds; ++i) {
            ViReal64 values[2] = {0.0, kCanary};
            failures += Vorpel_GetAttributeViReal64(vi, list, VORPEL_ATTR_PULSE_PERIOD, values) != VI_SUCCESS;
            overruns += values[1] != kCanary;
        }
    };
    const auto setter = [&] {
        for (int i = 0; i < kRounds; ++i) {
            failures += Vorpel_SetAttributeViReal64(vi, "", VORPEL_ATTR_PULSE_PERIOD, 2e-6 + 1e-8 * (i % 10)) != 0;
        }
    };
    std::thread first(getter, "0");
    std::thread second(getter, "1");
    std::thread both(setter);
    first.join();
    second.join();
    both.join();
    EXPECT_EQ(overruns.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vorpel
