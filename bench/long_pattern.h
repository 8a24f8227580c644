#pragma once
// The pattern the download benchmarks commit: 1024 points (1023 deltas) on
// channel 0, 40 ns apart, stepping between three levels with the marker
// toggling at every point.
#include <cstdint>
#include <memory>

#include "frame/session_table.h"
#include "vorpel.h"

namespace bench {

constexpr int kLongPatternPoints = 1024;

// Builds the pattern on channel 0 of an open session; false when a step
// fails.
inline bool LoadLongPattern(ViSession vi) {
    // The simulated card's flash holds no calibration; a unit gain keeps the
    // output codes in range.
    vorpel::FindSession(vi)->channels[0].g_KB_10V_k_single = 1.0;
    const auto waveform = std::make_unique<ArbLineWaveform>();
    waveform->PointCount = kLongPatternPoints;
    for (int i = 0; i < kLongPatternPoints; ++i) {
        waveform->Points[i].Time = i * 40e-9;
        waveform->Points[i].Level = (i % 3) * 0.75 - 0.5;
        waveform->Points[i].Marker = static_cast<uint16_t>(i % 2);
    }
    ViInt32 handle = -1;
    const ViInt32 repeat = 1;
    return Vorpel_CreateArbLineWaveform(vi, "0", waveform.get(), &handle) == VI_SUCCESS &&
           Vorpel_CreateArbLineSequence(vi, "0", &handle, &repeat, 1) == VI_SUCCESS;
}

}  // namespace bench
