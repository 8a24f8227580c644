#pragma once
// The played waveform as an SVG picture a browser opens: the title (wrapped
// over as many lines as it needs), time and voltage axes with grid lines
// (the voltage axis named by `levelAxis`), one <line class="segment"> per
// played segment, a dashed <line class="boundary"> where each pattern after
// the first starts and a <text class="part"> naming each named pattern with
// its repeat count, the stretches where the pulse-switch marker is at its
// active level shaded, and under it all a legend that says what the marker
// does. Pure: segments in, text out.
#include <string>
#include <vector>

#include "plot_model.h"

namespace vorpel::tool {

// Round steps (1, 2 or 5 times a power of ten) that split [low, high] into
// about `wanted` parts; the first tick is the first multiple of the step at
// or above low.
std::vector<double> AxisTicks(double low, double high, int wanted);

struct PlotText {
    std::string title;
    std::string levelAxis;
    MarkerKey marker;
};

std::string RenderSvg(const std::vector<PlotSegment>& segments, const std::vector<PlotPart>& parts,
                      const PlotText& text);

}  // namespace vorpel::tool
