// What a long run costs the simulated card's VISA library in memory: two
// million register reads (viIn32) through the library as the driver loads
// it, reported as the growth of the resident set. The library keeps a
// bounded trace of its calls, so the growth stays within a few MiB however
// long the run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "platform/visa_abi.h"
#include "resident_memory.h"

namespace {

constexpr long kCalls = 2'000'000;

template <typename Fn>
Fn Symbol(void* library, const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
}

void BM_TwoMillionRegisterReads(benchmark::State& state) {
    void* library = dlopen(VORPEL_SIMCARD_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        state.SkipWithError("the simulated card's VISA library did not load");
        return;
    }
    const auto openDefaultRM = Symbol<ViOpenDefaultRMFn>(library, "viOpenDefaultRM");
    const auto open = Symbol<ViOpenFn>(library, "viOpen");
    const auto in32 = Symbol<ViIn32Fn>(library, "viIn32");
    const auto close = Symbol<ViCloseFn>(library, "viClose");
    ViSession rm = 0;
    ViSession vi = 0;
    char resource[] = "PXI0::10::INSTR";
    if (openDefaultRM == nullptr || open == nullptr || in32 == nullptr || close == nullptr ||
        openDefaultRM(&rm) != VI_SUCCESS || open(rm, resource, 0, 0, &vi) != VI_SUCCESS) {
        state.SkipWithError("no instrument session on the simulated card");
        return;
    }
    malloc_trim(0);
    const double before = ResidentKiB() / 1024.0;
    double after = before;
    for (auto _ : state) {
        ViUInt32 word = 0;
        for (long k = 0; k < kCalls; ++k) {
            if (in32(vi, VI_PXI_BAR0_SPACE, 0x10, &word) != VI_SUCCESS) {
                state.SkipWithError("a register read failed");
                break;
            }
        }
        benchmark::DoNotOptimize(word);
        after = ResidentKiB() / 1024.0;
    }
    close(vi);
    close(rm);
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = after;
    state.counters["rss_growth_mib"] = after - before;
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoMillionRegisterReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
