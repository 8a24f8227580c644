// The first opens of a process racing each other through the built shared
// library: the VISA library is loaded once, by whichever open comes first,
// and every open gets a session of its own on the simulated card.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "vorpel.h"

namespace {

TEST(ConcurrentOpens, FirstOpensOfTheProcessRaceToLoadVisaAndAllSucceed) {
    // An unset or empty variable falls back to the simulated card's library; the overwrite flag 1
    // also replaces an empty value.
    const char* visa = std::getenv("VORPEL_VISA_LIBRARY");
    if (visa == nullptr || visa[0] == '\0') {
        setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 1);
    }
    // With RTLD_LOCAL the driver's symbols stay out of the global namespace, so every export is
    // fetched through dlsym on this handle.
    void* library = dlopen(VORPEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* initialize =
        reinterpret_cast<decltype(&Vorpel_InitializeWithChannels)>(dlsym(library, "Vorpel_InitializeWithChannels"));
    auto* close = reinterpret_cast<decltype(&Vorpel_close)>(dlsym(library, "Vorpel_close"));
    auto* isDone = reinterpret_cast<decltype(&Vorpel_IsDone)>(dlsym(library, "Vorpel_IsDone"));
    ASSERT_TRUE(initialize && close && isDone);

    constexpr int kThreads = 6;
    std::vector<ViSession> handles(kThreads);
    std::vector<ViStatus> opened(kThreads, -1);
    std::vector<ViStatus> polled(kThreads, -1);
    // All six threads wait here until the last one arrives, so their opens start together and
    // race.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto i = static_cast<size_t>(t);
            char resource[] = "PXI0::10::INSTR";
            start.arrive_and_wait();
            // Even threads open channel 0 and odd ones channel 1, so both channels are opened at
            // once on the same card.
            opened[i] = initialize(resource, t % 2 == 0 ? "0" : "1", VI_FALSE, 0, &handles[i]);
            ViBoolean done = VI_FALSE;
            // The poll fails unless the handle just returned is known to the driver.
            polled[i] = isDone(handles[i], t % 2 == 0 ? "0" : "1", &done);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(opened[static_cast<size_t>(t)], VI_SUCCESS) << "thread " << t;
        EXPECT_EQ(polled[static_cast<size_t>(t)], VI_SUCCESS) << "thread " << t;
    }
    // Equal sizes of the set and the vector mean no two opens got the same handle.
    EXPECT_EQ(std::set<ViSession>(handles.begin(), handles.end()).size(), handles.size());
    for (ViSession vi : handles) {
        EXPECT_EQ(close(vi), VI_SUCCESS);
    }
    // The library is unloaded only after every session has been closed through it.
    dlclose(library);
}

}  // namespace
