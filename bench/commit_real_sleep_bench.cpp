// A long benchmark, run by hand: the commit of a 1023-delta pattern through
// the simulated card's VISA library with the library's real pauses, about
// 12,000 of them. Reported: the wall time of the commit, the pause time it
// asked for, the same commit's total on the simulated card's virtual clock,
// and wall over requested (1.0 would be pauses that end exactly on time and
// cost nothing besides).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>

#include "frame/session_table.h"
#include "long_pattern.h"
#include "platform/trace.h"
#include "platform/visa.h"
#include "platform/visa_library.h"
#include "support/sim_fixture.h"
#include "visa_system.h"

namespace {

constexpr const char* kResource = "PXI0::10::INSTR";

// Opens both channels with reset and gives channel 0 one pattern of 1024
// points; 0 when a step fails.
ViSession SessionWithLongPattern() {
    ViSession vi = 0;
    if (Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_TRUE, 0, &vi) != VI_SUCCESS) {
        return 0;
    }
    return bench::LoadLongPattern(vi) ? vi : 0;
}

// The commit's pause total on the in-process card's virtual clock.
double VirtualCommitSeconds() {
    sim::VisaSystem visa;
    visa.AddCard(kResource);
    vorpel::testing::InProcessVisa route(visa);
    vorpel::ResetSessionTableForTesting();
    const ViSession vi = SessionWithLongPattern();
    const uint64_t before = visa.NowMs();
    const bool ok = vi != 0 && Vorpel_CommitWithChannels(vi, "0") == VI_SUCCESS;
    const uint64_t after = visa.NowMs();
    vorpel::ResetSessionTableForTesting();
    return ok ? static_cast<double>(after - before) / 1000.0 : -1.0;
}

void BM_CommitLongPatternWithRealPauses(benchmark::State& state) {
    vorpel::platform::SetTraceSinkForTesting([](std::string_view) {});
    const double virtualSeconds = VirtualCommitSeconds();
    setenv("VORPEL_VISA_LIBRARY", VORPEL_SIMCARD_PATH, 1);
    vorpel::ResetSessionTableForTesting();
    if (virtualSeconds < 0.0 || vorpel::platform::LoadVisa() != VI_SUCCESS) {
        state.SkipWithError("setup failed");
        return;
    }
    // The loaded library's entry points, with the real pauses counted on
    // their way through.
    const vorpel::platform::VisaFunctions loaded = vorpel::platform::Visa();
    double requestedMs = 0.0;
    vorpel::platform::InstallPlatformForTesting(loaded, [&requestedMs](unsigned ms) {
        requestedMs += ms;
        vorpel::platform::SleepMilliseconds(ms);
    });
    const ViSession vi = SessionWithLongPattern();
    double wallSeconds = 0.0;
    for (auto _ : state) {
        requestedMs = 0.0;
        const auto start = std::chrono::steady_clock::now();
        if (vi == 0 || Vorpel_CommitWithChannels(vi, "0") != VI_SUCCESS) {
            state.SkipWithError("the commit failed");
            break;
        }
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Vorpel_close(vi);
    vorpel::platform::RestorePlatform();
    vorpel::platform::SetTraceSinkForTesting({});
    vorpel::ResetSessionTableForTesting();
    state.counters["wall_s"] = wallSeconds;
    state.counters["requested_s"] = requestedMs / 1000.0;
    state.counters["virtual_s"] = virtualSeconds;
    state.counters["wall_over_requested"] = requestedMs > 0.0 ? wallSeconds / (requestedMs / 1000.0) : 0.0;
}
BENCHMARK(BM_CommitLongPatternWithRealPauses)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
