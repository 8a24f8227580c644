// What a session costs the host: an open without reset and its close,
// through the exports on the in-process simulated card (neither makes a
// pause), for 1 and for 10 sessions at once. Reported beside the time:
// resident memory per open idle session, and what stays resident once all
// of them are closed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "frame/session_table.h"
#include "resident_memory.h"
#include "support/sim_fixture.h"
#include "visa_system.h"

namespace {

constexpr const char* kResource = "PXI0::10::INSTR";

bool OpenSessions(int count, std::vector<ViSession>& handles) {
    handles.clear();
    for (int i = 0; i < count; ++i) {
        ViSession vi = 0;
        if (Vorpel_InitializeWithChannels(const_cast<ViRsrc>(kResource), "", VI_FALSE, 0, &vi) != VI_SUCCESS) {
            return false;
        }
        handles.push_back(vi);
    }
    return true;
}

void CloseSessions(const std::vector<ViSession>& handles) {
    for (ViSession vi : handles) {
        Vorpel_close(vi);
    }
}

// Resident memory of `count` idle sessions, measured from a trimmed heap so
// that pages freed earlier cannot hide what an open touches.
void ReportResidentMemory(benchmark::State& state, int count) {
    vorpel::ResetSessionTableForTesting();
    malloc_trim(0);
    const double before = ResidentKiB();
    std::vector<ViSession> handles;
    if (!OpenSessions(count, handles)) {
        state.SkipWithError("an open failed");
        return;
    }
    const double open = ResidentKiB();
    CloseSessions(handles);
    const double closed = ResidentKiB();
    state.counters["rss_kib_per_open_session"] = (open - before) / count;
    state.counters["rss_kib_kept_after_close"] = closed - before;
}

void BM_OpenAndCloseWithoutReset(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sim::VisaSystem visa;
    visa.AddCard(kResource);
    vorpel::testing::InProcessVisa route(visa);
    ReportResidentMemory(state, count);
    vorpel::ResetSessionTableForTesting();
    std::vector<ViSession> handles;
    for (auto _ : state) {
        if (!OpenSessions(count, handles)) {
            state.SkipWithError("an open failed");
            break;
        }
        CloseSessions(handles);
    }
    state.counters["per_session"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    vorpel::ResetSessionTableForTesting();
}
BENCHMARK(BM_OpenAndCloseWithoutReset)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
