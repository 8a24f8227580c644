#pragma once
// The points of a waveform the driver built, as absolute times and levels:
// what the tool's plots and the panel draw when they show the built
// waveform rather than what a simulated card plays. Pure.
#include <vector>

#include "csv_waveform.h"
#include "vorpel.h"

namespace vorpel::tool {

// Incremental times and levels summed from point 0; a point count outside
// 0..VORPEL_MAX_WAVEFORM_POINTS is held to that range.
std::vector<WaveformPoint> BuiltPoints(const ArbLineWaveform& waveform);

}  // namespace vorpel::tool
