#pragma once
// What a plot draws: straight segments of the output, in seconds and volts,
// each with the pulse-switch marker it plays with. Built from the simulated
// card's played waveform (its CSV) or from the points the driver built.
#include <string>
#include <string_view>
#include <vector>

#include "csv_waveform.h"

namespace vorpel::tool {

struct PlotSegment {
    double start = 0.0;     // seconds from the start of the plot
    double duration = 0.0;  // seconds
    double startVolts = 0.0;
    double endVolts = 0.0;
    bool marker = false;
};

struct PlotData {
    bool ok = false;
    std::vector<PlotSegment> segments;
    std::string error;
};

// The rows of vorpelsim_PlaybackCsv (header line first), one play of each
// pattern in play order, one after the other (ticks of 2.5 ns).
PlotData SegmentsFromPlaybackCsv(std::string_view csv);

// What the levels of a plot are: volts across the channel's load, or open
// circuit when nothing is connected (an infinite load).
std::string LevelAxisLabel(double loadOhms);

// Consecutive points joined by straight lines; each segment takes the
// marker of the point it starts at. `offset` shifts every segment.
std::vector<PlotSegment> SegmentsFromPoints(const std::vector<WaveformPoint>& points, double offset);

}  // namespace vorpel::tool
