// Cost of one waveform build as a test program calls it: the export with its
// call frame, on an in-process simulated card (builds touch no register).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "frame/session_table.h"
#include "support/sim_fixture.h"
#include "visa_system.h"

namespace {

constexpr const char* kResource = "PXI0::10::INSTR";

// One session on a simulated card for the life of a benchmark.
class Bench {
public:
    // The card is added before the open so that the open finds it, and the session table is
    // emptied of sessions left by earlier benchmarks; VI_FALSE opens without reset. Ok() is false
    // when the open fails.
    Bench() {
        visa_.AddCard(kResource);
        vorpel::ResetSessionTableForTesting();
        ok_ = Vorpel_InitializeWithChannels(kResource, "", VI_FALSE, 0, &vi_) == VI_SUCCESS;
    }
    // The session goes with the table reset rather than through Vorpel_close.
    ~Bench() { vorpel::ResetSessionTableForTesting(); }

    bool Ok() const { return ok_; }
    ViSession Vi() const { return vi_; }

    // Both setters act on channel 0 and report only whether the export returned VI_SUCCESS.
    bool Real(ViAttr id, double value) { return Vorpel_SetAttributeViReal64(vi_, "0", id, value) == VI_SUCCESS; }
    bool Int(ViAttr id, ViInt32 value) { return Vorpel_SetAttributeViInt32(vi_, "0", id, value) == VI_SUCCESS; }

    // Turns on switch sync, then sets a 300 ns delay and a 600 ns width; the && chain stops at the
    // first refused step.
    bool SwitchWindow() {
        return Vorpel_SetAttributeViBoolean(vi_, "0", VORPEL_ATTR_PULSE_SWITCH_SYNC, VI_TRUE) == VI_SUCCESS &&
               Real(VORPEL_ATTR_PULSE_SWITCH_DELAY, 300e-9) && Real(VORPEL_ATTR_PULSE_SWITCH_WIDTH, 600e-9);
    }

private:
    sim::VisaSystem visa_;
    // Members are built in declaration order, so visa_ exists before route_ binds the exports to
    // it.
    vorpel::testing::InProcessVisa route_{visa_};
    ViSession vi_ = 0;
    bool ok_ = false;
};

// Each iteration rebuilds the pulse from the attributes stored during setup, so only the build is
// timed. The first failure skips the benchmark and ends the loop.
void RunPulse(benchmark::State& state, Bench& bench) {
    for (auto _ : state) {
        const ViStatus status = Vorpel_CreatePulseWaveform(bench.Vi(), "0");
        if (status != VI_SUCCESS) {
            state.SkipWithError("the pulse build failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}

void BM_CreateSinglePulseWithSwitchWindow(benchmark::State& state) {
    Bench bench;
    if (!bench.Ok() || !bench.SwitchWindow()) {
        state.SkipWithError("setup failed");
        return;
    }
    RunPulse(state, bench);
}
BENCHMARK(BM_CreateSinglePulseWithSwitchWindow);

void BM_CreateDoublePulseWithSwitchWindow(benchmark::State& state) {
    Bench bench;
    // Type and additional delay are set outside the timed loop, after the switch window.
    if (!bench.Ok() || !bench.SwitchWindow() || !bench.Int(VORPEL_ATTR_PULSE_TYPE, VORPEL_VAL_PULSE_TYPE_DOUBLE) ||
        !bench.Real(VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, 450e-9)) {
        state.SkipWithError("setup failed");
        return;
    }
    RunPulse(state, bench);
}
BENCHMARK(BM_CreateDoublePulseWithSwitchWindow);

// Levels alternate between 0 V and 1.5 V every 40 ns, so Ramp(10) ends at 360 ns. The {} zeroes
// markers and modes: absolute levels, times from the start.
ArbLineWaveform Ramp(int points) {
    ArbLineWaveform waveform{};
    waveform.PointCount = points;
    for (int i = 0; i < points; ++i) {
        waveform.Points[i].Time = i * 40e-9;
        waveform.Points[i].Level = (i % 2 == 0) ? 0.0 : 1.5;
    }
    return waveform;
}

// 100 entries of 10 or 11 points: 24 x 11 + 76 x 10 = 1024 points.
void BM_CreateArbLineSequence100Entries1024Points(benchmark::State& state) {
    Bench bench;
    const ArbLineWaveform ten = Ramp(10);
    const ArbLineWaveform eleven = Ramp(11);
    ViInt32 tenHandle = -1;
    ViInt32 elevenHandle = -1;
    if (!bench.Ok() || Vorpel_CreateArbLineWaveform(bench.Vi(), "0", &ten, &tenHandle) != VI_SUCCESS ||
        Vorpel_CreateArbLineWaveform(bench.Vi(), "0", &eleven, &elevenHandle) != VI_SUCCESS) {
        state.SkipWithError("setup failed");
        return;
    }
    // All 100 entries start on the 10-point waveform; the fill gives the first 24 the 11-point
    // one.
    std::vector<ViInt32> handles(100, tenHandle);
    std::fill(handles.begin(), handles.begin() + 24, elevenHandle);
    const std::vector<ViInt32> repeats(100, 3);
    for (auto _ : state) {
        // Each build reads the same two stored handles, so they must stay stored across
        // iterations.
        const ViStatus status = Vorpel_CreateArbLineSequence(bench.Vi(), "0", handles.data(), repeats.data(), 100);
        if (status != VI_SUCCESS) {
            state.SkipWithError("the sequence build failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreateArbLineSequence100Entries1024Points);

}  // namespace
