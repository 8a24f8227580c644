// Host cost of one channel's download: planning the words of a 1023-delta
// pattern, and planning plus writing them through the in-process simulated
// card. Pauses go to the virtual clock, so what is timed is the driver's own
// work (and the card model's); the protocol time the pauses would take on a
// real card is reported beside it.
#include <benchmark/benchmark.h>

#include "frame/session_table.h"
#include "long_pattern.h"
#include "output/download_plan.h"
#include "output/pattern_download.h"
#include "platform/trace.h"
#include "support/sim_fixture.h"
#include "visa_system.h"

namespace {

constexpr const char* kResource = "PXI0::10::INSTR";

// A session whose channel 0 holds the long pattern (1023 deltas).
class DownloadBench {
public:
    DownloadBench() {
        visa_.AddCard(kResource);
        vorpel::ResetSessionTableForTesting();
        // The download's trace lines are formatted but go nowhere.
        vorpel::platform::SetTraceSinkForTesting([](std::string_view) {});
        ViSession vi = 0;
        if (Vorpel_InitializeWithChannels(kResource, "", VI_TRUE, 0, &vi) != VI_SUCCESS) {
            return;
        }
        session_ = vorpel::FindSession(vi);
        ok_ = bench::LoadLongPattern(vi);
    }
    ~DownloadBench() {
        vorpel::platform::SetTraceSinkForTesting({});
        vorpel::ResetSessionTableForTesting();
    }

    bool Ok() const { return ok_; }
    vorpel::DriverSession& Session() { return *session_; }
    sim::VisaSystem& Visa() { return visa_; }

private:
    sim::VisaSystem visa_;
    vorpel::testing::InProcessVisa route_{visa_};
    vorpel::DriverSession* session_ = nullptr;
    bool ok_ = false;
};

void ReportPerDelta(benchmark::State& state) {
    state.counters["per_delta"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (bench::kLongPatternPoints - 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanDownload1023Deltas(benchmark::State& state) {
    DownloadBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        vorpel::DownloadPlan plan;
        if (vorpel::PlanChannelDownload(bench.Session().channels[0], plan) != VI_SUCCESS) {
            state.SkipWithError("the plan was refused");
            break;
        }
        benchmark::DoNotOptimize(plan);
    }
    ReportPerDelta(state);
}
BENCHMARK(BM_PlanDownload1023Deltas);

void BM_DownloadChannel1023Deltas(benchmark::State& state) {
    DownloadBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("setup failed");
        return;
    }
    double protocolSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Visa().ClearTrace();
        const uint64_t before = bench.Visa().NowMs();
        state.ResumeTiming();
        if (vorpel::DownloadChannelPattern(bench.Session(), 0) != VI_SUCCESS) {
            state.SkipWithError("the download failed");
            break;
        }
        protocolSeconds = static_cast<double>(bench.Visa().NowMs() - before) / 1000.0;
    }
    ReportPerDelta(state);
    // What the pauses of one download add up to on a real card.
    state.counters["protocol_s"] = protocolSeconds;
}
BENCHMARK(BM_DownloadChannel1023Deltas)->Unit(benchmark::kMillisecond);

}  // namespace
