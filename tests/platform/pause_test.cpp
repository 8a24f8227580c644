// The library's pauses on the real clock: never shorter than asked for, and
// the calling thread's timer slack lowered for the pause and given back
// after it. (How close to the deadline they end is measured in bench/.)
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/visa.h"

namespace vorpel {
namespace {

using Clock = std::chrono::steady_clock;

class RealPause : public ::testing::Test {
protected:
    // Whatever ran before in this process, pauses are real sleeps here.
    void SetUp() override { platform::RestorePlatform(); }
};

TEST_F(RealPause, NeverEndsBeforeTheTimeAskedFor) {
    constexpr int kRounds = 100;
    for (unsigned ms : {0u, 1u, 2u}) {
        int shortPauses = 0;
        Clock::duration shortest = Clock::duration::max();
        for (int i = 0; i < kRounds; ++i) {
            const Clock::time_point start = Clock::now();
            platform::Pause(ms);
            const Clock::duration took = Clock::now() - start;
            shortest = std::min(shortest, took);
            shortPauses += took < std::chrono::milliseconds(ms) ? 1 : 0;
        }
        EXPECT_EQ(shortPauses, 0) << ms << " ms pauses; the shortest took "
                                  << std::chrono::duration<double, std::micro>(shortest).count() << " us";
    }
}

TEST_F(RealPause, GivesTheThreadItsOwnTimerSlackBack) {
    const int original = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    for (unsigned long chosen : {250000ul, 1ul}) {
        ASSERT_EQ(prctl(PR_SET_TIMERSLACK, chosen, 0, 0, 0), 0);
        platform::Pause(1);
        platform::Pause(0);
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), static_cast<int>(chosen));
    }
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(original), 0, 0, 0);
}

// Another thread watches the pausing thread's slack through /proc while it
// sleeps: it must be seen at the minimum at some point during the pause.
TEST_F(RealPause, LowersTheTimerSlackWhileItSleeps) {
    std::atomic<long> tid{0};
    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        tid = static_cast<long>(syscall(SYS_gettid));
        prctl(PR_SET_TIMERSLACK, 200000ul, 0, 0, 0);
        platform::Pause(300);
        done = true;
    });
    while (tid == 0) {
        std::this_thread::yield();
    }
    const std::string path = "/proc/" + std::to_string(tid.load()) + "/timerslack_ns";
    long lowest = -1;
    while (!done) {
        std::ifstream file(path);
        long slack = -1;
        if (!(file >> slack)) {
            break;
        }
        lowest = lowest < 0 ? slack : std::min(lowest, slack);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sleeper.join();
    if (lowest < 0) {
        GTEST_SKIP() << "this system does not show a thread's timer slack in " << path;
    }
    EXPECT_EQ(lowest, 1);
}

}  // namespace
}  // namespace vorpel
