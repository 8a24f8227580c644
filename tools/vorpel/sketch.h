#pragma once
// A compact picture of the played waveform for the terminal: a grid of
// characters, the trace drawn with '*', the marker's stretches under it with
// '#', and the time and voltage spans. Pure.
#include <string>
#include <vector>

#include "plot_model.h"

namespace vorpel::tool {

std::string RenderSketch(const std::vector<PlotSegment>& segments, int columns, int rows);

}  // namespace vorpel::tool
