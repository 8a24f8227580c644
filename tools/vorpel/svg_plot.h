#pragma once
// The played waveform as an SVG picture a browser opens: time and voltage
// axes with grid lines (the voltage axis named by `levelAxis`), one <line class="segment"> per played segment, the
// stretches where the pulse-switch marker is on shaded. Pure: segments in,
// text out.
#include <string>
#include <vector>

#include "plot_model.h"

namespace vorpel::tool {

// Round steps (1, 2 or 5 times a power of ten) that split [low, high] into
// about `wanted` parts; the first tick is the first multiple of the step at
// or above low.
std::vector<double> AxisTicks(double low, double high, int wanted);

std::string RenderSvg(const std::vector<PlotSegment>& segments, const std::string& title,
                      const std::string& levelAxis);

}  // namespace vorpel::tool
