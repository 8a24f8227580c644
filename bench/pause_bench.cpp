// How close the library's pauses come to the time asked for: 2,000 real
// pauses of 1 ms and of 2 ms, each timed on the monotonic clock. Reported:
// mean, median and 99th-percentile overshoot in microseconds and the ratio of wall
// time to requested time over the whole run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/visa.h"

namespace {

constexpr int kPauses = 2000;

void BM_Pause(benchmark::State& state) {
    const auto ms = static_cast<unsigned>(state.range(0));
    vorpel::platform::RestorePlatform();  // real sleeps, whatever ran before
    std::vector<double> overshootUs(kPauses);
    double wallSeconds = 0.0;
    for (auto _ : state) {
        const auto runStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kPauses; ++i) {
            const auto start = std::chrono::steady_clock::now();
            vorpel::platform::Pause(ms);
            const auto took = std::chrono::steady_clock::now() - start;
            overshootUs[static_cast<size_t>(i)] =
                std::chrono::duration<double, std::micro>(took).count() - 1000.0 * static_cast<double>(ms);
        }
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    }
    double sum = 0.0;
    for (double us : overshootUs) {
        sum += us;
    }
    std::sort(overshootUs.begin(), overshootUs.end());
    state.counters["mean_overshoot_us"] = sum / kPauses;
    // The median shows the usual wake-up when other work on the machine
    // stretches a few pauses (which the mean and the 99th percentile feel).
    state.counters["median_overshoot_us"] = overshootUs[static_cast<size_t>(kPauses / 2)];
    state.counters["p99_overshoot_us"] = overshootUs[static_cast<size_t>(kPauses * 99 / 100)];
    state.counters["min_overshoot_us"] = overshootUs.front();
    state.counters["wall_over_requested"] = wallSeconds / (kPauses * static_cast<double>(ms) / 1000.0);
}
BENCHMARK(BM_Pause)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
