#pragma once
// A compact picture of the played waveform for the terminal: a grid of
// characters, the trace drawn with '*', a dashed 0 V row when levels go
// below zero, the stretches where the marker is at its active level under
// it with '#', the time and voltage spans, and the marker's legend. Pure.
#include <string>
#include <vector>

#include "plot_model.h"

namespace vorpel::tool {

std::string RenderSketch(const std::vector<PlotSegment>& segments, const MarkerKey& key, int columns, int rows);

}  // namespace vorpel::tool
